/*
 * Drives the send window wSendNote through its widgets, handlers and window-system events, and
 * compares the outcome with expected tables. The shared state is global: preferences, contacts,
 * themes, categories, source hooks and the stagger counter are reset before each data row, after
 * which a test fills in what it needs and then opens the window, since opening reads them. Windows
 * are held through QPointer because closing deletes them later, from the event loop, so tests wait
 * for the pointer to become null. Questions to the user are answered by an AlertSink that has to
 * exist before the action that asks. The quit test starts the program itself and therefore has to
 * stay last.
 */
#include "LookShot.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "controls/DateFieldYlm.h"
#include "controls/HISearchField.h"
#include "controls/TimeFieldYlm.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaBevelButton.h"
#include "controls/cAquaButton.h"
#include "controls/cPressButton.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"
#include "platform/SpellChecker.h"
#include "send/SendSources.h"
#include "send/cPictureCanvas.h"
#include "send/cProgressWheel.h"
#include "send/cRecipientDelegate.h"
#include "send/cSendRun.h"
#include "send/cVCardBook.h"
#include "send/wSendNote.h"
#include "shell/CocoaStatusGlobals.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>

using namespace QuilletTest;
using gApp::loc;
using gContacts::Contact;

namespace {

// The contact goes into the global store that init() empties again. A window lists it when it
// builds its recipient list, so add contacts before opening the window, or call doBuildUserList()
// afterwards as the rebuild test does. The user key comes first and the shown name second; tests
// that check UserSelection see the key, tests that check the rows see the name.
void addContact(const QString &user, const QString &name, const QString &gsm = {}, const QString &mail = {})
{
    Contact c;
    c.User = user;
    c.Name = name;
    c.GSM = gsm;
    c.Emailaddress = mail;
    gContacts::ContactsAdd(c);
}

// Every channel's button on the toolbar and usable.
void allChannels()
{
    // Works on the global preferences, so it has to run before the window is opened. A test that
    // wants one channel without its set-up calls this first and then blanks the one value, as
    // doInit() does with SubServerName.
    cPreferences &p = gPreferences::gPref();
    p.BonjourActive = true;
    p.SubServerName = "Office";
    p.SubServerUserName = "me";
    p.NetworkID = "7";
    p.UserName = "me";
    p.Password = "pw";
    p.GSMNumber = "+44 7700 900000";
    p.SMTPServer = "smtp.example.org";
    p.SMTPServerPort = 25;
}

// The window also holds a toolbar and perhaps a frame, so sizes that the layout promises are
// measured on this inner widget. Returns null when no child has that name.
QWidget *content(wSendNote *w)
{
    return w->findChild<QWidget *>("content");
}

// Names come in row order, not in the order they were chosen, and equal names are kept. Two
// selected peers called bob therefore give bob twice, which the selection test relies on to tell
// one match from two.
QStringList selectedNames(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            names << list->item(i)->text();
    }
    return names;
}

// Searches depth first and returns the first match. An action that opens a submenu is searched but
// never returned itself, so a submenu title equal to the wanted text is passed over. Null means no
// such item, which the insert menu takes as no choice made.
QAction *findItem(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->menu()) {
            if (QAction *found = findItem(a->menu(), text))
                return found;
        } else if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase() once, then init()
// and cleanup() around every row of every test. A slot ending in _data supplies the rows of the
// test of that name, so its column names and types must match the QFETCH calls there.
class tst_SendWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void makeUp_data();
    void makeUp();
    void namesForScreenReaders_data();
    void namesForScreenReaders();
    void everyButtonAndBoxNamed();
    void timers();
    void noteTextSpellChecked_data();
    void noteTextSpellChecked();
    void doResize_data();
    void doResize();
    void toolbar_data();
    void toolbar();
    void doInit_data();
    void doInit();
    void askedChannelOpensWithoutItsSetUp_data();
    void askedChannelOpensWithoutItsSetUp();

    void reportTicksArchive();
    void messageIdKeys_data();
    void messageIdKeys();
    void doEnable_data();
    void doEnable();
    void onlyTheUserWritesPreferences();
    void disabledOptionCountsOff();
    void alarmAcrossClockChanges_data();
    void alarmAcrossClockChanges();

    void selection_data();
    void selection();
    void rebuildKeepsSelectionAndScroll_data();
    void rebuildKeepsSelectionAndScroll();
    void search();
    void typedRecipient();
    void typedAddressBesideChosenRows_data();
    void typedAddressBesideChosenRows();
    void checkMessage_data();
    void checkMessage();

    void drawing();
    void insertMenu();
    void fontSizes_data();
    void fontSizes();
    void counter_data();
    void counter();

    void lifeCycle();
    void windowsStayOnTheScreen_data();
    void windowsStayOnTheScreen();
    void openerAndEscape();
    void closingAsksForTypedText_data();
    void closingAsksForTypedText();
    // Starts the program: the last test.
    void quitAsksOnceForTypedNotes_data();
    void quitAsksOnceForTypedNotes();
};

// Runs once before the first test. Expected texts are looked up with gAppLocalizeGet() throughout,
// so the strings have to be loaded before anything compares a caption or a message. The App object
// is obtained here, but Event_Open() is left to the quit test.
void tst_SendWindow::initTestCase()
{
    gApp::gAppLocalize();
    App::instance();
    wSendNote::wSendNoteInit();
}

void tst_SendWindow::init()
{
    // The data folder goes first and is made anew, so a file found there later was written by the
    // current test; lifeCycle() depends on this when it looks for the preferences file. The
    // preferences are put back to their defaults before the stores are set up again.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().Name = "Me Myself";
    gPreferences::gPref().DefaultCategory = "Default";
    gPreferences::gPref().DefaultTheme = "Default";
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    gAbbreviations::gAbbrInit();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    // Tests that replace SendSources::hooks(), such as the faked peers of selection() and
    // checkMessage(), do not put the old function back themselves. They leave that to this reset.
    SendSources::reset();
    cVCardBook::clearCache();
    // The counter decides how far a new window is moved from the remembered place, so a leftover
    // value would shift the first window of the next test.
    gWindow::gPrefSetStaggerCounter(0);
}

void tst_SendWindow::cleanup()
{
    // The pointers are copied first, because closing a window changes the set of open ones.
    // QPointer turns null when its window is deleted, which is what the wait below looks at.
    QList<QPointer<wSendNote>> open;
    for (wSendNote *w : wSendNote::openWindows())
        open << w;
    // This is the program's own close, which asks nothing even when a test left typed text behind,
    // so no AlertSink is needed here.
    for (const QPointer<wSendNote> &w : open)
        w->close();
    // Deletion happens in the event loop after close() has returned. Without this wait a window of
    // one row could still be alive, with its timers and its place in the cascade, when init()
    // prepares the next row.
    QVERIFY(waitFor([&] {
        for (const QPointer<wSendNote> &w : open)
            if (w)
                return false;
        return true;
    }));
}

void tst_SendWindow::makeUp_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // The page of the options stack that must hold the control: 0 and 1 are the two pages with
    // boxes and fields, and -1 means the place is not checked. Objects that are no widgets, such
    // as the timer row, need -1.
    QTest::addColumn<int>("page");
    QTest::newRow("tb") << "tb"
                        << "WindowToolbar" << -1;
    QTest::newRow("ppOptions") << "ppOptions"
                               << "QStackedWidget" << -1;
    QTest::newRow("pmCategory") << "pmCategory"
                                << "QComboBox" << 0;
    QTest::newRow("cbCopySelf") << "cbCopySelf"
                                << "QCheckBox" << 0;
    QTest::newRow("tfAlarmDate") << "tfAlarmDate"
                                 << "DateFieldYlm" << 0;
    QTest::newRow("tfDeliveryTime") << "tfDeliveryTime"
                                    << "TimeFieldYlm" << 0;
    QTest::newRow("efMessageIDSMS") << "efMessageIDSMS"
                                    << "QLineEdit" << 1;
    QTest::newRow("pmSpeedSMS") << "pmSpeedSMS"
                                << "QComboBox" << 1;
    QTest::newRow("tfDeliverySMSDate") << "tfDeliverySMSDate"
                                       << "DateFieldYlm" << 1;
    QTest::newRow("efNote") << "efNote"
                            << "QPlainTextEdit" << -1;
    QTest::newRow("cvCM") << "cvCM"
                          << "cPictureCanvas" << -1;
    QTest::newRow("efSearch") << "efSearch"
                              << "HISearchField" << -1;
    QTest::newRow("lbUserlist") << "lbUserlist"
                                << "QListWidget" << -1;
    QTest::newRow("abAdd") << "abAdd"
                           << "cAquaBevelButton" << -1;
    QTest::newRow("abReload") << "abReload"
                              << "cAquaButton" << -1;
    QTest::newRow("caNetwork") << "caNetwork"
                               << "cProgressWheel" << -1;
    QTest::newRow("tbSend") << "tbSend"
                            << "cAquaButton" << -1;
    QTest::newRow("tmCursorInNote") << "tmCursorInNote"
                                    << "QTimer" << -1;
}

void tst_SendWindow::makeUp()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(int, page);
    // Built directly instead of through open(), so what is seen is the state the constructor
    // leaves, before any channel or text has been applied.
    QPointer<wSendNote> w = new wSendNote;
    QObject *control = w->findChild<QObject *>(name);
    QVERIFY2(control, qPrintable(name));
    // inherits() accepts a subclass too, so a control may be replaced by a class derived from the
    // expected one without touching the table.
    QVERIFY(control->inherits(qPrintable(className)));
    // The cast to QWidget is unchecked and would be wrong for a QTimer. The page test keeps it
    // away from such rows, as they carry -1.
    if (page >= 0)
        QVERIFY(w->ppOptions->widget(page)->isAncestorOf(static_cast<QWidget *>(control)));
    // A new window starts with the second entry of the speed list chosen.
    QCOMPARE(w->pmSpeedSMS->currentIndex(), 1);
    w->close();
}

// Several spoken names occur twice, once for the note options and once for the SMS options, for
// example "Deliver at" for both cbDelivery and cbDeliverySMS. That is why a captioned row is later
// checked against the labels of its own page and not of the whole window.
void tst_SendWindow::namesForScreenReaders_data()
{
    QTest::addColumn<QString>("control"); // its object name; empty for the window itself
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("captioned"); // the name is the text of a label the window shows
    QTest::newRow("window") << ""
                            << "Send" << false;
    QTest::newRow("text") << "efNote"
                          << "Text" << false;
    QTest::newRow("search") << "efSearch"
                            << "Search" << false;
    QTest::newRow("recipients") << "lbUserlist"
                                << "Recipients" << false;
    QTest::newRow("copy") << "cbCopySelf"
                          << "Copy" << true;
    QTest::newRow("alarm") << "cbActivateAlarm"
                           << "Alarming at" << true;
    QTest::newRow("alarm-date") << "tfAlarmDate"
                                << "Alarm date" << false;
    QTest::newRow("alarm-time") << "tfAlarmTime"
                                << "Alarm time" << false;
    QTest::newRow("category") << "pmCategory"
                              << "Category" << true;
    QTest::newRow("theme") << "pmTheme"
                           << "Theme" << true;
    QTest::newRow("delivery-report") << "cbReturnDeliveryReport"
                                     << "Return delivery report" << true;
    QTest::newRow("deliver-at") << "cbDelivery"
                                << "Deliver at" << true;
    QTest::newRow("delivery-date") << "tfDeliveryDate"
                                   << "Delivery date" << false;
    QTest::newRow("delivery-time") << "tfDeliveryTime"
                                   << "Delivery time" << false;
    QTest::newRow("sms-delivery-report") << "cbReturnDeliveryReportSMS"
                                         << "Return delivery report" << true;
    QTest::newRow("sms-deliver-at") << "cbDeliverySMS"
                                    << "Deliver at" << true;
    QTest::newRow("sms-delivery-date") << "tfDeliverySMSDate"
                                       << "Delivery date" << false;
    QTest::newRow("sms-delivery-time") << "tfDeliverySMSTime"
                                       << "Delivery time" << false;
    QTest::newRow("sms-message-id-back") << "cbReturnMessageIDSMS"
                                         << "Return message id in mailbox" << true;
    QTest::newRow("sms-message-id") << "efMessageIDSMS"
                                    << "Message ID" << true;
    QTest::newRow("sms-speed") << "pmSpeedSMS"
                               << "Speed" << true;
    QTest::newRow("abbreviations") << "cvCM"
                                   << "Abbreviations" << false;
    QTest::newRow("smaller-text") << "tbfontsmaller"
                                  << "Smaller text" << false;
    QTest::newRow("larger-text") << "tbfontbigger"
                                 << "Larger text" << false;
    QTest::newRow("new-contact") << "abAdd"
                                 << "New contact" << false;
    QTest::newRow("archive-notes") << "cbArchive"
                                   << "Archive sent notes" << false;
    QTest::newRow("archive-sms") << "cbArchiveSMS"
                                 << "Archive sent SMS" << false;
    QTest::newRow("archive-mail") << "cbArchiveMail"
                                  << "Archive sent mail" << false;
    QTest::newRow("deselect") << "abDeselectAll"
                              << "Deselect" << false;
    QTest::newRow("refresh") << "abReload"
                             << "Refresh" << false;
    QTest::newRow("send") << "tbSend"
                          << "Send" << false;
}

// A screen reader names each control of the send window by its caption, or by a name of its own
// where it has none; a drop-down list by its caption, not by the item it shows.
void tst_SendWindow::namesForScreenReaders()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, captioned);
    wSendNote *w = wSendNote::open({}, {}, {}, {}, 0);
    QObject *object = control.isEmpty() ? w : w->findChild<QObject *>(control);
    // A caption stands beside its control on the control's options page.
    const QWidget *page = captioned && object ? static_cast<QWidget *>(object)->parentWidget() : nullptr;
    // An empty result means the name is right; otherwise the text describes what is wrong. The
    // expected name passes through the string table first, so the rows can stay in English. The
    // page is null for rows without a caption, and then no label is looked for.
    const QString fault = accessibleNameFault(object, gApp::gAppLocalizeGet(name), page);
    QVERIFY2(fault.isEmpty(), qPrintable(control + QStringLiteral(": ") + fault));
}

void tst_SendWindow::everyButtonAndBoxNamed()
{
    // No button, picture button or check box of the window is left for a screen reader to read as
    // nothing, shown or not (the toolkit's own overflow buttons of the bars aside).
    wSendNote *w = wSendNote::open({}, {}, {}, {}, 0);
    QList<QWidget *> controls;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        if (c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // The picture controls are asked for by their own classes, since being clickable does not
        // make them a QAbstractButton. Check boxes and push buttons are covered by the first cast.
        if (qobject_cast<QAbstractButton *>(c) || qobject_cast<cPressButton *>(c) ||
            qobject_cast<cPictureCanvas *>(c))
            controls << c;
    }
    // Guards against an empty pass: if the casts or the name filter stopped matching, the loop
    // below would find nothing unnamed and the test would succeed without having looked at
    // anything.
    QVERIFY(controls.size() >= 13);
    // The failures are gathered instead of stopping at the first, so one run reports every unnamed
    // control as parent.control/class. A control without an accessible interface counts as
    // unnamed, and so does a name made of blanks.
    QStringList unnamed;
    for (QWidget *c : std::as_const(controls)) {
        QAccessibleInterface *described = QAccessible::queryAccessibleInterface(c);
        if (!described || described->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << c->parentWidget()->objectName() + QLatin1Char('.') + c->objectName() +
                           QLatin1Char('/') + QLatin1String(c->metaObject()->className());
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void tst_SendWindow::timers()
{
    QPointer<wSendNote> w = new wSendNote;
    QStringList running;
    // Direct children only, because child widgets may own timers of their own, which are not part
    // of the window's set.
    const QList<QTimer *> timers = w->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    // Keyed by object name, so two timers that shared a name would count once and the total of 14
    // below would fail. Unnamed timers are left out of the periods and of the running list.
    QMap<QString, int> periods;
    for (QTimer *t : timers) {
        if (t->objectName().isEmpty())
            continue;
        periods[t->objectName()] = t->interval();
        if (t->isActive())
            running << QString("%1 %2").arg(t->objectName()).arg(t->interval());
    }
    running.sort();
    // Just these three run in a freshly built window; the other named ones wait until something
    // starts them. The sort above makes the comparison independent of the order in which the
    // timers were created.
    QCOMPARE(running, QStringList({"tmBonjourBrowse 500", "tmCursorInNote 1000", "tmRefresh 333"}));
    QCOMPARE(periods.size(), 14);
    QCOMPARE(periods["tmSendNOTESMTP"], 1);
    QCOMPARE(periods["tmSendReady"], 246);
    QCOMPARE(periods["tmSendServer"], 100);
    QCOMPARE(periods["tmSubServerUserlistUpdate"], 100);
    // doClose() stops the timers but leaves the window alive, so the pointers gathered above may
    // still be read in the loop. The check covers the unnamed timers as well. Only close()
    // afterwards leads to deletion, which is why the order matters.
    w->doClose();
    for (QTimer *t : timers)
        QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    w->close();
    QVERIFY(waitFor([&] { return w.isNull(); }));
}

void tst_SendWindow::noteTextSpellChecked_data()
{
    QTest::addColumn<bool>("dictionary");
    QTest::newRow("with-dictionary") << true;
    QTest::newRow("without-dictionary") << false;
}

void tst_SendWindow::noteTextSpellChecked()
{
    QFETCH(bool, dictionary);
    QTemporaryDir empty;
    // The row without a dictionary points the search at an empty temporary folder, so nothing is
    // found even on a machine that has dictionaries installed. The search is set before the window
    // is built, and the folder outlives the window because the test waits for the deletion.
    SpellChecker::setSearch({dictionary ? QStringLiteral("/usr/share/hunspell") : empty.path()},
                            QStringLiteral("en_US"));
    // A machine without the dictionary cannot show a mark, so the row is skipped rather than
    // failed.
    if (dictionary && !SpellChecker::available())
        QSKIP("No English dictionary (hunspell-en-us) on this machine");
    QPointer<wSendNote> w = new wSendNote;
    QTest::keyClicks(w->efNote, QStringLiteral("a wrng word"));
    QCOMPARE(w->efNote->toPlainText(), QStringLiteral("a wrng word"));
    QVERIFY(
        lookShot(w, QStringLiteral("send-window-spelling-") + QString::fromLatin1(QTest::currentDataTag())));
    // The marks are read from the layout of the text block, where a syntax highlighter puts them,
    // and not from the document's own character formats. The note's text itself stays as typed,
    // which the plain-text comparison above confirms.
    const QList<QTextLayout::FormatRange> marks = w->efNote->document()->firstBlock().layout()->formats();
    QCOMPARE(marks.size(), dictionary ? 1 : 0);
    if (dictionary) {
        // In "a wrng word" the misspelt word follows one letter and one blank, so it starts at
        // index 2 and is 4 characters long. Without a dictionary no range is expected at all.
        QCOMPARE(marks.first().start, 2);
        QCOMPARE(marks.first().length, 4);
        QCOMPARE(marks.first().format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);
    }
    w->doClose();
    w->close();
    QVERIFY(waitFor([&] { return w.isNull(); }));
}

void tst_SendWindow::doResize_data()
{
    // The start size is the content's size before the channel is chosen and the size is what it
    // must be after. They differ in the row "grows" alone, where 500 by 400 becomes 600 by 480
    // when the server channel is picked.
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<int>("page");
    // In every row the note is 317 pixels narrower than the content: 600 gives 283 and 700 gives
    // 383. Its lower edge depends on the options panel: 480 - 42 - 247 - 20 = 171 with the panel,
    // 480 - 64 = 416 without it.
    QTest::addColumn<int>("noteWidth");
    QTest::addColumn<int>("noteBottom");
    QTest::newRow("server") << "Server" << QSize(600, 480) << QSize(600, 480) << true << 0 << 283
                            << 480 - 42 - 247 - 20;
    QTest::newRow("desktop") << "Desktop" << QSize(600, 480) << QSize(600, 480) << false << 2 << 283
                             << 480 - 64;
    QTest::newRow("mail") << "Mail" << QSize(700, 500) << QSize(700, 500) << false << 2 << 383 << 500 - 64;
    QTest::newRow("sms") << "SMS" << QSize(600, 480) << QSize(600, 480) << true << 1 << 283
                         << 480 - 42 - 247 - 20;
    QTest::newRow("grows") << "Server" << QSize(500, 400) << QSize(600, 480) << true << 0 << 283
                           << 480 - 42 - 247 - 20;
}

void tst_SendWindow::doResize()
{
    QFETCH(QString, channel);
    QFETCH(QSize, start);
    QFETCH(QSize, size);
    QFETCH(bool, panel);
    QFETCH(int, page);
    QFETCH(int, noteWidth);
    QFETCH(int, noteBottom);
    allChannels();
    QPointer<wSendNote> w = new wSendNote;
    w->show();
    // What the window adds around its content. Adding it to the wanted content size gives the
    // window size to ask for, whatever the height of the toolbar in the current style. It can only
    // be measured once the window is shown and laid out.
    const QSize chrome = w->size() - content(w)->size();
    w->resize(start + chrome);
    // A resize may arrive through the event loop, so the size is polled. The channel must not be
    // switched before the start size is reached, or the row "grows" would not begin from the small
    // size.
    QTRY_COMPARE(content(w)->size(), start);
    w->doToolbarAction(channel);
    QTRY_COMPARE(content(w)->size(), size);
    // isHidden() tells whether the panel itself was hidden, whereas isVisible() would also depend
    // on the state of its parents.
    QCOMPARE(!w->ppOptions->isHidden(), panel);
    QCOMPARE(w->ppOptions->currentIndex(), page);
    QCOMPARE(w->efNote->width(), noteWidth);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge: a
    // note from 0 with height 171 has bottom() 170. The character count then starts at exactly
    // that edge.
    QCOMPARE(w->efNote->geometry().bottom() + 1, noteBottom);
    // The character count stands flush under the text's right edge.
    QCOMPARE(w->stChar->geometry().right(), w->efNote->geometry().right());
    QCOMPARE(w->stChar->y(), noteBottom);
    w->close();
}

void tst_SendWindow::toolbar_data()
{
    QTest::addColumn<QString>("setup");
    // The buttons expected on the bar and those of them expected greyed out. A channel that is
    // partly set up is shown but disabled: a user name and network ID without a password put
    // Server and Self on the bar, neither usable.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("only-desktop") << "" << QStringList{"Desktop"} << QStringList{};
    QTest::newRow("account-without-password")
        << "account" << QStringList{"Desktop", "Server", "Self"} << QStringList{"Server", "Self"};
    // The port rows probe the edges of the accepted range: 0 and 65000 leave Mail disabled, 64999
    // enables it. The server name alone is enough to make the button appear.
    QTest::newRow("smtp-port-0") << "port0" << QStringList{"Desktop", "Mail"} << QStringList{"Mail"};
    QTest::newRow("smtp-port-65000") << "port65000" << QStringList{"Desktop", "Mail"} << QStringList{"Mail"};
    QTest::newRow("smtp-port-64999") << "port64999" << QStringList{"Desktop", "Mail"} << QStringList{};
    QTest::newRow("all") << "all"
                         << QStringList{"Desktop", "Bonjour", "SubServer", "Server", "Self", "SMS", "Mail"}
                         << QStringList{};
}

void tst_SendWindow::toolbar()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, disabled);
    if (setup == "account") {
        gPreferences::gPref().NetworkID = "7";
        gPreferences::gPref().UserName = "me";
    } else if (setup.startsWith("port")) {
        // The port is the rest of the tag after its first four characters, so "port65000" gives
        // 65000. An empty set-up leaves the defaults from init() in place, where the desktop is
        // the one channel offered.
        gPreferences::gPref().SMTPServer = "smtp.example.org";
        gPreferences::gPref().SMTPServerPort = setup.mid(4).toInt();
    } else if (setup == "all") {
        allChannels();
    }
    wSendNote *w = wSendNote::open({}, {}, {}, {}, 0);
    QStringList names;
    // Entries without an object name, such as separators, belong to the layout of the bar and are
    // not compared.
    for (QAction *a : w->tb->actions()) {
        if (!a->objectName().isEmpty())
            names << a->objectName();
    }
    QCOMPARE(names, shown);
    // An action may exist without being on the bar, so membership is checked before the enabled
    // state. The list is written in the order of the bar, which lets the result be compared
    // directly with the expected one.
    QStringList off;
    for (QAction *a : {w->tbDesktopButton, w->tbBonjourButton, w->tbSubServerButton, w->tbServerButton,
                       w->tbSelfButton, w->tbSMSButton, w->tbMailButton})
        if (w->tb->actions().contains(a) && !a->isEnabled())
            off << a->objectName();
    QCOMPARE(off, disabled);
}

void tst_SendWindow::doInit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("text");
    // The channel number remembered in the preferences. The rows show when it counts: a new note
    // of kind 0 starts from it, and falls back to 0, the desktop, when the number is out of range
    // or its channel is not available.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("bonjour");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("noteText");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("noteID");
    // Kind 0 takes neither the letter, the text nor the note ID from its caller: "S", "hello" and
    // "id-1" are passed, yet the note is empty, the ID is empty and the remembered channel 5 is
    // used.
    QTest::newRow("new-ignores-letter-and-text") << 0 << "S"
                                                 << "hello" << 5 << true << "Send"
                                                 << "" << 5 << "";
    // A reply with no text to quote carries the title "Send" and not "Reply". It still keeps the
    // ID of the note it belongs to and uses the channel of its letter.
    QTest::newRow("reply-empty-text") << 1 << "S"
                                      << "" << 0 << true << "Send"
                                      << "" << 2 << "id-1";
    QTest::newRow("reply") << 1 << "R"
                           << "Hi bob\n-" << 0 << true << "Reply"
                           << "Hi bob\n-" << 1 << "id-1";
    QTest::newRow("forward") << 2 << "H"
                             << "abc-" << 0 << true << "Forward"
                             << "abc-" << 0 << "id-1";
    // A letter that names no channel gives the desktop instead of failing.
    QTest::newRow("unknown-letter") << 3 << "x"
                                    << "" << 0 << true << "Send"
                                    << "" << 0 << "id-1";
    QTest::newRow("stored-local-network-off") << 0 << ""
                                              << "" << 1 << false << "Send"
                                              << "" << 0 << "";
    QTest::newRow("stored-out-of-range") << 0 << ""
                                         << "" << 9 << true << "Send"
                                         << "" << 0 << "";
    QTest::newRow("stored-sub-server-without-name") << 0 << ""
                                                    << "" << 6 << true << "Send"
                                                    << "" << 0 << "";
}

void tst_SendWindow::doInit()
{
    QFETCH(int, kind);
    QFETCH(QString, letter);
    QFETCH(QString, text);
    QFETCH(int, stored);
    QFETCH(bool, bonjour);
    QFETCH(QString, title);
    QFETCH(QString, noteText);
    QFETCH(int, channel);
    QFETCH(QString, noteID);
    allChannels();
    // The tag is wrapped in a QByteArray so that the characters are compared and not two pointers.
    // Just this row loses the sub-server's name, which makes the remembered channel 6 unusable.
    gPreferences::gPref().SubServerName =
        QTest::currentDataTag() == QByteArray("stored-sub-server-without-name") ? "" : "Office";
    gPreferences::gPref().BonjourActive = bonjour;
    gPreferences::gPref().LastDeliveryMethod = stored;
    wSendNote *w = wSendNote::open({}, letter, text, "id-1", kind);
    QCOMPARE(w->windowTitle(), gApp::gAppLocalizeGet(title));
    QCOMPARE(w->efNote->toPlainText(), noteText);
    QCOMPARE(w->DeliveryMethod, channel);
    QVERIFY(w->tb->actions().contains(w->tbDesktopButton));
    QCOMPARE(w->tbDesktopButton->isChecked(), channel == 0);
    // The channel really used is written back, also when it is a fallback: a stored 9 reads 0 once
    // the window is open.
    QCOMPARE(gPreferences::gPref().LastDeliveryMethod, channel);
    QCOMPARE(w->NoteID, noteID);
    if (!noteText.isEmpty()) {
        // The last character is selected, so the first key replaces it.
        QCOMPARE(w->efNote->textCursor().selectedText(), noteText.right(1));
    }
}

void tst_SendWindow::askedChannelOpensWithoutItsSetUp_data()
{
    // Nothing set up: no account, no own mobile number, no gateway.
    QTest::addColumn<int>("kind");
    // A letter given with kind 3 is an explicit request and wins even if that channel has no
    // set-up. The remembered channel of kind 0 is a mere default, so an SMS channel without set-up
    // gives way to the desktop.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("channel");
    QTest::newRow("send-sms-asked") << 3 << "C" << 0 << int(wSendNote::SMS);
    QTest::newRow("new-note-asked") << 3 << "S" << 0 << int(wSendNote::Server);
    QTest::newRow("remembered-sms-gives-way") << 0 << "" << int(wSendNote::SMS) << int(wSendNote::Desktop);
}

void tst_SendWindow::askedChannelOpensWithoutItsSetUp()
{
    QFETCH(int, kind);
    QFETCH(QString, letter);
    QFETCH(int, stored);
    QFETCH(int, channel);
    gPreferences::gPref().LastDeliveryMethod = stored;
    wSendNote *w = wSendNote::open({}, letter, {}, {}, kind);
    QCOMPARE(w->DeliveryMethod, channel);
    // The three buttons are checked together, so a row fails if the right channel is chosen but an
    // earlier button stays pressed.
    QCOMPARE(w->tbSMSButton->isChecked(), channel == wSendNote::SMS);
    QCOMPARE(w->tbServerButton->isChecked(), channel == wSendNote::Server);
    QCOMPARE(w->tbDesktopButton->isChecked(), channel == wSendNote::Desktop);
}

void tst_SendWindow::reportTicksArchive()
{
    allChannels();
    // The report box is enabled on the server channel, as doEnable_data() lists it, and a click on
    // a disabled box would do nothing.
    gPreferences::gPref().LastDeliveryMethod = wSendNote::Server;
    wSendNote *w = wSendNote::open({}, {}, {}, {}, 0);
    QVERIFY(!w->cbArchive->isChecked());
    // click() acts as the user does, so the preferences must follow along with the boxes. Asking
    // for a report pulls the archive with it, and both choices are stored.
    w->cbReturnDeliveryReport->click();
    QVERIFY(w->cbArchive->isChecked());
    QVERIFY(gPreferences::gPref().ActivateDeliveryReport);
    QVERIFY(gPreferences::gPref().ArchiveSentNote);
    // The archive cannot be unticked while a report is asked for.
    w->cbArchive->click();
    QVERIFY(w->cbArchive->isChecked());
    QVERIFY(gPreferences::gPref().ArchiveSentNote);
    // Unticking the report leaves the archive ticked.
    w->cbReturnDeliveryReport->click();
    QVERIFY(w->cbArchive->isChecked());
    // Switching to the sub-server with a report ticks the archive.
    w->cbArchive->setChecked(false);
    // setChecked() emits no clicked() signal, unlike the clicks above. The report is on and the
    // archive off when the channel is switched, so the switch itself is what the last check
    // examines.
    w->cbReturnDeliveryReport->setChecked(true);
    w->doToolbarAction("SubServer");
    QVERIFY(w->cbArchive->isChecked());
}

void tst_SendWindow::messageIdKeys_data()
{
    QTest::addColumn<QString>("key");
    // True means the key handler swallows the key. ASCII letters and digits pass, and so do the
    // editing keys, which arrive as control characters; Return is one too, but is refused. A
    // letter outside ASCII such as é is refused as well.
    QTest::addColumn<bool>("refused");
    QTest::newRow("A") << "A" << false;
    QTest::newRow("z") << "z" << false;
    QTest::newRow("7") << "7" << false;
    QTest::newRow("minus") << "-" << true;
    QTest::newRow("underscore") << "_" << true;
    QTest::newRow("space") << " " << true;
    QTest::newRow("return") << "\r" << true;
    QTest::newRow("e-acute") << "é" << true;
    QTest::newRow("backspace") << "\b" << false;
    QTest::newRow("tab") << "\t" << false;
    QTest::newRow("arrow") << QString(QChar(28)) << false;
    QTest::newRow("delete") << QString(QChar(127)) << false;
}

void tst_SendWindow::messageIdKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, refused);
    QPointer<wSendNote> w = new wSendNote;
    // The handler's answer is tested on its own first; the loop below then shows that the field
    // really asks it.
    QCOMPARE(w->efMessageIDSMS_KeyDown(key), refused);
    // Through the field itself: what is refused is not inserted.
    w->efMessageIDSMS->clear();
    for (const QChar c : QString("A-z é7")) {
        // The event has key code 0 and carries just its text, so the decision can rest on nothing
        // but the character. From "A-z é7" the minus, the blank and the é drop out, which leaves
        // "Az7". sendEvent() goes straight to the field, so the window needs neither to be shown
        // nor to have the focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->efMessageIDSMS, &press);
    }
    QCOMPARE(w->efMessageIDSMS->text(), QString("Az7"));
    w->close();
}

void tst_SendWindow::doEnable_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("smsServer");
    // Enabled states of: pmCategory cbCopySelf cbReturnDeliveryReport cbDelivery
    QTest::addColumn<QString>("page0");
    // Enabled states of: cbDeliverySMS cbReturnMessageIDSMS efMessageIDSMS
    QTest::addColumn<QString>("page1");
    QTest::newRow("desktop") << "H" << false << "1000"
                             << "111";
    QTest::newRow("local-network") << "R" << false << "1000"
                                   << "111";
    QTest::newRow("server") << "S" << false << "1111"
                            << "111";
    QTest::newRow("self") << "I" << false << "1001"
                          << "111";
    QTest::newRow("sub-server") << "L" << false << "1101"
                                << "111";
    // The two SMS rows differ in the route chosen by SMSSendServer. By the gateway "011" blocks
    // the delivery time and offers the message ID in the mailbox; by the server "101" turns these
    // two round. The message ID field stays enabled in both.
    QTest::newRow("sms-gateway") << "C" << false << "1111"
                                 << "011";
    QTest::newRow("sms-server") << "C" << true << "1111"
                                << "101";
    QTest::newRow("mail") << "M" << false << "1111"
                          << "111";
}

void tst_SendWindow::doEnable()
{
    QFETCH(QString, channel);
    QFETCH(bool, smsServer);
    QFETCH(QString, page0);
    QFETCH(QString, page1);
    allChannels();
    gPreferences::gPref().SMSSendServer = smsServer;
    wSendNote *w = wSendNote::open({}, channel, {}, {}, 3);
    // Writes one digit for each widget in the order given, so the lists below have to keep the
    // order named in the data function.
    const auto states = [](std::initializer_list<QWidget *> widgets) {
        QString s;
        for (QWidget *widget : widgets)
            s += widget->isEnabled() ? '1' : '0';
        return s;
    };
    QCOMPARE(states({w->pmCategory, w->cbCopySelf, w->cbReturnDeliveryReport, w->cbDelivery}), page0);
    QCOMPARE(states({w->cbDeliverySMS, w->cbReturnMessageIDSMS, w->efMessageIDSMS}), page1);
    if (channel == "M")
        QVERIFY(w->cbArchiveMail->isEnabled());
}

void tst_SendWindow::onlyTheUserWritesPreferences()
{
    // The category has to exist before the window is opened, as the list is filled from the store.
    // The preference is written in lower case to show that the match ignores case and that the
    // list shows the stored spelling.
    CategoriesGlobals::CategoriesCheckAdd("Work");
    gPreferences::gPref().DefaultCategory = "work";
    gPreferences::gPref().Copy2Self = true;
    allChannels();
    wSendNote *w = wSendNote::open({}, "S", {}, {}, 3);
    QCOMPARE(w->pmCategory->currentText(), QString("Work"));
    QVERIFY(w->cbCopySelf->isChecked());
    // The window's own changes write nothing: a channel without copy to self unticks the box only.
    w->doToolbarAction("Desktop");
    QVERIFY(!w->cbCopySelf->isChecked());
    QVERIFY(gPreferences::gPref().Copy2Self);
    // A preference that names no category leaves the list without a choice, index -1. It is not
    // replaced by the first entry, and the unknown name stays in the preferences.
    gPreferences::gPref().DefaultCategory = "nothing";
    w->doUpdateCategory();
    QCOMPARE(w->pmCategory->currentIndex(), -1);
    QCOMPARE(gPreferences::gPref().DefaultCategory, QString("nothing"));
    // The user's choice is written.
    const int row = w->pmCategory->findText("Work");
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The test therefore emits it, and that signal is what writes the preference.
    w->pmCategory->setCurrentIndex(row);
    emit w->pmCategory->activated(row);
    QCOMPARE(gPreferences::gPref().DefaultCategory, QString("Work"));
}

// The tick and the enabled state are separate: changing the channel greys a box out but leaves its
// tick, so it is there again on returning. sendOptions() needs both, and callers should ask it
// instead of reading the boxes.
void tst_SendWindow::disabledOptionCountsOff()
{
    allChannels();
    wSendNote *w = wSendNote::open({}, "S", {}, {}, 3);
    w->cbReturnDeliveryReport->click();
    w->cbDelivery->click();
    QVERIFY(w->sendOptions().deliveryReport);
    QVERIFY(w->sendOptions().delivery);
    // On the sub-server the report box is off: its tick stays but does not travel.
    w->doToolbarAction("SubServer");
    QVERIFY(w->cbReturnDeliveryReport->isChecked());
    QVERIFY(!w->sendOptions().deliveryReport);
    // On the desktop delayed delivery is off.
    w->doToolbarAction("Desktop");
    QVERIFY(w->cbDelivery->isChecked());
    QVERIFY(!w->sendOptions().delivery);
}

// An alarm or delivery time in the hour the clock skips travels as the time it comes, moved on by
// the gap; one in the hour the clock shows twice as its first occurrence.
void tst_SendWindow::alarmAcrossClockChanges_data()
{
    // The field is set to 02:30 in every row. The offset is in seconds east of UTC, so New York in
    // summer is -14400.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("offset");
    // On this day Berlin goes from 02:00 straight to 03:00. 02:30 does not exist and becomes 03:30
    // in summer time, two hours or 7200 seconds ahead of UTC.
    QTest::newRow("berlin-gap") << QByteArray("Europe/Berlin") << QDate(2030, 3, 31) << "2030-03-31 03:30:00"
                                << 7200;
    QTest::newRow("berlin-overlap-first")
        << QByteArray("Europe/Berlin") << QDate(2030, 10, 27) << "2030-10-27 02:30:00" << 7200;
    QTest::newRow("new-york-gap") << QByteArray("America/New_York") << QDate(2030, 3, 10)
                                  << "2030-03-10 03:30:00" << -14400;
    QTest::newRow("utc") << QByteArray("UTC") << QDate(2030, 3, 31) << "2030-03-31 02:30:00" << 0;
}

void tst_SendWindow::alarmAcrossClockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QString, sent);
    QFETCH(int, offset);
    // Given a name so that it lasts until the test ends. The zone has to be in force before the
    // window is opened and while the fields are read, since local times are turned into moments
    // there.
    const PinnedZone pinned(zone);
    allChannels();
    wSendNote *w = wSendNote::open({}, "S", {}, {}, 3);
    w->cbActivateAlarm->click();
    w->cbDelivery->click();
    for (auto [date, time] :
         {std::pair{w->tfAlarmDate, w->tfAlarmTime}, {w->tfDeliveryDate, w->tfDeliveryTime}}) {
        // Noon exists once on each of these days, so the day can be set without meeting the clock
        // change. The time that matters is set separately in the next line.
        date->SetCurrentDate(QDateTime(day, QTime(12, 0)));
        time->SetCurrentTime(2, 30, 0);
    }
    const wSendNote::Options o = w->sendOptions();
    QVERIFY(o.alarm && o.delivery);
    // The text alone cannot tell the two occurrences of 02:30 in October apart. The offset can:
    // 7200 is the first, still in summer time, where the second would have 3600.
    QCOMPARE(o.alarmAt.offsetFromUtc(), offset);
    QCOMPARE(cSendRun::momentText(o.alarm, o.alarmAt), sent);
    QCOMPARE(cSendRun::momentText(o.delivery, o.deliveryAt), sent);
}

void tst_SendWindow::selection_data()
{
    QTest::addColumn<QString>("channel");
    // The recipients to select, as a list with semicolons; the last one may stand without one.
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("selected");
    // "anna" is the tail of "Joanna" and is a contact as well, so a search for a part of the text
    // would select both.
    QTest::newRow("whole-keys-only") << "S"
                                     << "Joanna;" << QStringList{"Joanna"};
    QTest::newRow("case-ignored") << "S"
                                  << "JOANNA;anna" << QStringList{"anna", "Joanna"};
    // Two peers go by the name bob: the name alone picks both, a reply's address only its sender.
    QTest::newRow("reply-to-peer-by-name") << "R"
                                           << "bob" << QStringList{"bob", "bob"};
    QTest::newRow("reply-to-peer-at-its-address") << "R"
                                                  << "bob|@10.0.0.4" << QStringList{"bob"};
    QTest::newRow("reply-to-peer-gone-from-its-address") << "R"
                                                         << "bob|@10.0.0.9" << QStringList{};
    QTest::newRow("peer-by-key") << "R"
                                 << "carl|carlmac.local., 10.0.0.3;" << QStringList{"carl"};
}

void tst_SendWindow::selection()
{
    QFETCH(QString, channel);
    QFETCH(QString, remembered);
    QFETCH(QStringList, selected);
    allChannels();
    addContact("Joanna", "Joanna");
    addContact("anna", "anna");
    SendSources::hooks().BonjourUsers = [] {
        return QStringList{"bob|_quillet._tcp.|local.|10.0.0.2|12300|||bobmac|Y",
                           "carl|_quillet._tcp.|local.|10.0.0.3|12300|||carlmac|Y",
                           "bob|_quillet._tcp.|local.|10.0.0.4|12300|||othermac|Y"};
    };
    wSendNote *w = wSendNote::open(remembered, channel, "Hi", {}, 1);
    QCOMPARE(selectedNames(w->lbUserlist), selected);
}

// A refresh that finds the same rows, and one that finds a new row above the selected ones.
void tst_SendWindow::rebuildKeepsSelectionAndScroll_data()
{
    QTest::addColumn<bool>("newRow");
    QTest::newRow("same-rows") << false;
    QTest::newRow("row-added") << true;
}

void tst_SendWindow::rebuildKeepsSelectionAndScroll()
{
    QFETCH(bool, newRow);
    allChannels();
    // Two digits with a leading zero make alphabetical order equal to numerical order, so row 2 is
    // user02 and row 59 is user59.
    for (int i = 0; i < 60; ++i)
        addContact(QString("user%1").arg(i, 2, 10, QChar('0')), QString("Name %1").arg(i, 2, 10, QChar('0')));
    wSendNote *w = wSendNote::open({}, "S", {}, {}, 3);
    QCOMPARE(w->lbUserlist->count(), 60);
    w->lbUserlist->item(0)->setSelected(true);
    w->lbUserlist->item(2)->setSelected(true);
    // doUsersGet() brings UserSelection up to date from the rows. The text is compared to the
    // letter, including the semicolon at its end, which is present here and absent after the
    // second call.
    w->doUsersGet();
    QCOMPARE(w->UserSelection, QString("user00;user02;"));
    w->lbUserlist->item(0)->setSelected(false);
    w->lbUserlist->item(59)->setSelected(true);
    w->doUsersGet();
    QCOMPARE(w->UserSelection, QString("user02;user59"));
    w->lbUserlist->verticalScrollBar()->setValue(20);
    const int top = w->userlistTopRow();
    // "Name 00a" sorts after "Name 00" and pushes the selected rows down by one. A rebuild that
    // restored row numbers would select the wrong people; the selection has to come back by user
    // key.
    if (newRow)
        addContact("user00a", "Name 00a");
    w->doBuildUserList();
    QCOMPARE(w->lbUserlist->count(), newRow ? 61 : 60);
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Name 02", "Name 59"}));
    // The list is built anew, which would put it back to the top. The row number at the top is
    // kept, even when a row was added above it.
    QCOMPARE(w->userlistTopRow(), top);
    QCOMPARE(w->stUsersSelected->text(), gApp::fillIn(gApp::gAppLocalizeGet("^0 users selected"), {"2"}));
    // A reload drops the selection.
    w->abReload_Pressed();
    QVERIFY(w->lbUserlist->selectedItems().isEmpty());
}

void tst_SendWindow::search()
{
    allChannels();
    // The two contacts cross over: "bo" is in the user key of X Man and in the name of Bo Carl.
    // Only with the user column searched first does "bo" give X Man.
    addContact("carl", "Bo Carl");
    addContact("bob", "X Man");
    wSendNote *w = wSendNote::open({}, "S", {}, {}, 3);
    // The user column first, then the names.
    w->doSearch("bo");
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"X Man"}));
    QCOMPARE(w->UserSelection, QString("bob"));
    w->doSearch("Man");
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"X Man"}));
    w->doSearch("C.rl");
    // The text is a regular expression, so the dot stands for the missing letter.
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bo Carl"}));
    // No valid expression selects nothing; the next search works.
    w->doSearch("(");
    QVERIFY(w->lbUserlist->selectedItems().isEmpty());
    w->doSearch("carl");
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bo Carl"}));
    // Emptying the field picks nobody.
    w->doSearch("");
    // Bo Carl is still selected from the search before. An empty field neither picks a row nor
    // takes the selection away.
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bo Carl"}));
}

void tst_SendWindow::typedRecipient()
{
    allChannels();
    addContact("bob", "Bob", "+44 7700 900123", "bob@example.org");
    wSendNote *w = wSendNote::open({}, "C", {}, {}, 3);
    // No contact has this number, so the search selects nobody and the text itself counts as the
    // recipient. That holds on the channels that take a typed address, SMS here.
    w->efSearch->SetText("+31 6 1234");
    QVERIFY(w->lbUserlist->selectedItems().isEmpty());
    QCOMPARE(w->typedRecipient(), QString("+31 6 1234"));
    w->efSearch->clear();
    QTest::keyClicks(w->efSearch, "7700");
    // The digits are part of Bob's mobile number, so they mean his row. The typed recipient is
    // then empty, otherwise Bob would be counted twice.
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob"}));
    QCOMPARE(w->typedRecipient(), QString());
    // Elsewhere the text only searches.
    w->doToolbarAction("Server");
    w->efSearch->SetText("nobody");
    QCOMPARE(w->typedRecipient(), QString());
}

void tst_SendWindow::typedAddressBesideChosenRows_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("findsCarl"); // a text that finds Carl's row
    QTest::newRow("sms") << "C"
                         << "+31 6 5555"
                         << "900456";
    QTest::newRow("mail") << "M"
                          << "you@example.org"
                          << "carl@";
}

void tst_SendWindow::typedAddressBesideChosenRows()
{
    // Bob's row chosen, an address typed that no row has, Carl's row chosen: three recipients.
    QFETCH(QString, channel);
    QFETCH(QString, typed);
    QFETCH(QString, findsCarl);
    allChannels();
    addContact("bob", "Bob", "+44 7700 900123", "bob@example.org");
    addContact("carl", "Carl", "+44 7700 900456", "carl@example.org");
    wSendNote *w = wSendNote::open({}, channel, "hi", {}, 3);
    // The rows are addressed by number below, 0 for Bob and 1 for Carl, so the list must hold just
    // these two.
    QCOMPARE(w->lbUserlist->count(), 2);
    // A real mouse click in the middle of the row, sent to the viewport because that is the widget
    // which receives the list's mouse events. A plain click toggles its row and leaves the others
    // as they are.
    const auto click = [w](int row) {
        const QRect rect = w->lbUserlist->visualItemRect(w->lbUserlist->item(row));
        QTest::mouseClick(w->lbUserlist->viewport(), Qt::LeftButton, {}, rect.center());
    };
    click(0);
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob"}));
    // The focus goes into the field, the address is typed.
    w->efSearch_GotFocus();
    // Typed key by key, so the search also sees the beginnings of the address. Whatever those may
    // find, Bob alone must be left at the end.
    QTest::keyClicks(w->efSearch, typed);
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob"}));
    QCOMPARE(w->typedRecipient(), typed);
    click(1);
    QCOMPARE(w->efSearch->Text(), typed);
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob", "Carl"}));
    QCOMPARE(w->typedRecipient(), typed);
    QVERIFY(lookShot(w, QStringLiteral("send-window-typed-beside-rows-") +
                            QString::fromLatin1(QTest::currentDataTag())));
    // Takes the place of the alert dialogs, which would otherwise wait for an answer.
    AlertSink alerts;
    QVERIFY(w->doCheckMessage());

    // A text that finds a row is that row, and the search's choice follows the text; the rows
    // chosen by hand stay.
    click(1);
    // The second click on Carl's row took him out again, so that the next selection of Carl can
    // come from the search alone.
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob"}));
    w->efSearch->clear();
    QTest::keyClicks(w->efSearch, findsCarl);
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob", "Carl"}));
    QCOMPARE(w->typedRecipient(), QString());
    // With "zzz" added the text finds nobody. Carl was chosen by the search and goes; Bob was
    // chosen by hand and stays. The whole text, for example "900456zzz", is now the typed
    // recipient.
    QTest::keyClicks(w->efSearch, "zzz");
    QCOMPARE(selectedNames(w->lbUserlist), QStringList({"Bob"}));
    QCOMPARE(w->typedRecipient(), findsCarl + "zzz");
}

void tst_SendWindow::checkMessage_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("selectRow");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bonjour");
    QTest::addColumn<QString>("refusal"); // empty: passes
    // Both the recipient and the text are missing here, and the recipient is the one reported,
    // which fixes the order of the checks.
    QTest::newRow("no-recipient-first") << "S" << false << ""
                                        << "" << true << "No recipient found";
    QTest::newRow("typed-only-searches-on-server") << "S" << false << "nobody"
                                                   << "hi" << true << "No recipient found";
    QTest::newRow("no-text") << "S" << true << ""
                             << "" << true << "No text found";
    QTest::newRow("local-network-off") << "R" << true << ""
                                       << "hi" << false << "Bonjour inactive";
    QTest::newRow("typed-address-invalid") << "M" << false << "not an address"
                                           << "hi" << true << "Invalid e-mail address";
    // A number needs its country code: "0612345678" is refused while "+31 6 12345678" passes,
    // blanks included.
    QTest::newRow("typed-number-national") << "C" << false << "0612345678"
                                           << "hi" << true << "Invalid mobile number";
    QTest::newRow("typed-number-ok") << "C" << false << "+31 6 12345678"
                                     << "hi" << true << "";
    // Blanks are enough for sending. Closing the window and quitting judge differently: there a
    // note of blanks counts as nothing typed.
    QTest::newRow("blanks-are-text") << "S" << true << ""
                                     << "   " << true << "";
}

void tst_SendWindow::checkMessage()
{
    QFETCH(QString, channel);
    QFETCH(bool, selectRow);
    QFETCH(QString, search);
    QFETCH(QString, text);
    QFETCH(bool, bonjour);
    QFETCH(QString, refusal);
    allChannels();
    addContact("bob", "Bob");
    SendSources::hooks().BonjourUsers = [] {
        return QStringList{"bob|t|local.|10.0.0.2|12300|||mac|Y"};
    };
    wSendNote *w = wSendNote::open({}, channel, {}, {}, 3);
    // Set once the window is open, so that the row with the local network off reaches the check
    // with its channel already chosen and a peer already listed.
    gPreferences::gPref().BonjourActive = bonjour;
    w->efNote->setPlainText(text);
    if (selectRow)
        w->lbUserlist->item(0)->setSelected(true);
    w->efSearch->SetText(search);
    AlertSink alerts;
    QCOMPARE(w->doCheckMessage(), refusal.isEmpty());
    // One alert at most: the check stops at the first fault and does not go on to report the
    // others.
    QCOMPARE(alerts.count(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty())
        QCOMPARE(alerts.alerts().first().message, gApp::gAppLocalizeGet(refusal));
}

void tst_SendWindow::drawing()
{
    const QRect cell(0, 0, 237, 42);
    // Each row is painted on a fresh white image of the same size, so two images can be compared
    // pixel by pixel and any difference comes from the arguments.
    const auto render = [&](const cAddressee &row, bool selected, bool searching) {
        QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        cRecipientDelegate::paintRow(p, cell, row, 1, selected, searching, true);
        return image;
    };
    // The two rows differ in their third value alone. A difference between the images is thus the
    // effect of "IC": the icon on the left and the country line at the bottom.
    const cAddressee ic("Ann Lee", "447700", "IC", "447700", "United Kingdom", false, false);
    const cAddressee plain("Ann Lee", "447700", "", "447700", "United Kingdom", false, false);
    // The icon of an "IC" row begins at 12 on a 42-pixel row: nothing above, something from there.
    const QImage withIcon = render(ic, false, false);
    const QImage without = render(plain, false, false);
    QCOMPARE(withIcon.copy(0, 0, 28, 12), without.copy(0, 0, 28, 12));
    QVERIFY(withIcon.copy(0, 12, 28, 16) != without.copy(0, 12, 28, 16));
    // Three lines: the countries at the bottom.
    QVERIFY(withIcon.copy(30, 30, 120, 10) != without.copy(30, 30, 120, 10));
    // Selected text is white: the name area holds no dark pixel.
    const QImage selected = render(ic, true, false);
    bool dark = false, white = false;
    // The area covers where the name stands, beside the icon. Some white must be found, so that an
    // empty row does not pass, and nothing with a lightness below 60.
    for (int y = 4; y < 17; ++y)
        for (int x = 30; x < 90; ++x) {
            const QColor c = selected.pixelColor(x, y);
            dark = dark || c.lightness() < 60;
            white = white || c == QColor(Qt::white);
        }
    QVERIFY(white);
    QVERIFY(!dark);
    // The lock lies inside the cell.
    const cAddressee locked("Pal", "pal", "S", "", "", true, false);
    const cAddressee open("Pal", "pal", "S", "", "", false, false);
    // The compared area starts at 237 - 20 = 217 and is 12 wide, so it ends inside the cell. It is
    // 14 high around the middle of the row at 21, from 14 to 27. The rows differ only in being
    // locked.
    QVERIFY(render(locked, false, false).copy(237 - 20, 21 - 7, 12, 14) !=
            render(open, false, false).copy(237 - 20, 21 - 7, 12, 14));
    // A selection while searching is orange, not blue.
    const QColor searchColour = render(open, true, true).pixelColor(200, 30);
    const QColor plainColour = render(open, true, false).pixelColor(200, 30);
    // Only the stronger of red and blue is compared, so the exact shades may change without
    // breaking the test.
    QVERIFY(searchColour.red() > searchColour.blue());
    QVERIFY(plainColour.blue() > plainColour.red());
}

void tst_SendWindow::insertMenu()
{
    gAbbreviations::gAbbrSet({{true, "Sig", "first"}, {false, "sig", "inactive"}, {true, "SIG", "later"}});
    wSendNote *w = wSendNote::open({}, "H", "abcd", {}, 3);
    // A fixed clock lets the inserted time be compared exactly. The single digits in 9:05:03 on 1
    // March also show that the parts are padded with zeros.
    w->setClock([] { return QDateTime(QDate(2009, 3, 1), QTime(9, 5, 3)); });
    QTextCursor cursor = w->efNote->textCursor();
    // Selects "bc" in "abcd", so the test sees both that the selection is replaced and that the
    // text on either side is kept.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    w->efNote->setTextCursor(cursor);
    QString offered;
    // The chooser takes the place of the popup, which would block until somebody clicked. It
    // receives the finished menu and returns the chosen action, or null for none. Every top entry
    // is expected to have a submenu, as its size is read without a check.
    w->setInsertMenuChooser([&](QMenu *menu) {
        for (QAction *a : menu->actions())
            offered += a->text() + ":" + QString::number(a->menu()->actions().size()) + " ";
        return findItem(menu, gApp::gAppLocalizeGet("Current date and time"));
    });
    w->cvCM_MouseDown(QPoint(2, 2));
    // Two abbreviations are listed although three are set, because the inactive one is left out.
    QCOMPARE(offered, gApp::gAppLocalizeGet("Abbreviations") + ":2 " + gApp::gAppLocalizeGet("Date Time") +
                          ":5 " + gApp::gAppLocalizeGet("My") + ":8 ");
    QCOMPARE(w->efNote->toPlainText(), QString("a2009-03-01 09:05:03d"));
    // The inserted text stays selected. That is why the next choice replaces the date and gives
    // "alaterd" and is not added after it.
    QCOMPARE(w->efNote->textCursor().selectedText(), QString("2009-03-01 09:05:03"));
    // Two abbreviations of one description: the later one's text.
    w->setInsertMenuChooser([](QMenu *menu) { return findItem(menu, "Sig"); });
    w->cvCM_MouseDown(QPoint(2, 2));
    QCOMPARE(w->efNote->toPlainText(), QString("alaterd"));
    // No choice changes nothing.
    w->setInsertMenuChooser([](QMenu *) { return nullptr; });
    w->cvCM_MouseDown(QPoint(2, 2));
    QCOMPARE(w->efNote->toPlainText(), QString("alaterd"));
    gPreferences::gPref().Name = "Ann";
    QCOMPARE(w->insertValue("CMMy", gApp::gAppLocalizeGet("Name"), {}), QString("Ann"));
    // The machine's name differs from one computer to the next, so the test asks only that there
    // is one.
    QVERIFY(!w->insertValue("CMMy", gApp::gAppLocalizeGet("Mac Name"), {}).isEmpty());
}

// The buttons work between 9 and 24 but never pull a size into that range at once. A stored 30
// cannot grow and shrinks by one to 29; a stored 5 cannot shrink and grows to 6. A stored 0 means
// no size yet and opens at 13.
void tst_SendWindow::fontSizes_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("bigger");
    QTest::addColumn<int>("after");
    QTest::newRow("9-smaller-stays") << 9 << false << 9;
    QTest::newRow("24-bigger-stays") << 24 << true << 24;
    QTest::newRow("30-smaller") << 30 << false << 29;
    QTest::newRow("30-bigger-stays") << 30 << true << 30;
    QTest::newRow("5-smaller-stays") << 5 << false << 5;
    QTest::newRow("5-bigger") << 5 << true << 6;
    QTest::newRow("0-opens-at-13") << 0 << true << 14;
}

void tst_SendWindow::fontSizes()
{
    QFETCH(int, start);
    QFETCH(bool, bigger);
    QFETCH(int, after);
    gPreferences::gPref().SendNoteFontSize = start;
    wSendNote *w = wSendNote::open({}, {}, {}, {}, 0);
    QCOMPARE(w->efNote->font().pixelSize(), start == 0 ? 13 : start);
    // The buttons report a press with their own MouseDown signal, so it is emitted directly and
    // the position does not matter.
    if (bigger)
        emit w->tbfontbigger->MouseDown(QPoint(1, 1));
    else
        emit w->tbfontsmaller->MouseDown(QPoint(1, 1));
    QCOMPARE(w->efNote->font().pixelSize(), after);
    // The size is stored with each press, not when the window closes. The cast is there because
    // QCOMPARE wants the same type on both sides.
    QCOMPARE(int(gPreferences::gPref().SendNoteFontSize), after);
}

void tst_SendWindow::counter_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    // The count shows what is left: 160 - 10 = 150 for an SMS and 4096 - 10 = 4086 on the desktop.
    // It goes below zero instead of stopping, as 4096 - 4100 = -4.
    QTest::newRow("sms-10") << "C"
                            << "0123456789"
                            << "150";
    QTest::newRow("mail-empty") << "M"
                                << ""
                                << "4096";
    QTest::newRow("desktop-10") << "H"
                                << "0123456789"
                                << "4086";
    // This character takes two UTF-16 units in a QString but is counted once, so 4095 is left and
    // not 4094.
    QTest::newRow("emoji-counts-one") << "M" << QString::fromUtf8("\xF0\x9F\x98\x80") << "4095";
    QTest::newRow("over-the-limit") << "M" << QString(4100, 'x') << "-4";
}

void tst_SendWindow::counter()
{
    QFETCH(QString, channel);
    QFETCH(QString, text);
    QFETCH(QString, left);
    allChannels();
    wSendNote *w = wSendNote::open({}, channel, {}, {}, 3);
    w->efNote->setPlainText(text);
    // The count is refreshed by a timer; calling its handler directly spares the test the wait.
    w->tmRefresh_Action();
    QCOMPARE(w->stChar->text(), left);
}

void tst_SendWindow::lifeCycle()
{
    // A remembered frame too high up opens at 110.
    QWidget remembered;
    // The widget is never shown. It only carries a geometry for gWinCoordSet() to store under the
    // send window's key.
    remembered.setGeometry(200, 50, 600, 520);
    gWindow::gWinCoordSet("sendnote", &remembered);
    QPointer<wSendNote> high = wSendNote::open({}, {}, {}, {}, 0);
    QCOMPARE(high->geometry().topLeft(), QPoint(200, 110));
    high->close();
    QVERIFY(waitFor([&] { return high.isNull(); }));
    // Each further window opens 20 pixels lower and to the right (while it stays whole on the screen).
    remembered.setGeometry(100, 150, 600, 520);
    gWindow::gWinCoordSet("sendnote", &remembered);
    QPointer<wSendNote> first = wSendNote::open({}, {}, {}, {}, 0);
    QCOMPARE(first->geometry().topLeft(), QPoint(100, 150));
    QPointer<wSendNote> second = wSendNote::open({}, {}, {}, {}, 0);
    QCOMPARE(second->geometry().topLeft(), first->geometry().topLeft() + QPoint(20, 20));
    // One for each window open now; the first one, already closed, no longer counts.
    QCOMPARE(gWindow::gPrefStaggerCounter(), 2);
    QTimer *refresh = second->tmRefresh;
    QSignalSpy ticks(refresh, &QTimer::timeout);
    // Moved by hand and then closed, so the new place is the user's and has to be remembered.
    second->move(300, 300);
    QVERIFY(second->_miCloseWindow_Action());
    QVERIFY(waitFor([&] { return second.isNull(); }));
    QVERIFY(gWindow::gWinCoordName().contains("sendnote"));
    // Names and coordinates are two lists with a common index. An entry is a text with commas that
    // starts with x and y.
    const QString stored = gWindow::gWinCoord().at(gWindow::gWinCoordName().indexOf("sendnote"));
    QVERIFY2(stored.section(',', 0, 0).toInt() >= 300 && stored.section(',', 1, 1).toInt() >= 300,
             qPrintable(stored));
    // Closing writes the preferences to disk. init() removed the folder, so the file cannot stem
    // from an earlier test.
    QVERIFY(QFile::exists(gPreferences::gPrefDataFolder() + "/QuilletPrefs"));
    first->close();
    QVERIFY(waitFor([&] { return first.isNull(); }));
    QCOMPARE(gWindow::gPrefStaggerCounter(), 0);
}

void tst_SendWindow::windowsStayOnTheScreen_data()
{
    QTest::addColumn<int>("kind");     // 0 a new note's window, 1 a reply's
    QTest::addColumn<int>("together"); // windows open at once in each round
    QTest::addColumn<int>("rounds");
    QTest::addColumn<QPoint>("remembered"); // from the bottom-right corner of the area when negative
    // One window at a time over many rounds shows a slow drift: if each close stored a shifted
    // frame, the last rounds would open elsewhere.
    QTest::newRow("send-one-at-a-time") << 0 << 1 << 20 << QPoint(100, 150);
    QTest::newRow("send-two-at-a-time") << 0 << 2 << 12 << QPoint(100, 150);
    QTest::newRow("reply-two-at-a-time") << 1 << 2 << 12 << QPoint(100, 150);
    // With 20 pixels for each step the 25th window would start 480 pixels further on, at 580 and
    // 630, and reach down to 1150. On a screen lower than that the cascade cannot simply go on.
    QTest::newRow("send-twenty-five-open") << 0 << 25 << 2 << QPoint(100, 150);
    QTest::newRow("remembered-below-the-area") << 0 << 2 << 4 << QPoint(100, -100);
    QTest::newRow("remembered-right-of-the-area") << 1 << 1 << 4 << QPoint(-150, 150);
}

void tst_SendWindow::windowsStayOnTheScreen()
{
    // Every window opens whole inside the available area, however many are open, and the frame
    // remembered for the next one is the user's: a place the program made (the cascade) never moves
    // it, so the windows of round after round open where those of the first did.
    QFETCH(int, kind);
    QFETCH(int, together);
    QFETCH(int, rounds);
    QFETCH(QPoint, remembered);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored frame as text, taken before any window opens. Every round must leave exactly this
    // text behind.
    const QString before = rememberFrameAt(QStringLiteral("sendnote"), remembered, QSize(600, 520));
    QList<QRect> firstRound;
    for (int round = 0; round < rounds; ++round) {
        QList<QPointer<wSendNote>> open;
        for (int i = 0; i < together; ++i) {
            QPointer<wSendNote> w =
                kind == 1 ? wSendNote::open("bob", "S", "Re: hi", {}, 1) : wSendNote::open({}, {}, {}, {}, 0);
            QVERIFY(w);
            QVERIFY2(area.contains(w->geometry()),
                     qPrintable(QStringLiteral("round %1, window %2: %3,%4 %5x%6")
                                    .arg(round)
                                    .arg(i)
                                    .arg(w->x())
                                    .arg(w->y())
                                    .arg(w->width())
                                    .arg(w->height())));
            // The first round sets the places; later rounds must repeat them window by window,
            // since each starts from the same frame and the same counter.
            if (round == 0)
                firstRound << w->geometry();
            else
                QCOMPARE(w->geometry(), firstRound.at(i));
            open << w;
        }
        // Closed in the order they opened: the last one open was cascaded the furthest.
        for (const QPointer<wSendNote> &w : std::as_const(open)) {
            // An empty note closes without a question, so no AlertSink is needed here.
            w->efNote->clear();
            QVERIFY(w->_miCloseWindow_Action());
        }
        // The next round may not begin while a window of this one still lives, or its place in the
        // cascade would still be taken.
        QVERIFY(waitFor(
            [&] { return std::all_of(open.begin(), open.end(), [](const auto &w) { return w.isNull(); }); }));
        QCOMPARE(rememberedFrame(QStringLiteral("sendnote")), before);
    }
    QCOMPARE(gWindow::gPrefStaggerCounter(), 0);
}

void tst_SendWindow::openerAndEscape()
{
    QVERIFY(gApp::gAppSendWindowAvailable());
    // Goes through the opener that the rest of the program uses, instead of calling
    // wSendNote::open() directly, and so shows that the two are connected.
    gApp::gAppSendNewNote({}, "H", "from the note", {}, 2);
    QCOMPARE(wSendNote::openWindows().size(), 1);
    QPointer<wSendNote> w = wSendNote::openWindows().first();
    QVERIFY(w->isVisible());
    QCOMPARE(w->efNote->toPlainText(), QString("from the note"));
    AlertSink alerts(1); // Discard
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return w.isNull(); }));
    QCOMPARE(alerts.count(), 0); // the forwarded note, untouched, is nobody's typing
}

void tst_SendWindow::closingAsksForTypedText_data()
{
    QTest::addColumn<QString>("way");    // "escape", "close-item" (Ctrl+W's handler), "close-box" (the
                                         // window system's), "program-close" (the program's own)
    QTest::addColumn<int>("kind");       // 0 a new note, 1 a reply, 2 a forwarded note
    QTest::addColumn<QString>("opened"); // the text the window opens with
    QTest::addColumn<QString>("text");   // the text at the close
    // The button the AlertSink presses: 0 Send, 1 Discard, 2 Cancel. Rows that expect no question
    // use 2, so that an unexpected one would keep the window open and fail the row twice over.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<bool>("closed");
    // Send: the send starts (the window closes when it has ended).
    QTest::newRow("escape-send") << "escape" << 0 << ""
                                 << "typed" << 0 << 1 << false;
    QTest::newRow("escape-discard") << "escape" << 0 << ""
                                    << "typed" << 1 << 1 << true;
    QTest::newRow("escape-cancel") << "escape" << 0 << ""
                                   << "typed" << 2 << 1 << false;
    QTest::newRow("close-item-cancel") << "close-item" << 0 << ""
                                       << "typed" << 2 << 1 << false;
    QTest::newRow("close-item-discard") << "close-item" << 0 << ""
                                        << "typed" << 1 << 1 << true;
    // Blanks alone are not a typed note, so the window closes at once.
    QTest::newRow("escape-nothing-typed") << "escape" << 0 << ""
                                          << "  " << 2 << 0 << true;
    QTest::newRow("close-item-nothing-typed") << "close-item" << 0 << ""
                                              << "" << 2 << 0 << true;
    // The note a window was opened with is nobody's typing until it is changed.
    QTest::newRow("forward-untouched") << "close-item" << 2 << "the note\n-"
                                       << "the note\n-" << 2 << 0 << true;
    QTest::newRow("forward-escape-untouched") << "escape" << 2 << "the note\n-"
                                              << "the note\n-" << 2 << 0 << true;
    QTest::newRow("forward-added-to") << "close-item" << 2 << "the note\n-"
                                      << "the note\n-\nFYI" << 2 << 1 << false;
    QTest::newRow("reply-quote-untouched") << "close-item" << 1 << "question?\n-"
                                           << "question?\n-" << 2 << 0 << true;
    QTest::newRow("reply-answered") << "escape" << 1 << "question?\n-"
                                    << "question?\nyes" << 2 << 1 << false;
    QTest::newRow("reply-quote-replaced-discard") << "close-item" << 1 << "question?\n-"
                                                  << "all new" << 1 << 1 << true;
    // The window manager's close box is the user's close: it asks as Esc does.
    QTest::newRow("close-box-typed-send") << "close-box" << 0 << ""
                                          << "typed" << 0 << 1 << false;
    QTest::newRow("close-box-typed-discard") << "close-box" << 0 << ""
                                             << "typed" << 1 << 1 << true;
    QTest::newRow("close-box-typed-cancel") << "close-box" << 0 << ""
                                            << "typed" << 2 << 1 << false;
    QTest::newRow("close-box-nothing-typed") << "close-box" << 0 << ""
                                             << " " << 2 << 0 << true;
    QTest::newRow("close-box-forward-untouched") << "close-box" << 2 << "the note\n-"
                                                 << "the note\n-" << 2 << 0 << true;
    QTest::newRow("close-box-forward-added-to") << "close-box" << 2 << "the note\n-"
                                                << "the note\n-\nFYI" << 2 << 1 << false;
    // The program's own close (after an answer, after a send, at quit) asks nothing.
    QTest::newRow("program-close-typed") << "program-close" << 0 << ""
                                         << "typed" << 2 << 0 << true;
}

// A typed note is not thrown away by Esc, Close Window or the close box without a question; a
// window opened with a text asks only once that text was changed. The program's own close (after an
// answer, after a send, at quit) asks nothing.
void tst_SendWindow::closingAsksForTypedText()
{
    QFETCH(QString, way);
    QFETCH(int, kind);
    QFETCH(QString, opened);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(int, alerts);
    QFETCH(bool, closed);
    QPointer<wSendNote> w = wSendNote::open({}, "H", opened, {}, kind);
    // The window must be on the screen before keys and close events are sent; its windowHandle()
    // is needed for the close box.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->efNote->toPlainText(), opened);
    // Left alone when the texts are equal, so that the untouched rows really test a note nobody
    // has edited.
    if (text != opened)
        w->efNote->setPlainText(text);
    AlertSink sink(answer);
    // Four ways to the same end. The close handler returns true in the cancelled rows too, so its
    // result does not say that the window has closed. The close box is delivered synchronously, so
    // its question is already counted when the call returns. A plain close() is the program's own.
    if (way == QLatin1String("escape"))
        QTest::keyClick(w, Qt::Key_Escape);
    else if (way == QLatin1String("close-item"))
        QVERIFY(w->_miCloseWindow_Action());
    else if (way == QLatin1String("close-box"))
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w->windowHandle());
    else
        w->close();
    QCOMPARE(sink.count(), alerts);
    if (closed) {
        QVERIFY(waitFor([&] { return w.isNull(); }));
        return;
    }
    // A note to the desktop can be sent quickly, and the window may be gone by now. That is a good
    // end too.
    if (answer == 0 && !w)
        return; // sent and closed already
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->efNote->toPlainText(), text);
    // A send is running exactly when the answer was Send. After Cancel the window goes on as
    // before, with its text.
    QCOMPARE(w->sendRun() != nullptr, answer == 0);
    w->efNote->clear();
    w->close();
    QVERIFY(waitFor([&] { return w.isNull(); }));
}

void tst_SendWindow::quitAsksOnceForTypedNotes_data()
{
    QTest::addColumn<QString>("how");       // "menu" (File > Quit), "tray", "session" (its end), "close-box"
    QTest::addColumn<QStringList>("texts"); // a window each, with the text typed into it
    // For the quit question 0 is Go Back and 1 is Quit Anyway. In the close-box row the window
    // asks its own question, where 0 is Send.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("quit"); // the program quit (else it runs on with every window open)
    // Three windows, two of them with text: the question has to name 2 and not 3, and going back
    // must keep the empty window as well.
    QTest::newRow("menu-two-typed-go-back") << "menu" << QStringList{"one", "", "two"} << 0 << 1 << false;
    QTest::newRow("menu-two-typed-quit-anyway") << "menu" << QStringList{"one", "", "two"} << 1 << 1 << true;
    QTest::newRow("tray-two-typed-go-back") << "tray" << QStringList{"one", "two"} << 0 << 1 << false;
    QTest::newRow("tray-one-typed-quit-anyway") << "tray" << QStringList{"", "one"} << 1 << 1 << true;
    QTest::newRow("menu-nothing-typed") << "menu" << QStringList{"", " "} << 0 << 0 << true;
    QTest::newRow("menu-no-window") << "menu" << QStringList{} << 0 << 0 << true;
    // Nobody is there to answer at the session's end: the windows close with what they hold.
    QTest::newRow("session-end-typed") << "session" << QStringList{"one"} << 0 << 0 << true;
    // Send from the close box: the send ends, and the program's own close of the window asks
    // nothing more.
    QTest::newRow("close-box-send-then-closed") << "close-box" << QStringList{"one"} << 0 << 1 << false;
}

// A quit the user asks for while send windows hold typed notes asks once, naming how many; going
// back keeps every window and brings the first of them to the front.
void tst_SendWindow::quitAsksOnceForTypedNotes()
{
    QFETCH(QString, how);
    QFETCH(QStringList, texts);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(bool, quit);
    App *app = App::instance();
    // Starts the program, a state that stays for the rest of the run.
    app->Event_Open();
    QVERIFY(app->ProgramStarted);
    QList<QPointer<wSendNote>> windows;
    for (const QString &text : std::as_const(texts)) {
        QPointer<wSendNote> w = wSendNote::open({}, "H", {}, {}, 0);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->efNote->setPlainText(text);
        windows << w;
    }
    // True at once for an empty list, which is what the row without windows needs.
    const auto allGone = [&] {
        return std::all_of(windows.begin(), windows.end(), [](const auto &w) { return w.isNull(); });
    };
    // Counts the requests to quit; going back must not produce one.
    QSignalSpy quitting(app, &App::quitRequested);
    AlertSink sink(answer);
    if (how == "menu")
        app->dispatchMenuItem("FileQuit"); // File > Quit and its key; no handler stops it
    else if (how == "tray")
        CocoaStatusGlobals::CocoaStatusMenuDoItem(99);
    else if (how == "session")
        app->endSession();
    else
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            windows.constFirst()->windowHandle());
    QVERIFY2(sink.count() == questions, qPrintable(sink.shown()));
    // Counts as the program does: blanks are no text, so "one", "" and "two" give 2. The number
    // picks the wording below, with a sentence of its own for a single note.
    const qsizetype typed = std::count_if(texts.begin(), texts.end(),
                                          [](const QString &text) { return !text.trimmed().isEmpty(); });
    // The close box leads to the window's question about one note, so the wording of the quit
    // question is not expected there.
    if (questions > 0 && how != "close-box") {
        const gAlert::Request &asked = sink.alerts().constFirst();
        QCOMPARE(asked.message, typed == 1
                                    ? loc("Quit and lose the note you have not sent?")
                                    : gApp::fillIn(loc("Quit and lose the ^0 notes you have not sent?"),
                                                   {QString::number(typed)}));
        QCOMPARE(asked.buttons, QStringList({loc("Go Back"), loc("Quit Anyway")}));
    }
    QCOMPARE(quitting.count(), quit ? 1 : 0);
    if (quit) {
        QVERIFY(waitFor(allGone));
        return;
    }
    if (how == "close-box") {
        // The note goes to the desktop; the window closes once the send has ended.
        QVERIFY(windows.constFirst() && windows.constFirst()->sendRun());
        // Longer than the usual wait, because a whole send has to end before the window closes
        // itself. The count of questions is checked again afterwards, since that close must not
        // ask.
        QVERIFY(waitFor(allGone, 30000));
        QVERIFY2(sink.count() == questions, qPrintable(sink.shown()));
    } else {
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(windows.at(i) && windows.at(i)->isVisible());
            QCOMPARE(windows.at(i)->efNote->toPlainText(), texts.at(i));
        }
        // Activation is up to the window manager and may take time, hence the polling. In these
        // rows the first window is also the first with text.
        QTRY_VERIFY_WITH_TIMEOUT(windows.constFirst()->isActiveWindow(), 20000);
    }
    // The program's own quit closes what is left without a question.
    app->doQuit();
    // The one request comes from doQuit(), since none was made before in the rows that get this
    // far.
    QCOMPARE(quitting.count(), 1);
    QVERIFY(waitFor(allGone));
    QVERIFY2(sink.count() == questions, qPrintable(sink.shown()));
}

// The test class is declared in a source file and not in a header, so the code moc generates for
// it has to be included after the class.
QUILLET_TEST_MAIN(tst_SendWindow)
#include "tst_sendwindow.moc"

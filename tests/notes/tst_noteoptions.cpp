/*
 * Drives the note options dialog through real note windows and checks what each action leaves in
 * the note's record, in the notes file, in the two server command queues and on the screen. A test
 * usually writes a one-note file and loads it with open(), brings up the dialog with options(),
 * works its controls as a user would, and then saves, cancels or closes. The clock, face drawing,
 * beep, sound player and alerts are replaced by fixtures, so results do not depend on the time of
 * day or on someone answering. Preferences, queues and notes folder are global state that init()
 * sets up again before every test row, while the hooks and themes from initTestCase() stay for the
 * whole run. A dialog is deleted only once the event loop runs, which is why tests hold it in a
 * QPointer and wait for that to become null.
 */
#include "LookShot.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/NoteCrypt.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "controls/DateFieldYlm.h"
#include "controls/TimeFieldYlm.h"
#include "controls/cAquaBevelButton.h"
#include "controls/gColorChooser.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/noteoptions/wNoteOptions.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "platform/Screens.h"
#include "shell/gApp.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

using namespace QuilletTest;

namespace {

// Replaces the drawing of a note's face with a flat fill in the theme's colour and a black mask.
// The note and the flag are ignored, so no test result depends on how real faces are painted.
void fixtureFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &, bool)
{
    face.fill(theme.stickycolor);
    mask.fill(Qt::black);
}

// The "warning" row of save() stores this text as the note's message. A note holding it is
// expected to queue "changethemegroup" with three fields instead of "changenote", so the text has
// to match the program's own wording exactly.
const QString kWarning = QStringLiteral("WARNING: This note is not decrypted with the right encryption key!");

// A theme of the store with the fields the dialog reads.
void makeTheme(const QString &name, const QString &type, const QString &color, const QString &font, int size,
               bool bold, const QString &fontColor)
{
    auto themes = gTheme::Themes();
    // A theme that exists already is taken and overwritten, so calling this twice with one name
    // changes that theme instead of creating a second one.
    ThemeElement theme = themes->Exists(name) ? themes->GetTheme(name) : themes->CreateTheme(name);
    theme.setAttribute(QStringLiteral("stickytype"), type);
    theme.setAttribute(QStringLiteral("stickycolor"), color);
    theme.setAttribute(QStringLiteral("bodyfont"), font);
    theme.setAttribute(QStringLiteral("bodyfontsize"), QString::number(size));
    theme.setAttribute(QStringLiteral("bodyfontbold"), gXml::gXmlFromBoolean(bold));
    // Italic is fixed to off for every fixture theme; only boldness varies between them.
    theme.setAttribute(QStringLiteral("bodyfontitalic"), QStringLiteral("False"));
    theme.setAttribute(QStringLiteral("bodyfontcolor"), fontColor);
}

// Finds the row by its whole text without regard to case, as MatchFixedString does. It gives -1
// when no row matches, and choose() turns that into a test failure.
int rowOf(const QComboBox *menu, const QString &text)
{
    return menu->findText(text, Qt::MatchFixedString);
}

// Chooses a row as the user does (the activated signal).
void choose(QComboBox *menu, int row)
{
    // QVERIFY leaves only this helper when it fails. The calling test is marked as failed but runs
    // on with the row unchanged, so later failures in the same test may only follow from this one.
    QVERIFY(row >= 0);
    // Setting the index from code does not make Qt send activated, which is kept for choices made
    // by the user. The signal is therefore sent by hand, after the index is set, so that a slot
    // reading the current row sees the new one.
    menu->setCurrentIndex(row);
    emit menu->activated(row);
}

// Collects the checked entries in menu order. Comparisons with a list therefore depend on that
// order too: "Bold" has to come before "Italic" in the expected list.
QStringList checkedOf(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *item : menu->actions()) {
        if (item->isChecked())
            texts << item->text();
    }
    return texts;
}

// Sends a move with the left button held, straight to the widget and without moving the real
// pointer. As Qt does for moves, the button that changed is NoButton and the held one stands in
// the buttons argument. The global point is passed on its own, so a drag can reach beyond the
// edges of the screen; dragTwoScreens() changes only that point and leaves the local one as it
// was.
void sendMove(QWidget *widget, const QPoint &local, const QPointF &global)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(local), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

} // namespace

// Qt Test runs initTestCase() once and then init(), the test and cleanup() for each data row. A
// slot ending in _data supplies the rows for the slot of the same name, and is not a test itself.
// Everything the rows share lives in the members below and in the program's globals.
class tst_NoteOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutSmoke();
    void datesWhole_data();
    void datesWhole();
    void alarmTimeWhole_data();
    void alarmTimeWhole();
    void namesForScreenReaders_data();
    void namesForScreenReaders();
    void textAreaOpaque_data();
    void textAreaOpaque();
    void roads_data();
    void roads();
    void save_data();
    void save();
    void waysOut_data();
    void waysOut();
    void changesAskedBeforeTheyGo_data();
    void changesAskedBeforeTheyGo();
    void noteWindowCloses();
    void newNoteCancelled_data();
    void newNoteCancelled();
    void newNoteWholeOnScreen();
    void otherFileOpenedWhileEditing_data();
    void otherFileOpenedWhileEditing();
    void valueBuilder_data();
    void valueBuilder();
    void encryptedValue();
    void noteCrypt_data();
    void noteCrypt();
    void alarmMenus_data();
    void alarmMenus();
    void staleAlarm_data();
    void staleAlarm();
    void alarmAcrossClockChanges_data();
    void alarmAcrossClockChanges();
    void preview();
    void fontMenus();
    void countLabel();
    void cutTextIsTold_data();
    void cutTextIsTold();
    void longerNoteStaysWholeUnlessEdited();
    void sounds();
    void textCuts_data();
    void textCuts();
    void dragDisabled();
    void dragInText();
    void dragOneScreen_data();
    void dragOneScreen();
    void clampRules_data();
    void clampRules();
    void dragTwoScreens();

private:
    // Loads a notes file with one note and returns its shown window, or null when no note window
    // came of it. The extra attributes go into the note element as they stand; the message is
    // given as plain text and encoded here.
    wNote *open(const QString &attributes, const QString &message = QStringLiteral("first line\nsecond"));
    // Opens the dialog for a window and returns it, or null when the window holds none afterwards,
    // so callers check the result before using it. The window keeps the pointer; the test does not
    // delete the dialog.
    wNoteOptions *options(wNote *window);
    // The file that open() writes and the tests read back. It lies in the documents folder that
    // init() removes and makes again, so it cannot hold notes of an earlier test.
    QString notesPath() const { return home().documentsFolder() + QStringLiteral("/Quillets"); }

    // The time that the program sees during the tests. Its 17 seconds are not zero on purpose of
    // the checks: save() expects them in DateModified, while alarm times are expected to lose
    // theirs, and staleAlarm() tests one second to either side of it.
    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17));
    // What was played since init(), as "Built-in" or the path of a sound file. Silence is not
    // entered, so an empty list means that nothing could be heard.
    QStringList m_sounds;
    // Collects the alerts the program raises and answers them with the button index given to
    // setAnswer(). For the question about changes, 0 is Save, 1 is Discard and 2 is Cancel.
    AlertSink m_alerts;
};

// Sets up what lasts for the whole run. The hooks and the window factory have to be in place
// before the first open(), because loading the notes file already creates note windows.
void tst_NoteOptions::initTestCase()
{
    gApp::gAppLocalize();
    gTheme::ThemeInit();
    wNoteOptions::wNoteOptionsInit();
    wNoteServices &hooks = wNoteHooks();
    hooks.buildFace = fixtureFace;
    hooks.compositorRunning = [] {
        return true;
    };
    // The hook reads the member at each call instead of keeping a copy, and the clock set for
    // zOrovGlobals below does the same. Both parts of the program therefore agree on the time.
    hooks.now = [this] {
        return m_now;
    };
    hooks.beep = [] {
    };
    zOrovGlobals::zOrovSetClock([this] { return m_now; });
    zOrovGlobals::zOrovSetWindowFactory([] { return new wNote; });
    // The three themes differ in type, colour, font, size and font colour, so a wrong value shows
    // which theme it came from. The sizes matter as well: 22 and 12 are entries of the dialog's
    // size menu, while 15 is not.
    makeTheme(QStringLiteral("Sky"), QStringLiteral("Aqua"), QStringLiteral("120,180,240"),
              QStringLiteral("Serif"), 15, true, QStringLiteral("10,20,30"));
    makeTheme(QStringLiteral("Wood"), QStringLiteral("Picture"), QStringLiteral("1,2,3"),
              QStringLiteral("Monospace"), 22, false, QStringLiteral("200,0,0"));
    makeTheme(QStringLiteral("Lemon"), QStringLiteral("Color"), QStringLiteral("250,240,100"),
              QStringLiteral("Sans Serif"), 12, false, QStringLiteral("0,0,128"));
}

// Gives every row the same start. Windows of the row before are closed and the note globals reset
// first, before the folder and the preferences they worked with are replaced.
void tst_NoteOptions::init()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    QDir(home().documentsFolder()).removeRecursively();
    QDir().mkpath(home().documentsFolder());
    // A newly constructed object drops every preference an earlier test changed, such as
    // EncryptKey or EditBlackOnWhite. The fields the tests need are filled in after it, so the
    // order matters.
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().NetworkID = QStringLiteral("42");
    gPreferences::gPref().SubServerUserName = QStringLiteral("me");
    gPreferences::gPref().UserName = QStringLiteral("myself");
    App::instance()->ProgramStarted = true;
    // The lists are parallel, with one entry per category in each, and have to stay equally long.
    // Tests choose "Work" from them, and use "Nowhere" and "Gone" as names that are not in the
    // list.
    CategoriesGlobals::CategoriesReplaceAll(
        {QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Home")},
        {QStringLiteral("Default"), QStringLiteral("Default"), QStringLiteral("Default")},
        {false, false, false});
    // Stopped clients keep what is put and start no connection run.
    gServer::iServerInit();
    gServer::iServerQuit();
    // The queues are emptied because save() counts their commands and expects exactly one or none;
    // a command left by an earlier row would spoil that count.
    gServer::iServerStackClear();
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit();
    gQLSSServer::gQLSServerStackClear();
    gContacts::ContactsInit();
    m_sounds.clear();
    // Records sounds instead of playing them. The lambda writes to a member of this object, so
    // cleanup() takes the player away again.
    gSND::gSNDSetPlayer([this](const gSND::Sound &sound) {
        if (sound.kind == gSND::Sound::Kind::None)
            return; // silence
        m_sounds << (sound.kind == gSND::Sound::Kind::BuiltIn ? QStringLiteral("Built-in") : sound.path);
    });
}

// Closes the windows and takes away the sound player after each row, also after a failed one. The
// next init() closes and resets again, so it does not rely on this having run.
void tst_NoteOptions::cleanup()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    gSND::gSNDSetPlayer({});
    App::instance()->ProgramStarted = false;
}

wNote *tst_NoteOptions::open(const QString &attributes, const QString &message)
{
    // The message goes in as Base64 of its UTF-8 bytes. Line breaks, quotes and characters outside
    // Latin-1 thus survive in an XML attribute, and the tests search the saved file for the same
    // form.
    const QString note =
        QStringLiteral("<note id=\"1000000000001\" message=\"%1\" theme=\"Default\" "
                       "category=\"Default\" from=\"Anna\" datemodified=\"2024-01-02 03:04:05\" "
                       "coordinates=\"100,120,180,0\" %2/>")
            .arg(QString::fromLatin1(message.toUtf8().toBase64()), attributes);
    writeBytes(notesPath(), ("<root><notes>" + note + "</notes></root>").toUtf8());
    // The path has to be set before zOrovInit(), which loads the notes from it; init() has just
    // put the preferences back to their defaults.
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    const auto windows = zOrovGlobals::zOrovWindows();
    if (windows.isEmpty())
        return nullptr;
    // Only the first window is used, as the file holds a single note. The cast gives null for a
    // window of another class, which is returned to the caller just like a missing window.
    auto *window = qobject_cast<wNote *>(windows.constFirst().data());
    if (window)
        window->show();
    return window;
}

wNoteOptions *tst_NoteOptions::options(wNote *window)
{
    window->DoShowNoteOptions(0);
    return qobject_cast<wNoteOptions *>(window->NoteOptions.data());
}

// ---- layout ----

void tst_NoteOptions::datesWhole_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
}

// The created and modified labels show the longest whole form of their date that fits them.
void tst_NoteOptions::datesWhole()
{
    QFETCH(QString, locale);
    // The zone is pinned for the length of the test, so the stored times give the same local text
    // on every machine.
    PinnedZone berlin("Europe/Berlin");
    QLocale::setDefault(QLocale(locale));
    // The guard puts the default locale back to US English on every way out, including the early
    // return of a failed check. The locale is global, and the other tests compare English texts.
    const auto restore =
        qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    wNote *window = open(QStringLiteral("datecreated=\"2026-12-01 10:00:00\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    for (const auto &[label, stored] :
         {std::pair{dialog->stDateCreated, QStringLiteral("2026-12-01 10:00:00")},
          std::pair{dialog->stDateModified, QStringLiteral("2024-01-02 03:04:05")}}) {
        const QFontMetricsF metrics(label->font());
        const int room = label->contentsRect().width();
        QString fitting;
        // The forms stand from the longest to the shortest and the loop takes the first that fits,
        // so their order decides the expected text. The third is put together from two shorter
        // forms, and the fourth is the first half of it alone.
        const QStringList forms{gWindow::gDate2Local(stored, 13), gWindow::gDate2Local(stored, 14),
                                gWindow::gDate2Local(stored, 11) + ' ' + gWindow::gDate2Local(stored, 21),
                                gWindow::gDate2Local(stored, 11)};
        for (const QString &form : forms) {
            if (fitting.isEmpty() && metrics.horizontalAdvance(form) <= room)
                fitting = form;
        }
        // Even the shortest form has to fit. Without this check, an empty label would compare
        // equal to an empty expectation and the test would pass.
        QVERIFY(!fitting.isEmpty());
        QCOMPARE(label->text(), fitting);
    }
    QVERIFY(lookShot(dialog, QStringLiteral("note-options-dates-") + locale));
}

// The same evening time is used in both locales: 23:58 is "11:58 PM" in the US form and stays
// "23:58" in the German one. The morning row covers the other marker.
void tst_NoteOptions::alarmTimeWhole_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<QString>("shown");
    QTest::newRow("en_US-morning") << "en_US"
                                   << "2026-12-01 11:12:00"
                                   << "11:12 AM";
    QTest::newRow("en_US-evening") << "en_US"
                                   << "2026-12-01 23:58:00"
                                   << "11:58 PM";
    QTest::newRow("de_DE") << "de_DE"
                           << "2026-12-01 23:58:00"
                           << "23:58";
}

// The alarm's time shows whole in the locale's form, its morning or evening marker too, inside
// the "Alarming at" box; with its last part selected the text stays where it is.
void tst_NoteOptions::alarmTimeWhole()
{
    QFETCH(QString, locale);
    QFETCH(QString, alarm);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    const auto restore =
        qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    wNote *window = open(QStringLiteral("alarmactive=\"True\" alarmdate=\"%1\"").arg(alarm));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    TimeFieldYlm *field = dialog->tfAlarmTime;
    QCOMPARE(field->text(), shown);
    // geometry() counts from the parent widget, so these two checks presume that the box and both
    // fields have the same parent.
    QVERIFY(dialog->GroupBox1->geometry().contains(field->geometry()));
    QVERIFY(!field->geometry().intersects(dialog->tfAlarmDate->geometry()));
    const int middle = field->height() / 2;
    field->setFocus();
    QTRY_VERIFY(field->HasFocus);
    // The German form has two parts, hour and minute. The US form has the morning or evening
    // marker as a third, and selecting that last part is what could make the text scroll.
    const int parts = locale == QLatin1String("de_DE") ? 2 : 3;
    for (int part = TimeFieldYlm::Hour; part <= parts; ++part) {
        // Focus alone selects the hour, so the Right key is pressed only from the second round on.
        if (part > TimeFieldYlm::Hour)
            QTest::keyClick(field, Qt::Key_Right);
        QCOMPARE(field->selectedPart(), part);
        (void)field->grab(); // the text is scrolled as it is painted
        // The leftmost pixel has to give position 0 and the rightmost one the end of the text,
        // which is 8 for "11:12 AM". If the text had scrolled to show the selected part, the first
        // check would give a higher position.
        QCOMPARE(field->cursorPositionAt(QPoint(0, middle)), 0);
        QCOMPARE(field->cursorPositionAt(QPoint(field->width() - 1, middle)), int(shown.size()));
    }
    QVERIFY(lookShot(dialog, QStringLiteral("note-options-alarm-time-") + QTest::currentDataTag()));
}

// Checks first a dialog that no note has filled, for its fixed sizes, captions and starting
// states, and then one opened on a note, for its place on the screen.
void tst_NoteOptions::layoutSmoke()
{
    wNote *window = open(QString());
    QVERIFY(window);
    {
        // As created, before any note fills it.
        wNoteOptions fresh;
        // The content area under the shared menu bar.
        const QWidget *content = fresh.findChild<QWidget *>(QStringLiteral("content"));
        QVERIFY(content);
        QCOMPARE(content->size(), QSize(438, 680));
        const auto *bar = fresh.findChild<QMenuBar *>(QStringLiteral("MenuEN"));
        QVERIFY(bar);
        QCOMPARE(bar->actions().size(), 5);
        // The menu bar's height depends on the style and font, so it is added to the fixed 680 of
        // the content area. Equal minimum and maximum sizes mean that the user cannot resize the
        // dialog.
        QCOMPARE(fresh.size(), QSize(438, 680 + bar->sizeHint().height()));
        QCOMPARE(fresh.minimumSize(), fresh.size());
        QCOMPARE(fresh.maximumSize(), fresh.size());
        for (cAquaBevelButton *button :
             {fresh.aqmFont, fresh.aqmFontSize, fresh.aqmFontStyle, fresh.aqmFontColor})
            QVERIFY(!button->isEnabled());
        QVERIFY(fresh.aqmFontColor->ColorPanel && !fresh.aqmFontColor->HasMenu);
        QVERIFY(fresh.cbEditBlackOnWhite->isChecked());
        QVERIFY(!fresh.cbManualActive->isChecked() && !fresh.cbAlarmActive->isChecked());
        // The flag is set until the dialog has been filled from a note; roads() checks that it is
        // off once the dialog is open.
        QVERIFY(fresh.startup);
        QVERIFY(!fresh.draggingOK);
        QCOMPARE(fresh.findChildren<QLabel *>(QStringLiteral("st")).size(), 11);
        const QStringList captions = {"From",
                                      "Created",
                                      "Modified",
                                      "Manual",
                                      "Category",
                                      "Theme",
                                      "Send program to front",
                                      "Change to category",
                                      "Change to theme",
                                      "Sound",
                                      "Animation"};
        // The labels share one object name and are told apart by index, so the order of the
        // captions above is part of the check.
        for (int i = 0; i < 11; ++i)
            QCOMPARE(fresh.st(i)->text(), captions.at(i));
        QCOMPARE(fresh.GroupBox1->title(), QStringLiteral("Alarming at"));
        QCOMPARE(fresh.gbActions->title(), QStringLiteral("Actions"));
        QCOMPARE(fresh.pbOK->text(), QStringLiteral("Save"));
        QCOMPARE(fresh.cbEditBlackOnWhite->text(), QStringLiteral("Ignore colors while editing"));
        QCOMPARE(fresh.stChar->text(), QString());
        QCOMPARE(fresh.tfAlarmDate->geometry(), QRect(110, 417, 80, 20));
        QCOMPARE(fresh.pmTheme->geometry(), QRect(275, 532, 130, 20));
        // The row matters as well as the text: alarmMenus() shows that a stored animation of 3 is
        // this entry.
        QCOMPARE(fresh.pmAnimation->itemText(3), QStringLiteral("Spinning"));
        QVERIFY(fresh.pbOK->isDefault());
    }

    // High enough that the dialog is not moved in at the bottom, low enough for the bar above it.
    window->move(window->x(), 60);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(lookShot(dialog, QStringLiteral("note-options-menu-bar")));
    // Window modality blocks the note the dialog belongs to, but not unrelated windows such as the
    // other notes.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // Its controls on the note's top edge, the menu bar above it, centred on it, moved inside the
    // note's screen.
    const QRect area = window->screen()->availableGeometry();
    const int above = dialog->findChild<QWidget *>(QStringLiteral("content"))->y();
    QVERIFY(above > 0);
    // The wanted top is the note's top less the menu bar: a note at 60 under a bar of 25 gives 35.
    // The limit uses bottom() + 1 because QRect's bottom() is the last row inside. The outer max
    // lets the top edge win when the dialog is taller than the screen: with 600 rows and a height
    // of 705, min gives -105 and max brings it back to 0.
    QCOMPARE(dialog->y(),
             std::max(area.top(), std::min(window->y() - above, area.bottom() + 1 - dialog->height())));
    QCOMPARE(dialog->x(),
             std::max(area.left(), std::min(window->x() + (window->width() - dialog->width()) / 2,
                                            area.right() + 1 - dialog->width())));
    QCOMPARE(dialog->stFrom->text(), QStringLiteral("Anna"));
    QCOMPARE(dialog->stID->text(), QStringLiteral("1000000000001"));
    const QString shot = qEnvironmentVariable("QUILLET_SHOT");
    // With this variable set, a picture of the dialog is also saved to the path it holds.
    // Otherwise this step does nothing.
    if (!shot.isEmpty()) {
        dialog->efNote->setFocus();
        QVERIFY(dialog->grab().save(shot));
    }
}

void tst_NoteOptions::namesForScreenReaders_data()
{
    QTest::addColumn<QString>("control"); // its object name; empty for the dialog itself
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("captioned"); // the name is the text of a label the dialog shows
    QTest::newRow("dialog") << ""
                            << "Note options" << false;
    QTest::newRow("text") << "efNote"
                          << "Text" << false;
    QTest::newRow("alarm-date") << "tfAlarmDate"
                                << "Alarm date" << false;
    QTest::newRow("alarm-time") << "tfAlarmTime"
                                << "Alarm time" << false;
    QTest::newRow("category") << "pmCurrentCategory"
                              << "Category" << true;
    QTest::newRow("theme") << "pmCurrentTheme"
                           << "Theme" << true;
    QTest::newRow("change-to-category") << "pmCategory"
                                        << "Change to category" << true;
    QTest::newRow("change-to-theme") << "pmTheme"
                                     << "Change to theme" << true;
    QTest::newRow("sound") << "pmSound"
                           << "Sound" << true;
    QTest::newRow("animation") << "pmAnimation"
                               << "Animation" << true;
    QTest::newRow("send-program-to-front") << "cbSendToFront"
                                           << "Send program to front" << true;
    QTest::newRow("manual") << "cbManualActive"
                            << "Manual" << true;
    QTest::newRow("alarm-active") << "cbAlarmActive"
                                  << "Active" << false;
    QTest::newRow("save") << "pbOK"
                          << "Save" << false;
}

// A screen reader names each control of the dialog by its caption, or by a name of its own where
// it has none; a drop-down list by its caption, not by the item it shows.
void tst_NoteOptions::namesForScreenReaders()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, captioned);
    wNote *window = open(QStringLiteral("alarmactive=\"True\" alarmdate=\"2025-03-05 09:30:00\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    // Controls are looked up by object name, so renaming one in the dialog breaks its row here.
    // The empty name stands for the dialog itself, which is not among its own children.
    QObject *object = control.isEmpty() ? dialog : dialog->findChild<QObject *>(control);
    // The expected name passes through the program's own translation, as the dialog's texts do.
    // For a captioned control the dialog is handed over as well, so that the caption can be looked
    // for in it; null leaves that part out. An empty result means no fault.
    const QString fault =
        accessibleNameFault(object, gApp::gAppLocalizeGet(name), captioned ? dialog : nullptr);
    QVERIFY2(fault.isEmpty(), qPrintable(control + QStringLiteral(": ") + fault));
}

void tst_NoteOptions::textAreaOpaque_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no-compositor") << false;
}

void tst_NoteOptions::textAreaOpaque()
{
    // Nothing of the notes underneath may show through the text being edited.
    QFETCH(bool, compositor);
    // The hook is replaced before the dialog opens, since the translucent background attribute
    // checked below has to follow it on a newly made dialog.
    wNoteHooks().compositorRunning = [compositor] {
        return compositor;
    };
    wNote *window = open(QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    // Window opacity would fade the text together with the background, so it has to stay at 1. Any
    // transparency may come from the painted background only.
    QCOMPARE(dialog->windowOpacity(), 1.0);
    QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), compositor);
    QImage seen(dialog->size(), QImage::Format_ARGB32_Premultiplied);
    // Starting from a fully transparent image, the alpha of a pixel is exactly what the dialog
    // painted there.
    seen.fill(Qt::transparent);
    dialog->render(&seen);
    const QPoint text = dialog->efNote->mapTo(dialog, dialog->efNote->rect().center());
    QCOMPARE(qAlpha(seen.pixel(text)), 255);
    // A point four pixels inside the top right corner of the content area, where only background
    // is expected. With a compositor its alpha has to lie strictly between 150 and 255, without
    // one it is 255.
    const QPoint ground = dialog->findChild<QWidget *>(QStringLiteral("content"))
                              ->mapTo(dialog, QPoint(dialog->width() - 4, 4));
    if (compositor)
        QVERIFY(qAlpha(seen.pixel(ground)) > 150 && qAlpha(seen.pixel(ground)) < 255);
    else
        QCOMPARE(qAlpha(seen.pixel(ground)), 255);
    // init() does not set this hook again, so the value from initTestCase() is put back here for
    // the tests that follow.
    wNoteHooks().compositorRunning = [] {
        return true;
    };
}

// ---- the roads in ----

void tst_NoteOptions::roads_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("ctrl-e") << "ctrl-e";
    QTest::newRow("paste-appends-and-selects") << "paste";
    QTest::newRow("new-note-in-options-mode") << "new-note";
}

// Brings up the dialog by key, by paste and by making a new note, without the options() helper.
// Each way has to end in the same linked state: the window knows its dialog, the dialog its note,
// and filling is over.
void tst_NoteOptions::roads()
{
    QFETCH(QString, road);
    wNote *window = open(QString(), QStringLiteral("first"));
    QVERIFY(window);
    if (road == QLatin1String("ctrl-e")) {
        QVERIFY(window->Event_KeyDown(Qt::Key_E, Qt::ControlModifier));
    } else if (road == QLatin1String("paste")) {
        // The carriage return is there to be dropped: the text area is expected to hold a plain
        // line feed between the two words.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted\r\nline"));
        window->_EditPaste_Action();
    } else {
        // This makes a second note beside the loaded one, and its window comes last in the list.
        // From here on the variable means the new window, so the checks below apply to it.
        zOrovGlobals::zOrovCreateDesktopNote(1, QStringLiteral("made"), QStringLiteral("Work"), QString());
        const auto windows = zOrovGlobals::zOrovWindows();
        QCOMPARE(windows.size(), 2);
        window = qobject_cast<wNote *>(windows.constLast().data());
        QVERIFY(window);
    }
    auto *dialog = qobject_cast<wNoteOptions *>(window->NoteOptions.data());
    QVERIFY(dialog);
    QVERIFY(window->NoteOptionsOpened);
    QCOMPARE(dialog->parentNote.data(), window);
    QVERIFY(!dialog->startup);
    // This holds after a paste too: the original text is the record's, not what the area shows.
    // The pasted text therefore counts as a change and is stored on Save.
    QCOMPARE(dialog->originalText, window->Note->Message);
    if (road == QLatin1String("paste")) {
        QCOMPARE(dialog->editedText(), QStringLiteral("first\npasted\nline"));
        // Qt gives a selection that spans lines with U+2029 in place of the line feed, so the
        // expected text is built with that character.
        QCOMPARE(dialog->efNote->textCursor().selectedText(),
                 QStringLiteral("pasted") + QChar::ParagraphSeparator + QStringLiteral("line"));
        // "first", "pasted" and "line" with two line breaks make 5 + 1 + 6 + 1 + 4 = 17
        // characters, which leaves 4079.
        QCOMPARE(dialog->stChar->text(), QString::number(4096 - 17));
        dialog->pbOK->click();
        QCOMPARE(window->Note->Message, QStringLiteral("first\npasted\nline"));
    } else {
        QCOMPARE(dialog->editedText(), window->Note->Message);
    }
}

// ---- Save ----

void tst_NoteOptions::save_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("modified"); // Message and DateModified change
    QTest::addColumn<QString>("queue"); // "", "S" or "L"
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("fields");

    // The two common kinds of note: one that belongs to this machine and queues nothing, and one
    // from the online server that is still there.
    const QString h = QStringLiteral("origin=\"H\" onserver=\"False\"");
    const QString s = QStringLiteral("origin=\"S\" onserver=\"True\"");
    QTest::newRow("unchanged-text-kept") << h << "none" << false << ""
                                         << "" << 0;
    QTest::newRow("case-only-change-stored") << h << "case" << true << ""
                                             << "" << 0;
    QTest::newRow("5000-chars-cut-and-trimmed") << h << "long" << true << ""
                                                << "" << 0;
    QTest::newRow("emoji-across-4096-kept-whole") << h << "emoji" << true << ""
                                                  << "" << 0;
    QTest::newRow("theme-only") << h << "theme" << false << ""
                                << "" << 0;
    QTest::newRow("category-only") << h << "category" << false << ""
                                   << "" << 0;
    QTest::newRow("font-only") << h << "font" << false << ""
                               << "" << 0;
    QTest::newRow("alarm-only") << h << "alarm" << false << ""
                                << "" << 0;
    // A server note is sent on Save even when nothing was edited, and its DateModified stays as it
    // was.
    QTest::newRow("server-note-online-queue") << s << "none" << false << "S"
                                              << "changenote" << 6;
    QTest::newRow("server-note-edited") << s << "case" << true << "S"
                                        << "changenote" << 6;
    // The value for the "L" queue has five fields, as the alarm date is left out; the one for the
    // "S" queue has six.
    QTest::newRow("subserver-note-own-queue") << "origin=\"L\" onserver=\"True\""
                                              << "theme" << false << "L"
                                              << "changenote" << 5;
    QTest::newRow("server-origin-not-on-server") << "origin=\"S\" onserver=\"False\""
                                                 << "none" << false << ""
                                                 << "" << 0;
    QTest::newRow("here-on-server-flag") << "origin=\"H\" onserver=\"True\""
                                         << "none" << false << ""
                                         << "" << 0;
    QTest::newRow("received-on-server-flag") << "origin=\"R\" onserver=\"True\""
                                             << "none" << false << ""
                                             << "" << 0;
    QTest::newRow("undecrypted-note-changes-theme-only") << s << "warning" << false << "S"
                                                         << "changethemegroup" << 3;
    QTest::newRow("unknown-category-kept") << h << "unknown-category" << false << ""
                                           << "" << 0;
}

// Applies the row's edit, presses Save, and then compares the record, the file and both queues.
// Fields that the row does not touch are compared with a copy taken before the dialog opened, so
// an edit that spills over into another field fails as well.
void tst_NoteOptions::save()
{
    QFETCH(QString, attributes);
    QFETCH(QString, edit);
    QFETCH(bool, modified);
    QFETCH(QString, queue);
    QFETCH(QString, command);
    QFETCH(int, fields);

    const QString original =
        edit == QLatin1String("warning") ? kWarning : QStringLiteral("first line\nsecond");
    wNote *window = open(attributes + QStringLiteral(" alarmdate=\"2030-05-06 07:08:09\""), original);
    QVERIFY(window);
    const std::shared_ptr<cNote> record = window->Note;
    // The name is written straight into the record before the dialog opens, so the dialog meets a
    // category that its list does not have. It shows no row then, and Save has to leave the name
    // alone.
    if (edit == QLatin1String("unknown-category"))
        record->Category = QStringLiteral("Nowhere");
    // A copy by value, not another pointer: the record itself is changed by Save and could not
    // serve for the comparison.
    const cNote before = *record;
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);

    QString expectedMessage = before.Message;
    if (edit == QLatin1String("case")) {
        dialog->efNote->setPlainText(QStringLiteral("FIRST LINE\nsecond"));
        expectedMessage = QStringLiteral("FIRST LINE\nsecond");
    } else if (edit == QLatin1String("long")) {
        // 4090 letters and 910 spaces make 5000 characters. The limit of 4096 leaves 6 of the
        // spaces, and trimming removes those, so 4090 letters remain.
        dialog->efNote->setPlainText(QString(4090, QLatin1Char('a')) + QString(910, QLatin1Char(' ')));
        expectedMessage = QString(4090, QLatin1Char('a'));
    } else if (edit == QLatin1String("emoji")) {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The emoji is the 4096th character but takes two UTF-16 units, so the expected text has a
        // length of 4097 in QString's count. A cut by units would split the pair; "tail" lies past
        // the limit and is dropped.
        dialog->efNote->setPlainText(QString(4095, QLatin1Char('b')) + emoji + QStringLiteral("tail"));
        expectedMessage = QString(4095, QLatin1Char('b')) + emoji;
    } else if (edit == QLatin1String("theme")) {
        choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Sky")));
    } else if (edit == QLatin1String("category")) {
        choose(dialog->pmCurrentCategory, rowOf(dialog->pmCurrentCategory, QStringLiteral("Work")));
    } else if (edit == QLatin1String("font")) {
        dialog->cbManualActive->click();
        // The menu entry is reported through the button's signal, without opening the menu. Entry
        // 10 is size 22, which the record has to hold after Save.
        emit dialog->aqmFontSize->MenuChanged(dialog->aqmFontSize->Menu->actions().at(10));
    } else if (edit == QLatin1String("alarm")) {
        dialog->cbAlarmActive->click();
    } else if (edit == QLatin1String("unknown-category")) {
        QCOMPARE(dialog->pmCurrentCategory->currentIndex(), -1);
    }

    dialog->pbOK->click();

    QCOMPARE(record->Message, expectedMessage);
    // Only a changed message moves the modification time. Another theme, category, font or alarm
    // leaves it as it was.
    QCOMPARE(record->DateModified, modified ? QStringLiteral("2025-03-04 10:00:17") : before.DateModified);
    QCOMPARE(record->Theme, edit == QLatin1String("theme") ? QStringLiteral("Sky") : before.Theme);
    QCOMPARE(record->Category, edit == QLatin1String("category") ? QStringLiteral("Work") : before.Category);
    QCOMPARE(record->Manual, edit == QLatin1String("font"));
    if (edit == QLatin1String("font"))
        QCOMPARE(record->ManualFontSize, 22);
    QCOMPARE(record->AlarmActive, edit == QLatin1String("alarm"));
    // Save cuts the seconds in every row, also where the alarm was not touched: the file had
    // 07:08:09, the record now has 07:08:00.
    QCOMPARE(record->AlarmDate, QDateTime(QDate(2030, 5, 6), QTime(7, 8, 0)));
    QVERIFY(!window->NoteOptionsOpened);
    // The notes file holds what the record holds.
    const QString file = readText(notesPath());
    QVERIFY(file.contains(QString::fromLatin1(expectedMessage.toUtf8().toBase64())));
    QVERIFY(file.contains(QStringLiteral("alarmdate=\"2030-05-06 07:08:00\"")));

    const QStringList online = gServer::iServerStackCommand();
    const QStringList sub = gQLSSServer::gQLSServerStackCommand();
    QCOMPARE(online.size(), queue == QLatin1String("S") ? 1 : 0);
    QCOMPARE(sub.size(), queue == QLatin1String("L") ? 1 : 0);
    if (!queue.isEmpty()) {
        // Both queues keep commands and values in separate lists, where the first value belongs to
        // the first command. The size checks above make sure that the wanted queue is not empty
        // here.
        const QString value = queue == QLatin1String("S")
                                  ? gServer::iServerStackCommandValue().constFirst()
                                  : gQLSSServer::gQLSServerStackCommandValue().constFirst();
        QCOMPARE((queue == QLatin1String("S") ? online : sub).constFirst(), command);
        // Character code 4 separates the fields. It cannot occur inside the Base64 message, and
        // valueBuilder() checks that it is taken out of the names.
        const QStringList parts = value.split(QChar(4));
        QCOMPARE(parts.size(), fields);
        QCOMPARE(parts.at(0), record->ID);
        if (command == QLatin1String("changenote")) {
            QCOMPARE(parts.at(1), QString::fromLatin1(record->Message.toUtf8().toBase64()));
            QCOMPARE(parts.at(2), record->Theme);
            QCOMPARE(parts.at(3), record->Category);
            QCOMPARE(parts.at(4), zOrovGlobals::zOrovCRCCalculate(record->Message));
            if (fields == 6)
                QCOMPARE(parts.at(5), QStringLiteral("2030-05-06 07:08:00"));
        } else {
            // The message is not among these fields, so the warning text that stands in for an
            // undecrypted note is not sent in place of the real one.
            QCOMPARE(parts, QStringList({record->ID, record->Theme, record->Category}));
        }
    }
    // The dialog is deleted later than the click, once events are handled, so its end is waited
    // for instead of checked at once.
    QTRY_VERIFY(!guard);
}

// ---- the other ways out ----

void tst_NoteOptions::waysOut_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("cancel-button") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close-window-command") << "ctrl-w";
    QTest::newRow("window-manager-close") << "close";
}

// Each way out with Discard has to leave the record as it was, queue nothing and start the alarm
// check again. The note is a server note with an active alarm, so a slip in any of these would
// show.
void tst_NoteOptions::waysOut()
{
    QFETCH(QString, way);
    wNote *window = open(QStringLiteral("origin=\"S\" onserver=\"True\" alarmactive=\"True\" "
                                        "alarmdate=\"2030-05-06 07:08:09\""));
    QVERIFY(window);
    const std::shared_ptr<cNote> record = window->Note;
    const cNote before = *record;
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);
    QVERIFY(window->NoteOptionsOpened);
    // The alarm check rests while the dialog is open; the last line of the test makes sure it has
    // been started again.
    QVERIFY(!window->tmAlarm->isActive());
    dialog->efNote->setPlainText(QStringLiteral("changed"));
    choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Sky")));
    // The alarm was active, so this click turns it off in the dialog. The record has to be active
    // again or still after Discard.
    dialog->cbAlarmActive->click();
    // With the file removed, its existence at the end proves that leaving the dialog wrote it.
    QFile::remove(notesPath());
    m_alerts.clear();
    m_alerts.setAnswer(1); // the changes are asked about first: Discard
    if (way == QLatin1String("cancel")) {
        dialog->pbCancel->click();
    } else if (way == QLatin1String("escape")) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (way == QLatin1String("ctrl-w")) {
        // Close window of the sheet's menu bar, enabled as in the started program.
        App::instance()->ProgramStarted = true;
        // Shortcuts work only in the active window, so the test waits for that and sends the key
        // to the widget with the focus.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        App::instance()->ProgramStarted = false;
    } else {
        dialog->close();
    }
    m_alerts.setAnswer(0);
    // Three things were changed, but the question may come only once.
    QCOMPARE(m_alerts.count(), 1);
    QTRY_VERIFY(!guard);
    QVERIFY(QFile::exists(notesPath())); // the notes file was written
    QCOMPARE(record->Message, before.Message);
    QCOMPARE(record->Theme, before.Theme);
    QCOMPARE(record->AlarmActive, true);
    // The date is unchanged down to the seconds, unlike after Save, which cuts them.
    QCOMPARE(record->AlarmDate, before.AlarmDate);
    QVERIFY(gServer::iServerStackCommand().isEmpty());
    QVERIFY(gQLSSServer::gQLSServerStackCommand().isEmpty());
    QVERIFY(!window->NoteOptionsOpened);
    QVERIFY(window->tmAlarm->isActive()); // the alarm check runs again
}

// Esc, Cancel, Close Window or the window manager's close on a note whose text or settings
// changed: Save, Discard or Cancel is asked first, as for a new note.
void tst_NoteOptions::changesAskedBeforeTheyGo_data()
{
    QTest::addColumn<QString>("change"); // "", "typed", "paste-then-typed", "theme"
    QTest::addColumn<QString>("way");    // "escape", "cancel", "close"
    QTest::addColumn<int>("answer");     // Save, Discard, Cancel; -1 no question
    QTest::addColumn<QString>("result"); // "saved", "unchanged" or "open"
    QTest::newRow("unchanged-escape-no-question") << ""
                                                  << "escape" << -1 << "unchanged";
    QTest::newRow("typed-escape-save") << "typed"
                                       << "escape" << 0 << "saved";
    QTest::newRow("typed-escape-discard") << "typed"
                                          << "escape" << 1 << "unchanged";
    QTest::newRow("typed-escape-cancel") << "typed"
                                         << "escape" << 2 << "open";
    QTest::newRow("paste-then-typed-escape-save") << "paste-then-typed"
                                                  << "escape" << 0 << "saved";
    QTest::newRow("paste-then-typed-escape-cancel") << "paste-then-typed"
                                                    << "escape" << 2 << "open";
    QTest::newRow("theme-cancel-button-save") << "theme"
                                              << "cancel" << 0 << "saved";
    QTest::newRow("theme-window-manager-close-cancel") << "theme"
                                                       << "close" << 2 << "open";
}

// Makes one kind of change, leaves the dialog one way and gives one answer. An answer of -1 in the
// data means that no question may appear at all.
void tst_NoteOptions::changesAskedBeforeTheyGo()
{
    QFETCH(QString, change);
    QFETCH(QString, way);
    QFETCH(int, answer);
    QFETCH(QString, result);
    wNote *window = open(QString(), QStringLiteral("first"));
    QVERIFY(window);
    const std::shared_ptr<cNote> record = window->Note;
    wNoteOptions *dialog = nullptr;
    // Here the paste itself opens the dialog, with the pasted text in it and not yet in the
    // record. Save therefore has to store both the paste and what is typed after it.
    if (change == QLatin1String("paste-then-typed")) {
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        window->_EditPaste_Action();
        dialog = qobject_cast<wNoteOptions *>(window->NoteOptions.data());
    } else {
        dialog = options(window);
    }
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);
    QString expected = QStringLiteral("first");
    if (change.endsWith(QLatin1String("typed"))) {
        // Moving to the end also drops the selection that a paste leaves, so the typing is added
        // to the pasted text instead of replacing it.
        dialog->efNote->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog->efNote, QStringLiteral(" and more"));
        // Read from the dialog because it depends on the kind of change: "first and more" when
        // typed only, and the pasted line in between otherwise.
        expected = dialog->editedText();
        QVERIFY(expected.endsWith(QLatin1String(" and more")));
    } else if (change == QLatin1String("theme")) {
        choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Sky")));
    }
    m_alerts.clear();
    m_alerts.setAnswer(answer);
    if (way == QLatin1String("escape"))
        QTest::keyClick(dialog->efNote, Qt::Key_Escape);
    else if (way == QLatin1String("cancel"))
        dialog->pbCancel->click();
    else
        dialog->close();
    m_alerts.setAnswer(0);
    QCOMPARE(m_alerts.count(), answer < 0 ? 0 : 1);
    // The order of the buttons is checked because the answers in the data are indexes into it.
    if (answer >= 0)
        QCOMPARE(m_alerts.alerts().first().buttons, (QStringList{"Save", "Discard", "Cancel"}));
    // Cancel on the question keeps the dialog and its text, while the record still has the old
    // values. The test returns here, since the checks below expect a closed dialog.
    if (result == QLatin1String("open")) {
        QVERIFY(guard && guard->isVisible());
        QCOMPARE(guard->editedText(), change == QLatin1String("theme") ? QStringLiteral("first") : expected);
        QVERIFY(window->NoteOptionsOpened);
        QCOMPARE(record->Message, QStringLiteral("first"));
        QCOMPARE(record->Theme, QStringLiteral("Default"));
        return;
    }
    QTRY_VERIFY(!guard);
    QVERIFY(!window->NoteOptionsOpened);
    const bool saved = result == QLatin1String("saved");
    QCOMPARE(record->Message, saved ? expected : QStringLiteral("first"));
    QCOMPARE(record->Theme,
             saved && change == QLatin1String("theme") ? QStringLiteral("Sky") : QStringLiteral("Default"));
    // The file has to agree with the record in both cases, with the new text after Save and with
    // the old one after Discard.
    QVERIFY(readText(notesPath()).contains(QString::fromLatin1(record->Message.toUtf8().toBase64())));
}

// Closing the note's own window ends the dialog without applying it: the edited text does not
// reach the record and no command is queued, although the note is on the server.
void tst_NoteOptions::noteWindowCloses()
{
    wNote *window = open(QStringLiteral("origin=\"S\" onserver=\"True\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);
    dialog->efNote->setPlainText(QStringLiteral("changed"));
    const QString before = window->Note->Message;
    const std::shared_ptr<cNote> record = window->Note;
    // As in waysOut(), the file is removed first; here it has to stay away.
    QFile::remove(notesPath());
    window->close();
    QTRY_VERIFY(!guard);
    QCOMPARE(record->Message, before);
    QVERIFY(gServer::iServerStackCommand().isEmpty());
    QVERIFY(!QFile::exists(notesPath())); // neither Save nor the cancel steps wrote the notes file
}

void tst_NoteOptions::newNoteCancelled_data()
{
    QTest::addColumn<QString>("text");    // the text the new note is made with
    QTest::addColumn<QString>("typed");   // typed into its first options before they end
    QTest::addColumn<QString>("way");     // how its first options end
    QTest::addColumn<bool>("savedFirst"); // saved with OK once, then opened and cancelled
    QTest::addColumn<int>("answer");      // to the question, where one is asked: Save, Discard, Cancel
    QTest::addColumn<QString>("result");  // "kept", "gone" or "open"
    // The rows together give the rule: a new note goes away only if it was made without text, was
    // never saved, and its dialog ends without Save. Text from the start or one earlier Save keeps
    // it, even when later typing is discarded.
    const QString typed = QStringLiteral("typed, then thought better of it");
    QTest::newRow("untouched-cancel-button") << ""
                                             << ""
                                             << "cancel" << false << -1 << "gone";
    QTest::newRow("untouched-escape") << ""
                                      << ""
                                      << "escape" << false << -1 << "gone";
    QTest::newRow("untouched-window-manager-close") << ""
                                                    << ""
                                                    << "close" << false << -1 << "gone";
    // Blanks and line breaks alone count as nothing typed, so there is no question and the note
    // goes.
    QTest::newRow("only-spaces-escape") << ""
                                        << " \n "
                                        << "escape" << false << -1 << "gone";
    QTest::newRow("empty-saved-then-cancelled") << ""
                                                << ""
                                                << "cancel" << true << -1 << "kept";
    QTest::newRow("empty-saved-typed-cancel-discard") << "" << typed << "cancel" << true << 1 << "kept";
    QTest::newRow("with-text-cancelled") << "from the archive"
                                         << ""
                                         << "cancel" << false << -1 << "kept";
    QTest::newRow("with-text-typed-escape-discard")
        << "from the archive" << typed << "escape" << false << 1 << "kept";
    QTest::newRow("typed-escape-save") << "" << typed << "escape" << false << 0 << "kept";
    QTest::newRow("typed-escape-discard") << "" << typed << "escape" << false << 1 << "gone";
    QTest::newRow("typed-escape-cancel") << "" << typed << "escape" << false << 2 << "open";
    QTest::newRow("typed-cancel-button-save") << "" << typed << "cancel" << false << 0 << "kept";
    QTest::newRow("typed-window-manager-close-cancel") << "" << typed << "close" << false << 2 << "open";
}

// Checks in four places whether the new note is still there: its window, the count of windows, the
// array of notes and the file. All of them have to agree, so a note that is half removed fails.
void tst_NoteOptions::newNoteCancelled()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(bool, savedFirst);
    QFETCH(int, answer);
    QFETCH(QString, result);
    // An older note is loaded beside the new one, to show that cancelling removes only the new
    // one. It also makes the window count 2 or 1 instead of 1 or 0.
    wNote *first = open(QString(), QStringLiteral("first"));
    QVERIFY(first);
    zOrovGlobals::zOrovCreateDesktopNote(1, text, QString(), QString());
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 2);
    QPointer<wNote> made = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().constLast().data());
    QVERIFY(made);
    // The ID is copied because the window and its note may be gone by the time the array and the
    // file are searched for it.
    const QString id = made->Note->ID;
    auto *dialog = qobject_cast<wNoteOptions *>(made->NoteOptions.data());
    QVERIFY(dialog);
    // After this Save the note is no longer new. The dialog opened afterwards is a different one,
    // so the pointer is fetched again before the guard is set.
    if (savedFirst) {
        dialog->pbOK->click();
        QTRY_VERIFY(!made->NoteOptionsOpened);
        dialog = options(made);
        QVERIFY(dialog);
    }
    QPointer<wNoteOptions> guard(dialog);
    if (!typed.isEmpty())
        dialog->efNote->setPlainText(typed);
    m_alerts.clear();
    m_alerts.setAnswer(answer);
    if (way == QLatin1String("cancel"))
        dialog->pbCancel->click();
    else if (way == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    m_alerts.setAnswer(0);
    QCOMPARE(m_alerts.count(), answer < 0 ? 0 : 1);
    if (answer >= 0)
        QCOMPARE(m_alerts.alerts().first().buttons, (QStringList{"Save", "Discard", "Cancel"}));
    if (result == QLatin1String("open")) {
        // Nothing was taken away: the dialog still holds the text, the note its window.
        QVERIFY(guard && guard->isVisible());
        QCOMPARE(guard->editedText(), typed);
        QVERIFY(made && made->NoteOptionsOpened);
        return;
    }
    const bool kept = result == QLatin1String("kept");
    QTRY_VERIFY(!guard);
    // The window is deleted later as well, and has to be waited for before the windows are
    // counted.
    if (!kept)
        QTRY_VERIFY(!made);
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), kept ? 2 : 1);
    bool stored = false;
    for (const auto &record : zOrovGlobals::iNotes()->NoteArray)
        stored = stored || record->ID == id;
    QCOMPARE(stored, kept);
    if (answer == 0)
        QCOMPARE(made->Note->Message, typed);
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().contains(QByteArray("<note id=\"" + id.toLatin1())), kept);
    QVERIFY(first->isVisible()); // the other note is left alone
}

void tst_NoteOptions::newNoteWholeOnScreen()
{
    // Made where the pointer is, near the screen's bottom-right corner: the note and its options
    // sheet stay whole inside the available area.
    gLayers::LayerTable layers;
    // The layers are replaced before the note file is loaded, so that the new note below is
    // created under this one.
    layers.append({QStringLiteral("Default"), QStringLiteral("0"), QStringLiteral("3")}); // free: not placed
    gLayers::gLayersReplaceAll(layers);
    wNote *first = open(QString(), QStringLiteral("first"));
    QVERIFY(first);
    const QRect area = Screens::available(0);
    QCursor::setPos(area.right() - 20, area.bottom() - 20);
    // Some platforms ignore a request to move the pointer. The note could then appear anywhere,
    // and the test would prove nothing.
    if (QCursor::pos() != QPoint(area.right() - 20, area.bottom() - 20))
        QSKIP("the platform does not move the pointer");
    zOrovGlobals::zOrovCreateDesktopNote(1, QString(), QString(), QString());
    auto *made = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().constLast().data());
    QVERIFY(made && made != first);
    // Whole on one screen (with two side by side, the one it reaches into may take it).
    auto whole = [](const QRect &frame) {
        // The screen is chosen by the centre of the frame and the whole frame has to lie in its
        // available area. A frame that reaches across two screens therefore fails.
        return Screens::available(Screens::screenAt(frame.center())).contains(frame);
    };
    QVERIFY2(whole(made->geometry()), qPrintable(QStringLiteral("%1,%2").arg(made->x()).arg(made->y())));
    // The record has to start with the corrected position of the window, not with the pointer
    // position the note was made at.
    QVERIFY(made->Note->Coordinates.startsWith(QStringLiteral("%1,%2,").arg(made->x()).arg(made->y())));
    auto *dialog = qobject_cast<wNoteOptions *>(made->NoteOptions.data());
    QVERIFY(dialog);
    QVERIFY(whole(dialog->geometry()));
    dialog->pbOK->click();
    // The layers were replaced at the start of this test and init() does not touch them, so they
    // are set up again here.
    gLayers::gLayersInit();
}

// File > Open file... while a note's dialog is open: the dialog is applied as at quit before the
// notes of the old file close, and a new note that holds nothing is not left behind.
void tst_NoteOptions::otherFileOpenedWhileEditing_data()
{
    QTest::addColumn<bool>("newNote");
    QTest::addColumn<QString>("typed"); // typed into the dialog; empty: nothing
    QTest::addColumn<bool>("kept");     // the dialog's note is in the old file afterwards
    QTest::newRow("typed-into-note-kept") << false << "typed before the switch" << true;
    QTest::newRow("typed-into-new-note-kept") << true << "a new note's text" << true;
    QTest::newRow("untouched-new-note-not-left-behind") << true << "" << false;
    QTest::newRow("untouched-note-stays-as-it-was") << false << "" << true;
}

// Opens another notes file while a dialog is up, and then reads the old file to see what became of
// the note being edited.
void tst_NoteOptions::otherFileOpenedWhileEditing()
{
    QFETCH(bool, newNote);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    wNote *window = open(QString(), QStringLiteral("first"));
    QVERIFY(window);
    if (newNote) {
        zOrovGlobals::zOrovCreateDesktopNote(1, QString(), QString(), QString());
        window = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().constLast().data());
        // Options need no opening here: a note made this way comes with its dialog, which the
        // lines below pick up. The flag marks it as never saved.
        QVERIFY(window && window->NewUnsaved);
    } else {
        QVERIFY(options(window));
    }
    const QString id = window->Note->ID;
    auto *dialog = qobject_cast<wNoteOptions *>(window->NoteOptions.data());
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);
    if (!typed.isEmpty()) {
        dialog->efNote->setFocus();
        // Everything is selected first, so that the typed text replaces "first". The old file then
        // has to hold exactly the typed text.
        dialog->efNote->selectAll();
        QTest::keyClicks(dialog->efNote, typed);
    }
    const QString other = home().documentsFolder() + QStringLiteral("/Other Notes");
    writeBytes(other, "<root><notes/></root>");
    // The chooser returns the path at once, in place of a file dialog that would wait for a user.
    // The guard after it removes the chooser however the test ends, as it belongs to the whole
    // program.
    gApp::gAppSetNoteFileChooser([other](bool, const QString &) { return other; });
    const auto restore = qScopeGuard([] { gApp::gAppSetNoteFileChooser({}); });
    m_alerts.clear();
    gApp::gAppOpenNoteFile();
    QCOMPARE(m_alerts.count(), 0); // nothing was asked: there may be nobody to answer
    QTRY_VERIFY(!guard);
    QCOMPARE(gPreferences::gPref().LocalPath, other);
    const QByteArray old = readBytes(notesPath());
    QCOMPARE(old.contains(QByteArray("<note id=\"" + id.toLatin1())), kept);
    // With nothing typed, the loaded note keeps "first" and a new one has an empty text. With
    // typing, either of them holds what was typed.
    const QString text = typed.isEmpty() ? (newNote ? QString() : QStringLiteral("first")) : typed;
    if (kept)
        QVERIFY2(old.contains(text.toUtf8().toBase64()), old.constData());
}

// ---- the change command's value ----

void tst_NoteOptions::valueBuilder_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("withAlarm");
    QTest::addColumn<QStringList>("expected"); // fields 1, 3, 4 and, with alarm, 6
    QTest::newRow("online-six-fields")
        << "Sky"
        << "Work" << true << QStringList{"1000000000001", "Sky", "Work", "2030-05-06 07:08:00"};
    QTest::newRow("subserver-five-fields") << "Sky"
                                           << "Work" << false << QStringList{"1000000000001", "Sky", "Work"};
    // Codes 2, 3 and 4 are taken out of the names before they are joined: "S", 4, "k", 2, "y"
    // becomes "Sky". A code 4 left inside a name would shift all later fields by one when the
    // value is split.
    QTest::newRow("separator-codes-removed")
        << QStringLiteral("S%1k%2y").arg(QChar(4), QChar(2)) << QStringLiteral("Wo%1rk").arg(QChar(3)) << true
        << QStringList{"1000000000001", "Sky", "Work", "2030-05-06 07:08:00"};
}

void tst_NoteOptions::valueBuilder()
{
    QFETCH(QString, theme);
    QFETCH(QString, category);
    QFETCH(bool, withAlarm);
    QFETCH(QStringList, expected);
    cNote note;
    note.ID = QStringLiteral("1000000000001");
    // The literal is broken before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" would be read as part of \x9F.
    note.Message = QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                     "e\nzwei");
    note.Theme = theme;
    note.Category = category;
    // 59 seconds show that the time is cut and not rounded: the expected field is 07:08:00 and not
    // 07:09:00.
    note.AlarmDate = QDateTime(QDate(2030, 5, 6), QTime(7, 8, 59));
    // An empty key asks for the plain Base64 form of the message, which the check of field 1
    // relies on.
    const QStringList parts = wNoteOptions::changeNoteValue(note, QString(), withAlarm).split(QChar(4));
    QCOMPARE(parts.size(), withAlarm ? 6 : 5);
    QCOMPARE(parts.at(0), expected.at(0));
    QCOMPARE(parts.at(1), QString::fromLatin1(note.Message.toUtf8().toBase64()));
    QCOMPARE(parts.at(2), expected.at(1));
    QCOMPARE(parts.at(3), expected.at(2));
    // The checksum: zlib's CRC-32 of the Base64 text, signed, 15 digits.
    QCOMPARE(parts.at(4), zOrovGlobals::zOrovCRCCalculate(note.Message));
    // The minus sign comes on top of the 15 digits, which gives 16 characters for a negative
    // checksum.
    QCOMPARE(parts.at(4).size(), parts.at(4).startsWith(QLatin1Char('-')) ? 16 : 15);
    if (withAlarm)
        QCOMPARE(parts.at(5), expected.at(3));
}

// Follows the key from the contact to the sent command: first looked up by sender, then used by
// the value builder directly, and last used by a real Save.
void tst_NoteOptions::encryptedValue()
{
    cNote note;
    note.ID = QStringLiteral("1000000000001");
    note.Message = QStringLiteral("secret text");
    note.From = QStringLiteral("Bert");
    note.AlarmDate = QDateTime(QDate(2030, 5, 6), QTime(7, 8, 0));

    // No key for the sender: plain Base64, as before.
    QCOMPARE(wNoteOptions::keyForSender(QStringLiteral("Bert")), QString());
    gContacts::Contact bert;
    bert.User = QStringLiteral("bert");
    bert.Name = QStringLiteral("Bert");
    // The literal is broken before "bert" because "b" is a hex digit and would be read into the
    // escape. QStringLiteral makes UTF-16, so the two escapes are two characters here, both
    // outside ASCII.
    bert.Key = QStringLiteral("k\xC3\xBC"
                              "bert-key");
    gContacts::ContactsAdd(bert);
    const QString key = wNoteOptions::keyForSender(QStringLiteral("Bert"));
    QCOMPARE(key, bert.Key);

    const QStringList parts = wNoteOptions::changeNoteValue(note, key, true).split(QChar(4));
    QCOMPARE(parts.size(), 6);
    QVERIFY(parts.at(1).endsWith(QLatin1String("<ENCRYPTED>")));
    bool ok = false;
    QCOMPARE(NoteCrypt::decrypt(parts.at(1), key, &ok), note.Message);
    QVERIFY(ok);
    // A wrong key is reported through the flag, so a caller has to look at that and not only at
    // the returned text.
    NoteCrypt::decrypt(parts.at(1), QStringLiteral("wrong"), &ok);
    QVERIFY(!ok);
    // The checksum stays that of the plain text, as for "putnote".
    QCOMPARE(parts.at(4), zOrovGlobals::zOrovCRCCalculate(note.Message));

    // The own user name takes the own key, whatever the encryption switch says.
    gPreferences::gPref().EncryptKey = QStringLiteral("own");
    gPreferences::gPref().Encrypt = false;
    // The user name set in init() is "myself"; the capitals show that case does not count when it
    // is compared.
    QCOMPARE(wNoteOptions::keyForSender(QStringLiteral("MYSELF")), QStringLiteral("own"));

    // A Save of a server note from a sender with a key sends the encrypted form.
    wNote *window = open(QStringLiteral("origin=\"S\" onserver=\"True\" from=\"bert\""));
    QVERIFY(window);
    // The sender is set on the record itself before the dialog opens, so the key lookup during
    // Save sees "bert".
    window->Note->From = QStringLiteral("bert");
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    dialog->pbOK->click();
    const QStringList sent = gServer::iServerStackCommandValue().constFirst().split(QChar(4));
    QCOMPARE(NoteCrypt::decrypt(sent.at(1), bert.Key, &ok), window->Note->Message);
    QVERIFY(ok);
}

void tst_NoteOptions::noteCrypt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("words") << "two\nlines "
                           << "key"
                           << "two\nlines ";
    QTest::newRow("empty-text") << ""
                                << "key"
                                << "";
    QTest::newRow("umlauts-and-emoji") << QString::fromUtf8("\xC3\xA4\xF0\x9F\x98\x80") << "k"
                                       << QString::fromUtf8("\xC3\xA4\xF0\x9F\x98\x80");
    QTest::newRow("leading-blanks-kept") << "  x"
                                         << "key"
                                         << "  x";
    // A text that ends in the check text itself has to come back whole: only the part added by
    // encrypting may be taken off again.
    QTest::newRow("ends-in-check-text")
        << QString::fromLatin1(NoteCrypt::kCheckText) << "key" << QString::fromLatin1(NoteCrypt::kCheckText);
}

// Encrypts, reads the text back with the right key, and then tries a wrong key and a damaged text.
// Both failures have to give an empty string and clear the flag.
void tst_NoteOptions::noteCrypt()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, decoded);
    const QString wire = NoteCrypt::encrypt(text, key);
    QVERIFY(wire.endsWith(QLatin1String("<ENCRYPTED>")));
    // The marker "<ENCRYPTED>" has 11 characters. It is swapped for a small-letter one to show
    // that it is recognised in either case.
    QVERIFY(NoteCrypt::isEncrypted(wire.left(wire.size() - 11) + QStringLiteral("<encrypted>")));
    QVERIFY(!NoteCrypt::isEncrypted(NoteCrypt::plain(text)));
    bool ok = false;
    // For the empty text the result is an empty string as well, just as on failure. Only the flag
    // tells the two apart.
    QCOMPARE(NoteCrypt::decrypt(wire, key, &ok), decoded);
    QVERIFY(ok);
    QCOMPARE(NoteCrypt::decrypt(wire, key + QStringLiteral("x"), &ok), QString());
    QVERIFY(!ok);
    QCOMPARE(NoteCrypt::decrypt(QStringLiteral("AAAA") + wire, key, &ok), QString()); // damaged
    QVERIFY(!ok);
}

// ---- the alarm block ----

void tst_NoteOptions::alarmMenus_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("category-other-case") << "alarmcategory=\"WORK\""
                                         << "pmCategory"
                                         << "Work"
                                         << "Work";
    QTest::newRow("theme-other-case") << "alarmtheme=\"sky\""
                                      << "pmTheme"
                                      << "Sky"
                                      << "Sky";
    QTest::newRow("category-unknown") << "alarmcategory=\"Gone\""
                                      << "pmCategory"
                                      << "Not in use"
                                      << "";
    QTest::newRow("old-not-in-use") << "alarmtheme=\"NOT IN USE\""
                                    << "pmTheme"
                                    << "Not in use"
                                    << "";
    QTest::newRow("empty-sound") << "alarmsound=\"\""
                                 << "pmSound"
                                 << "Not in use"
                                 << "";
    QTest::newRow("sound-built-in") << "alarmsound=\"built-in\""
                                    << "pmSound"
                                    << "Built-in"
                                    << "Built-in";
    QTest::newRow("animation-none") << "alarmanimation=\"0\""
                                    << "pmAnimation"
                                    << "Not in use"
                                    << "0";
    QTest::newRow("animation-shake") << "alarmanimation=\"2\""
                                     << "pmAnimation"
                                     << "Shake"
                                     << "2";
    QTest::newRow("animation-spinning") << "alarmanimation=\"3\""
                                        << "pmAnimation"
                                        << "Spinning"
                                        << "3";
    QTest::newRow("animation-pointing") << "alarmanimation=\"4\""
                                        << "pmAnimation"
                                        << "Pointing"
                                        << "4";
    // The stored number is the row in the menu, and row 1 is a separator that cannot be chosen. It
    // therefore falls back to row 0, and 0 is saved.
    QTest::newRow("animation-separator-row") << "alarmanimation=\"1\""
                                             << "pmAnimation"
                                             << "Not in use"
                                             << "0";
}

void tst_NoteOptions::alarmMenus()
{
    QFETCH(QString, stored);
    QFETCH(QString, menu);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    // The alarm is active because the menus are enabled only then, which is checked below.
    wNote *window = open(stored + QStringLiteral(" alarmactive=\"True\" alarmdate=\"2030-05-06 07:08:09\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    auto *popup = dialog->findChild<QComboBox *>(menu);
    QVERIFY(popup);
    QCOMPARE(popup->currentText(), shown);
    QVERIFY(popup->isEnabled());
    // Row 1 and any other separator is a plain line: no text (a separator with a text is drawn as a
    // heading showing it) and nothing to choose.
    QCOMPARE(popup->itemData(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
    for (int row = 0; row < popup->count(); ++row) {
        if (popup->itemData(row, Qt::AccessibleDescriptionRole).toString() != QLatin1String("separator"))
            continue;
        QVERIFY2(popup->itemText(row).isEmpty(), qPrintable(popup->itemText(row)));
        QVERIFY(!(popup->model()->flags(popup->model()->index(row, 0)) & Qt::ItemIsSelectable));
    }
    // Filling the dialog also sets the sound menu. That must not play the sound, which only a
    // choice by the user does.
    QVERIFY(m_sounds.isEmpty()); // filling plays nothing
    dialog->pbOK->click();
    const cNote &record = *window->Note;
    if (menu == QLatin1String("pmCategory"))
        QCOMPARE(record.AlarmCategory, saved);
    else if (menu == QLatin1String("pmTheme"))
        QCOMPARE(record.AlarmTheme, saved);
    else if (menu == QLatin1String("pmSound"))
        QCOMPARE(record.AlarmSound, saved);
    else
        QCOMPARE(QString::number(record.AlarmAnimation), saved);
    // The file had 9 seconds; Save cuts them here as well.
    QCOMPARE(record.AlarmDate.time().second(), 0);
}

void tst_NoteOptions::staleAlarm_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QDateTime>("shown");
    // The same time as m_now, written out again. The two have to be changed together, or the rows
    // no longer lie one second around the clock.
    const QDateTime now(QDate(2025, 3, 4), QTime(10, 0, 17));
    // One second in the past is enough: the shown time becomes now plus 60 seconds, 10:01:17. At
    // exactly 10:00:17 the alarm is not past yet and stays. An active alarm is left alone even
    // when it is years old.
    QTest::newRow("inactive-past-moves")
        << "alarmactive=\"False\" alarmdate=\"2025-03-04 10:00:16\"" << now.addSecs(60);
    QTest::newRow("inactive-same-second-kept")
        << "alarmactive=\"False\" alarmdate=\"2025-03-04 10:00:17\"" << now;
    QTest::newRow("active-past-kept") << "alarmactive=\"True\" alarmdate=\"2020-01-01 00:00:00\""
                                      << QDateTime(QDate(2020, 1, 1), QTime(0, 0));
}

void tst_NoteOptions::staleAlarm()
{
    QFETCH(QString, attributes);
    QFETCH(QDateTime, shown);
    wNote *window = open(attributes);
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->tfAlarmDate->GetCurrentDate().date(), shown.date());
    // The whole time is compared, so the field has to keep the seconds, although alarmTimeWhole()
    // shows that its text has only hours and minutes.
    QCOMPARE(dialog->tfAlarmTime->GetCurrentTime().time(), shown.time());
    QCOMPARE(dialog->tfAlarmDate->isEnabled(), window->Note->AlarmActive);
    QCOMPARE(dialog->pmSound->isEnabled(), window->Note->AlarmActive);
    dialog->pbCancel->click();
    QCOMPARE(window->Note->AlarmDate, shown); // the moved date survives Cancel
}

// An alarm set in the hour the clock skips rings when the clock has moved on by the gap, and the
// fields show that time once the time is typed; in the hour the clock shows twice it rings at the
// first. The notes file keeps the time it rings, and a note read back from it shows that time.
void tst_NoteOptions::alarmAcrossClockChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("typed");
    QTest::addColumn<QString>("rings");
    QTest::addColumn<int>("offset"); // seconds ahead of UTC when it rings
    // On this day Berlin's clock goes from 02:00 to 03:00. 02:30 does not exist and becomes 03:30,
    // two hours ahead of UTC, which is 7200 seconds.
    QTest::newRow("berlin-gap") << QByteArray("Europe/Berlin") << QDate(2030, 3, 31) << QTime(2, 30)
                                << "2030-03-31 03:30:00" << 7200;
    // Here 02:30 comes twice, first at 7200 seconds ahead of UTC and an hour later at 3600. The
    // text is the same for both, so only the offset shows that the first one was taken.
    QTest::newRow("berlin-overlap-first") << QByteArray("Europe/Berlin") << QDate(2030, 10, 27)
                                          << QTime(2, 30) << "2030-10-27 02:30:00" << 7200;
    // The same gap west of UTC: 03:30 in summer time lies four hours behind, -14400 seconds.
    QTest::newRow("new-york-gap") << QByteArray("America/New_York") << QDate(2030, 3, 10) << QTime(2, 30)
                                  << "2030-03-10 03:30:00" << -14400;
    QTest::newRow("utc") << QByteArray("UTC") << QDate(2030, 3, 31) << QTime(2, 30) << "2030-03-31 02:30:00"
                         << 0;
}

void tst_NoteOptions::alarmAcrossClockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QTime, typed);
    QFETCH(QString, rings);
    QFETCH(int, offset);
    // The zone is pinned before the file is loaded, because its dates carry no zone and are read
    // as local time.
    const PinnedZone pinned(zone);
    wNote *window = open(QStringLiteral("alarmactive=\"True\" alarmdate=\"2030-01-02 10:00:00\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QPointer<wNoteOptions> guard(dialog);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // The dialog is captured by reference since the variable is given a new dialog after the
    // reload; a copy would point to the deleted one. The seconds are printed as fixed zeros, to
    // match the form of the expected text.
    const auto shown = [&dialog]() -> QString {
        return dialog->tfAlarmDate->GetCurrentDate().date().toString(QStringLiteral("yyyy-MM-dd ")) +
               dialog->tfAlarmTime->GetCurrentTime().time().toString(QStringLiteral("HH:mm:00"));
    };
    // Noon is used along with each day because it exists exactly once in every row; only the date
    // part matters to this field.
    dialog->tfAlarmDate->SetCurrentDate(QDateTime(day, QTime(12, 0)));
    dialog->tfAlarmTime->setFocus();
    dialog->tfAlarmTime->SetCurrentTime(typed.hour(), typed.minute(), 0);
    // While the time is being typed it stays as typed.
    QCOMPARE(dialog->tfAlarmTime->GetCurrentTime().time(), typed);
    // Moving the focus away ends the typing, and only then may the time jump from 02:30 to 03:30.
    // Correcting it earlier would change digits under the user's hands.
    dialog->efNote->setFocus();
    QCOMPARE(shown(), rings);

    dialog->pbOK->click();
    QTRY_VERIFY(!guard);
    QVERIFY(window->Note->AlarmActive);
    QCOMPARE(gXml::gXmlFromDate(window->Note->AlarmDate), rings);
    QCOMPARE(window->Note->AlarmDate.offsetFromUtc(), offset);
    // Seconds since the epoch name one moment, whatever the text looks like. After the reload they
    // show that an hour that comes twice was read as the same one again.
    const qint64 ringsAt = window->Note->AlarmDate.toSecsSinceEpoch();
    QVERIFY(readText(notesPath()).contains(QStringLiteral("alarmdate=\"%1\"").arg(rings)));

    // Read back from the notes file.
    zOrovGlobals::zOrovCloseAll();
    // The preferences still name the same file, so this loads the note that Save has just written.
    // All windows were closed before, so exactly one has to be there.
    zOrovGlobals::zOrovReset();
    zOrovGlobals::zOrovInit();
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 1);
    auto *again = qobject_cast<wNote *>(zOrovGlobals::zOrovWindows().constFirst().data());
    QVERIFY(again);
    QCOMPARE(again->Note->AlarmDate.toSecsSinceEpoch(), ringsAt);
    dialog = options(again);
    QVERIFY(dialog);
    QCOMPARE(shown(), rings);
    // The time typed on another day, then the day chosen: the fields show when it rings.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // The day before has no clock change, so 02:30 stays as typed after the focus leaves. Choosing
    // the changing day then has to correct the time although the time field was not touched.
    dialog->tfAlarmDate->SetCurrentDate(QDateTime(day.addDays(-1), QTime(12, 0)));
    dialog->tfAlarmTime->setFocus();
    dialog->tfAlarmTime->SetCurrentTime(typed.hour(), typed.minute(), 0);
    dialog->efNote->setFocus();
    QCOMPARE(dialog->tfAlarmTime->GetCurrentTime().time(), typed);
    dialog->tfAlarmDate->SetCurrentDate(QDateTime(day, QTime(12, 0)));
    QCOMPARE(shown(), rings);
    // On the day after, the time is the one typed again.
    dialog->tfAlarmDate->SetCurrentDate(QDateTime(day.addDays(1), QTime(12, 0)));
    // The typed time is remembered behind the corrected one: 02:30 shows as 03:30 on the day of
    // the gap and as 02:30 again on the next.
    QCOMPARE(dialog->tfAlarmTime->GetCurrentTime().time(), typed);
    dialog->pbCancel->click();
}

// ---- preview ----

void tst_NoteOptions::preview()
{
    // Set before the dialog opens, since the check box takes its state from the preference then.
    gPreferences::gPref().EditBlackOnWhite = true;
    wNote *window = open(QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(dialog->cbEditBlackOnWhite->isChecked());
    QPlainTextEdit *area = dialog->efNote;
    // Both lambdas read the palette anew at each call, so they show the colours after the latest
    // change.
    auto base = [area] {
        return area->palette().color(QPalette::Base);
    };
    auto text = [area] {
        return area->palette().color(QPalette::Text);
    };

    // Black on white for any theme while the box is checked.
    choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Sky")));
    QCOMPARE(base(), QColor(255, 255, 255));
    QCOMPARE(text(), QColor(0, 0, 0));

    // Unchecked with an "Aqua" theme: its colour behind the theme's text colour.
    dialog->cbEditBlackOnWhite->click();
    // The click writes the preference at once, without waiting for Save; that is why Cancel
    // further down does not bring it back.
    QVERIFY(!gPreferences::gPref().EditBlackOnWhite);
    QCOMPARE(base(), QColor(120, 180, 240));
    QCOMPARE(text(), QColor(10, 20, 30));
    QCOMPARE(area->font().pixelSize(), 15);
    QVERIFY(area->font().bold());
    QCOMPARE(dialog->pendingFont(), QStringLiteral("Serif"));

    // A type outside the five keeps the last background; the text takes the new colour.
    choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Wood")));
    // "Wood" is of type "Picture". The background stays that of "Sky", although "Wood" has a
    // colour of its own, 1,2,3, which must not appear.
    QCOMPARE(base(), QColor(120, 180, 240));
    QCOMPARE(text(), QColor(200, 0, 0));

    // The preference holds for the next dialog too.
    dialog->pbCancel->click();
    QVERIFY(!gPreferences::gPref().EditBlackOnWhite);
    wNoteOptions *next = options(window);
    QVERIFY(next);
    QVERIFY(!next->cbEditBlackOnWhite->isChecked());
}

// Works through the manual font controls on a note whose font and size are in neither menu, and
// ends with a theme replacing all of it.
void tst_NoteOptions::fontMenus()
{
    wNote *window = open(QStringLiteral("manual=\"True\" manualfont=\"Nowhere Sans\" manualfontsize=\"15\" "
                                        "manualfontbold=\"False\" manualfontitalic=\"False\" "
                                        "manualfontcolor=\"1,2,3\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(dialog->cbManualActive->isChecked());
    QVERIFY(dialog->aqmFont->isEnabled() && dialog->aqmFont->isVisibleTo(dialog));
    QCOMPARE(dialog->aqmFontSize->Menu->actions().size(), 18);

    // Size 15 is none of the entries: nothing checked, the text still shows it.
    QCOMPARE(checkedOf(dialog->aqmFontSize->Menu), QStringList());
    QCOMPARE(dialog->efNote->font().pixelSize(), 15);
    QCOMPARE(checkedOf(dialog->aqmFont->Menu), QStringList());
    emit dialog->aqmFontSize->MenuChanged(dialog->aqmFontSize->Menu->actions().at(10));
    QCOMPARE(checkedOf(dialog->aqmFontSize->Menu), QStringList{"22"});

    // Styles: Normal alone, Bold and Italic together, Normal clears both.
    const QList<QAction *> styles = dialog->aqmFontStyle->Menu->actions();
    QCOMPARE(checkedOf(dialog->aqmFontStyle->Menu), QStringList{"Normal"});
    emit dialog->aqmFontStyle->MenuChanged(styles.at(1));
    emit dialog->aqmFontStyle->MenuChanged(styles.at(2));
    QCOMPARE(checkedOf(dialog->aqmFontStyle->Menu), (QStringList{"Bold", "Italic"}));
    QVERIFY(dialog->efNote->font().bold() && dialog->efNote->font().italic());
    emit dialog->aqmFontStyle->MenuChanged(styles.at(0));
    QCOMPARE(checkedOf(dialog->aqmFontStyle->Menu), QStringList{"Normal"});

    // The colour button: a cancelled picker keeps the colour, a chosen one takes it; both redo the preview.
    std::optional<QColor> answer;
    const gColorChooser::Handler previous =
        gColorChooser::setHandler([&answer](const QColor &, QWidget *, const QString &) { return answer; });
    QTest::mouseClick(dialog->aqmFontColor, Qt::LeftButton);
    QCOMPARE(dialog->pendingFontColor(), QColor(1, 2, 3));
    answer = QColor(9, 99, 199);
    QTest::mouseClick(dialog->aqmFontColor, Qt::LeftButton);
    QCOMPARE(dialog->pendingFontColor(), QColor(9, 99, 199));
    // The earlier handler goes back before the local variable goes out of scope, since the
    // temporary one refers to it.
    gColorChooser::setHandler(previous);

    // A theme chosen with manual on replaces the font values.
    choose(dialog->pmCurrentTheme, rowOf(dialog->pmCurrentTheme, QStringLiteral("Lemon")));
    QCOMPARE(dialog->pendingFont(), QStringLiteral("Sans Serif"));
    QCOMPARE(dialog->pendingFontSize(), 12);
    QCOMPARE(dialog->pendingFontColor(), QColor(0, 0, 128));
    QCOMPARE(dialog->aqmFontColor->IconColor, QColor(0, 0, 128));
    QCOMPARE(checkedOf(dialog->aqmFontSize->Menu), QStringList{"12"});

    // Manual off and on again shows the theme's font, not the note's earlier one.
    dialog->cbManualActive->click();
    QVERIFY(!dialog->aqmFont->isEnabled());
    QVERIFY(!dialog->aqmFont->isVisibleTo(dialog));
    dialog->cbManualActive->click();
    QCOMPARE(dialog->pendingFontSize(), 12);
    QCOMPARE(dialog->pendingFont(), QStringLiteral("Sans Serif"));
}

// ---- count and sound ----

void tst_NoteOptions::countLabel()
{
    wNote *window = open(QString(), QStringLiteral("x"));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->stChar->text(), QStringLiteral("4095"));
    dialog->efNote->setPlainText(QString());
    QCOMPARE(dialog->stChar->text(), QStringLiteral("4096"));
    dialog->efNote->setPlainText(QString(4096, QLatin1Char('c')));
    QCOMPARE(dialog->stChar->text(), QStringLiteral("0"));
    // The area holds no more than a note keeps: the count never goes below 0 and Save cuts nothing.
    dialog->efNote->setPlainText(QString(4100, QLatin1Char('c')));
    QCOMPARE(dialog->stChar->text(), QStringLiteral("0"));
    QCOMPARE(dialog->editedText(), QString(4096, QLatin1Char('c')));
    dialog->efNote->setFocus();
    dialog->efNote->moveCursor(QTextCursor::Start);
    // The area is full, so a letter typed at the start is refused rather than pushing the last one
    // out. Once one character is deleted, the same key goes in.
    QTest::keyClick(dialog->efNote, Qt::Key_D);
    QCOMPARE(dialog->editedText(), QString(4096, QLatin1Char('c')));
    dialog->efNote->textCursor().deleteChar();
    QTest::keyClick(dialog->efNote, Qt::Key_D);
    QCOMPARE(dialog->editedText(), QStringLiteral("d") + QString(4095, QLatin1Char('c')));
    // Cut and paste through the area's own keys.
    dialog->efNote->selectAll();
    QTest::keyClick(dialog->efNote, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(dialog->stChar->text(), QStringLiteral("4096"));
    QTest::keyClick(dialog->efNote, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dialog->stChar->text(), QStringLiteral("0"));
    // A paste in the middle keeps what follows it and drops its own end.
    dialog->efNote->setPlainText(QString(4090, QLatin1Char('a')) + QStringLiteral("zz"));
    QTextCursor cursor = dialog->efNote->textCursor();
    cursor.setPosition(4090);
    cursor.insertText(QStringLiteral("0123456789"));
    QCOMPARE(dialog->editedText(), QString(4090, QLatin1Char('a')) + QStringLiteral("0123zz"));
    // An emoji counts once, and is never split at the limit.
    dialog->efNote->setPlainText(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(dialog->stChar->text(), QStringLiteral("4095"));
    // After 4095 letters one character is free: the first emoji fits whole and the second is
    // dropped whole.
    dialog->efNote->setPlainText(QString(4095, QLatin1Char('e')) +
                                 QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"));
    QCOMPARE(dialog->editedText(), QString(4095, QLatin1Char('e')) + QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(dialog->stChar->text(), QStringLiteral("0"));
}

void tst_NoteOptions::cutTextIsTold_data()
{
    QTest::addColumn<QString>("before");  // the text area's text
    QTest::addColumn<QStringList>("put"); // pasted in turn at the end; "d" is typed
    QTest::addColumn<int>("leftOut");     // characters left out, as the message says at the end; 0: none
    QTest::addColumn<bool>("changed");    // the message was changed in place by a later cut
    const QString full(4096, QLatin1Char('c'));
    // 5242880 characters are pasted into an empty area and 4096 stay, so 5238784 are reported as
    // left out.
    QTest::newRow("paste-5-mb") << QString() << QStringList{QString(5 * 1024 * 1024, QLatin1Char('p'))}
                                << 5 * 1024 * 1024 - 4096 << false;
    QTest::newRow("typed-past-the-limit") << full << QStringList{"d"} << 1 << false;
    // 100 and 3996 make exactly 4096: a text that just fills the area raises no message.
    QTest::newRow("paste-that-fits") << QString(100, QLatin1Char('a')) << QStringList{QString(3996, 'b')} << 0
                                     << false;
    // 4000 and 200 characters are 104 too many. The area is then full, so the next 10 are lost
    // entirely. The message ends with 10, the number of the last cut and not the sum of 114.
    QTest::newRow("cut-twice-one-message")
        << QString(4000, QLatin1Char('a')) << QStringList{QString(200, 'b'), QString(10, 'b')} << 10 << true;
}

// A text put into the text area past what a note holds is cut, and the user is told so, in a
// message that stands beside the dialog (the next cut changes it in place).
void tst_NoteOptions::cutTextIsTold()
{
    QFETCH(QString, before);
    QFETCH(QStringList, put);
    QFETCH(int, leftOut);
    QFETCH(bool, changed);
    wNote *window = open(QString(), QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    dialog->efNote->setPlainText(before);
    gAlert::dismiss(QStringLiteral("wNoteOptions/TextCut")); // one an earlier test left standing
    // Cleared only after the starting text is set, so that the count covers the pasted and typed
    // text alone.
    m_alerts.clear();
    dialog->efNote->setFocus();
    for (const QString &text : put) {
        dialog->efNote->moveCursor(QTextCursor::End);
        if (text == QLatin1String("d")) {
            QTest::keyClick(dialog->efNote, Qt::Key_D);
        } else {
            QGuiApplication::clipboard()->setText(text);
            dialog->efNote->paste();
        }
    }
    const int typed = int(before.size() + put.join(QString()).size());
    QCOMPARE(gText::gTextCharCount(dialog->editedText()), std::min(4096, typed));
    // Two cuts still count as one alert, because the second changes the standing message; the
    // update flag checked below tells that case apart.
    QCOMPARE(m_alerts.count(), leftOut > 0 ? 1 : 0);
    if (leftOut == 0)
        return;
    const gAlert::Request &told = m_alerts.alerts().first();
    QCOMPARE(told.standingKey, QStringLiteral("wNoteOptions/TextCut"));
    QCOMPARE(told.update, changed);
    QCOMPARE(told.message, QStringLiteral("The text was cut to 4096 characters."));
    QVERIFY2(told.explanation.contains(QStringLiteral("the last %1 characters").arg(leftOut)),
             qPrintable(told.explanation));
    m_alerts.clickAway();
}

void tst_NoteOptions::longerNoteStaysWholeUnlessEdited()
{
    // A note longer than the area holds (an older file, a peer) shows its beginning; Save without
    // a change keeps it whole.
    const QString text = QString(5000, QLatin1Char('w'));
    wNote *window = open(QString(), text);
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->editedText(), QString(4096, QLatin1Char('w')));
    QCOMPARE(dialog->stChar->text(), QStringLiteral("0"));
    dialog->pbOK->click();
    QCOMPARE(window->Note->Message, text);
}

// A sound is played when the user chooses it, not when the dialog shows the stored one. The silent
// first row adds nothing to the list.
void tst_NoteOptions::sounds()
{
    wNote *window = open(QStringLiteral("alarmactive=\"True\" alarmsound=\"Built-in\""));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QCOMPARE(dialog->pmSound->currentText(), QStringLiteral("Built-in"));
    QVERIFY(m_sounds.isEmpty());
    choose(dialog->pmSound, 0);
    QVERIFY(m_sounds.isEmpty());
    choose(dialog->pmSound, rowOf(dialog->pmSound, QStringLiteral("Built-in")));
    QCOMPARE(m_sounds, QStringList{"Built-in"});
    QCOMPARE(dialog->pmSound->itemText(0), QStringLiteral("Not in use"));
    QVERIFY(!(dialog->pmSound->model()->flags(dialog->pmSound->model()->index(1, 0)) & Qt::ItemIsEnabled));
}

// ---- the shared text helpers ----

void tst_NoteOptions::textCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("left");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("empty") << QString() << 0 << 3 << QString();
    QTest::newRow("plain") << "abcdef" << 6 << 3 << "abc";
    QTest::newRow("emoji-counts-once") << ("a" + emoji + "b") << 3 << 2 << ("a" + emoji);
    QTest::newRow("cut-before-emoji") << ("ab" + emoji) << 3 << 2 << "ab";
    // Half of a surrogate pair without its partner still counts as one character, so that broken
    // text can be counted and cut as well.
    QTest::newRow("lone-surrogate-counts-once")
        << QString(QChar(0xD83D)) + "x" << 2 << 1 << QString(QChar(0xD83D));
}

// Counting and cutting use the same unit, whole characters and not UTF-16 units. "a", an emoji and
// "b" are 3 characters, though QString counts 4, and cutting to 2 keeps the emoji whole.
void tst_NoteOptions::textCuts()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(int, cut);
    QFETCH(QString, left);
    QCOMPARE(gText::gTextCharCount(text), count);
    QCOMPARE(gText::gTextLeftChars(text, cut), left);
}

// ---- dragging ----

void tst_NoteOptions::dragDisabled()
{
    wNote *window = open(QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    // The flag is off until a press on the background arms it. Without that the handler returns
    // false and the note does not move.
    QVERIFY(!dialog->draggingOK);
    const QPoint before = window->pos();
    QVERIFY(!dialog->Events->Event_MouseDragged(40, 30));
    QCOMPARE(window->pos(), before);
}

void tst_NoteOptions::dragInText()
{
    wNote *window = open(QString(), QStringLiteral("some words to select"));
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPoint before = window->pos();
    // Mouse events of a text area go to its viewport, not to the QPlainTextEdit itself, so they
    // are sent there.
    QWidget *viewport = dialog->efNote->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(4, 8));
    QVERIFY(!dialog->draggingOK);
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 8), viewport->mapToGlobal(QPointF(90, 8)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(90, 8));
    // The press and move have to end up as a text selection, while the note window stays where it
    // was.
    QVERIFY(dialog->efNote->textCursor().hasSelection());
    QCOMPARE(window->pos(), before);
}

void tst_NoteOptions::dragOneScreen_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QString>("edge");
    QTest::newRow("small-step") << QPoint(15, 25) << "none";
    QTest::newRow("past-left") << QPoint(-3000, 0) << "left";
    QTest::newRow("past-right") << QPoint(3000, 0) << "right";
    QTest::newRow("past-top") << QPoint(0, -3000) << "top";
    QTest::newRow("past-bottom") << QPoint(0, 3000) << "bottom";
}

void tst_NoteOptions::dragOneScreen()
{
    // With more screens the outer edges are those of the whole desktop, which dragTwoScreens()
    // covers.
    if (QGuiApplication::screens().size() != 1)
        QSKIP("one screen only");
    QFETCH(QPoint, delta);
    QFETCH(QString, edge);
    wNote *window = open(QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint noteBefore = window->pos();
    const QPoint dialogBefore = dialog->pos();

    // A press on the background (no control there) arms the drag.
    const QPoint local(40, 630);
    // Makes sure the chosen point is still background. If a label were put there in a new layout,
    // this fails before the drag does, with a clearer reason.
    QVERIFY(!dialog->childAt(local) || qobject_cast<QLabel *>(dialog->childAt(local)) == nullptr);
    QTest::mousePress(dialog, Qt::LeftButton, {}, local);
    QVERIFY(dialog->draggingOK);
    // Taken before the move, since the dialog itself moves with the drag and would then give
    // another point.
    const QPointF global = dialog->mapToGlobal(QPointF(local));
    sendMove(dialog, local + delta, global + QPointF(delta));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, local + delta);
    QVERIFY(!dialog->draggingOK);

    // The distance is added first, and the edge cases below replace one coordinate only. A note at
    // 100,120 goes to 115,145 in the small step.
    QPoint expected = noteBefore + delta;
    if (edge == QLatin1String("left"))
        expected.setX(screen.left() == 0 ? 1 : screen.left()); // 0 would read as "not placed yet"
    else if (edge == QLatin1String("right"))
        expected.setX(screen.left() + screen.width() - window->width());
    else if (edge == QLatin1String("top"))
        expected.setY(screen.top() + 22);
    else if (edge == QLatin1String("bottom"))
        expected.setY(screen.top() + screen.height() - window->height());
    QTRY_COMPARE(window->pos(), expected);
    // The dialog moves as far as the note really did, not as far as the mouse. If a note at x 100
    // stops at 1 although the mouse went 3000 to the left, the dialog moves by 99.
    QTRY_COMPARE(dialog->pos(), dialogBefore + (expected - noteBefore));
}

void tst_NoteOptions::clampRules_data()
{
    QTest::addColumn<QRect>("note");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPoint>("expected");
    const QRect one(0, 0, 800, 600);
    QTest::newRow("inside-unchanged") << QRect(10, 30, 100, 100) << one << QPoint(10, 30);
    QTest::newRow("left-edge") << QRect(-5, 30, 100, 100) << one << QPoint(0, 30);
    // The note would end at 850 on a screen 800 wide, so it goes back to 800 - 100 = 700.
    QTest::newRow("right-edge") << QRect(750, 30, 100, 100) << one << QPoint(700, 30);
    // The upper limit is 22 below the top of the bounds and not the top itself, so 21 becomes 22.
    QTest::newRow("top-below-22") << QRect(10, 21, 100, 100) << one << QPoint(10, 22);
    QTest::newRow("bottom-edge") << QRect(10, 550, 100, 100) << one << QPoint(10, 500);
    // Wider than the screen: one rule per step, so it swings between the edges.
    QTest::newRow("wide-left-first") << QRect(-10, 30, 900, 100) << one << QPoint(0, 30);
    // A note 900 wide cannot fit into 800. At -10 the left rule brings it to 0; from 0 it reaches
    // past the right edge, and that rule gives 800 - 900 = -100. Only one rule for each direction
    // acts in a call.
    QTest::newRow("wide-then-right-edge") << QRect(0, 30, 900, 100) << one << QPoint(-100, 30);
    QTest::newRow("tall-top-first") << QRect(10, 0, 100, 700) << one << QPoint(10, 22);
    QTest::newRow("tall-then-bottom") << QRect(10, 22, 100, 700) << one << QPoint(10, -100);
    // A screen away from the origin counts from its own corner.
    const QRect moved(-1024, 100, 1024, 768);
    QTest::newRow("moved-screen-left") << QRect(-2000, 300, 100, 100) << moved << QPoint(-1024, 300);
    // The 22 count from the top of this screen: 100 + 22 = 122, so a note at 110 is moved down.
    QTest::newRow("moved-screen-top") << QRect(-500, 110, 100, 100) << moved << QPoint(-500, 122);
    // Two screens side by side: the outer edges of both.
    const QRect two(0, 0, 1824, 768);
    // A note from 780 to 880 lies inside the joined bounds and stays, although it crosses from one
    // screen to the other at 800. Only the outer edge holds it: 1824 - 100 = 1724.
    QTest::newRow("two-screens-crossing") << QRect(780, 30, 100, 100) << two << QPoint(780, 30);
    QTest::newRow("two-screens-outer-right") << QRect(1800, 30, 100, 100) << two << QPoint(1724, 30);
}

// The clamping takes plain rectangles and needs no window, so screen layouts can be tested that
// the machine does not have.
void tst_NoteOptions::clampRules()
{
    QFETCH(QRect, note);
    QFETCH(QRect, bounds);
    QFETCH(QPoint, expected);
    QCOMPARE(cCarbonNoteOptionsEvents::clampToScreens(note, bounds), expected);
}

void tst_NoteOptions::dragTwoScreens()
{
    if (QGuiApplication::screens().size() < 2)
        QSKIP("needs the two-screen layout (run by the two-screen test entry)");
    wNote *window = open(QString());
    QVERIFY(window);
    wNoteOptions *dialog = options(window);
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The rectangle around all screens, whose outer edges are the limits for the last part of the
    // drag.
    const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect first = QGuiApplication::primaryScreen()->geometry();
    const QPoint local(40, 630);
    QTest::mousePress(dialog, Qt::LeftButton, {}, local);
    QPointF global = dialog->mapToGlobal(QPointF(local));
    const QPoint noteBefore = window->pos();
    const QPoint dialogBefore = dialog->pos();
    // Across to the second screen.
    const QPoint across(first.width() - window->x() + 50, 0);
    // The point is carried on from move to move, because each drag step goes on from where the
    // pointer was last. The local point stays the same, since the dialog follows under the
    // pointer.
    global += QPointF(across);
    sendMove(dialog, local, global);
    QTRY_COMPARE(window->x(), first.width() + 50);
    QVERIFY(QGuiApplication::screenAt(window->geometry().center()) != QGuiApplication::primaryScreen());
    // The dialog's distance is measured from the note's real movement, which holds whether or not
    // an edge has shortened it.
    QTRY_COMPARE(dialog->pos(), dialogBefore + (window->pos() - noteBefore)); // the dialog follows
    // Then far past the outer right and bottom edges.
    global += QPointF(5000, 5000);
    sendMove(dialog, local, global);
    // Far past the corner, both coordinates are held in one step, each by its own outer edge.
    QTRY_COMPARE(window->x(), all.left() + all.width() - window->width());
    QTRY_COMPARE(window->y(), all.top() + all.height() - window->height());
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, local);
}

// The moc file is included after this because a class with Q_OBJECT is declared in a source file
// here, and its generated code needs the full class in view.
QUILLET_TEST_MAIN(tst_NoteOptions)
#include "tst_noteoptions.moc"

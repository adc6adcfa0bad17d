/*
 * Drives the SMS settings window as a user would, with clicks, key presses, pastes and toolbar
 * choices, and checks after each step what the widgets show and what the shared preferences hold.
 * Nearly every test follows one path: fill gPreferences::gPref(), open the window through
 * wSMSGateway::accessor(), act on it, then compare. The preferences must be filled before the
 * window opens, because its fields are loaded from them at that moment. Preferences, window
 * records and opened addresses are shared by the whole process, so init() resets them and
 * cleanup() waits until the windows are really gone.
 */
#include "QuilletTest.h"

#include "account/gAccountDialogs.h"
#include "account/wSMSGateway.h"
#include "account/wSMSVoucherActivate.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/WindowToolbar.h"
#include "send/zOrovGSMNumber.h"
#include "shell/ConnectionPoints.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>

using namespace QuilletTest;

namespace {

// Each entry is a name, a tab, a dialling code and a carriage return. The number tests depend on
// these three codes: 447700900123 starts with 44 and gives United Kingdom, while 0612345678 starts
// with none of them and gives a question mark.
const char *const kCountries = "United Kingdom\t44\rNetherlands\t31\rUnited States\t1\r";

// closeSavesAndButtons() deletes this file and then waits for it to come back, so the path must be
// the one the program itself writes to.
QString prefsFile()
{
    return home().dataFolder() + QStringLiteral("/QuilletPrefs");
}

// The ten values the window shows, as the preferences hold them.
QStringList smsPrefs()
{
    // Reads the live preferences at each call, so a list taken before opening the window can be
    // compared with one taken after. Flags become "1" or "0" so that they fit in the same string
    // list as the text values.
    const cPreferences &p = gPreferences::gPref();
    const auto b = [](bool v) {
        return v ? QStringLiteral("1") : QStringLiteral("0");
    };
    return {p.GSMNumber,
            b(p.SMSSendServer),
            b(p.ActivateDeliveryReport),
            b(p.SMSSendSelf),
            p.SMSClickatellUsername,
            p.SMSClickatellClientID,
            p.SMSClickatellPassword,
            p.SMSClickatellApiID,
            b(p.SMSSendHttp),
            b(p.SMSSendMail)};
}

// Looks the action up by its object name, not by its visible text, so the result doesn't depend on
// the language. An unknown name gives null, and the callers use the result without a check.
QAction *toolbarItem(wSMSGateway *w, const char *name)
{
    return w->tb->findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name without that ending; init() and cleanup() run around each
// row, initTestCase() once before them all.
class tst_SMSGateway : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void makeUp();
    void openShowsStored_data();
    void openShowsStored();
    void routeClicks_data();
    void routeClicks();
    void interfaceChoice();
    void changeBehindWindowKept();
    void number_data();
    void number();
    void credits_data();
    void credits();
    void frames_data();
    void frames();
    void closeSavesAndButtons();
};

// Set up once for the whole run: texts, preferences folder, country table and the window's
// connection points. The tests compare against localized texts and country names, and the last one
// opens the window through ConnectionPoints, so all of this has to come before the first window.
void tst_SMSGateway::initTestCase()
{
    gApp::gAppLocalize();
    gPreferences::gPrefCheckFolder();
    zOrovGlobals::zOrovGSMSetCountryTable(QString::fromLatin1(kCountries));
    wSMSGateway::wSMSGatewayConnectPoints();
}

// Gives each row default preferences and an empty list of opened addresses. The last test compares
// that list exactly, and it also needs no window place left over from the rows of frames().
void tst_SMSGateway::init()
{
    gPreferences::gPref() = cPreferences();
    gWindow::gWinInit();
    clearOpenedUrls();
}

void tst_SMSGateway::cleanup()
{
    // While the window is open, accessor() hands back the same one. A window surviving into the
    // next row would therefore still show the old row's values instead of loading the new ones.
    // The waits below keep the event loop running until both windows are gone, for up to 20
    // seconds each.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<wSMSGateway *>(w) || qobject_cast<wSMSVoucherActivate *>(w))
            w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wSMSVoucherActivate::openInstance(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wSMSGateway")), false, 20000);
}

void tst_SMSGateway::makeUp()
{
    wSMSGateway *w = wSMSGateway::accessor();
    QVERIFY(w->isVisible());
    QCOMPARE(w->pp->size(), QSize(380, 420));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->pp->currentIndex(), 0);
    QVERIFY(toolbarItem(w, "My cellphone number")->isChecked());
    QCOMPARE(w->efGSMNumber->geometry(), QRect(20, 34, 148, 22));
    QCOMPARE(w->efGSMNumber->font().pixelSize(), 13);
    QCOMPARE(w->efSMSPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(w->rbClickatellXML->text(), QStringLiteral("XML Api"));
    QCOMPARE(w->windowTitle(), gApp::gAppLocalizeGet(QStringLiteral("Short Messaging Service")));
    // The shared positions are told apart by their pages.
    QCOMPARE(w->rbSMSviaServer->geometry(), w->rbSMSviaSelf->geometry());
    QVERIFY(w->rbSMSviaServer->parentWidget() != w->rbSMSviaSelf->parentWidget());
    QVERIFY(w->findChild<QLabel *>(QStringLiteral("st7")));
    QVERIFY(w->stHelp->text().contains(gApp::gAppLocalizeGet(QStringLiteral("@@0304"))));
    QVERIFY(gWindow::gWinInfoIsWindowOpen(QStringLiteral("wSMSGateway")));
    // A second call while the window is open must return the same window, which the other tests
    // and cleanup() rely on.
    QCOMPARE(wSMSGateway::accessor(), w);
}

// Three routes (server, self, none) times three interfaces (XML, SMTP, none) make the nine rows.
// The rows with nothing chosen matter because the window must then leave the buttons unchecked and
// not pick a default.
void tst_SMSGateway::openShowsStored_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<bool>("smtp");
    QTest::newRow("server-xml") << true << false << true << false;
    QTest::newRow("server-smtp") << true << false << false << true;
    QTest::newRow("server-no-interface") << true << false << false << false;
    QTest::newRow("self-xml") << false << true << true << false;
    QTest::newRow("self-smtp") << false << true << false << true;
    QTest::newRow("self-no-interface") << false << true << false << false;
    QTest::newRow("no-route-xml") << false << false << true << false;
    QTest::newRow("no-route-smtp") << false << false << false << true;
    QTest::newRow("no-route-no-interface") << false << false << false << false;
}

void tst_SMSGateway::openShowsStored()
{
    QFETCH(bool, server);
    QFETCH(bool, self);
    QFETCH(bool, xml);
    QFETCH(bool, smtp);
    cPreferences &p = gPreferences::gPref();
    p.SMSSendServer = server;
    p.SMSSendSelf = self;
    p.SMSSendHttp = xml;
    p.SMSSendMail = smtp;
    p.GSMNumber = QStringLiteral("447700900123");
    p.SMSClickatellUsername = QStringLiteral("gw-user");
    p.SMSClickatellPassword = QStringLiteral("gw-secret");
    // Taken after the row's values are stored and before the window opens. The comparison at the
    // end then shows that merely loading the fields writes nothing back, even though setting
    // widgets can fire change signals.
    const QStringList before = smsPrefs();

    wSMSGateway *w = wSMSGateway::accessor();
    QCOMPARE(w->rbSMSviaServer->isChecked(), server);
    QCOMPARE(w->rbSMSviaSelf->isChecked(), self);
    QCOMPARE(w->rbClickatellXML->isChecked(), xml);
    QCOMPARE(w->rbClickatellSMTP->isChecked(), smtp);
    QCOMPARE(w->efGSMNumber->text(), QStringLiteral("447700900123"));
    QCOMPARE(w->stCountry->text(), QStringLiteral("United Kingdom"));
    QCOMPARE(w->efSMSPassword->text(), QStringLiteral("gw-secret"));
    QCOMPARE(smsPrefs(), before);
}

void tst_SMSGateway::routeClicks_data()
{
    QTest::addColumn<bool>("storedServer");
    QTest::addColumn<bool>("storedSelf");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("self");
    QTest::newRow("server-on-clicked-stays") << true << false << "rbSMSviaServer" << true << false;
    QTest::newRow("self-clicked-turns-server-off") << true << false << "rbSMSviaSelf" << false << true;
    QTest::newRow("neither-then-server") << false << false << "rbSMSviaServer" << true << false;
    QTest::newRow("self-on-clicked-stays") << false << true << "rbSMSviaSelf" << false << true;
}

// The two route buttons sit on different pages, so Qt's automatic exclusion, which works among
// buttons of one parent, doesn't link them. The window itself has to turn the other one off, and
// clicking a button that is already on must leave it on.
void tst_SMSGateway::routeClicks()
{
    QFETCH(bool, storedServer);
    QFETCH(bool, storedSelf);
    QFETCH(QString, clicked);
    QFETCH(bool, server);
    QFETCH(bool, self);
    gPreferences::gPref().SMSSendServer = storedServer;
    gPreferences::gPref().SMSSendSelf = storedSelf;
    wSMSGateway *w = wSMSGateway::accessor();
    auto *button = w->findChild<QRadioButton *>(clicked);
    // A stacked widget hides every page but the current one, so the button's page has to be in
    // front before the mouse click.
    w->pp->setCurrentWidget(button->parentWidget());
    // A radio button reacts only over its indicator and label. Clicking 6 pixels from the left
    // edge hits the indicator, whereas the centre of a wide button with a short label could miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(w->rbSMSviaServer->isChecked(), server);
    QCOMPARE(w->rbSMSviaSelf->isChecked(), self);
    QCOMPARE(gPreferences::gPref().SMSSendServer, server);
    QCOMPARE(gPreferences::gPref().SMSSendSelf, self);
}

void tst_SMSGateway::interfaceChoice()
{
    gPreferences::gPref().SMSSendHttp = true;
    // The stored route is set only to show that choosing an interface leaves it alone: the two
    // pairs of buttons are independent.
    gPreferences::gPref().SMSSendSelf = true;
    wSMSGateway *w = wSMSGateway::accessor();
    w->doToolbarAction(QStringLiteral("Clickatell"));
    QTest::mouseClick(w->rbClickatellSMTP, Qt::LeftButton, {}, QPoint(6, 10));
    QVERIFY(!w->rbClickatellXML->isChecked());
    QVERIFY(w->rbSMSviaSelf->isChecked());
    QCOMPARE(gPreferences::gPref().SMSSendHttp, false);
    QCOMPARE(gPreferences::gPref().SMSSendMail, true);
    QCOMPARE(gPreferences::gPref().SMSSendSelf, true);
}

// The window must write only the value the user changed. If typing one field saved all the
// widgets, the delivery-report box, still unchecked since opening, would overwrite the true set
// behind the window's back.
void tst_SMSGateway::changeBehindWindowKept()
{
    wSMSGateway *w = wSMSGateway::accessor();
    QVERIFY(!w->cbSMSReturnDelivery->isChecked());
    // The send window's own delivery-report box changes the preference meanwhile.
    gPreferences::gPref().ActivateDeliveryReport = true;
    w->doToolbarAction(QStringLiteral("Clickatell"));
    QTest::keyClicks(w->efSMSApiID, QStringLiteral("3300"));
    QCOMPARE(gPreferences::gPref().SMSClickatellApiID, QStringLiteral("3300"));
    QCOMPARE(gPreferences::gPref().ActivateDeliveryReport, true);
    // The window's own change still goes in.
    w->doToolbarAction(QStringLiteral("QuilletServer"));
    // The box still shows unchecked, so the first click checks it and the preference stays true as
    // it already was. Only the second click, which takes it to false, proves that the box writes
    // its own value.
    QTest::mouseClick(w->cbSMSReturnDelivery, Qt::LeftButton, {}, QPoint(6, 20));
    QCOMPARE(gPreferences::gPref().ActivateDeliveryReport, true);
    QTest::mouseClick(w->cbSMSReturnDelivery, Qt::LeftButton, {}, QPoint(6, 20));
    QCOMPARE(gPreferences::gPref().ActivateDeliveryReport, false);
}

void tst_SMSGateway::number_data()
{
    QTest::addColumn<QString>("start"); // the field's text before, with "|" at the caret
    QTest::addColumn<QString>("input"); // typed key by key, or pasted at the caret
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("result"); // the field's text after, with "|" at the caret
    QTest::addColumn<QString>("country");
    // Everything but digits is dropped and the bracketed zero stays: 44, 0, 7700 and 900123 join
    // to 4407700900123. Typing and pasting must end alike, though typing changes the field once
    // per character and pasting changes it once in all.
    QTest::newRow("typed-plus-brackets-hyphen") << "|"
                                                << "+44 (0)7700-900123" << false << "4407700900123|"
                                                << "United Kingdom";
    QTest::newRow("pasted-plus-brackets-hyphen") << "|"
                                                 << "+44 (0)7700-900123" << true << "4407700900123|"
                                                 << "United Kingdom";
    QTest::newRow("pasted-double-zero-prefix") << "|"
                                               << "0044 7700 900123" << true << "447700900123|"
                                               << "United Kingdom";
    // A leading 00 is removed even when it arrives one key at a time, while a single leading 0
    // must survive, as the next row shows.
    QTest::newRow("typed-double-zero-prefix") << "|"
                                              << "0044 7700 900123" << false << "447700900123|"
                                              << "United Kingdom";
    QTest::newRow("national-number-kept") << "|"
                                          << "0612345678" << false << "0612345678|"
                                          << "?";
    // A rejected character must not move the caret. With the caret after 31, typing a letter
    // leaves 31|612 and doesn't send the caret to the end.
    QTest::newRow("letter-mid-number") << "31|612"
                                       << "a" << false << "31|612"
                                       << "Netherlands";
    QTest::newRow("letter-at-end") << "31612|"
                                   << "x" << false << "31612|"
                                   << "Netherlands";
    QTest::newRow("space-pasted-mid-number") << "1|555"
                                             << " - " << true << "1|555"
                                             << "United States";
    QTest::newRow("cleared") << "|"
                             << "" << true << "|"
                             << "?";
}

void tst_SMSGateway::number()
{
    QFETCH(QString, start);
    QFETCH(QString, input);
    QFETCH(bool, pasted);
    QFETCH(QString, result);
    QFETCH(QString, country);
    // The bar only marks the caret, so it is stripped before storing. For 31|612 the field opens
    // with 31612 and the caret is then set to position 2, the index of the bar.
    gPreferences::gPref().GSMNumber = QString(start).remove(QLatin1Char('|'));
    wSMSGateway *w = wSMSGateway::accessor();
    w->efGSMNumber->setFocus();
    w->efGSMNumber->setCursorPosition(int(start.indexOf(QLatin1Char('|'))));
    if (pasted)
        w->efGSMNumber->insert(input);
    else
        QTest::keyClicks(w->efGSMNumber, input);
    // Putting the bar back at the caret lets one comparison cover both text and caret position.
    // The preference is then compared without it, while the window is still open, so each edit
    // must be stored at once and not on closing.
    QString shown = w->efGSMNumber->text();
    shown.insert(w->efGSMNumber->cursorPosition(), QLatin1Char('|'));
    QCOMPARE(shown, result);
    QCOMPARE(w->stCountry->text(), country);
    QCOMPARE(gPreferences::gPref().GSMNumber, QString(result).remove(QLatin1Char('|')));
}

// The amount is shown in its shortest form: 12.5 keeps its fraction, while 100.0 and 0.0 lose
// theirs.
void tst_SMSGateway::credits_data()
{
    QTest::addColumn<double>("credits");
    QTest::addColumn<QString>("number");
    QTest::newRow("none") << 0.0 << "0";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("hundred") << 100.0 << "100";
}

void tst_SMSGateway::credits()
{
    QFETCH(double, credits);
    QFETCH(QString, number);
    wSMSGateway *w = wSMSGateway::accessor();
    const QString before = w->stLeftCredits->text();
    gPreferences::gPref().SMSCredits = credits;
    QCOMPARE(w->stLeftCredits->text(), before); // only a toolbar click refreshes it
    toolbarItem(w, "QuilletServer")->trigger();
    QCOMPARE(w->pp->currentIndex(), 1);
    QVERIFY(toolbarItem(w, "QuilletServer")->isChecked());
    QCOMPARE(w->stLeftCredits->text(),
             gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("@@0302")), {number}));
    // The page's own button clicked again keeps it.
    toolbarItem(w, "QuilletServer")->trigger();
    // Triggering a checkable action normally flips it, so a second click could leave the current
    // page with no button checked.
    QVERIFY(toolbarItem(w, "QuilletServer")->isChecked());
    QCOMPARE(w->pp->currentIndex(), 1);
}

// Left and top are corrected separately: a bad left becomes 110 while top 150 stays, and a bad top
// becomes 110 while left 200 stays. With nothing remembered the place is 100, 110.
void tst_SMSGateway::frames_data()
{
    // A negative left or top counts from the main screen's right or bottom edge.
    QTest::addColumn<QRect>("stored"); // empty: nothing remembered
    QTest::addColumn<QPoint>("shown");
    QTest::newRow("none") << QRect() << QPoint(100, 110);
    QTest::newRow("kept") << QRect(200, 150, 380, 420) << QPoint(200, 150);
    QTest::newRow("left-near-right-edge") << QRect(-100, 150, 380, 420) << QPoint(110, 150);
    QTest::newRow("top-high") << QRect(200, 40, 380, 420) << QPoint(200, 110);
    QTest::newRow("top-near-bottom") << QRect(200, -100, 380, 420) << QPoint(200, 110);
    // Only the position is taken from the stored frame. Its 900 by 100 size is ignored, and the
    // pages stay at 380 by 420.
    QTest::newRow("other-size") << QRect(200, 150, 900, 100) << QPoint(200, 150);
}

void tst_SMSGateway::frames()
{
    QFETCH(QRect, stored);
    QFETCH(QPoint, shown);
    // QRect() is invalid, so the "none" row stores nothing and tests the default place.
    if (stored.isValid()) {
        const QRect main = QGuiApplication::primaryScreen()->geometry();
        // The screen size is known only at run time, so the row gives a distance from the edge. On
        // a screen 1000 wide, -100 becomes left 900, and a 380 wide window would run past the
        // right edge to 1280.
        if (stored.left() < 0)
            stored.moveLeft(main.width() + stored.left());
        if (stored.top() < 0)
            stored.moveTop(main.height() + stored.top());
        // A plain widget that is never shown lends its geometry, so a place can be remembered
        // without opening the real window first. It must be stored before accessor() builds the
        // window, which is placed on opening.
        QWidget earlier;
        earlier.setGeometry(stored);
        gWindow::gWinCoordSet(QStringLiteral("smsgateway"), &earlier);
    }
    wSMSGateway *w = wSMSGateway::accessor();
    QCOMPARE(w->geometry().topLeft(), shown);
    QCOMPARE(w->pp->size(), QSize(380, 420));
    QCOMPARE(w->size(), w->sizeHint());
}

void tst_SMSGateway::closeSavesAndButtons()
{
    // Removed first so that finding the file after the close proves that closing wrote it.
    QFile::remove(prefsFile());
    ConnectionPoints::points().showSMSGateway();
    wSMSGateway *w = wSMSGateway::accessor();
    w->doToolbarAction(QStringLiteral("QuilletServer"));
    QTest::mouseClick(w->bbBuyCredits, Qt::LeftButton);
    w->doToolbarAction(QStringLiteral("Clickatell"));
    for (QPushButton *b : {w->bbClickatellHome, w->bbClickatellAccount, w->bbClickatellBuyCredits})
        QTest::mouseClick(b, Qt::LeftButton);
    // The comparison depends on order: the buy button on the server page comes first, then the
    // three gateway buttons in the order they are clicked above.
    const QList<QUrl> expected{
        QUrl(gAccountDialogs::shopAddress()), QUrl(gAccountDialogs::gatewayHomeAddress()),
        QUrl(gAccountDialogs::gatewayAccountAddress()), QUrl(gAccountDialogs::gatewayBuyAddress())};
    QCOMPARE(openedUrls(), expected);
    for (const QUrl &url : expected)
        QCOMPARE(url.scheme(), QStringLiteral("https"));
    QVERIFY(expected.at(2).path().endsWith(QStringLiteral("/central/user/client/step1.php")));

    // The voucher button raises the one dialog.
    w->doToolbarAction(QStringLiteral("QuilletServer"));
    // The second click must reuse the open dialog. Counting the top-level widgets of that type
    // then gives 1, where a new dialog per click would give 2.
    QTest::mouseClick(w->bbActivate, Qt::LeftButton);
    QTest::mouseClick(w->bbActivate, Qt::LeftButton);
    int dialogs = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        dialogs += qobject_cast<wSMSVoucherActivate *>(top) ? 1 : 0;
    QCOMPARE(dialogs, 1);
    QVERIFY(w->isVisible());

    // Closing without a change still writes the preferences.
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prefsFile()), 20000);
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wSMSGateway")));
    // Where the program placed it is no place of the user's.
    QVERIFY(!gWindow::gWinCoordName().contains(QStringLiteral("smsgateway")));
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
QUILLET_TEST_MAIN(tst_SMSGateway)
#include "tst_smsgateway.moc"

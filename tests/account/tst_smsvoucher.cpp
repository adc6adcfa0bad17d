/*
 * Drives the SMS voucher dialog through its widgets and checks what the user is told, what reaches
 * the server and what the preferences hold afterwards. Tests that need an answer write a state
 * file, start a TestServer on it, point the client at its port with startClient(), fill the form
 * and click Activate; others listen on a bare QTcpServer that gives no reply. Answers arrive
 * through the event loop, so the tests poll the alert sink or wait for the dialog to vanish.
 * Preferences, server engine and dialog are reached through global accessors, so init() resets
 * them and cleanup() waits for the dialog to go before the next row.
 */
#include "FixedInfoLoader.h"
#include "QuilletTest.h"
#include "TestServer.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wSMSVoucherActivate.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/ServerErrors.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

using namespace QuilletTest;

using gApp::loc;

namespace {

// Separates the fields in a command's data; outcomes() joins address, voucher and ID with it to
// build the frame it expects.
const QChar kSep(4);

// Needs a listener that is already up, because its port is the argument. The port is set before
// the client is initialised, so the client does not start on another address.
void startClient(int port)
{
    QuilletTest::useInfoLoaderAt(port);
    gServer::iServerInit();
}

// Account 1001 (alice) and 1002; VOUCHER1 ordered by alice, VOUCHER2 already used.
QStringList stateArguments()
{
    // The login that init() stores matches the first account, while the server tests type 1002
    // into the form. The ID that is sent can so be told from the client's own.
    const QJsonArray accounts{
        QJsonObject{{"id", "1001"}, {"user", "alice"}, {"password", "pw1"}, {"credits", 2}},
        QJsonObject{{"id", "1002"}, {"user", "bob"}, {"password", "pw2"}, {"credits", 0}}};
    const QJsonObject vouchers{
        {"VOUCHER1", QJsonObject{{"email", "alice@example.org"}, {"credits", 10}, {"used", false}}},
        {"VOUCHER2", QJsonObject{{"email", "alice@example.org"}, {"credits", 10}, {"used", true}}}};
    // The path is the same for every row, and Truncate replaces the previous content, so a voucher
    // used up in one row is unused again in the next. The file is closed when the function
    // returns, before a server is started on it.
    const QString path = home().path() + QStringLiteral("/voucher-state.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject{{"accounts", accounts}, {"vouchers", vouchers}}).toJson());
    return {QStringLiteral("--state"), path};
}

// The event goes straight to the widget, so its focus-out handling runs before this returns,
// without the field having had the real focus.
void loseFocus(QWidget *field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Setting the texts bypasses key events, so a key filter does not see them, but the change signals
// that drive the Activate button still fire.
void fill(wSMSVoucherActivate *d, const QString &email, const QString &voucher, const QString &id)
{
    d->efEmailaddress->setText(email);
    d->efVoucher->setPlainText(voucher);
    d->efNetworkID->setText(id);
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data, and runs init() and cleanup()
// around every data row, not just around every test function.
class tst_SMSVoucher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void activateRule_data();
    void activateRule();
    void networkIDFocusLoss_data();
    void networkIDFocusLoss();
    void emailKeyFilter();
    void outcomes_data();
    void outcomes();
    void notQueued_data();
    void notQueued();
    void waitingState();
    void lateAnswerInRealTime();
    void closing_data();
    void closing();

private:
    // Created in init() and deleted in cleanup(), so the count of alerts starts at zero for every
    // row.
    AlertSink *m_alerts = nullptr;
};

// Runs ahead of the _data slots, which already fetch the expected message texts.
void tst_SMSVoucher::initTestCase()
{
    gApp::gAppLocalize();
    // Shortens the dialog's polling. The 21 polls in 10.5 s mentioned in lateAnswerInRealTime()
    // are 500 ms apart, so a 50 ms period makes the wait ten times quicker.
    cTicketWait::setPeriodOverride(50);
}

void tst_SMSVoucher::init()
{
    // A default object overwrites whatever the last row left. The reference is to the global
    // object itself, so the login set through it is what the client sees.
    gPreferences::gPref() = cPreferences();
    cPreferences &p = gPreferences::gPref();
    p.NetworkID = QStringLiteral("1001");
    p.UserName = QStringLiteral("alice");
    p.Password = QStringLiteral("pw1");
    // Any client run is stopped before its timing is changed. The tick is 1000 / 60, about 16.7
    // ms.
    gServer::iServerQuit();
    gServer::iServerEngine()->setTickMilliseconds(1000.0 / 60);
    gServer::iServerEngine()->setStepMilliseconds(20);
    m_alerts = new AlertSink;
}

void tst_SMSVoucher::cleanup()
{
    // accessor() hands out a dialog even when none is open, as the tests rely on, so
    // openInstance() is asked first to avoid making one just to close it.
    if (wSMSVoucherActivate::openInstance())
        wSMSVoucherActivate::accessor()->close();
    // The dialog may go some time after close(). The client is stopped and the sink deleted after
    // that, so an alert raised during the closing still has somewhere to land.
    QTRY_VERIFY_WITH_TIMEOUT(!wSMSVoucherActivate::openInstance(), 20000);
    gServer::iServerQuit();
    delete m_alerts;
    m_alerts = nullptr;
}

void tst_SMSVoucher::activateRule_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("voucher");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("enabled");
    const QString e = QStringLiteral("a@example.org");
    const QString v = QStringLiteral("V1");
    // The other rows change one field of this one, so a failing row points at one rule.
    QTest::newRow("all-filled") << e << v << "5" << true;
    QTest::newRow("id-empty") << e << v << "" << false;
    // The ID is judged as a number above zero, not as text: "0", "00" and "-5" keep the button
    // off, while " 5" counts as 5.
    QTest::newRow("id-zero") << e << v << "0" << false;
    QTest::newRow("id-double-zero") << e << v << "00" << false;
    QTest::newRow("id-letters") << e << v << "abc" << false;
    QTest::newRow("id-negative") << e << v << "-5" << false;
    QTest::newRow("id-leading-blank") << e << v << " 5" << true;
    QTest::newRow("email-empty") << "" << v << "5" << false;
    QTest::newRow("voucher-empty") << e << ""
                                   << "5" << false;
}

void tst_SMSVoucher::activateRule()
{
    QFETCH(QString, email);
    QFETCH(QString, voucher);
    QFETCH(QString, id);
    QFETCH(bool, enabled);
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    QVERIFY(!d->pbActivate->isEnabled());
    // isHidden() is used because the dialog is not shown here: isVisible() would be false for all
    // its children, whether or not they had been hidden themselves.
    QVERIFY(d->caNetwork->isHidden());
    QVERIFY(d->stStatus->isHidden());
    fill(d, email, voucher, id);
    // No focus loss has been sent, so this is the verdict on the raw text, before any rewriting of
    // the ID.
    QCOMPARE(d->pbActivate->isEnabled(), enabled);
}

void tst_SMSVoucher::networkIDFocusLoss_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("enabled");
    // Leaving the field writes back the number that was read: "0012" becomes "12" and "12.7" is
    // cut, not rounded, to "12". Text without a number becomes "0", which keeps Activate off.
    QTest::newRow("leading-zeros") << "0012"
                                   << "12" << true;
    QTest::newRow("fraction") << "12.7"
                              << "12" << true;
    QTest::newRow("empty") << ""
                           << "0" << false;
    QTest::newRow("letters") << "abc"
                             << "0" << false;
    QTest::newRow("double-zero") << "00"
                                 << "0" << false;
    QTest::newRow("blanks-around") << " 42 "
                                   << "42" << true;
}

void tst_SMSVoucher::networkIDFocusLoss()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, enabled);
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    fill(d, QStringLiteral("a@example.org"), QStringLiteral("V1"), typed);
    loseFocus(d->efNetworkID);
    QCOMPARE(d->efNetworkID->text(), written);
    // Checked after the rewriting, so the button has to agree with the text now in the field.
    QCOMPARE(d->pbActivate->isEnabled(), enabled);
}

void tst_SMSVoucher::emailKeyFilter()
{
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    // Six key presses, of which the three control codes must leave no trace. Code 4 matters most,
    // as it would split the address into two fields in the sent frame.
    for (const QChar c : QString(QStringLiteral("a") + QChar(2) + QStringLiteral("b") + QChar(4) +
                                 QStringLiteral("c") + QChar(3))) {
        // A letter gets its own key code, 'b' giving Qt::Key_A + 1, that is Qt::Key_B. The control
        // codes have no key and are carried by the event's text alone.
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? Qt::Key_A + (c.unicode() - 'a') : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(d->efEmailaddress, &press);
    }
    QCOMPARE(d->efEmailaddress->text(), QStringLiteral("abc"));
    // setText() goes round the key handling, so the blanks and the tab do get in, and it is the
    // focus loss that has to trim them.
    d->efEmailaddress->setText(QStringLiteral("  a@example.org \t"));
    loseFocus(d->efEmailaddress);
    QCOMPARE(d->efEmailaddress->text(), QStringLiteral("a@example.org"));
}

void tst_SMSVoucher::outcomes_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("voucher");
    QTest::addColumn<QString>("explanation"); // empty: the success box
    // The rows without faults get their result from the state file: VOUCHER1 is unused and
    // succeeds, VOUCHER2 is marked used and gives 1402, and NOSUCH is not listed and gives 1401.
    QTest::newRow("ok") << QStringList{} << "VOUCHER1" << QString();
    QTest::newRow("refused-without-code")
        << QStringList{"reply activatesmsvoucher no"} << "VOUCHER1" << ServerErrors::notAcceptedText();
    QTest::newRow("already-activated") << QStringList{} << "VOUCHER2" << gServer::iServerErrorText(1402);
    QTest::newRow("unknown-voucher") << QStringList{} << "NOSUCH" << gServer::iServerErrorText(1401);
    QTest::newRow("error-1100") << QStringList{"error activatesmsvoucher 1100"} << "VOUCHER1"
                                << gServer::iServerErrorText(1100);
    QTest::newRow("closed-mid-reply")
        << QStringList{"close activatesmsvoucher"} << "VOUCHER1" << gServer::iServerErrorText(2003);
    QTest::newRow("junk-before-reply") << QStringList{"junk"} << "VOUCHER1" << QString();
}

void tst_SMSVoucher::outcomes()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, voucher);
    QFETCH(QString, explanation);
    QStringList arguments = stateArguments();
    for (const QString &fault : faults)
        arguments << QStringLiteral("--fault") << fault;
    TestServer server(arguments);
    startClient(server.port());
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    // Becomes null when the dialog is destroyed, so the success branch can wait for that without
    // touching d.
    QPointer<wSMSVoucherActivate> guard(d);
    fill(d, QStringLiteral("alice@example.org"), voucher, QStringLiteral("1002"));
    // Taken before the click and compared at the end: activating a voucher for 1002 must leave the
    // user's own ID, 1001, and phone number as they were.
    const QStringList before{gPreferences::gPref().NetworkID, gPreferences::gPref().GSMNumber};
    QTest::mouseClick(d->pbActivate, Qt::LeftButton);
    // Checked before the event loop runs again, so the click itself must start the wait and lock
    // the button against a second order.
    QVERIFY(d->waiting());
    QVERIFY(!d->pbActivate->isEnabled());
    // Success and failure both end in exactly one alert, so the alert is the common point to wait
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
    const gAlert::Request alert = m_alerts->alerts().constFirst();
    // The whole frame as the server gets it: command and version, then address, voucher and ID in
    // this order.
    const QString wire = QStringLiteral("activatesmsvoucher:1.6=alice@example.org") + kSep + voucher + kSep +
                         QStringLiteral("1002");
    QVERIFY(server.received().contains(wire));
    if (explanation.isEmpty()) {
        QCOMPARE(alert.message, loc("SMS Voucher has been activated"));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000); // gone before the box was read
        QVERIFY(!wSMSVoucherActivate::openInstance());
    } else {
        QCOMPARE(alert.message, loc("QuilletServer error"));
        QCOMPARE(alert.explanation, explanation);
        QVERIFY(!explanation.endsWith(QStringLiteral(" [0]")));
        // After a failure the dialog is ready again with the voucher still in it, so the user can
        // retry without typing it anew.
        QVERIFY(!d->waiting());
        QVERIFY(d->caNetwork->isHidden());
        QVERIFY(d->pbActivate->isEnabled());
        QCOMPARE(d->efVoucher->toPlainText(), voucher);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{gPreferences::gPref().NetworkID, gPreferences::gPref().GSMNumber}), before);
}

void tst_SMSVoucher::notQueued_data()
{
    QTest::addColumn<QString>("networkID");
    QTest::addColumn<bool>("clientRunning");
    QTest::addColumn<QString>("explanation");
    // Two reasons for a command not to be queued: the user has no network ID of their own, or the
    // client was not started.
    QTest::newRow("no-own-account") << "0" << true << gAccountDialogs::notQueuedText(true);
    QTest::newRow("client-stopped") << "1001" << false << gServer::iServerErrorText(2001);
}

void tst_SMSVoucher::notQueued()
{
    QFETCH(QString, networkID);
    QFETCH(bool, clientRunning);
    QFETCH(QString, explanation);
    // Stands in for the server without accepting anything, so a connection attempt would show up
    // as a pending connection.
    QTcpServer nobody;
    QVERIFY(nobody.listen(QHostAddress::LocalHost));
    if (clientRunning)
        startClient(nobody.serverPort());
    // Replaces the 1001 from init() just before the click, so the check must use the ID as it is
    // at that moment.
    gPreferences::gPref().NetworkID = networkID;
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    fill(d, QStringLiteral("alice@example.org"), QStringLiteral("VOUCHER1"), QStringLiteral("1002"));
    QTest::mouseClick(d->pbActivate, Qt::LeftButton);
    // Said at once, and nothing went out.
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().constFirst().explanation, explanation);
    QVERIFY(!d->waiting());
    QVERIFY(d->pbActivate->isEnabled());
    QVERIFY(!gServer::iServerCommunicatorRunning());
    QVERIFY(!nobody.hasPendingConnections());
}

void tst_SMSVoucher::waitingState()
{
    QStringList arguments = stateArguments();
    // Holds every answer back for 1.5 s, which leaves time to look at the dialog while it waits.
    arguments << QStringLiteral("--fault") << QStringLiteral("delay 1500");
    TestServer server(arguments);
    startClient(server.port());
    // The window has to be on screen here, because the test later checks that it is still visible
    // after the refused close.
    wSMSVoucherActivate::showWindow();
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    fill(d, QStringLiteral("alice@example.org"), QStringLiteral("VOUCHER1"), QStringLiteral("1002"));
    QTest::mouseClick(d->pbActivate, Qt::LeftButton);
    QVERIFY(!d->caNetwork->isHidden());
    QVERIFY(!d->stStatus->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(d->stStatus->text(), loc("Authenticating"), 20000);
    // Typing meanwhile starts nothing.
    QTest::keyClicks(d->efNetworkID, QStringLiteral("3"));
    // Both the typed digit and the focus loss re-evaluate the ID, and neither may turn the button
    // back on during the wait.
    loseFocus(d->efNetworkID);
    QVERIFY(!d->pbActivate->isEnabled());
    // The window manager's close is ignored while waiting.
    QCloseEvent wmClose;
    // Marks the event as coming from the window system; a close event built in code does not carry
    // that flag.
    QSpontaneKeyEvent::setSpontaneous(&wmClose);
    QCoreApplication::instance()->notify(d, &wmClose); // sendEvent would clear the flag
    QVERIFY(!wmClose.isAccepted());
    QVERIFY(d->isVisible());
    QVERIFY(wSMSVoucherActivate::openInstance());
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts->count(), 1, 30000);
    QCOMPARE(m_alerts->alerts().constFirst().message, loc("SMS Voucher has been activated"));
    // Counts the activations that reached the server: the typing and the refused close must not
    // have led to a second one or stopped the first.
    int activations = 0;
    for (const QString &word : server.receivedWords())
        activations += word == QStringLiteral("activatesmsvoucher") ? 1 : 0;
    QCOMPARE(activations, 1);
}

void tst_SMSVoucher::lateAnswerInRealTime()
{
    // Queued behind a note of the same run; login, note and activation each answered after 4.5 s,
    // inside the client's 5 s: success at about 13.5 s, no box before.
    QStringList arguments = stateArguments();
    arguments << QStringLiteral("--fault") << QStringLiteral("delay 4500");
    TestServer server(arguments);
    // Zero takes the override away, so the dialog polls at its normal rate. init() does not touch
    // the period, which is why it is set back to 50 further down.
    cTicketWait::setPeriodOverride(0);
    startClient(server.port());
    // Put before the click, so the activation is second in the queue. With the login that makes
    // three answers of 4.5 s: 3 x 4.5 = 13.5 s.
    gServer::iServerCommandPut(QStringLiteral("deleteallloadednotes"), QString());
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    fill(d, QStringLiteral("alice@example.org"), QStringLiteral("VOUCHER1"), QStringLiteral("1002"));
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(d->pbActivate, Qt::LeftButton);
    // The two status texts must appear in this order, and with no alert by the time the second one
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(d->stStatus->text(), loc("Authenticating"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(d->stStatus->text(), loc("Activating"), 20000);
    QCOMPARE(m_alerts->count(), 0);
    // Waits for any alert rather than exactly one, so a surplus one ends the wait at once and is
    // then caught by the exact count.
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() > 0, 40000);
    cTicketWait::setPeriodOverride(50);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().constFirst().message, loc("SMS Voucher has been activated"));
    // Longer than the 21 polls (10.5 s) after which the wait used to give up.
    QVERIFY(waited.elapsed() > 10500);
    QVERIFY(!wSMSVoucherActivate::openInstance());
}

void tst_SMSVoucher::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close-window-shortcut") << "ctrl-w";
}

void tst_SMSVoucher::closing()
{
    QFETCH(QString, how);
    // Listens but does not answer, so the activation stays in the queue and closing has something
    // to withdraw.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    startClient(silent.serverPort());
    wSMSVoucherActivate::showWindow();
    wSMSVoucherActivate *d = wSMSVoucherActivate::accessor();
    QPointer<wSMSVoucherActivate> guard(d);
    // The close shortcut is handled by the active window, so the keys must not be sent before it
    // is active.
    QVERIFY(QTest::qWaitForWindowActive(d));
    fill(d, QStringLiteral("alice@example.org"), QStringLiteral("VOUCHER1"), QStringLiteral("1002"));
    QTest::mouseClick(d->pbActivate, Qt::LeftButton);
    QVERIFY(d->waiting());
    // Escape is sent to a field rather than the dialog, so it has to travel up from the child. Any
    // other name falls through to the platform's standard close shortcut.
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(d->pbCancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(d->efEmailaddress, Qt::Key_Escape);
    else
        QTest::keySequence(d, QKeySequence::Close);
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
    // The unsent activation left the queue.
    QVERIFY(!gServer::iServerStackCommand().contains(QStringLiteral("activatesmsvoucher")));
    // The user closed the dialog on purpose, so giving up the activation is not reported as an
    // error.
    QCOMPARE(m_alerts->count(), 0);
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
QUILLET_TEST_MAIN(tst_SMSVoucher)
#include "tst_smsvoucher.moc"

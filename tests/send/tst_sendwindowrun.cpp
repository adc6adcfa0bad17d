#include "../net/NetFixture.h"
#include "QuilletTest.h"
#include "SendPeers.h"
#include "SendRun.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "controls/HISearchField.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "send/SendConfig.h"
#include "send/cSendRun.h"
#include "send/wSendNote.h"
#include "shell/gApp.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace QuilletTest;
using SendPeers::Peer;
using namespace SendRun;

// A send followed through its window while a real peer holds it: the footer's stage, Cancel, and
// closing the window in the middle of a transfer.
class tst_SendWindowRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stageThenCancel_data();
    void stageThenCancel();
    void closedDuringTransfer();

private:
    // A window on the mail channel with the address typed, or on the server channel with bob chosen.
    wSendNote *openWindow(bool mail, const QString &text);
    AlertSink *m_alerts = nullptr;
    SendConfig m_saved;
};

using gApp::loc;

namespace {} // namespace

void tst_SendWindowRun::initTestCase()
{
    gApp::gAppLocalize();
    App::instance();
    wSendNote::wSendNoteInit();
    m_saved = SendConfigs::current();
}

void tst_SendWindowRun::init()
{
    startStores();
    gPreferences::gPref().Emailaddress = QStringLiteral("me@example.org");
    m_alerts = new AlertSink;
    // Long limits: whatever ends these sends within the tests' waits is Cancel or the closed window.
    SendConfig c = m_saved;
    c.smtpConnectMs = 60000;
    c.smtpSessionMs = 120000;
    c.stagePeriodMs = 20;
    SendConfigs::replace(c);
}

void tst_SendWindowRun::cleanup()
{
    // The run ends first: a login left waiting on a server that went with the test would see the
    // drop while the windows close and post its alert into the next test.
    gServer::iServerQuit();
    QVERIFY(closeSendWindows());
    delete m_alerts;
    m_alerts = nullptr;
    SendConfigs::replace(m_saved);
    NetFixture::stopStores();
}

wSendNote *tst_SendWindowRun::openWindow(bool mail, const QString &text)
{
    if (mail) {
        wSendNote *w = wSendNote::open({}, QStringLiteral("M"), text, {}, 1);
        w->efSearch->SetText(QStringLiteral("you@example.org"));
        return w;
    }
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    return wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"), text, {}, 1);
}

void tst_SendWindowRun::stageThenCancel_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stage");
    QTest::newRow("mail-greeting-held") << "smtp" << QStringList{"--mode", "silent"} << "Connecting";
    QTest::newRow("mail-login-held") << "smtp"
                                     << QStringList{"--mode", "starttls", "--user", "bob", "--hold-auth"}
                                     << "Authenticating";
    QTest::newRow("mail-data-held") << "smtp" << QStringList{"--mode", "plain", "--hold-data"} << "Sending";
    QTest::newRow("server-login-unanswered") << "server" << QStringList{} << "Authenticating";
    QTest::newRow("server-reply-unanswered") << "server" << QStringList{"answer-login"} << "Sending";
}

void tst_SendWindowRun::stageThenCancel()
{
    // While a peer holds the send, the footer names the stage; Cancel ends the send as not
    // reached: no message, the text stays, and a held mail session is closed at once.
    QFETCH(QString, peer);
    QFETCH(QStringList, arguments);
    QFETCH(QString, stage);
    const bool mail = peer == QLatin1String("smtp");
    std::unique_ptr<SendPeers::TlsMailServer> smtp;
    std::unique_ptr<QuietServer> server;
    if (mail) {
        smtp = std::make_unique<SendPeers::TlsMailServer>(arguments);
        QVERIFY(smtp->start() > 0);
        smtp->useInPreferences();
        if (arguments.contains(QStringLiteral("--user"))) {
            gPreferences::gPref().SMTPUsername = QStringLiteral("bob");
            gPreferences::gPref().SMTPPassword = QStringLiteral("secret");
        }
    } else {
        server = std::make_unique<QuietServer>(arguments.contains(QStringLiteral("answer-login")));
        useServerAt(server->port());
        gServer::iServerInit();
        // Long waits: the engine gives up on its own only long after the test has cancelled.
        gServer::iServerEngine()->setTickMilliseconds(100);
    }
    QPointer<wSendNote> w = openWindow(mail, QStringLiteral("held"));
    QVERIFY(w);
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QVERIFY(w->bbCancel->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(w->stStatus->text(), loc(stage.toLatin1().constData()), 20000);
    if (!mail && stage == QLatin1String("Sending"))
        QTRY_COMPARE_WITH_TIMEOUT(server->frames(QStringLiteral("putnote")).size(), 1, 20000);

    w->bbCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 20000);
    QVERIFY(w);
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
    QCOMPARE(w->efNote->toPlainText(), QStringLiteral("held"));
    QCOMPARE(w->stStatus->text(), gApp::fillIn(loc("^0 of ^1 recipients reached"), {"0", "1"}));
    QVERIFY(!w->bbCancel->isVisible());
    QVERIFY((mail ? w->tbMailButton : w->tbServerButton)->isEnabled());
    if (mail) {
        // The transfer stopped, not left to its own limit, and nothing was accepted.
        QTRY_VERIFY_WITH_TIMEOUT(!smtp->events(QStringLiteral("dropped")).isEmpty(), 20000);
        QVERIFY(smtp->events(QStringLiteral("message")).isEmpty());
        QVERIFY(smtp->events(QStringLiteral("auth")).isEmpty());
    } else if (stage == QLatin1String("Authenticating")) {
        // Not written yet: the command leaves the queue, so it never goes out later.
        QVERIFY(!gServer::iServerEngine()->stackCommand().contains(QStringLiteral("putnote")));
    }
}

void tst_SendWindowRun::closedDuringTransfer()
{
    // The window closes while the mail server holds the message: the run ends without a message,
    // the session is closed, nothing is accepted, and nothing touches the window afterwards.
    Peer smtp(QStringLiteral("smtp_peer.py"), {"--mode", "plain", "--hold-data"});
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    gPreferences::gPref().SMTPServer = QStringLiteral("127.0.0.1");
    gPreferences::gPref().SMTPServerPort = port;
    QPointer<wSendNote> w = openWindow(true, QStringLiteral("held"));
    w->tbSend_Pressed();
    QPointer<cSendRun> run = w->sendRun();
    QVERIFY(run);
    QTRY_VERIFY_WITH_TIMEOUT(!smtp.events(QStringLiteral("holding")).isEmpty(), 20000);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!run, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!smtp.events(QStringLiteral("dropped")).isEmpty(), 20000);
    QVERIFY(smtp.events(QStringLiteral("message")).isEmpty());
    QCOMPARE(m_alerts->count(), 0);
}

QUILLET_TEST_MAIN(tst_SendWindowRun)
#include "tst_sendwindowrun.moc"

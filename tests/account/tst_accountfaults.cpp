// The account requests against a real server on loopback that answers late, never, or wrongly.
#include "AccountServerTests.h"

#include "account/gAccount.h"
#include "common/gAppBase.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace AccountServerTests;
using namespace AccountTests;
using namespace QuilletTest;

class tst_AccountFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void silentRegisterTimesOut();
    void lateAnswerAccepted();
    void faults_data();
    void faults();

private:
    AlertSink *m_alerts = nullptr;
};

void tst_AccountFaults::initTestCase()
{
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAccount::gAccountConnectPoints();
    gServer::iServerConnectPoints();
}

void tst_AccountFaults::init()
{
    m_alerts = new AlertSink;
    freshPreferences();
    shortClient();
}

void tst_AccountFaults::cleanup()
{
    endClient();
    delete m_alerts;
    m_alerts = nullptr;
}

void tst_AccountFaults::silentRegisterTimesOut()
{
    // Real periods: the client's own limits decide, not the form's tick count.
    gServer::iServerEngine()->setTickMilliseconds(1000.0 / 60.0);
    gServer::iServerEngine()->setStepMilliseconds(50);
    cTicketWait::setPeriodOverride(0);
    TestServer server;
    sendVerb(server, QStringLiteral("silent"));
    useServerAt(server.port());
    openWindow();
    QElapsedTimer clock;
    clock.start();
    wServerAccount *form = signUp(QStringLiteral("quiet"), QStringLiteral("pw1"));
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() == 1, 40000);
    QVERIFY2(clock.elapsed() > 10500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(form->Trials() > 21);
    QCOMPARE(m_alerts->alerts().constFirst().explanation,
             gApp::gAppLocalizeGet(QStringLiteral("There was a timeout during communication.")) +
                 QStringLiteral(" [2003]"));
    QVERIFY(form->pbApply->isEnabled());
}

void tst_AccountFaults::lateAnswerAccepted()
{
    // The answer comes after the form's 21st tick but within the client's run: it is taken.
    TestServer server;
    sendVerb(server, QStringLiteral("delay 600"));
    useServerAt(server.port());
    openWindow();
    wServerAccount *form = signUp(QStringLiteral("late"), QStringLiteral("pw1"));
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(wApplyValid::openInstance(), 20000);
    QVERIFY(m_alerts->alerts().isEmpty());
    QCOMPARE(gPreferences::gPref().UserName, QStringLiteral("late"));
    wApplyValid::openInstance()->pbOK->click();
    gApp::gAppSetDidSignup(false);
}

void tst_AccountFaults::faults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("verb");
    for (const char *command : {"register", "newpassword", "newcontact"}) {
        const QString word = QLatin1String(command);
        const auto row = [&](const char *fault, const QString &verb) {
            QTest::addRow("%s-%s", command, fault) << word << verb;
        };
        row("half-frame", QStringLiteral("half ") + word);
        row("junk", QStringLiteral("junk"));
        row("close", QStringLiteral("close ") + word);
        const QString huge(5 * 1024 * 1024, QLatin1Char('x'));
        row("5MiB-frame", QStringLiteral("reply ") + word + QLatin1Char(' ') + huge);
        row("drip", QStringLiteral("drip"));
    }
}

void tst_AccountFaults::faults()
{
    QFETCH(QString, command);
    QFETCH(QString, verb);
    TestServer server({QStringLiteral("--seed"), QStringLiteral("demo")});
    sendVerb(server, verb);
    useServerAt(server.port());
    if (command != QLatin1String("register"))
        seedAccount();
    // A byte each 0.5 s: the login's deadline, not its answer, ends the run in a test's time.
    if (verb == QLatin1String("drip"))
        waitRunsOut();
    // Half a frame, a close, a 5 MiB frame: the server ends the connection on the command.
    QObject waits;
    if (!verb.startsWith(QLatin1String("junk")))
        shortOnceWritten(&waits);
    const QList<QWidget *> controls = startRequest(command);
    // The click came back before any answer could be read: the request waits in the event loop,
    // not in the click. (Timed from here: opening the windows is no part of the wait, and took
    // longer than the allowance below on a loaded machine.)
    QVERIFY(m_alerts->count() == 0 && !requestDone(command));
    // A timer of the program's own keeps firing through the wait for the answer. The wait ends
    // where the client has the request's answer; what the dialog then does with it (an alert)
    // is no part of it.
    int fired = 0;
    int firedByAnswer = -1;
    qint64 answeredAfter = -1;
    QElapsedTimer clock;
    clock.start();
    QTimer other;
    other.setInterval(50);
    QObject::connect(&other, &QTimer::timeout, [&fired] { ++fired; });
    QObject context;
    QObject::connect(gServer::iServerEngine(), &cServerEngine::commandFinished, &context, [&] {
        if (answeredAfter < 0) {
            answeredAfter = clock.elapsed();
            firedByAnswer = fired;
        }
    });
    other.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_alerts->count() >= 1 || requestDone(command), 30000);
    QVERIFY(answeredAfter >= 0);
    // At least one firing in every 150 ms, less one pause of up to 300 ms in which a loaded machine
    // did not run the process at all. A wait blocked on the socket until the 12 s reply limit
    // still fails it.
    QVERIFY2(firedByAnswer >= int((answeredAfter - 300) / 150),
             qPrintable(QStringLiteral("%1 firings in the %2 ms to the answer, %3 ms to the end")
                            .arg(firedByAnswer)
                            .arg(answeredAfter)
                            .arg(clock.elapsed())));
    if (requestDone(command)) {
        QCOMPARE(m_alerts->count(), 0);
        if (wApplyValid *sheet = wApplyValid::openInstance()) {
            sheet->pbOK->click();
            gApp::gAppSetDidSignup(false);
        }
    } else {
        QCOMPARE(m_alerts->count(), 1);
        const QString text = m_alerts->alerts().constFirst().explanation;
        QVERIFY2(text.contains(QLatin1Char('[')), qPrintable(text));
        for (QWidget *control : controls)
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }
    // Never a second frame; a dripping login may end the run before the command went out.
    QTRY_VERIFY_WITH_TIMEOUT(!gServer::iServerCommunicatorRunning(), 20000);
    const qsizetype sent = framesOf(server, command).size();
    QVERIFY(sent <= 1);
    if (requestDone(command))
        QCOMPARE(sent, 1);
}

QUILLET_TEST_MAIN(tst_AccountFaults)
#include "tst_accountfaults.moc"

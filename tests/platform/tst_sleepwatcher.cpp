/*
 * Runs SleepWatcher against a child process that plays logind and is driven through pipes.
 * Commands written to its input make it announce sleep or wake, and the lines it prints tell the
 * test when an inhibitor was taken or released. One child serves all cases, so its output is
 * buffered in a member and carries over between them.
 */
#include "QuilletTest.h"

#include "platform/SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

using namespace QuilletTest;

// The sleep watcher against a stand-in for logind on the test environment's private system bus.
class tst_SleepWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sleepAndWakeWithInhibitor();
    void otherSenderIgnored();

private:
    bool waitForLine(const QByteArray &line);

    QProcess m_logind;
    QByteArray m_output;
};

bool tst_SleepWatcher::waitForLine(const QByteArray &line)
{
    // A match is removed together with everything before it, while later output stays for the next
    // call. With "inhibit" and "released" buffered, waiting for "released" drops both lines;
    // waiting for "inhibit" keeps "released". Lines must therefore be awaited in the order they
    // are printed.
    return waitFor(
        [&] {
            // Output arrives in pieces, so it is collected until the whole line is there.
            m_output += m_logind.readAllStandardOutput();
            const qsizetype at = m_output.indexOf(QByteArray(line).append('\n'));
            if (at < 0)
                return false;
            m_output.remove(0, at + line.size() + 1);
            return true;
        },
        20000);
}

void tst_SleepWatcher::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV") || !QDBusConnection::systemBus().isConnected())
        QSKIP("needs the test environment's private system bus");
    if (QDBusConnection::systemBus().interface()->isServiceRegistered("org.freedesktop.login1"))
        QSKIP("a logind owns the name on this bus");
    m_logind.setProgram(qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") + "/tools/fakelogind/fakelogind");
    // Errors of the child go to the test's own error output and cannot mix with the lines being
    // parsed.
    m_logind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_logind.start();
    QVERIFY(m_logind.waitForStarted());
    QVERIFY(waitForLine("ready"));
}

void tst_SleepWatcher::cleanupTestCase()
{
    // The child is not running when initTestCase skipped before starting it. Otherwise the end of
    // its input is the request to finish, with kill() after five seconds.
    if (m_logind.state() != QProcess::NotRunning) {
        m_logind.closeWriteChannel();
        if (!m_logind.waitForFinished(5000))
            m_logind.kill();
    }
}

void tst_SleepWatcher::sleepAndWakeWithInhibitor()
{
    SleepWatcher watcher;
    QVERIFY(watcher.available());
    // Constructing the watcher is enough to take the inhibitor; takeInhibitor() has not been
    // called yet.
    QVERIFY(waitForLine("inhibit"));
    QVERIFY(watcher.holdsInhibitor());
    QSignalSpy messages(&watcher, &SleepWatcher::powerMessage);

    m_logind.write("sleep\n");
    QVERIFY(messages.wait(10000));
    QCOMPARE(messages.takeFirst().at(0).toLongLong(), SleepWatcher::kWillSleep);
    // The stop steps are done: closing the inhibitor lets the sleep go on.
    watcher.releaseInhibitor();
    QVERIFY(!watcher.holdsInhibitor());
    QVERIFY(waitForLine("released"));

    m_logind.write("wake\n");
    QVERIFY(messages.wait(10000));
    QCOMPARE(messages.takeFirst().at(0).toLongLong(), SleepWatcher::kHasPoweredOn);
    // The first inhibitor was given up for the sleep. The earlier "inhibit" line was already
    // consumed, so the next one proves a new request.
    watcher.takeInhibitor();
    QVERIFY(waitForLine("inhibit"));
    QVERIFY(watcher.holdsInhibitor());
}

void tst_SleepWatcher::otherSenderIgnored()
{
    SleepWatcher watcher;
    // Lines left by an earlier case are dropped on the way to this one.
    QVERIFY(waitForLine("inhibit"));
    QSignalSpy messages(&watcher, &SleepWatcher::powerMessage);
    // Another client of the bus sends the same signal: it does not speak for the system.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SystemBus, "tst_sleep_other");
    QDBusMessage forged = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "PrepareForSleep");
    // The forged signal says sleep while the real one below says wake, so the value received shows
    // which of them got through.
    forged << true;
    QVERIFY(other.send(forged));
    // The real one follows; only it arrives.
    m_logind.write("wake\n");
    QVERIFY(messages.wait(10000));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toLongLong(), SleepWatcher::kHasPoweredOn);
    QDBusConnection::disconnectFromBus("tst_sleep_other");
}

QUILLET_TEST_MAIN(tst_SleepWatcher)
#include "tst_sleepwatcher.moc"

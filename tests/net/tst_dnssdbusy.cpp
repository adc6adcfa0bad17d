#include "AvahiDaemon.h"
#include "NetFixture.h"
#include "QuilletTest.h"

#include "net/gBonjour.h"
#include "platform/DnsServiceDiscovery.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace QuilletTest;

namespace {

const char *const kChild = "QUILLET_DNSSD_BUSY_CHILD";
const char *const kQuitter = "QUILLET_DNSSD_BUSY_QUITTER";

// tools/dnssd-crowd, publishing until it goes.
class Crowd
{
public:
    // count services of the type, each on a host of its own from firstAddress on, or all on this
    // computer when firstAddress is "-".
    Crowd(int count, const QString &firstAddress)
    {
        m_process.start(qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") + "/tools/dnssd-crowd/dnssd-crowd",
                        {"_quillet._tcp", QString::number(count), firstAddress});
    }
    ~Crowd()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    Q_DISABLE_COPY_MOVE(Crowd)
    // Waits until the daemon has published them all; what it said otherwise.
    QByteArray established()
    {
        waitFor(
            [this] {
                m_said += m_process.readAllStandardOutput();
                return m_said.contains("established") || m_said.contains("failed") ||
                       m_process.state() == QProcess::NotRunning;
            },
            180000);
        return m_said.contains("established") ? QByteArray() : m_said + m_process.readAllStandardError();
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

// To the program the daemon answers slowly: the system bus it answers on is held (SIGSTOP) for
// 1.5 s, and again 3 s later, as a bus too busy to pass anything on, while the daemon itself hears
// everything on the network. Meanwhile a timer of the event loop fires every 20 ms, and the longest
// it waited is kept.
class SlowDaemon
{
public:
    SlowDaemon()
        : m_busPid(qint64(QDBusConnection::systemBus().interface()->servicePid("org.freedesktop.DBus")))
    {
        m_holdAgain.setSingleShot(true);
        m_letGo.setSingleShot(true);
        QObject::connect(&m_holdAgain, &QTimer::timeout, &m_holdAgain, [this] { hold(); });
        QObject::connect(&m_letGo, &QTimer::timeout, &m_letGo, [this] {
            letGo();
            if (m_holds < 2)
                m_holdAgain.start(3000);
        });
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick,
                         [this] { m_longestMs = std::max(m_longestMs, m_sinceTick.restart()); });
    }
    ~SlowDaemon() { letGo(); }
    Q_DISABLE_COPY_MOVE(SlowDaemon)

    void start()
    {
        hold();
        m_sinceTick.start();
        m_tick.start(20);
    }
    void stop() { m_tick.stop(); }
    int holds() const { return m_holds; }
    qint64 longestMs() const { return m_longestMs; }

private:
    void hold()
    {
        if (m_busPid > 0 && ::kill(pid_t(m_busPid), SIGSTOP) == 0)
            ++m_holds;
        m_letGo.start(1500);
    }
    void letGo()
    {
        if (m_busPid > 0)
            ::kill(pid_t(m_busPid), SIGCONT);
    }

    const qint64 m_busPid;
    int m_holds = 0;
    QTimer m_holdAgain, m_letGo, m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};

// A daemon that keeps the records of so many: its own default keeps 4,096.
QStringList crowdedDaemon()
{
    return {QStringLiteral("cache-entries-max=16384")};
}

// The peers of the crowd in the peer list.
int crowdPeers()
{
    const QStringList &peers = gBonjour::BonjourUsers();
    return int(std::count_if(peers.begin(), peers.end(),
                             [](const QString &entry) { return entry.startsWith(QLatin1String("crowd-")); }));
}

} // namespace

// A crowded local network on a daemon that answers slowly: the program finds and resolves every
// service, and lists every computer, while its event loop goes on as before. Each runs on a daemon
// of its own, whose bus it holds now and then.
class tst_DnsSdBusy : public QObject
{
    Q_OBJECT

private slots:
    void manyServicesResolved();
    void manyServicesResolvedChild();
    void crowdListed();
    void crowdListedChild();
    void quitWhileTheBusIsHeld();
    void quitWhileTheBusIsHeldChild();
    void quitterChild();
};

void tst_DnsSdBusy::manyServicesResolved()
{
    runWithOwnDnsSd("manyServicesResolvedChild", kChild);
}

// 2,000 services of this computer (as many as one daemon lists whole; their records are its own): a
// browse finds them and each is resolved, as the peer list resolves what it finds.
void tst_DnsSdBusy::manyServicesResolvedChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside manyServicesResolved");
    constexpr int kServices = 2000;
    AvahiDaemon daemon(crowdedDaemon());
    QVERIFY(daemon.start());
    Crowd crowd(kServices, "-");
    const QByteArray refused = crowd.established();
    QVERIFY2(refused.isEmpty(), refused.constData());

    SlowDaemon slow;
    QSet<QString> resolved;
    int retried = 0;
    QHash<QString, std::shared_ptr<DnsServiceDiscovery>> resolves;
    DnsServiceDiscovery browser;
    connect(&browser, &DnsServiceDiscovery::serviceFound, this,
            [&](const QString &name, const QString &type, const QString &domain) {
                if (resolves.contains(name))
                    return;
                auto resolve = std::make_shared<DnsServiceDiscovery>();
                DnsServiceDiscovery *raw = resolve.get();
                connect(raw, &DnsServiceDiscovery::resolved, this, [&resolved, raw, name] {
                    resolved.insert(name);
                    raw->close();
                });
                // A resolve the busy daemon timed out is asked again, as the next browse would.
                connect(raw, &DnsServiceDiscovery::failed, this,
                        [&retried, raw, name, type, domain] { retried += raw->resolve(name, type, domain); });
                resolves.insert(name, resolve);
                resolve->resolve(name, type, domain);
            });
    slow.start();
    QElapsedTimer took;
    took.start();
    QVERIFY(browser.browse("_quillet._tcp", QString()));
    const bool all = waitFor([&] { return resolved.size() == kServices; }, 180000);
    slow.stop();
    qInfo().noquote() << resolved.size() << "of" << kServices << "resolved (" << retried << "asked again) in"
                      << took.elapsed() << "ms, the bus held" << slow.holds()
                      << "times; the longest wait of a 20 ms timer:" << slow.longestMs() << "ms";
    QVERIFY2(all, qPrintable(QStringLiteral("%1 of %2 resolved").arg(resolved.size()).arg(kServices)));
    QCOMPARE(slow.holds(), 2);
    QVERIFY2(slow.longestMs() < 500,
             qPrintable(QStringLiteral("the timer waited %1 ms").arg(slow.longestMs())));
}

void tst_DnsSdBusy::crowdListed()
{
    runWithOwnDnsSd("crowdListedChild", kChild);
}

// 1,000 computers, each at an address of its own (more, and the daemon itself lists only part of
// them): the program publishes itself, browses and lists them all, as its start-up does.
void tst_DnsSdBusy::crowdListedChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside crowdListed");
    constexpr int kComputers = 1000;
    AvahiDaemon daemon(crowdedDaemon());
    QVERIFY(daemon.start());
    Crowd crowd(kComputers, "10.250.1.1");
    const QByteArray refused = crowd.established();
    QVERIFY2(refused.isEmpty(), refused.constData());

    AlertSink alerts;
    NetFixture::startStores("alice");
    gBonjour::limits().port = NetFixture::freePort();
    gBonjour::gBonjourConnectPoints();
    gBonjour::gBonjourInit();
    SlowDaemon slow;
    const auto stop = qScopeGuard([] {
        gBonjour::gBonjourUnregister();
        NetFixture::stopStores();
    });
    slow.start();
    QElapsedTimer took;
    took.start();
    gBonjour::gBonjourRegister();
    const bool all = waitFor([] { return crowdPeers() == kComputers; }, 180000);
    slow.stop();
    qInfo().noquote() << crowdPeers() << "of" << kComputers << "listed in" << took.elapsed()
                      << "ms, the bus held" << slow.holds()
                      << "times; the longest wait of a 20 ms timer:" << slow.longestMs() << "ms";
    QVERIFY2(all, qPrintable(QStringLiteral("%1 of %2 listed").arg(crowdPeers()).arg(kComputers)));
    QCOMPARE(slow.holds(), 2);
    QVERIFY2(slow.longestMs() < 500,
             qPrintable(QStringLiteral("the timer waited %1 ms").arg(slow.longestMs())));
    QVERIFY(gBonjour::BonjourRegistered());
    QCOMPARE(alerts.count(), 0);
}

void tst_DnsSdBusy::quitWhileTheBusIsHeld()
{
    runWithOwnDnsSd("quitWhileTheBusIsHeldChild", kChild);
}

// A program whose requests wait on a bus that passes nothing on ends as soon as it is done: its
// end waits for no answer of the daemon (one could take 25 s).
void tst_DnsSdBusy::quitWhileTheBusIsHeldChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside quitWhileTheBusIsHeld");
    AvahiDaemon daemon;
    QVERIFY(daemon.start());
    const auto busPid = pid_t(QDBusConnection::systemBus().interface()->servicePid("org.freedesktop.DBus"));
    QVERIFY(busPid > 0);
    const auto letGo = qScopeGuard([busPid] { ::kill(busPid, SIGCONT); });
    QProcess quitter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kQuitter, "1");
    quitter.setProcessEnvironment(env);
    quitter.start(QCoreApplication::applicationFilePath(), {"quitterChild"});
    QVERIFY(quitter.waitForStarted());
    QByteArray said;
    QVERIFY2(waitFor(
                 [&] {
                     said += quitter.readAllStandardOutput();
                     return said.contains("registered") || quitter.state() == QProcess::NotRunning;
                 },
                 30000),
             said.constData());
    QVERIFY2(said.contains("registered"), said.constData());
    // The bus passes nothing on from now; the quitter asks the daemon for more, and ends.
    QCOMPARE(::kill(busPid, SIGSTOP), 0);
    QElapsedTimer took;
    took.start();
    quitter.write("go\n");
    const bool ended = waitFor([&] { return quitter.state() == QProcess::NotRunning; }, 30000);
    const qint64 endedMs = took.elapsed();
    ::kill(busPid, SIGCONT);
    qInfo().noquote() << "ended" << endedMs << "ms after it was told to, the bus held";
    QVERIFY2(ended && endedMs < 3000, qPrintable(QStringLiteral("it ended after %1 ms").arg(endedMs)));
    QCOMPARE(quitter.exitCode(), 0);
}

// Registers, then on a line of its standard input starts a resolve and a browse and returns: the
// application ends with them under way.
void tst_DnsSdBusy::quitterChild()
{
    if (qEnvironmentVariableIsEmpty(kQuitter))
        QSKIP("runs inside quitWhileTheBusIsHeld");
    DnsServiceDiscovery own;
    QSignalSpy registered(&own, &DnsServiceDiscovery::registered);
    QVERIFY(own.registerService("quitter", "_quillet._tcp", QString(), 23999, QString()));
    QVERIFY(registered.wait(30000));
    QTextStream(stdout) << "registered" << Qt::endl;
    QFile input;
    QVERIFY(input.open(stdin, QIODevice::ReadOnly));
    input.readLine();
    // Left under way, as the peer list leaves them at a quit.
    auto *resolve = new DnsServiceDiscovery(QCoreApplication::instance());
    QVERIFY(resolve->resolve("nobody", "_quillet._tcp", "local"));
    auto *browse = new DnsServiceDiscovery(QCoreApplication::instance());
    QVERIFY(browse->browse("_other._tcp", QString()));
}

QUILLET_TEST_MAIN(tst_DnsSdBusy)
#include "tst_dnssdbusy.moc"

#include "AvahiDaemon.h"
#include "AvahiPublisher.h"
#include "NetFixture.h"
#include "QuilletTest.h"
#include "SecondComputer.h"

#include "common/gAlert.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

using namespace QuilletTest;

namespace {

const char *const kChild = "QUILLET_DNSSD_RESTART_CHILD";

// The instance names the daemon lists for the type, with the port of each ("name port").
QStringList published(const QString &type)
{
    QStringList found;
    const QByteArray browsed = NetFixture::run("avahi-browse", {"-rpt", type});
    for (const QString &line : QString::fromUtf8(browsed).split('\n')) {
        const QStringList fields = line.split(';');
        if (fields.value(0) == "=" && fields.size() > 8)
            found << QString(fields.at(3)).replace("\\059", ";") + ' ' + fields.at(8);
    }
    return found;
}

// Peers of one computer share its address, and a peer list keeps one entry per address: each peer
// stands on a host of its own, with an address record for it.
std::unique_ptr<AvahiPublisher> hostRecord(const QString &host, const QString &address)
{
    auto record = std::make_unique<AvahiPublisher>(QStringList{"-a", "-R", host, address});
    return record->established() ? std::move(record) : nullptr;
}

// A service of that type published on that host, as another computer publishes it.
std::unique_ptr<AvahiPublisher> service(const QString &host, const QString &name, const QString &type,
                                        quint16 port)
{
    auto record =
        std::make_unique<AvahiPublisher>(QStringList{"-s", "-H", host, name, type, QString::number(port)});
    return record->established() ? std::move(record) : nullptr;
}

// The entry of the peer of that name and port in a peer list ("|"-separated, as BonjourUsers).
QString entryIn(const QStringList &entries, const QString &name, quint16 port)
{
    for (const QString &entry : entries) {
        if (entry.section('|', 0, 0) == name && entry.section('|', 4, 4) == QString::number(port))
            return entry;
    }
    return QString();
}

// The peer list of a lanpeer, asked now.
QStringList peersOf(NetFixture::LanPeer &peer)
{
    const qsizetype before = peer.lines("peer ").size();
    peer.send("peers");
    peer.waitForLine("peers ");
    QStringList entries;
    for (const QString &line : peer.lines("peer ").mid(before))
        entries << line.mid(5);
    return entries;
}

bool subServerListed(const QString &name, int port)
{
    for (const gQLSS::Entry &entry : gQLSS::gQLSSList()) {
        if (entry.name == name && entry.port == port)
            return true;
    }
    return false;
}

// A user who has started before (no welcome), publishing as "ann" and receiving.
void prepareHome(const QString &home)
{
    for (const char *folder : {"/.config/Quillet3", "/Documents", "/Desktop", "/.local/share", "/.cache"})
        QDir().mkpath(home + folder);
    const QByteArray notes = (home + "/Documents/Quillets").toUtf8();
    writeBytes(home + "/.config/Quillet3/QuilletPrefs",
               "<preferences><username>ann</username><rendezvousname>ann</rendezvousname>"
               "<rendezvousactive>true</rendezvousactive><localpath>" +
                   notes + "</localpath></preferences>");
    writeBytes(QString::fromUtf8(notes), "<root><notes></notes></root>");
}

} // namespace

// The DNS-SD daemon stops under a running program, as a restart or a package upgrade of
// avahi-daemon stops it, and comes back: the program lives on, tells the user once, and publishes,
// browses and receives again. Each row runs on a daemon of its own, which it stops and starts again.
class tst_DnsSdRestart : public QObject
{
    Q_OBJECT

private slots:
    void underTheProgram_data();
    void underTheProgram();
    void underTheProgramChild();
    void underTheCore();
    void underTheCoreChild();
};

void tst_DnsSdRestart::underTheProgram_data()
{
    // Bob on a computer of its own (a network namespace, a bus and a daemon of its own), whose
    // daemon keeps running: only the program's restarts. Else both share the one daemon.
    QTest::addColumn<bool>("twoDaemons");
    QTest::newRow("one-daemon-for-both") << false;
    QTest::newRow("two-daemons-one-restarts") << true;
}

void tst_DnsSdRestart::underTheProgram()
{
    QFETCH(bool, twoDaemons);
    runWithOwnDnsSd("underTheProgramChild", kChild, twoDaemons ? "two-daemons" : "one-daemon");
}

// The real program, with a second computer's core (bob) beside it.
void tst_DnsSdRestart::underTheProgramChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside underTheProgram");
    const bool twoDaemons = qEnvironmentVariable(kChild) == "two-daemons";
    AvahiDaemon daemon;
    QVERIFY(daemon.start());
    SecondComputer bobsComputer;
    if (twoDaemons)
        QVERIFY(bobsComputer.start());
    QTemporaryDir home;
    prepareHome(home.path());
    QProcess program;
    program.setProcessEnvironment(QuilletTest::programEnvironment(home.path()));
    program.start(QuilletTest::programPath());
    QVERIFY(program.waitForStarted());
    const auto stopProgram = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    });
    QByteArray said;
    const auto saidSoFar = [&] {
        said += program.readAllStandardError();
        return QString::fromUtf8(said);
    };
    // Whether it still runs, and if not how it ended, with what it said.
    const auto lives = [&program] {
        return program.state() == QProcess::Running;
    };
    const auto fate = [&] {
        if (lives())
            return QString("it runs and said:\n" + saidSoFar());
        return QString("%1 (exit code %2), having said:\n%3")
            .arg(program.exitStatus() == QProcess::CrashExit ? "it ended by a signal" : "it ended")
            .arg(program.exitCode())
            .arg(saidSoFar());
    };
    // Says so, or ended.
    const auto says = [&](const QString &text, int timeoutMs) {
        return waitFor([&] { return !lives() || saidSoFar().contains(text); }, timeoutMs) && lives();
    };
    const auto annPublished = [] {
        return published("_quillet._tcp").filter(QRegularExpression("^ann;.* 12300$"));
    };
    QVERIFY2(waitFor([&] { return !annPublished().isEmpty(); }, 60000), qPrintable(saidSoFar()));

    // On one daemon bob stands on a host record of his own; on his own computer his daemon
    // publishes him under its host name, at that computer's address.
    const quint16 bobPort = NetFixture::freePort();
    std::unique_ptr<AvahiPublisher> bobRecord;
    QStringList bobArguments{"--name", "bob", "--port", QString::number(bobPort)};
    QProcessEnvironment onBobsComputer;
    if (twoDaemons) {
        onBobsComputer.insert("DBUS_SYSTEM_BUS_ADDRESS", bobsComputer.systemBus());
    } else {
        bobRecord = hostRecord("bob.local", "10.250.0.2");
        QVERIFY(bobRecord);
        bobArguments << "--host"
                     << "bob.local";
    }
    NetFixture::LanPeer bob(bobArguments, onBobsComputer,
                            twoDaemons ? bobsComputer.through() : QStringList());
    QVERIFY(bob.started());
    bob.send("register automatic");
    QVERIFY(!bob.waitForLine("registered 0").isEmpty());
    const auto bobListsAnn = [&] {
        return !entryIn(peersOf(bob), "ann", gBonjour::kDefaultPort).isEmpty();
    };
    QVERIFY(waitFor(bobListsAnn, 30000));

    QVERIFY(daemon.stop());
    // It lives on and noticed, and a pass of its scheduler while the daemon is away tries again
    // quietly.
    QVERIFY2(says("Local network: the registration ended", 30000), qPrintable(fate()));
    QVERIFY2(says("Local network: registration failed again.", 60000), qPrintable(fate()));
    // Bob's own daemon heard the program's go: he lists it no more.
    if (twoDaemons)
        QVERIFY(waitFor([&] { return !bobListsAnn(); }, 30000));

    bobRecord.reset();
    QVERIFY(daemon.start());
    // Published again at its scheduler's next pass.
    QVERIFY2(waitFor([&] { return !annPublished().isEmpty(); }, 60000), qPrintable(saidSoFar()));
    if (twoDaemons) {
        // Bob, browsing all along on his daemon, lists it again.
        QVERIFY2(waitFor(bobListsAnn, 60000), qPrintable(peersOf(bob).join('\n')));
    } else {
        // Bob, back on the network too, registers again.
        bobRecord = hostRecord("bob.local", "10.250.0.2");
        QVERIFY(bobRecord);
        bob.send("register automatic");
        QVERIFY(!bob.waitForLine("registered 0").isEmpty());
    }
    // He sends: it arrives.
    const QString ann = entryIn(peersOf(bob), "ann", gBonjour::kDefaultPort);
    QVERIFY(!ann.isEmpty());
    bob.send(QString("send %1 %2 Work Blue - after\\nthe restart")
                 .arg(ann.section('|', 3, 3), ann.section('|', 4, 4)));
    QCOMPARE(bob.waitForLine("delivery").section(' ', 2, 2), QString("0"));

    QVERIFY2(lives(), qPrintable(fate()));
    QCOMPARE(saidSoFar().count("the user is told"), 1);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void tst_DnsSdRestart::underTheCore()
{
    runWithOwnDnsSd("underTheCoreChild", kChild);
}

// The program's core in this process, with its own scheduler ten times faster: what it found stays
// while the daemon is away, and afterwards it lists peers and sub-servers that came only then.
void tst_DnsSdRestart::underTheCoreChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside underTheCore");
    AvahiDaemon daemon;
    QVERIFY(daemon.start());
    AlertSink alerts;
    NetFixture::startStores("alice");
    gBonjour::limits().port = NetFixture::freePort();
    const quint16 alicePort = gBonjour::limits().port;
    gBonjour::gBonjourConnectPoints();
    gQLSSServer::gQLSServerConnectPoints();
    gBonjour::gBonjourInit();
    gQLSS::gQLSSInit();
    gBackgroundJob::setTimeScale(10);
    const auto stop = qScopeGuard([] {
        gBackgroundJob::BackgroundQuit();
        gBackgroundJob::setTimeScale(1);
        gQLSS::gQLSSStopBrowse();
        gBonjour::gBonjourUnregister();
        NetFixture::stopStores();
    });
    // As the start-up does.
    gBonjour::gBonjourRegister();
    gBackgroundJob::BackgroundInit();

    const quint16 bobPort = NetFixture::freePort();
    auto bobRecord = hostRecord("bob.local", "10.250.0.2");
    QVERIFY(bobRecord);
    NetFixture::LanPeer bob({"--name", "bob", "--port", QString::number(bobPort), "--host", "bob.local"});
    QVERIFY(bob.started());
    bob.send("register automatic");
    QVERIFY(!bob.waitForLine("registered 0").isEmpty());
    auto subRecord = hostRecord("sub.local", "10.250.0.3");
    QVERIFY(subRecord);
    auto desk = service("sub.local", "Desk;sub;Y", gQLSS::kServiceType, 23400);
    QVERIFY(desk);
    QVERIFY(waitFor([&] { return !entryIn(gBonjour::BonjourUsers(), "bob", bobPort).isEmpty(); }, 30000));
    QVERIFY(waitFor([] { return subServerListed("Desk", 23400); }, 30000));

    QVERIFY(daemon.stop());
    QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 30000);
    QVERIFY(!gBonjour::BonjourRegistered());
    // The message stands while nobody can find this computer.
    const QString told = alerts.alerts().at(0).standingKey;
    QVERIFY2(!told.isEmpty() && gAlert::stands(told), qPrintable(alerts.shown()));
    // The scheduler's passes while the daemon is away tell nothing more; what was found stays.
    QSignalSpy passes(gBackgroundJob::BackgroundJob(), &QTimer::timeout);
    QVERIFY(waitFor([&] { return passes.count() >= 2; }, 30000));
    QCOMPARE(alerts.count(), 1);
    QVERIFY(!entryIn(gBonjour::BonjourUsers(), "bob", bobPort).isEmpty());
    QVERIFY(subServerListed("Desk", 23400));

    desk.reset();
    subRecord.reset();
    bobRecord.reset();
    QVERIFY(daemon.start());
    subRecord = hostRecord("sub.local", "10.250.0.3");
    QVERIFY(subRecord);
    const auto lab = service("sub.local", "Lab;sub;Y", gQLSS::kServiceType, 23401);
    QVERIFY(lab);
    auto carolRecord = hostRecord("carol.local", "10.250.0.4");
    QVERIFY(carolRecord);
    const auto carol = service("carol.local", "carol;box;Y", "_quillet._tcp", 23402);
    QVERIFY(carol);
    // Published again and browsing again: the peer and the sub-server that came after the restart
    // are listed.
    QVERIFY(waitFor(
        [&] {
            return published("_quillet._tcp")
                       .filter(QRegularExpression("^alice;.* " + QString::number(alicePort) + "$"))
                       .size() == 1;
        },
        30000));
    QVERIFY(gBonjour::BonjourRegistered());
    // Found again: what the message said is solved, and it goes.
    QTRY_VERIFY_WITH_TIMEOUT(!gAlert::stands(told), 30000);
    QVERIFY(waitFor([] { return !entryIn(gBonjour::BonjourUsers(), "carol", 23402).isEmpty(); }, 30000));
    QVERIFY(waitFor([] { return subServerListed("Lab", 23401); }, 30000));
    // And a note still comes in.
    bobRecord = hostRecord("bob.local", "10.250.0.2");
    QVERIFY(bobRecord);
    bob.send("register automatic");
    QVERIFY(!bob.waitForLine("registered 0").isEmpty());
    QSignalSpy stored(gBonjour::events(), &cBonjourEvents::noteStored);
    const QString alice = entryIn(peersOf(bob), "alice", alicePort);
    QVERIFY(!alice.isEmpty());
    bob.send(QString("send %1 %2 Work Blue - after\\nthe restart")
                 .arg(alice.section('|', 3, 3), alice.section('|', 4, 4)));
    QCOMPARE(bob.waitForLine("delivery").section(' ', 2, 2), QString("0"));
    QVERIFY(stored.size() == 1 || stored.wait(20000));
    QCOMPARE(alerts.count(), 1);
    // The registration's end, not the failed tries of the passes in between.
    QVERIFY2(alerts.alerts().at(0).message.startsWith("Local network error"), qPrintable(alerts.shown()));
    QVERIFY2(alerts.alerts().at(0).explanation.contains("avahi-daemon"), qPrintable(alerts.shown()));
}

QUILLET_TEST_MAIN(tst_DnsSdRestart)
#include "tst_dnssdrestart.moc"

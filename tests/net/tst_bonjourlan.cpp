#include "AvahiPublisher.h"
#include "NetFixture.h"
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "net/gBonjour_p.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "shell/gApp.h"

#include <QHostInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using namespace QuilletTest;

namespace {

const QString kType = QStringLiteral("_quillet._tcp");

bool hasEntry(const QString &prefix)
{
    for (const QString &entry : gBonjour::BonjourUsers()) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString entryOf(const QString &name)
{
    for (const QString &entry : gBonjour::BonjourUsers()) {
        if (entry.section('|', 0, 0) == name)
            return entry;
    }
    return QString();
}

// Bob's entry for this test's alice (other test programs may publish an alice of their own).
QString alicePeer(const NetFixture::LanPeer &peer)
{
    const QString port = QString::number(gBonjour::limits().port);
    for (const QString &line : peer.lines("peer alice|")) {
        if (line.section('|', 4, 4) == port)
            return line.mid(5);
    }
    return QString();
}

QString host()
{
    return QSysInfo::machineHostName();
}

// A host name of this test program's own (other test programs publish on the same daemon).
QString ownHost(const QString &name)
{
    return name + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".local");
}

// Peers on one computer share its address, and the peer list keeps one entry per address: a peer
// of a test stands on a host of its own, with an address record for it.
std::unique_ptr<AvahiPublisher> publishHost(const QString &hostName, const QString &address)
{
    auto record = std::make_unique<AvahiPublisher>(QStringList{"-a", "-R", hostName, address});
    return record->established() ? std::move(record) : nullptr;
}

} // namespace

class tst_BonjourLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registrationIsPublished_data();
    void registrationIsPublished();
    void publishedPeers_data();
    void publishedPeers();
    void sameAddressReplacesAndLostRemoves();
    void lostPeerTakesItsOwnRow_data();
    void lostPeerTakesItsOwnRow();
    void movedPeerKeepsOneEntry();
    void hostWithoutAddressWaitsForIt();
    void registerTwiceAndUnregisterTwice();
    void nameInUse_data();
    void nameInUse();
    void failureAfterSuccessKeepsPeersAndListener();
    void withoutDaemonTheUserIsToldOnce();
    void deliveryResultsBelongToTheirDelivery();
    void twoCores();

private:
    gBonjour::Limits m_defaults;
    QList<gAlert::Request> m_alerts;
    std::unique_ptr<AlertSink> m_alertSink;
};

void tst_BonjourLan::initTestCase()
{
    if (QStandardPaths::findExecutable("avahi-publish").isEmpty())
        QSKIP("avahi-utils are not installed");
    m_defaults = gBonjour::limits();
}

void tst_BonjourLan::init()
{
    m_alertSink = std::make_unique<AlertSink>();
    gBonjour::limits() = m_defaults;
    gBonjour::limits().port = NetFixture::freePort();
    NetFixture::startStores(QStringLiteral("alice"));
    gBonjour::gBonjourInit();
}

void tst_BonjourLan::cleanup()
{
    gBonjour::gBonjourUnregister();
    NetFixture::stopStores();
    m_alertSink.reset();
}

void tst_BonjourLan::registrationIsPublished_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("listening");
    QTest::newRow("alice") << "alice"
                           << "Y" << true;
    QTest::newRow("empty-name") << ""
                                << "N" << false;
}

// Test programs beside this one start the whole program, which publishes the user's name (often
// none) from this computer under the same daemon: this service is told apart by its port, its
// computer part may carry the number a clash gives, and the peer list's one entry per address may
// be taken over by the other service once this one was listed.
void tst_BonjourLan::registrationIsPublished()
{
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QFETCH(bool, listening);
    gPreferences::gPref().BonjourName = name;
    gPreferences::gPref().BonjourActive = true;
    const QString port = QString::number(gBonjour::limits().port);
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    bool listed = false;
    const QMetaObject::Connection watch =
        connect(gBonjour::events(), &cBonjourEvents::usersChanged, this, [&] {
            for (const QString &entry : gBonjour::BonjourUsers())
                listed = listed || (entry.section('|', 0, 0) == name && entry.section('|', 4, 4) == port);
        });
    const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
    gBonjour::gBonjourRegister();
    QVERIFY(gBonjour::BonjourRegistered());
    QVERIFY(waitFor([&] { return !answered.isEmpty() && answered.constLast().at(0).toInt() == 0; }, 30000));
    const QString published = answered.constLast().at(1).toString();
    const QRegularExpression form('^' + QRegularExpression::escape(name + ';' + host()) + "(-\\d+)?;" +
                                  letter + '$');
    QVERIFY2(form.match(published).hasMatch(), qPrintable(published));
    QCOMPARE(gPreferences::gPref().BonjourActive, listening);
    QCOMPARE(gBonjour::listening(), listening);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, gBonjour::limits().port);
    QCOMPARE(probe.waitForConnected(3000), listening);

    const QString instance = QString(published).replace(';', QStringLiteral("\\059"));
    const QByteArray browsed = NetFixture::run("avahi-browse", {"-rpt", kType});
    const QString line =
        QString::fromUtf8(browsed)
            .split('\n')
            .filter(QRegularExpression("^=;.*;" + QRegularExpression::escape(instance) + ";"))
            .value(0);
    QVERIFY2(!line.isEmpty(), browsed.constData());
    QVERIFY2(line.contains(";" + port + ";"), qPrintable(line));
    QVERIFY2(line.contains("\"" + QCoreApplication::applicationVersion() + "|3500\""), qPrintable(line));
    // The own service is listed like any peer.
    QVERIFY(waitFor([&] { return listed; }, 30000));
}

void tst_BonjourLan::publishedPeers_data()
{
    QTest::addColumn<QStringList>("publish");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry");
    const QString address = QStringLiteral("10.250.0.24");
    // Names of this test program's own, and one per row: another test program's peer, or the row
    // before's peer withdrawn late on a busy daemon, stays out of this row's entries.
    const QString own = QString::number(QCoreApplication::applicationPid());
    QTest::newRow("one-text") << QStringList{"-s", "bob" + own + ";box;Y", kType, "23456", "x|y"}
                              << "bob" + own
                              << "bob" + own + "|_quillet._tcp.|local.|" + address + "|23456|x|y|box|Y";
    // Avahi does not keep the order of several strings; they are joined as they come.
    QTest::newRow("two-texts") << QStringList{"-s", "fred" + own + ";box2;Y", kType, "23452", "x", "x"}
                               << "fred" + own
                               << "fred" + own + "|_quillet._tcp.|local.|" + address + "|23452|x|x|box2|Y";
    QTest::newRow("name-only") << QStringList{"-s", "dave" + own, kType, "23453"} << "dave" + own
                               << "dave" + own + "|_quillet._tcp.|local.|" + address + "|23453||||";
    QTest::newRow("bar-in-name") << QStringList{"-s", "e|vil" + own + ";box;Y", kType, "23454", "a|b|c"}
                                 << "evil" + own
                                 << "evil" + own + "|_quillet._tcp.|local.|" + address + "|23454|a|b|box|Y";
}

void tst_BonjourLan::publishedPeers()
{
    QFETCH(QStringList, publish);
    QFETCH(QString, name);
    QFETCH(QString, entry);
    gBonjour::gBonjourRegister();
    QVERIFY(gBonjour::BonjourRegistered());
    const QString peerHost = ownHost("peer");
    const auto record = publishHost(peerHost, entry.section('|', 3, 3));
    QVERIFY(record);
    QStringList arguments = publish;
    arguments.insert(1, "-H");
    arguments.insert(2, peerHost);
    AvahiPublisher publisher(arguments);
    QVERIFY(publisher.established());
    // Entries of earlier rows may still be reported for a moment; this row's entry must come.
    QVERIFY2(waitFor([&] { return gBonjour::BonjourUsers().contains(entry); }, 30000),
             qPrintable(gBonjour::BonjourUsers().join('\n')));
    QCOMPARE(gBonjour::BonjourUsers().filter(
                 QRegularExpression("^" + name + "\\|.*\\|" + entry.section('|', 4, 4) + "\\|")),
             QStringList{entry});
}

void tst_BonjourLan::sameAddressReplacesAndLostRemoves()
{
    // The list rules, without live answers of other test programs in between: an answer identical
    // to an entry (letter case aside) changes nothing; a changed one does; another instance at the
    // same address, whatever its port, takes the entry's place.
    const QString ip = QStringLiteral("10.250.0.21");
    const QString bobEntry = "bob|_quillet._tcp.|local.|" + ip + "|23466|||box|Y";
    gBonjour::detail::addUser("first;box;Y", "_quillet._tcp.", "local.", "10.250.0.20", 23400, "");
    gBonjour::detail::addUser("bob;box;Y", "_quillet._tcp.", "local.", ip, 23466, "");
    gBonjour::detail::addUser("last;box;Y", "_quillet._tcp.", "local.", "10.250.0.22", 23401, "");
    QCOMPARE(entryOf("bob"), bobEntry);
    const qint64 stamp = gBonjour::BonjourUpdateStamp();
    QVERIFY(stamp > 0);
    gBonjour::detail::addUser("BOB;BOX;y", "_quillet._tcp.", "local.", ip, 23466, "");
    QCOMPARE(gBonjour::BonjourUpdateStamp(), stamp);
    QCOMPARE(entryOf("bob"), bobEntry);
    gBonjour::detail::addUser("bob;box;N", "_quillet._tcp.", "local.", ip, 23466, "");
    QVERIFY(gBonjour::BonjourUpdateStamp() > stamp);
    gBonjour::detail::addUser("carol;box;Y", "_quillet._tcp.", "local.", ip, 23467, "");
    QCOMPARE(gBonjour::BonjourUsers().indexOf(entryOf("carol")), 1);
    QCOMPARE(entryOf("carol"), "carol|_quillet._tcp.|local.|" + ip + "|23467|||box|Y");
    QCOMPARE(gBonjour::BonjourUsers().size(), 3);
    QVERIFY(entryOf("bob").isEmpty());

    // A peer that goes takes its own entry only: carol on box, another computer, stays.
    gBonjour::gBonjourRegister();
    const QString carolHost = ownHost("carol");
    const auto record = publishHost(carolHost, "10.250.0.23");
    QVERIFY(record);
    auto carol =
        std::make_unique<AvahiPublisher>(QStringList{"-s", "-H", carolHost, "carol;box2;Y", kType, "23467"});
    QVERIFY(carol->established());
    const auto carols = [] {
        return gBonjour::BonjourUsers().filter(QRegularExpression("^carol\\|"));
    };
    QVERIFY(waitFor([&] { return carols().size() == 2; }, 20000));
    carol->stop();
    QVERIFY2(waitFor([&] { return carols().size() < 2; }, 20000), qPrintable(carols().join('\n')));
    QCOMPARE(carols(), QStringList{"carol|_quillet._tcp.|local.|" + ip + "|23467|||box|Y"});
    QVERIFY(!entryOf("first").isEmpty());
}

void tst_BonjourLan::lostPeerTakesItsOwnRow_data()
{
    // Each service "<instance> <host> <address> <port>", published in this order; the one at
    // leaving stops; the entries of staying remain. The own name is this program's own, so that
    // other test programs' peers never stand in the rows.
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<int>("leaving");
    QTest::addColumn<QList<int>>("staying");
    const QString desk = "Desk" + QString::number(QCoreApplication::applicationPid());
    const QStringList twoComputers{desk + ";desk-pc;Y desk 10.250.0.31 23471",
                                   desk + ";desk2-pc;Y desk2 10.250.0.32 23472"};
    QTest::newRow("second-computer-leaves") << twoComputers << 1 << QList<int>{0};
    QTest::newRow("first-computer-leaves") << twoComputers << 0 << QList<int>{1};
    // The computer published itself again as not accepting notes: the new service took the entry
    // of its address, and the old one's going takes nothing.
    QTest::newRow("same-computer-new-letter")
        << QStringList{desk + ";desk-pc;Y desk 10.250.0.31 23471", desk + ";desk-pc;N desk 10.250.0.31 23471"}
        << 0 << QList<int>{1};
}

void tst_BonjourLan::lostPeerTakesItsOwnRow()
{
    // "Desk" on two computers is two people: one computer that leaves the network takes its own
    // row off the list, never the other's.
    QFETCH(QStringList, services);
    QFETCH(int, leaving);
    QFETCH(QList<int>, staying);
    gBonjour::gBonjourRegister();
    QVERIFY(gBonjour::BonjourRegistered());
    const QString name = services.constFirst().section(';', 0, 0);
    const auto listed = [](const QString &own) {
        return gBonjour::BonjourUsers().filter(QRegularExpression("^" + own + "\\|"));
    };
    // A witness that leaves after the leaving service: once its entry is gone, the news of the
    // other's going has been taken too.
    const QString witnessName = "witness" + QString::number(QCoreApplication::applicationPid());
    services.append(witnessName + ";box;Y lostwitness 10.250.0.33 23473");
    std::vector<std::unique_ptr<AvahiPublisher>> records;
    std::vector<std::unique_ptr<AvahiPublisher>> publishers;
    QStringList entries;
    QStringList hosts;
    for (const QString &service : std::as_const(services)) {
        const QStringList part = service.split(' ');
        const QString hostName = ownHost(part.at(1));
        if (!hosts.contains(hostName)) {
            hosts << hostName;
            records.push_back(publishHost(hostName, part.at(2)));
            QVERIFY(records.back());
        }
        publishers.push_back(std::make_unique<AvahiPublisher>(
            QStringList{"-s", "-H", hostName, part.at(0), kType, part.at(3)}));
        QVERIFY(publishers.back()->established());
        const QStringList instance = part.at(0).split(';');
        entries << instance.at(0) + "|_quillet._tcp.|local.|" + part.at(2) + '|' + part.at(3) + "|||" +
                       instance.at(1) + '|' + instance.at(2);
        // In order: a later service of an address takes the entry of the earlier.
        QVERIFY2(waitFor([&] { return gBonjour::BonjourUsers().contains(entries.constLast()); }, 30000),
                 qPrintable(gBonjour::BonjourUsers().join('\n')));
    }
    QStringList stay;
    for (const int index : std::as_const(staying))
        stay << entries.at(index);
    for (const QString &entry : std::as_const(stay))
        QVERIFY2(listed(name).contains(entry), qPrintable(listed(name).join('\n')));

    publishers.at(size_t(leaving))->stop();
    publishers.back()->stop();
    QVERIFY2(
        waitFor([&] { return listed(witnessName).isEmpty() && !listed(name).contains(entries.at(leaving)); },
                30000),
        qPrintable(gBonjour::BonjourUsers().join('\n')));
    QCOMPARE(listed(name), stay);
}

void tst_BonjourLan::movedPeerKeepsOneEntry()
{
    // A peer's computer changes its address while both programs run: its service stays, the
    // address record of its host changes, and the next browse finds the service at the new address.
    // The list keeps one entry for it, not the old one beside the new.
    gBonjour::gBonjourRegister();
    const QString moverHost = ownHost("mover");
    auto record = publishHost(moverHost, "10.250.0.26");
    QVERIFY(record);
    const QString name = "mover" + QString::number(QCoreApplication::applicationPid());
    AvahiPublisher service({"-s", "-H", moverHost, name + ";box;Y", kType, "23459"});
    QVERIFY(service.established());
    const auto entries = [&name] {
        return gBonjour::BonjourUsers().filter(QRegularExpression("^" + name + "\\|"));
    };
    const QString before = name + "|_quillet._tcp.|local.|10.250.0.26|23459|||box|Y";
    const QString after = name + "|_quillet._tcp.|local.|10.250.0.27|23459|||box|Y";
    QVERIFY2(waitFor([&] { return entries() == QStringList{before}; }, 30000),
             qPrintable(gBonjour::BonjourUsers().join('\n')));

    record.reset();
    record = publishHost(moverHost, "10.250.0.27");
    QVERIFY(record);
    // As the scheduler and the send window do.
    QTimer browse;
    connect(&browse, &QTimer::timeout, this, [] { gBonjour::gBonjourBrowse(); });
    browse.start(3000);
    gBonjour::gBonjourBrowse();
    QVERIFY2(waitFor([&] { return entries().contains(after); }, 30000),
             qPrintable(gBonjour::BonjourUsers().join('\n')));
    QCOMPARE(entries(), QStringList{after});
}

void tst_BonjourLan::hostWithoutAddressWaitsForIt()
{
    gBonjour::gBonjourRegister();
    AvahiPublisher ghost({"-s", "-H", "ghost.local", "ghost;box;Y", kType, "23457"});
    QVERIFY(ghost.established());
    const QString witnessHost = ownHost("witness");
    const auto record = publishHost(witnessHost, "10.250.0.25");
    QVERIFY(record);
    AvahiPublisher witness({"-s", "-H", witnessHost, "witness;box;Y", kType, "23458"});
    QVERIFY(witness.established());
    QVERIFY(waitFor([] { return !entryOf("witness").isEmpty(); }, 20000));
    QVERIFY(entryOf("ghost").isEmpty());

    AvahiPublisher address({"-a", "ghost.local", "10.250.0.2"});
    QVERIFY(address.established());
    gBonjour::gBonjourBrowse();
    QVERIFY(waitFor([] { return !entryOf("ghost").isEmpty(); }, 30000));
    QCOMPARE(entryOf("ghost"), QString("ghost|_quillet._tcp.|local.|10.250.0.2|23457|||box|Y"));
}

void tst_BonjourLan::registerTwiceAndUnregisterTwice()
{
    gBonjour::gBonjourRegister();
    QVERIFY(gBonjour::BonjourRegistered());
    QVERIFY(waitFor([] { return hasEntry("alice|"); }, 20000));
    const QStringList peers = gBonjour::BonjourUsers();
    QVERIFY(gBonjour::listening());
    const QString address = gApp::gAppListIPused();
    QVERIFY(!address.isEmpty());
    QCOMPARE(address, gBonjour::gBonjourOwnAddress());

    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister(gBonjour::Cause::User);
    QVERIFY(gBonjour::BonjourRegistered());
    QCOMPARE(gBonjour::BonjourUsers(), peers);
    QVERIFY(gBonjour::listening());
    QVERIFY(answered.wait(15000));
    QCOMPARE(answered.at(0).at(0).toInt(), 0);

    gBonjour::gBonjourUnregister();
    gBonjour::gBonjourUnregister();
    QVERIFY(!gBonjour::BonjourRegistered());
    QVERIFY(!gBonjour::hasRegistration());
    QVERIFY(gBonjour::BonjourUsers().isEmpty());
    QCOMPARE(gBonjour::BonjourUpdateStamp(), 0);
    QVERIFY(!gBonjour::listening());
    QVERIFY(QRegularExpression("^[0-9]{12}$").match(gApp::gAppListIPused()).hasMatch());
    QCOMPARE(m_alertSink->count(), 0);

    gBonjour::gBonjourRegister();
    QCOMPARE(gApp::gAppListIPused(), address);
}

void tst_BonjourLan::nameInUse_data()
{
    QTest::addColumn<int>("rivals");       // computers of this host name that publish alice first
    QTest::addColumn<QString>("computer"); // the computer part alice ends up with ("": none)
    QTest::newRow("one-rival-second-computer-part") << 1 << "-2";
    QTest::newRow("every-part-taken-user-told") << 4 << "";
}

// Another user of the same name on a computer of the same host name: the daemon renames this
// service ("...;Y #2"), which peers cannot read. It registers again with a computer part of its
// own, and stays in the list with its letter; when every part is taken the user hears it once.
void tst_BonjourLan::nameInUse()
{
    QFETCH(int, rivals);
    QFETCH(QString, computer);
    const QString rivalHost = ownHost("rival");
    const auto record = publishHost(rivalHost, "10.250.0.24");
    QVERIFY(record);
    std::vector<std::unique_ptr<AvahiPublisher>> published;
    for (int i = 0; i < rivals; ++i) {
        const QString part = i == 0 ? host() : host() + "-" + QString::number(i + 1);
        published.push_back(std::make_unique<AvahiPublisher>(
            QStringList{"-s", "-H", rivalHost, "alice;" + part + ";Y", kType, QString::number(23470 + i)}));
        QVERIFY(published.back()->established());
    }
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister();
    // The daemon refuses a taken name in its answer, each computer part in turn.
    QTRY_COMPARE_WITH_TIMEOUT(gBonjour::BonjourRegistered(), !computer.isEmpty(), 30000);
    const QString port = QString::number(gBonjour::limits().port);
    const auto own = [&] {
        for (const QString &entry : gBonjour::BonjourUsers()) {
            if (entry.section('|', 0, 0) == "alice" && entry.section('|', 4, 4) == port)
                return entry;
        }
        return QString();
    };
    if (computer.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_alertSink->count(), 1, 30000);
        QVERIFY2(m_alertSink->alerts().at(0).explanation.contains("\"alice\""),
                 qPrintable(m_alertSink->shown()));
        // The scheduler's next try says nothing new, once the daemon has refused every part again.
        gBonjour::gBonjourRegister();
        QTRY_VERIFY_WITH_TIMEOUT(!gBonjour::BonjourRegistered(), 30000);
        QCOMPARE(m_alertSink->count(), 1);
        return;
    }
    const QString name = "alice;" + host() + computer + ";Y";
    QVERIFY(
        waitFor([&] { return !answered.isEmpty() && answered.constLast().at(1).toString() == name; }, 20000));
    QCOMPARE(answered.constLast().at(0).toInt(), 0);
    QVERIFY(waitFor([&] { return own().section('|', 7, 7) == host() + computer; }, 20000));
    QCOMPARE(own().section('|', 8, 8), QString("Y"));
    QCOMPARE(m_alertSink->count(), 0);
}

void tst_BonjourLan::failureAfterSuccessKeepsPeersAndListener()
{
    gBonjour::gBonjourRegister();
    QVERIFY(waitFor([] { return hasEntry("alice|"); }, 20000));
    // A name longer than a DNS label: the daemon refuses the registration.
    gPreferences::gPref().BonjourName = QString(70, 'a');
    gBonjour::gBonjourRegister();
    QVERIFY(!gBonjour::BonjourRegistered());
    QVERIFY(gBonjour::hasRegistration());
    QVERIFY(hasEntry("alice|"));
    QVERIFY(gBonjour::listening());
    QCOMPARE(m_alertSink->count(), 1);
    QCOMPARE(m_alertSink->alerts().at(0).message, QString("Local network sharing could not start"));
    QCOMPARE(m_alertSink->alerts().at(0).explanation,
             QString("Needs the Avahi daemon (avahi-daemon) and a network connection."));
}

void tst_BonjourLan::withoutDaemonTheUserIsToldOnce()
{
    QProcessEnvironment dead;
    dead.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quillet-no-daemon");
    NetFixture::LanPeer peer({"--name", "bob", "--port", QString::number(NetFixture::freePort())}, dead);
    QVERIFY(peer.started());
    // The first try learns that no daemon answers, off the main thread; the user is told then.
    peer.send("register automatic");
    QVERIFY(!peer.waitForLine("registering").isEmpty());
    QVERIFY(!peer.waitForLine("alert").isEmpty());
    for (int i = 0; i < 2; ++i) {
        peer.send("register automatic");
        QCOMPARE(peer.waitForLine("registering"), QString("registering 0"));
    }
    QCOMPARE(peer.lines("alert").size(), 1);
    // Asked for by the user (a new name) it is not told again in the same run.
    peer.send("register user");
    QCOMPARE(peer.waitForLine("registering"), QString("registering 0"));
    QCOMPARE(peer.lines("alert").size(), 1);
}

void tst_BonjourLan::deliveryResultsBelongToTheirDelivery()
{
    // No pool before a registration: nothing is handed over and the last result stays.
    gBonjour::gBonjourUnregister();
    gBonjour::setBonjourError(3);
    QCOMPARE(gBonjour::gBonjourSend("127.0.0.1", 1, "alice", "", "", "hi", "", "", ""), 0u);
    QCOMPARE(gBonjour::BonjourError(), 3);

    gBonjour::gBonjourRegister();
    QCOMPARE(gBonjour::BonjourError(), 0);
    // Delivery 1 goes to a peer that refuses late; delivery 2, handed over after it, is accepted.
    QTcpServer slow, quick;
    QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
    QVERIFY(quick.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> slowSockets;
    QObject::connect(&slow, &QTcpServer::newConnection, &slow,
                     [&] { slowSockets << slow.nextPendingConnection(); });
    QObject::connect(&quick, &QTcpServer::newConnection, &quick, [&] {
        QTcpSocket *socket = quick.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (socket->readAll().endsWith("</root>"))
                socket->write("<root><result>ok</result></root>");
        });
    });
    QSignalSpy ended(gBonjour::events(), &cBonjourEvents::deliveryEnded);
    const quint32 first =
        gBonjour::gBonjourSend("127.0.0.1", slow.serverPort(), "alice", "", "", "1", "", "", "");
    const quint32 second =
        gBonjour::gBonjourSend("127.0.0.1", quick.serverPort(), "alice", "", "", "2", "", "", "");
    QVERIFY(first > 0 && second > first);
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.at(0).at(0).toUInt(), second);
    QCOMPARE(ended.at(0).at(1).toInt(), 0);
    QVERIFY(waitFor([&] { return !slowSockets.isEmpty() && slowSockets.first()->bytesAvailable() > 0; }));
    slowSockets.first()->write("<root><result>blacklist</result></root>");
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.at(1).at(0).toUInt(), first);
    QCOMPARE(ended.at(1).at(1).toInt(), 3);
    QCOMPARE(gBonjour::BonjourError(), 0);
}

void tst_BonjourLan::twoCores()
{
    gPreferences::gPref().DefaultCategory = "@";
    gPreferences::gPref().DefaultTheme = "@";
    // Alice and bob are programs of their own: on a loaded machine either may take longer than the
    // program's 8 s to store and answer (both ways get 30 s). The deadline itself is tested with a
    // peer that never answers.
    gBonjour::limits().deliveryDeadlineMs = 30000;
    gBonjour::gBonjourRegister();
    // As the scheduler does (every 22 s in the program): a resolve lost under load is started again.
    QTimer browse;
    connect(&browse, &QTimer::timeout, this, [] { gBonjour::gBonjourBrowse(); });
    browse.start(5000);
    const quint16 bobPort = NetFixture::freePort();
    // Bob is another computer: his service stands on a host of its own at the second address.
    const QString bobHost = ownHost("bob");
    const auto record = publishHost(bobHost, "10.250.0.2");
    QVERIFY(record);
    NetFixture::LanPeer bob({"--name", "bob", "--port", QString::number(bobPort), "--keep-sent",
                             "--deadline-ms", "30000", "--host", bobHost});
    QVERIFY(bob.started());
    bob.send("register automatic");
    QVERIFY(!bob.waitForLine("registered 0").isEmpty());

    // Each finds the other.
    const auto bobEntry = [bobPort] {
        const QStringList found = gBonjour::BonjourUsers().filter(
            QRegularExpression("^bob\\|[^|]*\\|[^|]*\\|[^|]*\\|" + QString::number(bobPort) + "\\|"));
        return found.value(0);
    };
    QVERIFY(waitFor([&] { return !bobEntry().isEmpty(); }, 30000));
    const QString entry = bobEntry();
    const QString address = entry.section('|', 3, 3);
    QCOMPARE(entry.section('|', 4, 4), QString::number(bobPort));
    QCOMPARE(entry.section('|', 8, 8), QString("Y"));
    QVERIFY(waitFor(
        [&bob] {
            bob.send("peers");
            const QString count = bob.waitForLine("peers ");
            return !alicePeer(bob).isEmpty() || count.isEmpty();
        },
        20000));

    // Alice sends: bob stores it by his rules and alice learns it was accepted.
    const QString text = QString::fromUtf8("Grüße\nzweite Zeile");
    QSignalSpy ended(gBonjour::events(), &cBonjourEvents::deliveryEnded);
    const quint32 number = gBonjour::gBonjourSend(address, bobPort, "alice", "Garden", "", text, "Ocean", "",
                                                  "2031-05-04 17:30:00");
    QVERIFY(number > 0);
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.last().at(1).toInt(), 0);
    const QStringList stored = bob.waitForLine("stored ").split(' ');
    QCOMPARE(stored.value(2), QString("alice"));
    QCOMPARE(stored.value(3), QString("Garden"));
    QCOMPARE(stored.value(4), QString("Ocean.alice"));
    QCOMPARE(stored.value(5), QString("2031-05-04_17:30:00"));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(stored.value(6).toLatin1())), text);

    // Bob sends back.
    const QString aliceEntry = alicePeer(bob);
    QSignalSpy storedHere(gBonjour::events(), &cBonjourEvents::noteStored);
    bob.send(QString("send %1 %2 Work Blue - hello\\nalice")
                 .arg(aliceEntry.section('|', 3, 3), aliceEntry.section('|', 4, 4)));
    QCOMPARE(bob.waitForLine("delivery").section(' ', 2, 2), QString("0"));
    QVERIFY(storedHere.size() == 1 || storedHere.wait(20000));
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(storedHere.at(0).at(0).toString());
    QVERIFY(note);
    QCOMPARE(note->From, QString("bob"));
    QCOMPARE(note->Message, QString("hello\nalice"));

    // Blacklisted: refused, nothing stored.
    bob.send("blacklist alice");
    QVERIFY(!bob.waitForLine("blacklisted").isEmpty());
    gBonjour::gBonjourSend(address, bobPort, "alice", "", "", "not wanted", "", "", "");
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.last().at(1).toInt(), 3);
    QCOMPARE(bob.lines("stored ").size(), 1);

    // Bob quits: alice drops him.
    QVERIFY(bob.quit());
    QVERIFY(waitFor([&] { return bobEntry().isEmpty(); }, 20000));
    // Nothing listens on his port any more.
    gBonjour::gBonjourSend(address, bobPort, "alice", "", "", "gone", "", "", "");
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.last().at(1).toInt(), gBonjour::kDeliveryNotFound);
}

QUILLET_TEST_MAIN(tst_BonjourLan)
#include "tst_bonjourlan.moc"

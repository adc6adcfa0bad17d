// The send window's local-network list on a network of each kind, each row on a network namespace
// and DNS-SD daemon of its own (tests/support/own-dnssd.sh): over IPv4 the list holds this computer;
// over IPv6 alone it holds nobody, and says why where the list would be.
#include "AvahiDaemon.h"
#include "LookShot.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"
#include "send/cAddressee.h"
#include "send/wSendNote.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>

using namespace QuilletTest;

namespace {

const char *const kChild = "QUILLET_SEND_LAN_ADDRESS_CHILD";
const char *const kIPv6Only = "QUILLET_OWN_DNSSD_IPV6_ONLY";

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// The addresses the daemon resolves the program's services of this name to.
QStringList resolvedAddresses(const QString &name)
{
    QProcess browse;
    browse.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), QStringLiteral("_quillet._tcp")});
    if (!browse.waitForFinished(20000))
        return {};
    QStringList addresses;
    for (const QString &line : QString::fromUtf8(browse.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // The parsable list writes the name's ";" as "\\059".
        if (fields.value(0) == QLatin1String("=") && fields.size() > 8 &&
            QString(fields.at(3)).replace(QLatin1String("\\059"), QLatin1String(";")).startsWith(name))
            addresses << fields.at(7);
    }
    return addresses;
}

} // namespace

class tst_SendLanAddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listSaysWhatTheNetworkLacks_data();
    void listSaysWhatTheNetworkLacks();
    void listSaysWhatTheNetworkLacksChild();
};

void tst_SendLanAddress::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("avahi-browse")).isEmpty())
        QSKIP("avahi-utils are not installed");
    gApp::gAppLocalize();
    App::instance();
}

void tst_SendLanAddress::listSaysWhatTheNetworkLacks_data()
{
    QTest::addColumn<bool>("ipv6Only");
    QTest::newRow("ipv4-network-lists-this-computer") << false;
    QTest::newRow("ipv6-only-network-says-so") << true;
}

void tst_SendLanAddress::listSaysWhatTheNetworkLacks()
{
    QFETCH(bool, ipv6Only);
    if (ipv6Only)
        qputenv(kIPv6Only, "1");
    else
        qunsetenv(kIPv6Only);
    runWithOwnDnsSd(QStringLiteral("listSaysWhatTheNetworkLacksChild"), QString::fromLatin1(kChild));
    qunsetenv(kIPv6Only);
}

// The program announces this computer and opens a send window on the local network's channel.
void tst_SendLanAddress::listSaysWhatTheNetworkLacksChild()
{
    if (qEnvironmentVariableIsEmpty(kChild))
        QSKIP("runs inside listSaysWhatTheNetworkLacks");
    const bool ipv6Only = !qEnvironmentVariableIsEmpty(kIPv6Only);
    AvahiDaemon daemon;
    QVERIFY(daemon.start());
    AlertSink alerts;
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gTheme::ThemeInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    cPreferences &p = gPreferences::gPref();
    p.BonjourActive = true;
    p.BonjourName = QStringLiteral("ann");
    gBonjour::limits().port = freePort();
    gBonjour::gBonjourInit();
    QSignalSpy answered(gBonjour::events(), &cBonjourEvents::registrationAnswered);
    gBonjour::gBonjourRegister();
    QVERIFY(waitFor([&] { return !answered.isEmpty(); }, 30000));
    QCOMPARE(answered.constLast().at(0).toInt(), 0);

    // The daemon announces this computer at an address of the network's kind.
    QStringList addresses;
    QVERIFY(waitFor(
        [&] {
            addresses = resolvedAddresses(QStringLiteral("ann;"));
            return !addresses.isEmpty();
        },
        30000));
    QVERIFY2(addresses.constFirst().contains(QLatin1Char(':')) == ipv6Only, qPrintable(addresses.join(' ')));
    if (!ipv6Only) {
        QVERIFY2(
            waitFor([] { return !gBonjour::BonjourUsers().filter(QStringLiteral("ann|")).isEmpty(); }, 30000),
            qPrintable(gBonjour::BonjourUsers().join('\n')));
    }

    wSendNote *w = wSendNote::open({}, QStringLiteral("R"), {}, {}, 3);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Bonjour));
    auto *notice = w->findChild<QLabel *>(QStringLiteral("m_userlistNotice"));
    QVERIFY(notice);
    QStringList rows;
    for (const cAddressee &a : std::as_const(w->Userlist))
        rows << a.Name();
    if (ipv6Only) {
        // The peer list holds none of it: nobody is listed, and the list says why.
        QVERIFY2(rows.isEmpty(), qPrintable(rows.join(' ')));
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QLatin1String("IPv4")), qPrintable(notice->text()));
        QVERIFY(w->findChild<QListWidget *>(QStringLiteral("lbUserlist"))->viewport()->isAncestorOf(notice));
        QVERIFY(lookShot(w, QStringLiteral("sendwindow-lan-ipv6-only")));
    } else {
        QVERIFY2(rows.contains(QStringLiteral("ann")), qPrintable(rows.join(' ')));
        QVERIFY(!notice->isVisible());
    }
    // On another channel the list says nothing of the local network.
    w->doToolbarAction(wSendNote::channelWord(wSendNote::Desktop));
    QVERIFY(!notice->isVisible());
    w->close();
    gBonjour::gBonjourUnregister();
}

QUILLET_TEST_MAIN(tst_SendLanAddress)
#include "tst_sendlanaddress.moc"

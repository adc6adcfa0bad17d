/*
 * Publishes two foreign peers through the DNS-SD daemon and compares the rows a send window builds
 * from them and from the stored contacts. initTestCase prepares an empty data folder and the
 * stores. The test then registers the program itself, announces the peers' addresses and services,
 * and waits until gBonjour lists both before opening the window. Without that wait, a missing row
 * could just mean a late announcement.
 */
#include "AvahiPublisher.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/gBonjour.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gTheme.h"
#include "send/SendSources.h"
#include "send/wSendNote.h"

#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

using namespace QuilletTest;

namespace {

// Port 0, the default of listen, lets the system choose a port; the server closes on return, so
// gBonjour can be given that number.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Compares the whole first field of an entry, so a longer name that merely starts with the wanted
// one does not count.
bool hasPeer(const QString &name)
{
    for (const QString &entry : gBonjour::BonjourUsers())
        if (entry.section('|', 0, 0) == name)
            return true;
    return false;
}

} // namespace

class tst_SendPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peersAndTheirGroups();
};

void tst_SendPeers::initTestCase()
{
    // A skip here skips the peer test as well, since Qt Test runs no test function after
    // initTestCase has skipped.
    if (QStandardPaths::findExecutable("avahi-publish").isEmpty())
        QSKIP("avahi-utils are not installed");
    gApp::gAppLocalize();
    App::instance();
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gTheme::ThemeInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
}

void tst_SendPeers::peersAndTheirGroups()
{
    AlertSink alerts;
    cPreferences &p = gPreferences::gPref();
    p.BonjourActive = true;
    p.BonjourName = "sendwindow";
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    // "Pirates" has no contact, so it shows below that a group is not offered just for existing.
    gContacts::UserGroupsSet({"Lost Boys", "Pirates"});
    gContacts::Contact wendy;
    wendy.User = "wendy";
    wendy.Name = "Wendy";
    wendy.Group = "Lost Boys";
    gContacts::ContactsAdd(wendy);
    gBonjour::limits().port = quint16(freePort());
    gBonjour::gBonjourInit();
    gBonjour::gBonjourRegister();
    QVERIFY(gBonjour::BonjourRegistered());
    // Each peer is a computer of its own: the peer list keeps one entry per address.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString peterHost = "peter" + pid + ".local";
    const QString wendyHost = "wendy" + pid + ".local";
    AvahiPublisher peterAddress({"-a", "-R", peterHost, "10.250.0.31"});
    AvahiPublisher wendyAddress({"-a", "-R", wendyHost, "10.250.0.32"});
    QVERIFY(peterAddress.established());
    QVERIFY(wendyAddress.established());
    // The service name carries name, computer and a flag: "Y" for peterpan, who gets a row, and
    // "N" for wendy, who gets none.
    AvahiPublisher peter({"-s", "-H", peterHost, "peterpan;panmac;Y", "_quillet._tcp", "23461"});
    AvahiPublisher quiet({"-s", "-H", wendyHost, "wendy;wmac;N", "_quillet._tcp", "23462"});
    QVERIFY(peter.established());
    QVERIFY(quiet.established());
    QVERIFY2(waitFor([] { return hasPeer("peterpan") && hasPeer("wendy"); }, 20000),
             qPrintable(gBonjour::BonjourUsers().join('\n')));

    wSendNote *w = wSendNote::open({}, "R", {}, {}, 3);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Bonjour));
    QStringList rows;
    for (const cAddressee &a : w->Userlist)
        rows << a.TypeOfConnection() + ":" + a.Name() + ":" + QString::number(a.IPPort());
    // A peer that takes no notes has no row; its contact's group is offered all the same.
    QVERIFY2(rows.contains("B:peterpan:23461"), qPrintable(rows.join(' ')));
    QVERIFY2(rows.contains("BG:Lost Boys:0"), qPrintable(rows.join(' ')));
    // Ignoring case catches both the peer name "wendy" and the contact name "Wendy".
    QVERIFY(rows.filter("wendy", Qt::CaseInsensitive).isEmpty());
    QVERIFY(!rows.contains("BG:Pirates:0"));
    w->close();
    gBonjour::gBonjourUnregister();
}

QUILLET_TEST_MAIN(tst_SendPeers)
#include "tst_sendpeers.moc"

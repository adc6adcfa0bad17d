#include "QuilletTest.h"

#include "platform/DnsServiceDiscovery.h"
#include "platform/SecretStore.h"

#include <QFileInfo>

using namespace QuilletTest;

// Runs with both D-Bus addresses pointed at a socket that does not exist (see CMakeLists.txt), as
// on a machine where no keyring and no DNS-SD daemon run: the adapters must say so and carry on.
class tst_NoDaemons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secretsKeptInMemoryAndToldOnce();
    void serviceDiscoveryUnavailableAndLoggedOnce();
};

void tst_NoDaemons::initTestCase()
{
    QVERIFY(qgetenv("DBUS_SESSION_BUS_ADDRESS").contains("quillet-no-such-bus"));
    QVERIFY(qgetenv("DBUS_SYSTEM_BUS_ADDRESS").contains("quillet-no-such-bus"));
}

void tst_NoDaemons::secretsKeptInMemoryAndToldOnce()
{
    MessageLog log;
    const QString secret = "s3cret-never-logged";
    QVERIFY(!SecretStore::available());
    QVERIFY(!SecretStore::inMemoryOnly());
    QVERIFY(!SecretStore::takeFallbackNotice());

    SecretStore::Result r = SecretStore::writeSecretBlocking("Quillet", "Password", secret);
    QVERIFY(r.ok());
    QVERIFY(r.inMemory);
    QVERIFY(SecretStore::inMemoryOnly());
    QVERIFY(SecretStore::takeFallbackNotice());
    QVERIFY(!SecretStore::takeFallbackNotice());

    r = SecretStore::readSecretBlocking("Quillet", "Password");
    QCOMPARE(r.status, SecretStore::Status::Ok);
    QCOMPARE(r.secret, secret);
    QVERIFY(r.inMemory);

    bool done = false;
    QObject context;
    SecretStore::writeSecret("Quillet", "Password", "second", &context,
                             [&](const SecretStore::Result &w) { done = w.ok() && w.inMemory; });
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QCOMPARE(SecretStore::readSecretBlocking("Quillet", "Password").secret, QString("second"));
    QCOMPARE(SecretStore::readSecretBlocking("Quillet", "SMTPPassword").status,
             SecretStore::Status::NotFound);

    QVERIFY(SecretStore::deleteSecretBlocking("Quillet", "Password").ok());
    QCOMPARE(SecretStore::readSecretBlocking("Quillet", "Password").status, SecretStore::Status::NotFound);
    QVERIFY(!SecretStore::takeFallbackNotice());

    // One line on standard error, and no secret in it; nothing on the Desktop.
    const QString trace = log.text();
    QVERIFY(!QFileInfo::exists(gApp::gAppTraceLogPath()));
    QCOMPARE(trace.count("no keyring service"), 1);
    QVERIFY(!trace.contains(secret));
    QVERIFY(!trace.contains("second"));
}

void tst_NoDaemons::serviceDiscoveryUnavailableAndLoggedOnce()
{
    // The local network transport asks again at every scheduler firing: one line in all. Whether
    // the daemon answers is found out off the main thread: known soon after the first question.
    MessageLog log;
    QTRY_VERIFY(!DnsServiceDiscovery::available());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!DnsServiceDiscovery::available());

    DnsServiceDiscovery discovery;
    QSignalSpy registered(&discovery, &DnsServiceDiscovery::registered);
    QSignalSpy failed(&discovery, &DnsServiceDiscovery::failed);
    QVERIFY(!discovery.registerService("Test;host;Y", "_quillet._tcp.", QString(), 12300, "a|b"));
    QVERIFY(!discovery.running());
    QVERIFY(!discovery.browse("_quillet._tcp", QString()));
    QVERIFY(!discovery.resolve("Test;host;Y", "_quillet._tcp.", QString()));
    QVERIFY(!discovery.running());
    discovery.close();
    QCOMPARE(registered.count(), 0);
    QCOMPARE(failed.count(), 0);

    QCOMPARE(log.text().count("DNS-SD daemon cannot be reached"), 1);
    QVERIFY(!QFileInfo::exists(gApp::gAppTraceLogPath()));
}

QUILLET_TEST_MAIN(tst_NoDaemons)
#include "tst_nodaemons.moc"

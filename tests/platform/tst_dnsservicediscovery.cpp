/*
 * Checks service registration, browsing and resolving against a running avahi-daemon, with one
 * DnsServiceDiscovery object per operation. A call's return value tells whether the operation was
 * started; its outcome arrives later as a signal, which the tests catch with spies set up
 * beforehand. Most tests first publish an instance through the shared helper and then look for it
 * from a second object. Test functions use instance names and ports of their own, since they share
 * one daemon. The test that stops the daemon runs in a child process with a daemon of its own.
 */
#include "AvahiDaemon.h"
#include "QuilletTest.h"

#include "platform/DnsServiceDiscovery.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>

using namespace QuilletTest;

// Runs against the avahi-daemon of the test environment's private network namespace.
class tst_DnsServiceDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void registerBrowseResolveWithdraw();
    void textSurvivesTheTrip_data();
    void textSurvivesTheTrip();
    void missingInstanceFails();
    void tooLongTextIsRefused();
    void receiverMayDeleteTheObject();
    void closedOperationSendsNothingMore();
    void daemonStopsUnderEveryOperation();
    void daemonStopsUnderEveryOperationChild();

private:
    // Registers a service and waits until the daemon has confirmed it.
    static bool publish(DnsServiceDiscovery &registration, const QString &name, quint16 port,
                        const QString &text);
};

namespace {

// Registrations and most resolves use this form with the trailing dot, while the browses pass the
// type without it; both spellings have to reach the same service.
const QString serviceType = "_quillet._tcp.";
// Environment variable that marks the child process. The parent test hands it to
// runWithOwnDnsSd(), and both initTestCase() and the child function look for it.
const char *const kOwnDaemonChild = "QUILLET_DNSSD_STOPS_CHILD";

} // namespace

bool tst_DnsServiceDiscovery::publish(DnsServiceDiscovery &registration, const QString &name, quint16 port,
                                      const QString &text)
{
    // The spy exists before the call, so a quick confirmation cannot slip past it.
    QSignalSpy registered(&registration, &DnsServiceDiscovery::registered);
    if (!registration.registerService(name, serviceType, QString(), port, text))
        return false;
    if (!registered.wait(20000))
        return false;
    // The first argument is an error code, 0 for success. The name is compared too: DNS-SD may
    // rename an instance on a conflict, and the callers then would look for a name that nobody
    // announces.
    return registered.at(0).at(0).toInt() == 0 && registered.at(0).at(1).toString() == name;
}

void tst_DnsServiceDiscovery::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the avahi-daemon of scripts/test-env.sh");
    // The child of daemonStopsUnderEveryOperation starts its own daemon first.
    if (qEnvironmentVariableIsEmpty(kOwnDaemonChild))
        QVERIFY(DnsServiceDiscovery::available());
}

void tst_DnsServiceDiscovery::registerBrowseResolveWithdraw()
{
    const QString name = "Test;host;Y";
    DnsServiceDiscovery registration;
    QVERIFY(publish(registration, name, 12345, "first|second"));
    QVERIFY(registration.running());

    DnsServiceDiscovery browser;
    QSignalSpy found(&browser, &DnsServiceDiscovery::serviceFound);
    QSignalSpy lost(&browser, &DnsServiceDiscovery::serviceLost);
    QVERIFY(browser.browse("_quillet._tcp", QString()));
    // Instances of other tests may be reported first, so search all signals so far instead of
    // taking the first one.
    QVERIFY(waitFor([&] {
        return std::any_of(found.cbegin(), found.cend(),
                           [&](const auto &args) { return args.at(0) == name; });
    }));
    // The search cannot come back empty: the wait above has just seen a match, and the spy only
    // gains entries.
    const auto hit =
        *std::find_if(found.cbegin(), found.cend(), [&](const auto &args) { return args.at(0) == name; });
    const QString type = hit.at(1).toString();
    const QString domain = hit.at(2).toString();
    // Only the start is compared, so a type reported with a trailing dot passes as well.
    QVERIFY(type.startsWith("_quillet._tcp"));
    QVERIFY(!domain.isEmpty());

    DnsServiceDiscovery resolver;
    QSignalSpy resolved(&resolver, &DnsServiceDiscovery::resolved);
    QSignalSpy failed(&resolver, &DnsServiceDiscovery::failed);
    // Type and domain go in just as the browse reported them, the way a client would go from
    // finding an instance to reaching it.
    QVERIFY(resolver.resolve(name, type, domain));
    QVERIFY(resolved.wait(15000));
    QCOMPARE(failed.count(), 0);
    const QHostAddress address(resolved.at(0).at(0).toString());
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    // The service was registered on this machine, so the resolved address must belong to one of
    // its own interfaces.
    QVERIFY2(QNetworkInterface::allAddresses().contains(address), qPrintable(address.toString()));
    QCOMPARE(resolved.at(0).at(1).value<quint16>(), quint16(12345));
    QCOMPARE(resolved.at(0).at(2).toString(), QString("first|second"));
    QVERIFY(!resolved.at(0).at(3).toString().isEmpty());

    // Withdrawing the registration makes the browse report the instance lost.
    registration.close();
    // The object has ended as soon as close() returns; the browser hears of it later, through the
    // daemon.
    QVERIFY(!registration.running());
    QVERIFY(waitFor([&] {
        return std::any_of(lost.cbegin(), lost.cend(), [&](const auto &args) { return args.at(0) == name; });
    }));
}

void tst_DnsServiceDiscovery::textSurvivesTheTrip_data()
{
    QTest::addColumn<QString>("text");

    // QString compares null and empty as equal, so the row passes whichever of the two comes back.
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ascii") << QString::fromUtf8("J\xc3\xbcrgen|\xe6\x97\xa5\xe6\x9c\xac");
    // The limit counts UTF-8 bytes, not characters: 127 + 2 + 126 makes 255 bytes from 254
    // characters. The two-byte character sits in the middle, where a cut or a wrong count would
    // damage it.
    QTest::newRow("longest-allowed") << QString(127, QLatin1Char('a')) + QString::fromUtf8("\xc3\xa9") +
                                            QString(126, QLatin1Char('b'));
}

void tst_DnsServiceDiscovery::textSurvivesTheTrip()
{
    QFETCH(QString, text);
    // The row's tag is part of the name, as in "Text empty;host;N", so a resolve cannot pick up
    // the text of an earlier row.
    const QString name = QString("Text %1;host;N").arg(QTest::currentDataTag());
    DnsServiceDiscovery registration;
    QVERIFY(publish(registration, name, 12346, text));

    DnsServiceDiscovery resolver;
    QSignalSpy resolved(&resolver, &DnsServiceDiscovery::resolved);
    QVERIFY(resolver.resolve(name, serviceType, QString()));
    QVERIFY(resolved.wait(15000));
    QCOMPARE(resolved.at(0).at(2).toString(), text);
    QCOMPARE(resolved.at(0).at(1).value<quint16>(), quint16(12346));
}

// A receiver that drops the object from inside its own signal must not crash the adapter.
void tst_DnsServiceDiscovery::receiverMayDeleteTheObject()
{
    const QString name = "Deleted;host;Y";
    DnsServiceDiscovery registration;
    QVERIFY(publish(registration, name, 12347, QString()));

    // QPointer turns null when the object is destroyed, which is how the test sees that the delete
    // took place.
    QPointer<DnsServiceDiscovery> browser = new DnsServiceDiscovery;
    connect(browser, &DnsServiceDiscovery::serviceFound, this, [&](const QString &found) {
        // Sender and receiver share a thread, so this slot runs directly inside the emission: the
        // browser is destroyed while its own code is still on the call stack.
        if (found == name)
            delete browser.data();
    });
    QVERIFY(browser->browse("_quillet._tcp", QString()));
    QVERIFY(waitFor([&] { return browser.isNull(); }));

    QPointer<DnsServiceDiscovery> resolver = new DnsServiceDiscovery;
    bool answered = false;
    connect(resolver, &DnsServiceDiscovery::resolved, this, [&] {
        // Set ahead of the delete, so that the slot touches nothing after the sender has gone.
        answered = true;
        delete resolver.data();
    });
    QVERIFY(resolver->resolve(name, serviceType, QString()));
    QVERIFY(waitFor([&] { return answered; }, 15000));
    QVERIFY(resolver.isNull());
}

void tst_DnsServiceDiscovery::missingInstanceFails()
{
    DnsServiceDiscovery resolver;
    QSignalSpy resolved(&resolver, &DnsServiceDiscovery::resolved);
    QSignalSpy failed(&resolver, &DnsServiceDiscovery::failed);
    // The start succeeds even though nobody has this name; the absence shows only later, as a
    // failed signal with a code other than 0.
    QVERIFY(resolver.resolve("Nobody;nowhere;Y", serviceType, QString()));
    QVERIFY(failed.wait(20000));
    QVERIFY(failed.at(0).at(0).toInt() != 0);
    QCOMPARE(resolved.count(), 0);
}

void tst_DnsServiceDiscovery::tooLongTextIsRefused()
{
    DnsServiceDiscovery registration;
    QSignalSpy registered(&registration, &DnsServiceDiscovery::registered);
    // 256 ASCII characters are 256 bytes, one above the limit. The refusal comes from the return
    // value, without asking the daemon to confirm anything.
    QVERIFY(!registration.registerService("Long;host;Y", serviceType, QString(), 12350, QString(256, 'x')));
    QVERIFY(!registration.running());
    // The refused call must leave the object usable: the same one now registers the same name with
    // 255 bytes.
    QVERIFY(publish(registration, "Long;host;Y", 12350, QString(255, 'x')));
}

void tst_DnsServiceDiscovery::closedOperationSendsNothingMore()
{
    DnsServiceDiscovery registration;
    QSignalSpy registered(&registration, &DnsServiceDiscovery::registered);
    QVERIFY(registration.registerService("Closed;host;Y", serviceType, QString(), 12348, QString()));
    // Closed before the test waits for the confirmation, so an answer may still be on its way.
    registration.close();

    // A second registration on another object completes, and the closed one stayed silent.
    DnsServiceDiscovery other;
    // Waiting for this confirmation keeps the event loop running for a whole exchange with the
    // daemon, time in which a late answer to the closed registration would show up.
    QVERIFY(publish(other, "Closed later;host;Y", 12349, QString()));
    QCOMPARE(registered.count(), 0);
    QVERIFY(!registration.running());
}

void tst_DnsServiceDiscovery::daemonStopsUnderEveryOperation()
{
    // Runs the named function in a process where the variable is set. In an ordinary run that
    // function skips itself.
    runWithOwnDnsSd("daemonStopsUnderEveryOperationChild", kOwnDaemonChild);
}

// The daemon stops (a restart, a package upgrade) under a registration, a browse and a resolve that
// answered and stays open: each hears it once and has ended, and a new operation works once the
// daemon runs again.
void tst_DnsServiceDiscovery::daemonStopsUnderEveryOperationChild()
{
    if (qEnvironmentVariableIsEmpty(kOwnDaemonChild))
        QSKIP("runs inside daemonStopsUnderEveryOperation");
    QuilletTest::AvahiDaemon daemon;
    QVERIFY(daemon.start());
    const QString name = "Stops;host;Y";
    DnsServiceDiscovery registration;
    QVERIFY(publish(registration, name, 12351, QString()));
    DnsServiceDiscovery browser;
    QSignalSpy found(&browser, &DnsServiceDiscovery::serviceFound);
    QVERIFY(browser.browse("_quillet._tcp", QString()));
    QVERIFY(waitFor([&] { return !found.isEmpty(); }, 15000));
    DnsServiceDiscovery resolver;
    QSignalSpy resolved(&resolver, &DnsServiceDiscovery::resolved);
    QVERIFY(resolver.resolve(name, serviceType, QString()));
    QVERIFY(resolved.wait(15000));
    // A resolve stays open after its answer; if it had ended here, it could not report the stop
    // below.
    QVERIFY(resolver.running());

    // Created after publish(), so the confirmation is not counted. A registration reports its end
    // through registered with an error code, the other two operations through failed.
    QSignalSpy registrationEnded(&registration, &DnsServiceDiscovery::registered);
    QSignalSpy browseEnded(&browser, &DnsServiceDiscovery::failed);
    QSignalSpy resolveEnded(&resolver, &DnsServiceDiscovery::failed);
    QVERIFY(daemon.stop());
    QVERIFY(waitFor(
        [&] { return !registrationEnded.isEmpty() && !browseEnded.isEmpty() && !resolveEnded.isEmpty(); },
        20000));
    QVERIFY(registrationEnded.at(0).at(0).toInt() != 0);
    QVERIFY(!registration.running());
    QVERIFY(!browser.running());
    QVERIFY(!resolver.running());
    // Nothing more comes from the ended ones.
    QVERIFY(!resolveEnded.wait(500));
    // Counted before the daemon returns, because the new registration below sends registered on
    // the same object and this spy would record it.
    QCOMPARE(registrationEnded.size(), 1);
    QCOMPARE(browseEnded.size(), 1);
    QCOMPARE(resolveEnded.size(), 1);

    QVERIFY(daemon.start());
    // The object that lost its daemon is used again, with the same name, to show that the stop
    // left nothing behind that blocks it.
    QVERIFY(publish(registration, name, 12351, QString()));
}

QUILLET_TEST_MAIN(tst_DnsServiceDiscovery)
#include "tst_dnsservicediscovery.moc"

#include "QuilletTest.h"

#include "NetFixture.h"

#include "net/cBonjourCommunicator.h"
#include "net/cBonjourPacket.h"
#include "net/gBonjour.h"

#include <QFile>
#include <QProcess>

using namespace QuilletTest;

namespace {

// The peer's TCP connections on the note port, as lines of /proc/net/tcp; with openOnly, those
// established or closed by the other side and not yet by the peer. Other descriptors of the peer
// come and go with its DNS-SD look-ups of other tests' services.
QStringList connectionsOn(quint16 port, bool openOnly)
{
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/net/tcp not readable")};
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QStringList out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1).endsWith(local) &&
            (!openOnly || fields.at(3) == "01" || fields.at(3) == "08"))
            out << QString::fromLatin1(line.simplified());
    }
    return out;
}

int openConnections(quint16 port)
{
    return int(connectionsOn(port, true).size());
}

// A value of /proc/<pid>/status in kB.
qint64 statusKb(qint64 pid, const QByteArray &key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class tst_BonjourFlood : public QObject
{
    Q_OBJECT

private slots:
    void realNotesGetThroughAFlood();
};

void tst_BonjourFlood::realNotesGetThroughAFlood()
{
    NetFixture::startStores(QStringLiteral("alice"));
    const quint16 port = NetFixture::freePort();
    NetFixture::LanPeer bob({"--name", "flood-bob", "--port", QString::number(port)});
    QVERIFY(bob.started());
    bob.send("register automatic");
    QCOMPARE(bob.waitForLine("registering"), QString("registering 1"));
    // One note first, so what the first note window opens once counts as the baseline.
    {
        cBonjourCommunicator warmUp;
        QSignalSpy ended(&warmUp, &cBonjourCommunicator::deliveryEnded);
        warmUp.Add("10.250.0.1", port, "alice", "", "", "first", "", "", "");
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(1).toInt(), 0);
        QVERIFY(!bob.waitForLine("stored ").isEmpty());
    }
    const qint64 baselineRss = statusKb(bob.pid(), "VmRSS");
    QVERIFY(baselineRss > 0);

    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flood.start(qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") + "/tools/lanflood/lanflood",
                {QString::number(port), "1000", "8"});
    QVERIFY(flood.waitForStarted(5000));

    // Meanwhile 20 real notes, one after the other, from the network address.
    cBonjourCommunicator pool;
    QList<int> results;
    QObject::connect(&pool, &cBonjourCommunicator::deliveryEnded, &pool, [&](quint32, qint32 result) {
        results << result;
        if (results.size() < 20)
            pool.Add("10.250.0.1", port, "alice", "", "", QString("note %1").arg(results.size()), "", "", "");
    });
    pool.Add("10.250.0.1", port, "alice", "", "", "note 0", "", "", "");
    QVERIFY(waitFor([&] { return results.size() == 20; }, 60000));
    QCOMPARE(results, QList<int>(20, 0));

    QVERIFY(waitFor([&] { return flood.state() == QProcess::NotRunning; }, 30000));
    const QByteArray report = flood.readAllStandardOutput();
    QVERIFY2(report.startsWith("done "), report.constData());

    // Only alice's notes were stored; only she became a contact.
    QCOMPARE(bob.lines("stored ").size(), 21);
    for (const QString &line : bob.lines("stored "))
        QCOMPARE(line.section(' ', 2, 2), QString("alice"));
    bob.send("contacts");
    QCOMPARE(bob.waitForLine("contacts"), QString("contacts 1"));

    // Everything the flood held is given back. A connection whose closing the overloaded kernel lost
    // (its handshake ended after the flood tool had gone) is ended by the peer's idle limit: that
    // limit and a margin is the longest a connection may stay.
    QVERIFY2(waitFor([&] { return openConnections(port) == 0; }, gBonjour::limits().idleMs + 15000),
             qPrintable(QString("%1 connections left:\n%2")
                            .arg(openConnections(port))
                            .arg(connectionsOn(port, false).join('\n'))));
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed memory in quarantine: resident memory says nothing there.)
    const qint64 peakRss = statusKb(bob.pid(), "VmHWM");
    QVERIFY2(peakRss - baselineRss < 64 * 1024,
             qPrintable(QString("grew by %1 kB").arg(peakRss - baselineRss)));
#endif

    // And a note after the flood arrives.
    QSignalSpy ended(&pool, &cBonjourCommunicator::deliveryEnded);
    pool.Add("10.250.0.1", port, "alice", "", "", "after", "", "", "");
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.at(0).at(1).toInt(), 0);
    QCOMPARE(bob.waitForLine("stored ").isEmpty(), false);
    NetFixture::stopStores();
}

QUILLET_TEST_MAIN(tst_BonjourFlood)
#include "tst_bonjourflood.moc"

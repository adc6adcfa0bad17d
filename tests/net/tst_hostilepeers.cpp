#include "QuilletTest.h"
#include "ServerTestCase.h"
#include "TestServer.h"

#include "common/gAppBase.h"
#include "net/cQLSInfoLoader.h"
#include "net/cServerEngine.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <csignal>
#include <functional>

#include <unistd.h>

using namespace QuilletTest;
using namespace ServerFixture;

namespace {

// A value of this process's /proc status in kB (VmHWM: the peak resident memory).
qint64 statusKb(const QByteArray &key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new peak of resident memory (VmHWM) at the present size, and returns that size in kB.
qint64 newMemoryPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
    return statusKb("VmRSS");
}

// Resident memory says nothing under the address sanitizer, which keeps freed memory in quarantine.
constexpr bool kRssMeaningful =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif

// What a hostile stream may cost this side at most (the batch cap is 64 MiB).
constexpr qint64 kMaxGrowthKb = 200 * 1024;

// The sub-server client finds the test server as the chosen sub-server "Office".
void subServerAt(int port)
{
    gQLSS::gQLSSInit();
    gQLSS::gQLSSServiceResolved(QStringLiteral("Office;testhost;Y"), QStringLiteral("_quilletsubs._tcp."),
                                QStringLiteral("local."), QStringLiteral("127.0.0.1"), port,
                                QStringLiteral("f1|f2"));
}

qint64 logSize(const QuilletTest::MessageLog &log)
{
    return log.text().toUtf8().size();
}

} // namespace

// Servers and web sites that send without end, send nonsense, or never stop talking: this side
// keeps its memory, ends the exchange, and answers a quit at once.
class tst_HostilePeers : public ServerTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void infoTextsBounded_data();
    void infoTextsBounded();
    void streamsEnd_data();
    void streamsEnd();
    void countsFromThePeer_data();
    void countsFromThePeer();
    void talkingServerLetsTheRunEnd_data();
    void talkingServerLetsTheRunEnd();
    void junkRecordsRefused_data();
    void junkRecordsRefused();
    // Last: it tells the whole program it is quitting.
    void quitEndsTheInfoFetch();

private:
    // SIGTERM to this process; the milliseconds until the quit request reached the event loop.
    qint64 quitLatency();
    std::function<void()> m_onQuit;
    QElapsedTimer m_sinceSignal;
    qint64 m_quitAfterMs = -1;
};

void tst_HostilePeers::initTestCase()
{
    ServerTestCase::initTestCase();
    QuitSignals::install(this, [this] {
        m_quitAfterMs = m_sinceSignal.elapsed();
        if (m_onQuit)
            m_onQuit();
    });
}

qint64 tst_HostilePeers::quitLatency()
{
    m_quitAfterMs = -1;
    m_sinceSignal.start();
    ::kill(::getpid(), SIGTERM);
    if (!waitFor([this] { return m_quitAfterMs >= 0; }, 30000))
        return -1;
    return m_quitAfterMs;
}

void tst_HostilePeers::infoTextsBounded_data()
{
    QTest::addColumn<QStringList>("verbs");
    QTest::newRow("endless-bodies") << QStringList{"http 350 endless", "http quillet3 endless"};
    QTest::newRow("200-MB-bodies") << QStringList{"http 350 huge", "http quillet3 huge"};
    // A byte every 100 ms never lets a transfer go idle: only a deadline for the whole text ends it.
    QTest::newRow("trickled-body") << QStringList{"http 350 trickle", "http quillet3 404"};
}

// Each text is given up when it grows past its limit or its time: the run ends with nothing taken
// from such answers, memory stays small, and a quit asked meanwhile is answered at once.
void tst_HostilePeers::infoTextsBounded()
{
    QFETCH(QStringList, verbs);
    TestServer server;
    for (const QString &verb : verbs)
        server.verb(verb);
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), verbs.size());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    const qint64 before = newMemoryPeak();
    cQLSInfoLoader loader;
    loader.setTickMilliseconds(1); // 0.9 s for each text
    QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
    loader.Rerun();
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("http")).isEmpty(), 20000);
    const qint64 latency = quitLatency();
    qInfo("quit answered after %lld ms", latency);
    QVERIFY2(latency >= 0 && latency < 1000, qPrintable(QString("quit answered after %1 ms").arg(latency)));
    // Before the fix an endless body never ended: the wait stops when memory has run away.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1 || statusKb("VmHWM") - before > 2 * kMaxGrowthKb, 30000);
    QCOMPARE(finished.size(), 1);
    qInfo("peak resident memory grew by %lld kB", statusKb("VmHWM") - before);
    if (kRssMeaningful)
        QVERIFY2(statusKb("VmHWM") - before < kMaxGrowthKb,
                 qPrintable(QString("grew by %1 kB").arg(statusKb("VmHWM") - before)));
    QVERIFY(!loader.IPOK());
    QCOMPARE(loader.Version(), QString());
    // Every hostile answer was cut off by this side, not left running.
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("http-closed")).size(),
                              server.events(QStringLiteral("http")).size(), 10000);
}

void tst_HostilePeers::streamsEnd_data()
{
    QTest::addColumn<bool>("subServer");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("count"); // announced before the stream
    QTest::newRow("syncnote") << false << "synchronize"
                              << "1000";
    QTest::newRow("note") << false << "getnotes"
                          << "1000";
    QTest::newRow("syncnote-sub-server") << true << "synchronize"
                                         << "1000";
    QTest::newRow("note-sub-server") << true << "getnotes"
                                     << "1000";
    // A count above the batch cap is refused before a record comes.
    QTest::newRow("syncnote-count-2147483647") << false << "synchronize"
                                               << "2147483647";
}

// A server that answers a fetch or a synchronisation with records of 1 MiB without end: the batch
// is given up at its byte cap and the connection closed; a quit meanwhile is answered at once.
void tst_HostilePeers::streamsEnd()
{
    QFETCH(bool, subServer);
    QFETCH(QString, command);
    QFETCH(QString, count);
    QStringList arguments = withFaults(
        QStringLiteral("stream.json"),
        {QStringLiteral("stream ") + command, QStringLiteral("reply ") + command + QLatin1Char(' ') + count});
    if (subServer)
        arguments << QStringLiteral("--subserver") << QStringLiteral("Office");
    TestServer server(arguments);
    startStore();
    cServerEngine *client = nullptr;
    if (subServer) {
        cPreferences &prefs = gPreferences::gPref();
        prefs.SubServerName = QStringLiteral("Office");
        prefs.SubServerUserName = QStringLiteral("alice");
        prefs.SubServerPassword = QStringLiteral("pässwört=");
        subServerAt(server.port());
        gQLSSServer::gQLSServerInit();
        client = gQLSSServer::gQLSServerEngine();
    } else {
        startClient(server.port());
        client = engine();
    }
    client->setTickMilliseconds(10);
    client->setIdleTickMilliseconds(2);
    client->setStepMilliseconds(5);
    const auto quitClient = qScopeGuard([] { gQLSSServer::gQLSServerQuit(); });
    m_onQuit = [client] {
        client->quit();
    };
    const auto noQuit = qScopeGuard([this] { m_onQuit = {}; });
    const qint64 before = newMemoryPeak();
    QSignalSpy finished(client, &cServerEngine::runFinished);
    QVERIFY(client->put(command, QString()) != cServerEngine::kNotQueued);
    if (count.size() < 5) {
        // The quit comes while the stream flows.
        QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("streamed")).isEmpty() || !finished.isEmpty(),
                                 30000);
        const qint64 latency = quitLatency();
        qInfo("quit answered after %lld ms", latency);
        QVERIFY2(latency >= 0 && latency < 1000,
                 qPrintable(QString("quit answered after %1 ms").arg(latency)));
        QCOMPARE(finished.size(), 1);
        finished.clear();
        // And once more without the quit: the stream must end by itself.
        m_onQuit = {};
        if (subServer)
            gQLSSServer::gQLSServerInit();
        else
            gServer::iServerInit();
        QVERIFY(client->put(command, QString()) != cServerEngine::kNotQueued);
    }
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1 || statusKb("VmHWM") - before > 2 * kMaxGrowthKb, 60000);
    QCOMPARE(finished.size(), 1);
    qInfo("peak resident memory grew by %lld kB", statusKb("VmHWM") - before);
    if (kRssMeaningful)
        QVERIFY2(statusKb("VmHWM") - before < kMaxGrowthKb,
                 qPrintable(QString("grew by %1 kB").arg(statusKb("VmHWM") - before)));
    QCOMPARE(client->error(), 2002);
    QVERIFY(!zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000001")));
}

void tst_HostilePeers::countsFromThePeer_data()
{
    QTest::addColumn<QByteArrayList>("payloads");
    QTest::addColumn<bool>("imported"); // the note record that follows the count
    const QByteArray record = "note:3.0=000000000003\x04"
                              "bob\x04\x04"
                              "2024-01-01 10:00:00\x04\x04" +
                              QByteArray("hi").toBase64();
    // A count below 0 reads as 0: the record is a batch of its own.
    QTest::newRow("notecount-minimum") << QByteArrayList{"notecount:1=-2147483648", record} << true;
    QTest::newRow("notecount-minus-one") << QByteArrayList{"notecount:1=-1", record} << true;
    QTest::newRow("notecount-two") << QByteArrayList{"notecount:1=2", record} << false;
    // Records nobody announced, many of them: each is its own batch, the count never wraps round.
    QTest::newRow("unannounced-records") << QByteArrayList{record, record, record} << true;
    QTest::newRow("syncnotecount-minimum")
        << QByteArrayList{"syncnotecount:3.0=-2147483648", "syncnote:3.0=000000000003", record} << true;
}

void tst_HostilePeers::countsFromThePeer()
{
    QFETCH(QByteArrayList, payloads);
    QFETCH(bool, imported);
    startStore();
    gServer::iServerInit();
    gServer::iServerQuit();              // puts wait without a run
    engine()->DoCommand("login:3.0=ok"); // no batch under way
    for (const QByteArray &payload : payloads)
        engine()->DoCommand(payload);
    if (imported)
        QTRY_VERIFY(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000003")));
    else
        QVERIFY(!waitFor([] { return bool(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000003"))); },
                         300));
}

void tst_HostilePeers::talkingServerLetsTheRunEnd_data()
{
    QTest::addColumn<QStringList>("verbs");
    QTest::addColumn<double>("idleTickMs");
    QTest::addColumn<int>("runTicks");
    QTest::addColumn<int>("error"); // -1: not looked at
    // Greetings as fast as they go: the run ends, the log stays small. (The reply may come too late
    // behind megabytes of greetings: its code is not looked at.)
    QTest::newRow("greeting-flood") << QStringList{"babble"} << 2.0 << 36000 << -1;
    // A greeting every 0.2 s, more often than the idle limit of 0.72 s.
    QTest::newRow("greeting-every-200-ms")
        << QStringList{"interval 200", "chatter deleteallnotes 100000"} << 2.0 << 36000 << 0;
    // An idle limit far away: the run's own limit of 2 s ends it.
    QTest::newRow("run-limit") << QStringList{"interval 200", "chatter deleteallnotes 100000"} << 200.0 << 200
                               << 2003;
}

void tst_HostilePeers::talkingServerLetsTheRunEnd()
{
    QFETCH(QStringList, verbs);
    QFETCH(double, idleTickMs);
    QFETCH(int, runTicks);
    QFETCH(int, error);
    TestServer server(withFaults(QStringLiteral("talk.json"), verbs));
    startStore();
    startClient(server.port());
    engine()->setIdleTickMilliseconds(idleTickMs);
    engine()->setRunLimitTicks(runTicks);
    const auto limits = qScopeGuard([] { engine()->setRunLimitTicks(36000); });
    m_onQuit = [] {
        gServer::iServerQuit();
    };
    const auto noQuit = qScopeGuard([this] { m_onQuit = {}; });
    QuilletTest::MessageLog log;
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    QVERIFY(gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString()) !=
            cServerEngine::kNotQueued);
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1 || logSize(log) > 4 * 1024 * 1024, 30000);
    QCOMPARE(finished.size(), 1);
    if (error >= 0)
        QCOMPARE(engine()->error(), error);
    // A second or two of talk: at most 20 lines a second about it.
    QVERIFY2(logSize(log) < 64 * 1024, qPrintable(QString("the log grew by %1 bytes").arg(logSize(log))));
    QCOMPARE(server.receivedWords(), (QStringList{"login", "deleteallnotes"}));
}

void tst_HostilePeers::junkRecordsRefused_data()
{
    QTest::addColumn<QStringList>("records"); // the values of the "note:3.0" frames of one batch
    QTest::addColumn<bool>("noEquals");       // the frames come without "=" (key alone)
    QTest::addColumn<QStringList>("stored");  // the identifiers of the notes afterwards
    const auto rec = [](const QString &id, const QString &from, int fields = 10) {
        QStringList f{id,        from,
                      QString(), QStringLiteral("2024-01-01 10:00:00"),
                      QString(), b64(QStringLiteral("hi")),
                      QString(), QString(),
                      QString(), QString(),
                      QString()};
        return f.mid(0, fields).join(kSep);
    };
    const QString good1 = rec(QStringLiteral("000000000011"), QStringLiteral("bob"));
    const QString good2 = rec(QStringLiteral("000000000012"), QStringLiteral("bob"), 6);
    QTest::newRow("without-equals") << QStringList{QString()} << true << QStringList{};
    QTest::newRow("one-field") << QStringList{QStringLiteral("000000000013")} << false << QStringList{};
    QTest::newRow("empty-sender") << QStringList{rec(QStringLiteral("000000000013"), QString())} << false
                                  << QStringList{};
    QTest::newRow("five-fields") << QStringList{rec(QStringLiteral("000000000013"), QStringLiteral("bob"), 5)}
                                 << false << QStringList{};
    QTest::newRow("eleven-fields") << QStringList{rec(QStringLiteral("000000000013"), QStringLiteral("bob"),
                                                      11)}
                                   << false << QStringList{};
    QTest::newRow("path-id") << QStringList{rec(QStringLiteral("../../../../tmp/x"), QStringLiteral("bob"))}
                             << false << QStringList{};
    QTest::newRow("minus-one-id") << QStringList{rec(QStringLiteral("-1"), QStringLiteral("bob"))} << false
                                  << QStringList{};
    QTest::newRow("26-digit-id") << QStringList{rec(QStringLiteral("01234567890123456789012345"),
                                                    QStringLiteral("bob"))}
                                 << false << QStringList{};
    QTest::newRow("junk-between-good")
        << QStringList{good1, rec(QStringLiteral("-1"), QStringLiteral("bob")), QStringLiteral("x"), good2}
        << false << QStringList{QStringLiteral("000000000011"), QStringLiteral("000000000012")};
}

// Records whose field count or identifier is not what a server sends: none becomes a note, nothing
// about them goes back to the server, the batch's other records are imported, and one log line says so.
void tst_HostilePeers::junkRecordsRefused()
{
    QFETCH(QStringList, records);
    QFETCH(bool, noEquals);
    QFETCH(QStringList, stored);
    startStore();
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run
    QuilletTest::MessageLog log;
    engine()->DoCommand("login:3.0=ok");
    engine()->DoCommand("notecount:1=" + QByteArray::number(records.size()));
    for (const QString &record : records)
        engine()->DoCommand(noEquals ? QByteArray("note:3.0") : "note:3.0=" + record.toUtf8());
    if (!stored.isEmpty())
        QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), stored.size());
    QVERIFY(!waitFor([&] { return zOrovGlobals::iNotes()->NoteArray.size() > stored.size(); }, 300));
    QStringList ids;
    for (const auto &note : zOrovGlobals::iNotes()->NoteArray)
        ids << note->ID;
    ids.sort();
    QCOMPARE(ids, stored);
    for (const QString &value : gServer::iServerStackCommandValue())
        QVERIFY2(stored.contains(value.section(kSep, 0, 0)), qPrintable(value));
    QCOMPARE(log.text().count("refused"), stored.size() == records.size() ? 0 : 1);
}

// The program quits while a text is being fetched: the fetch ends there, not when the text does.
void tst_HostilePeers::quitEndsTheInfoFetch()
{
    TestServer server;
    server.verb(QStringLiteral("http 350 trickle"));
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), 1);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
    cQLSInfoLoader loader;
    loader.setTickMilliseconds(100); // 90 s for a text: only the quit ends this one
    loader.Rerun();
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("http")).isEmpty(), 20000);
    QVERIFY(loader.isRunning());
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    QVERIFY(!loader.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("http-closed")).size(), 1, 2000);
}

QUILLET_TEST_MAIN(tst_HostilePeers)
#include "tst_hostilepeers.moc"

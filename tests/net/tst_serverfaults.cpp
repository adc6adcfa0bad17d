// The online server client against a test server that misbehaves: faults, slow and silent peers,
// scenarios, and runs cut short.
#include "QuilletTest.h"
#include "ServerTestCase.h"
#include "TestServer.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

using namespace QuilletTest;
using namespace ServerFixture;

class tst_ServerFaults : public ServerTestCase
{
    Q_OBJECT

private slots:
    void silentLogin_data();
    void silentLogin();
    void checkOfSilentServerSaysSo();
    void closedPort();
    void quitMidRun();
    void faults_data();
    void faults();
    void idleWait_data();
    void idleWait();
    void scenarios_data();
    void scenarios();
    void closeMidBatch();
    void unwritableNotesFileKeepsTheServerCopy();
    void wrongKeyThenRightKey();
    void unaskedRefresh();
    void cancelAfterWrite();
    void stopRunEndsRun();
};

void tst_ServerFaults::silentLogin_data()
{
    QTest::addColumn<double>("tick");
    QTest::newRow("short-tick") << 5.0;          // the login wait: 1.5 s
    QTest::newRow("real-time") << 1000.0 / 60.0; // the login wait as users meet it: 5 s
}

void tst_ServerFaults::silentLogin()
{
    QFETCH(double, tick);
    TestServer server({QStringLiteral("--fault"), QStringLiteral("silent")});
    startClient(server.port());
    engine()->setTickMilliseconds(tick);
    QElapsedTimer clock;
    clock.start();
    // The program keeps running while the run waits.
    int beats = 0;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, &heart, [&beats] { ++beats; });
    heart.start(50);
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000));
    QVERIFY2(clock.elapsed() >= qint64(300 * tick), qPrintable(QString::number(clock.elapsed())));
    QVERIFY(beats >= 20);
    QCOMPARE(gServer::iServerError(), 2004);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toLongLong(), ticket);
    QCOMPARE(answers.at(0).at(2).toInt(), 2004);
    QCOMPARE(gServer::iServerStackCommand(), QStringList{QStringLiteral("deleteallnotes")});
}

// The user's Check against a server that takes the connection and says nothing at all.
void tst_ServerFaults::checkOfSilentServerSaysSo()
{
    TestServer server({QStringLiteral("--fault"), QStringLiteral("silent")});
    startClient(server.port());
    engine()->setTickMilliseconds(5);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck(true);
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 2004);
    QTRY_COMPARE(m_alerts.count(), 1);
    QVERIFY2(m_alerts.alerts().at(0).explanation.contains(QLatin1String("did not answer")),
             qPrintable(m_alerts.shown()));
    QVERIFY(m_alerts.alerts().at(0).explanation.contains(QString::number(server.port())));
    // An automatic check that meets the same silence says nothing new.
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QCOMPARE(m_alerts.count(), 1);
}

void tst_ServerFaults::closedPort()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();
    startClient(port);
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 kept = gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    const qint64 cancelled = gServer::iServerCommandPut(QStringLiteral("synchronize"), QString());
    QVERIFY(gServer::iServerCancel(cancelled));
    QVERIFY(finished.wait(2000)); // refused at once, not after the connect limit
    QCOMPARE(gServer::iServerError(), 2001);
    QCOMPARE(gServer::iServerStackCommand(), QStringList{QStringLiteral("deleteallnotes")});
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.at(0).at(0).toLongLong(), cancelled);
    QCOMPARE(answers.at(0).at(2).toInt(), 0);
    QCOMPARE(answers.at(1).at(0).toLongLong(), kept);
    QCOMPARE(answers.at(1).at(2).toInt(), 2001);
}

void tst_ServerFaults::quitMidRun()
{
    TestServer server({QStringLiteral("--fault"), QStringLiteral("silent")});
    startClient(server.port());
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QTRY_VERIFY(gServer::iServerCommunicatorRunning());
    QTRY_COMPARE(server.events(QStringLiteral("in")).size(), 1); // the login went out
    gServer::iServerQuit();
    QVERIFY(!gServer::iServerCommunicatorRunning());
    QCOMPARE(finished.count(), 1);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toLongLong(), ticket);
    QCOMPARE(answers.at(0).at(2).toInt(), 2001);
    // Later puts start nothing.
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(!gServer::iServerCommunicatorRunning());
    QTRY_COMPARE(answers.count(), 2);
    QCOMPARE(answers.at(1).at(2).toInt(), 2001);
}

void tst_ServerFaults::faults_data()
{
    ServerFixture::addTalkFaultRows();
    QTest::newRow("closed-while-idle")
        << QStringList{} << QStringList{"deleteallnotes"} << 0 << QStringList{"deleteallnotes"};
    // A count that is no number reads as 0: the fetch ends at once instead of waiting its limit.
    QTest::newRow("count-not-a-number")
        << QStringList{"reply getnotes abc"} << QStringList{"getnotes"} << 0 << QStringList{"getnotes"};
    QTest::newRow("100000-frames-in-one-write")
        << QStringList{"flood 100000"} << QStringList{"deleteallnotes"} << 0 << QStringList{"deleteallnotes"};
}

void tst_ServerFaults::faults()
{
    QFETCH(QStringList, verbs);
    QFETCH(QStringList, commands);
    QFETCH(int, error);
    QFETCH(QStringList, words);
    TestServer server(withFaults(QStringLiteral("faults.json"), verbs));
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    for (const QString &command : commands)
        gServer::iServerCommandPut(command, QString());
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), error);
    QCOMPARE(server.receivedWords().mid(1), words);
    QVERIFY(!gServer::iServerCommunicatorRunning());
}

// The idle wait after the last reply ends a full idle limit after the last message that did
// something: neither a frame that trickles in byte by byte nor greetings keep the connection open.
void tst_ServerFaults::idleWait_data()
{
    QTest::addColumn<QStringList>("verbs");
    QTest::addColumn<QString>("done"); // the server's event when its talk has ended
    QTest::newRow("drip-ends-the-wait") << QStringList{"interval 100", "drip deleteallnotes"} << "drip";
    // (The client closes before the server's 20 greetings are out: the server logs the close.)
    QTest::newRow("greetings-do-not-keep-it-open")
        << QStringList{"interval 200", "chatter deleteallnotes 20"} << "close";
}

void tst_ServerFaults::idleWait()
{
    QFETCH(QStringList, verbs);
    QFETCH(QString, done);
    TestServer server(withFaults(QStringLiteral("idle.json"), verbs));
    startClient(server.port());
    const double tick = 5; // the idle limit: 1.8 s, each byte and each frame well inside it
    engine()->setTickMilliseconds(tick);
    qint64 ended = 0;
    QObject context;
    connect(engine(), &cServerEngine::runFinished, &context,
            [&ended] { ended = QDateTime::currentMSecsSinceEpoch(); });
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000)); // a connection kept open by the trickle never ends
    QCOMPARE(gServer::iServerError(), 0);
    QTRY_COMPARE(answers.count(), 1);
    QVERIFY(answers.at(0).at(1).toBool());
    QTRY_COMPARE_WITH_TIMEOUT(server.events(done).size(), 1, 30000);
    qint64 lastUseful = 0;
    for (const QJsonObject &out : server.events(QStringLiteral("out"))) {
        if (out.value(QStringLiteral("frame")).toString() != QLatin1String("hello"))
            lastUseful = qMax(lastUseful, out.value(QStringLiteral("t")).toInteger());
    }
    QVERIFY2(ended - lastUseful >= qint64(360 * tick),
             qPrintable(QStringLiteral("ended %1 ms after the last reply").arg(ended - lastUseful)));
    // Greetings after the reply (20 take 4 s): the run ended while they went on.
    if (done == QLatin1String("close"))
        QVERIFY(server.events(QStringLiteral("chatter-done")).isEmpty());
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

// The scenario files that come with the test server, each over two runs.
void tst_ServerFaults::scenarios_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("firstError"); // -1: not looked at
    QTest::addColumn<int>("firstNotes");
    QTest::addColumn<int>("secondNotes");
    // The engine's tick: 5 ms gives a 1.5 s login. The rows that must succeed while the server
    // spaces its writes 100-200 ms apart get a longer one, so a loaded machine does not run out of it.
    QTest::addColumn<int>("tick");
    // The idle wait's own tick: 5 ms ends a run 1.8 s after its last whole message, well after the
    // drip's bytes (100 ms apart, which must not hold the connection) and the delayed replies (200 ms).
    QTest::addColumn<int>("idleTick");
    QTest::newRow("flaky-fetch") << "flaky-fetch.json" << -1 << 0 << 2 << 5 << 5;
    QTest::newRow("silent-then-fine") << "silent-then-fine.json" << 2004 << 0 << 2 << 5 << 5;
    QTest::newRow("slow-talker") << "slow-talker.json" << 0 << 2 << 2 << 30 << 5;
    QTest::newRow("unreliable-network") << "unreliable-network.json" << 0 << 2 << 2 << 10 << 5;
}

void tst_ServerFaults::scenarios()
{
    QFETCH(QString, file);
    QFETCH(int, firstError);
    QFETCH(int, firstNotes);
    QFETCH(int, secondNotes);
    QFETCH(int, tick);
    QFETCH(int, idleTick);
    QJsonArray notes;
    notes.append(
        serverNote(QStringLiteral("000000000001"), QStringLiteral("bob"), b64(QStringLiteral("one"))));
    notes.append(
        serverNote(QStringLiteral("000000000002"), QStringLiteral("bob"), b64(QStringLiteral("two"))));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("scenario.json"), notes),
                       QStringLiteral("--scenario"),
                       QStringLiteral(QUILLET_TESTSERVER_SCENARIOS "/") + file});
    QCOMPARE(server.events(QStringLiteral("scenario")).size(), 1);
    startStore();
    // bob's theme and category are taken as sent, so the import asks nothing more of the server:
    // the slow talker opens a frame it never ends right after its answer, and the reply to a
    // restyled note's report would come inside it, never to be read (2003 on a loaded machine,
    // where the import came after the frame had begun).
    gContacts::ContactsAdd(QStringLiteral("bob"), false, QStringLiteral("b"), {}, {}, {}, {}, {}, false, 0,
                           true, true, {});
    startClient(server.port());
    engine()->setTickMilliseconds(tick);
    engine()->setIdleTickMilliseconds(idleTick);
    MessageLog log;
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    // A failure names what the server received and the run's own log.
    if (firstError >= 0)
        QVERIFY2(gServer::iServerError() == firstError,
                 qPrintable(QStringLiteral("code %1; server received: %2; log:\n%3")
                                .arg(gServer::iServerError())
                                .arg(server.receivedWords().join(QLatin1Char(' ')), log.text().right(3000))));
    QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), firstNotes);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), secondNotes);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

void tst_ServerFaults::closeMidBatch()
{
    QJsonArray notes;
    notes.append(
        serverNote(QStringLiteral("000000000001"), QStringLiteral("bob"), b64(QStringLiteral("one"))));
    notes.append(
        serverNote(QStringLiteral("000000000002"), QStringLiteral("bob"), b64(QStringLiteral("two"))));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("half.json"), notes),
                       QStringLiteral("--fault"), QStringLiteral("half getnotes")});
    startStore();
    gPreferences::gPref().DeleteAfterLoad = true;
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 0);
    QVERIFY(!server.receivedWords().contains(QStringLiteral("deleteallloadednotes")));
    // The next run brings the whole batch.
    server.verb(QStringLiteral("clear"));
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), 2); // the start-up fault, then this
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 2);
}

void tst_ServerFaults::unwritableNotesFileKeepsTheServerCopy()
{
    QJsonArray notes;
    notes.append(
        serverNote(QStringLiteral("000000000003"), QStringLiteral("bob"), b64(QStringLiteral("three"))));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("unwritable.json"), notes)});
    startStore();
    gPreferences::gPref().DeleteAfterLoad = true;
    // A folder where the notes file was: every write of it fails.
    QFile::remove(notesPath());
    QVERIFY(QDir().mkpath(notesPath()));
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 1);
    QVERIFY(!server.receivedWords().contains(QStringLiteral("deleteallloadednotes")));
    QVERIFY(QDir(notesPath()).removeRecursively());
}

void tst_ServerFaults::wrongKeyThenRightKey()
{
    cPreferences &prefs = gPreferences::gPref();
    prefs.Encrypt = true;
    prefs.EncryptKey = QStringLiteral("right");
    const QString wire =
        gServer::iServerCryptEncode(QStringLiteral("the real text"), QStringLiteral("alice"));
    QJsonArray notes;
    notes.append(serverNote(QStringLiteral("000000000005"), QStringLiteral("alice"), wire));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("keys.json"), notes)});
    startStore();
    prefs.EncryptKey = QStringLiteral("wrong");
    prefs.DeleteAfterLoad = true;
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    const auto note = [] {
        return zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000005"));
    };
    QVERIFY(note());
    QVERIFY(note()->Message.startsWith(QLatin1String("WARNING")));
    QVERIFY(!server.receivedWords().contains(QStringLiteral("deleteallloadednotes")));
    prefs.EncryptKey = QStringLiteral("right");
    gServer::iServerSynchronize();
    QVERIFY(finished.wait(30000));
    QCOMPARE(note()->Message, QStringLiteral("the real text"));
}

void tst_ServerFaults::unaskedRefresh()
{
    TestServer server(withFaults(QStringLiteral("unasked.json"), {}));
    startStore(heldNote("000000000007", "H", "mine") + heldNote("000000000008", "S", "old"));
    for (const char *id : {"000000000007", "000000000008"})
        server.verb(QStringLiteral("unasked refreshnote:3.0=%1\\x040\\x042024-01-01 10:00:00\\x04%2")
                        .arg(QLatin1String(id), b64(QStringLiteral("changed"))));
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), 2);
    startClient(server.port());
    // The 2 ms tick gives the login 0.6 s, which a loaded machine can miss; 20 ms gives it 6 s, and
    // the run is stopped once answered, so the longer idle wait is never waited out.
    engine()->setTickMilliseconds(20);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    QSignalSpy answered(engine(), &cServerEngine::commandFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
    engine()->stopRun({});
    QVERIFY(finished.size() == 1 || finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 0);
    QCOMPARE(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000007"))->Message,
             QStringLiteral("mine"));
    QCOMPARE(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000008"))->Message,
             QStringLiteral("changed"));
}

void tst_ServerFaults::cancelAfterWrite()
{
    TestServer server(withFaults(QStringLiteral("cancel.json"), {QStringLiteral("delay 300")}));
    startClient(server.port());
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 written = gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QTRY_COMPARE(server.receivedWords().size(), 2); // login and the request
    QVERIFY(!gServer::iServerCancel(written));
    QVERIFY(finished.wait(30000));
    QCOMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toLongLong(), written);
    QVERIFY(answers.at(0).at(1).toBool());
}

void tst_ServerFaults::stopRunEndsRun()
{
    TestServer server({QStringLiteral("--fault"), QStringLiteral("silent")});
    startClient(server.port());
    engine()->setTickMilliseconds(50); // the login wait alone would last 15 s
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QTRY_VERIFY(gServer::iServerCommunicatorRunning());
    QTRY_COMPARE(server.events(QStringLiteral("in")).size(), 1);
    bool ended = false;
    gServer::iServerStopRun([&ended] { ended = true; });
    QVERIFY(finished.wait(3000));
    QVERIFY(ended);
    QCOMPARE(gServer::iServerError(), 2004);
    QCOMPARE(gServer::iServerStackCommand(), QStringList{QStringLiteral("deleteallnotes")});
}

QUILLET_TEST_MAIN(tst_ServerFaults)
#include "tst_serverfaults.moc"

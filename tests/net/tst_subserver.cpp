#include "QuilletTest.h"
#include "ScriptedPeer.h"
#include "ServerTestCase.h"
#include "TestServer.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/cUserListRequest.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/DnsServiceDiscovery.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>

#include <tuple>

using namespace QuilletTest;

namespace {

const QChar kSep(4);
const QString kType = QStringLiteral("_quilletsubs._tcp.");

cServerEngine *engine()
{
    return gQLSSServer::gQLSServerEngine();
}

// A login or a reply gets 12 s (the test server is a program of its own, slow under a loaded
// sanitizer run; the sub-server client waits 600 ticks for them, the online one 300), while a run
// still ends 0.72 s after its last reply.
void answersGetTime(cServerEngine *client)
{
    client->setTickMilliseconds(client == gServer::iServerEngine() ? 40 : 20);
    client->setIdleTickMilliseconds(2);
}

// The wait under way can only run out (the peer refused, closed or stays silent): 1.2 s, not 12 s.
void waitRunsOut(cServerEngine *client)
{
    client->setTickMilliseconds(2);
}

// A refused command's reply wait runs out before the run goes on: that wait is short, and the next
// command written has the long one again. The connections last as long as context.
void refusalWaitsShort(cServerEngine *client, QObject *context)
{
    QObject::connect(client, &cServerEngine::commandWritten, context, [client] { answersGetTime(client); });
    QObject::connect(client, &cServerEngine::commandFinished, context, [client](qint64, bool ok, int) {
        if (!ok && client->running())
            waitRunsOut(client);
    });
}

// The chosen sub-server found at this port of loopback, as discovery would have found it.
void foundAt(int port, const QString &name = QStringLiteral("Office"))
{
    gQLSS::gQLSSInit();
    gQLSS::gQLSSServiceResolved(name + QStringLiteral(";testhost;Y"), kType, QStringLiteral("local."),
                                QStringLiteral("127.0.0.1"), port, QStringLiteral("f1|f2"));
}

} // namespace

class tst_SubServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queue_data();
    void queue();
    void wire();
    void roundTrip_data();
    void roundTrip();
    void loginErrorShownOnce();
    void dialogTitle_data();
    void dialogTitle();
    void discovery_data();
    void discovery();
    void userList_data();
    void userList();
    void announcedOnTheNetwork();
    void quitEndsTheBrowse();
    void syncNote_data();
    void syncNote();
    void refreshTime_data();
    void refreshTime();
    void encoding_data();
    void encoding();
    void import_data();
    void import();
    void twoServersNumberAlike();
    void numberedAgain_data();
    void numberedAgain();
    void faults_data();
    void faults();
    void closeMidBatch();
    void batchOpensInPlace_data();
    void batchOpensInPlace();
    void putAfterSignUp_data();
    void putAfterSignUp();
    void putAtRunEnd_data();
    void putAtRunEnd();
    void slowAndFloodingPeers_data();
    void slowAndFloodingPeers();
    void runs_data();
    void runs();
    void getNotesRequest_data();
    void getNotesRequest();
    void getNotesCreateFolds();
    void loginOffsetNow_data();
    void loginOffsetNow();

private:
    void startStore(const QByteArray &notes = {});
    QString writeState(const QString &notes);
    static QString notesPath() { return ServerFixture::notesFilePath(); }
    AlertSink m_alerts;
};

void tst_SubServer::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_SubServer::init()
{
    cPreferences &prefs = ServerFixture::resetStores();
    prefs.SubServerName = QStringLiteral("Office");
    prefs.SubServerUserName = QStringLiteral("alice");
    prefs.SubServerPassword = QStringLiteral("alicepw");
    prefs.UserName = QStringLiteral("alice-online");
    gQLSSServer::gQLSServerQuit();
    gQLSS::gQLSSInit();
    answersGetTime(engine());
    engine()->setStepMilliseconds(5);
    m_alerts.clear();
}

void tst_SubServer::cleanup()
{
    gQLSSServer::gQLSServerQuit();
    gServer::iServerQuit();
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

void tst_SubServer::startStore(const QByteArray &notes)
{
    ServerFixture::loadNotesFile(notes);
}

// Puts before any run takes them: the queue the next run would serve.
void tst_SubServer::queue_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QStringList>("puts"); // "command=value"
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<int>("startup"); // 0: no start-up synchronisation, 1: synchronize, 2: and deleted too
    QTest::addColumn<bool>("quitAfter");
    QTest::newRow("no-account-drops")
        << "" << false << QStringList{"putnote=x"} << QStringList() << 0 << false;
    QTest::newRow("getnotes-kept-once-last")
        << "alice" << false << QStringList{"getnotes=", "deletenote=A", "getnotes="}
        << QStringList{"deletenote=A", "getnotes="} << 0 << false;
    // A waiting fetch is kept, behind the new command.
    QTest::newRow("getnotes-stays-behind-put") << "alice" << false << QStringList{"getnotes=", "putnote=x"}
                                               << QStringList{"putnote=x", "getnotes="} << 0 << false;
    QTest::newRow("registration-empties-ignores-gate")
        << "" << true << QStringList{"newcontact=a", "register=r"} << QStringList{"register=r"} << 0 << false;
    QTest::newRow("start-up-synchronize-first") << "alice" << false << QStringList{"getnotes="}
                                                << QStringList{"synchronize=", "getnotes="} << 1 << false;
    QTest::newRow("start-up-synchronize-deleted-too")
        << "alice" << false << QStringList() << QStringList{"synchronize=", "synchronizedeleted="} << 2
        << false;
    QTest::newRow("start-up-without-account") << "" << false << QStringList() << QStringList() << 2 << false;
    QTest::newRow("quit-without-run-keeps-entries")
        << "alice" << false << QStringList{"deletenote=A"} << QStringList{"deletenote=A"} << 0 << true;
}

void tst_SubServer::queue()
{
    QFETCH(QString, user);
    QFETCH(bool, registering);
    QFETCH(QStringList, puts);
    QFETCH(QStringList, queued);
    QFETCH(int, startup);
    QFETCH(bool, quitAfter);
    cPreferences &prefs = gPreferences::gPref();
    prefs.SubServerUserName = user;
    prefs.SynchronizeStartup = startup > 0;
    prefs.SynchronizeDeletedStartup = startup > 1;
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerSetRegistering(registering);
    for (const QString &put : puts)
        gQLSSServer::gQLSServerCommandPut(put.section(QLatin1Char('='), 0, 0),
                                          put.section(QLatin1Char('='), 1));
    if (quitAfter) {
        gQLSSServer::gQLSServerSetError(2003);
        gQLSSServer::gQLSServerQuit(); // before the armed run's turn: no run was active
        QCOMPARE(gQLSSServer::gQLSServerError(), 0);
        QVERIFY(!gQLSSServer::gQLSServerRegistering());
    }
    if (puts.isEmpty()) {
        // Start-up entries start no run: a run armed now would have started (and, with no sub-server
        // found, ended) before a zero timer set after it.
        bool turned = false;
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(finished.isEmpty());
        QVERIFY(!gQLSSServer::gQLSServerCommunicatorRunning());
    }
    QStringList got;
    const QStringList commands = gQLSSServer::gQLSServerStackCommand();
    const QStringList values = gQLSSServer::gQLSServerStackCommandValue();
    for (qsizetype i = 0; i < commands.size(); ++i)
        got << commands.at(i) + QLatin1Char('=') + values.at(i);
    QCOMPARE(got, queued);
    gQLSSServer::gQLSServerSetRegistering(false);
}

// What the sub-server receives: version 3.1, six login fields, seven change fields, ten put fields.
void tst_SubServer::wire()
{
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--seed"),
                       QStringLiteral("demo")});
    startStore();
    foundAt(server.port());
    // A wrong password: an empty one is never sent.
    gPreferences::gPref().SubServerPassword = QStringLiteral("wrongpw");
    gQLSSServer::gQLSServerInit();
    QObject waits;
    refusalWaitsShort(engine(), &waits); // the empty putnote is refused
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(30000));
    // The server's own log line comes through its output, which may arrive after the run's end.
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("login")).isEmpty(), 20000);
    const QList<QJsonObject> logins = server.events(QStringLiteral("login"));
    QCOMPARE(logins.first().value(QStringLiteral("fields")).toInt(), 6);
    QCOMPARE(logins.first().value(QStringLiteral("password")).toString(), QStringLiteral("wrongpw"));
    QCOMPARE(logins.first().value(QStringLiteral("offset")).toString(),
             QString::number(engine()->secondsFromGMT()));
    QCOMPARE(gQLSSServer::gQLSServerError(), 1113);

    gPreferences::gPref().SubServerPassword = QStringLiteral("alicepw");
    gQLSSServer::gQLSServerCommandPut(QStringLiteral("changenote"),
                                      QStringList{"0001", "dGV4dA==", "Aqua", "Work", "123"}.join(kSep));
    QVERIFY(finished.wait(30000));
    gQLSSServer::gQLSServerCommandPut(QStringLiteral("putnote"), QString());
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedWords().count(QStringLiteral("putnote")), 1, 20000);

    for (const QString &frame : server.received())
        QVERIFY2(frame.section(QLatin1Char('='), 0, 0).endsWith(QLatin1String(":3.1")), qPrintable(frame));
    const QString change = server.received().filter(QStringLiteral("changenote:")).value(0);
    QCOMPARE(change.section(QLatin1Char('='), 1).split(kSep),
             QStringList({"0001", "dGV4dA==", "Aqua", "Work", "123", "Work", ""}));
    QCOMPARE(server.receivedWords().count(QStringLiteral("putnote")), 1);
    for (const QJsonObject &fault : server.events(QStringLiteral("fault")))
        QVERIFY2(!fault.value(QStringLiteral("text")).toString().contains(QLatin1String("fields")),
                 qPrintable(fault.value(QStringLiteral("text")).toString()));
}

void tst_SubServer::roundTrip_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("plain") << false;
    QTest::newRow("encrypted") << true;
}

// The core sends to its own sub-server name and fetches the note back: an "L" note with the text,
// and with DeleteAfterLoad nothing stays on the server.
void tst_SubServer::roundTrip()
{
    QFETCH(bool, encrypted);
    const QString state = home().path() + QStringLiteral("/subserver.json");
    {
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"accounts":[{"id":"1","user":"alice","password":"alicepw","credits":0,"notes":[]}],)"
                   R"("vouchers":{},"next":1})");
    }
    TestServer server(
        {QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"), state});
    startStore();
    foundAt(server.port());
    cPreferences &prefs = gPreferences::gPref();
    prefs.DeleteAfterLoad = true;
    prefs.Encrypt = encrypted;
    if (encrypted)
        prefs.EncryptKey = QStringLiteral("own secret");
    gQLSSServer::gQLSServerInit();
    const QString text = QStringLiteral("to myself ü");
    const QString wire = gQLSSServer::gQLSServerCryptEncode(text, QStringLiteral("alice"));
    QCOMPARE(wire.endsWith(QLatin1String("<ENCRYPTED>"), Qt::CaseInsensitive), encrypted);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 ticket = gQLSSServer::gQLSServerCommandPut(
        QStringLiteral("putnote"), QStringList{"alice", wire, "Default", "Default",
                                               zOrovGlobals::zOrovCRCCalculate(text), "", "", "", ""}
                                       .join(kSep));
    QVERIFY(ticket != 0);
    QVERIFY(finished.wait(30000));
    QCOMPARE(gQLSSServer::gQLSServerError(), 0);
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(30000));
    QCOMPARE(gQLSSServer::gQLSServerError(), 0);
    const auto notes = zOrovGlobals::iNotes()->NoteArray;
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.first()->Message, text);
    QCOMPARE(notes.first()->Origin, QStringLiteral("L"));
    QCOMPARE(server.receivedWords().count(QStringLiteral("deleteallloadednotes")), 1);
}

// A refused login is told once; the next automatic check tells nothing; the user's check again.
void tst_SubServer::loginErrorShownOnce()
{
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--seed"),
                       QStringLiteral("demo")});
    startStore();
    foundAt(server.port());
    gPreferences::gPref().SubServerPassword = QStringLiteral("wrong");
    gQLSSServer::gQLSServerInit();
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerCheck(true);
    QVERIFY(finished.wait(30000));
    QCOMPARE(gQLSSServer::gQLSServerError(), 1113);
    QTRY_COMPARE(m_alerts.count(), 1);
    QCOMPARE(m_alerts.alerts().first().message, QStringLiteral("Office: Server connection error"));
    QVERIFY(m_alerts.alerts().first().explanation.contains(QLatin1String("[1113]")));
    gQLSSServer::gQLSServerCheck(false);
    QVERIFY(finished.wait(30000));
    // A dialog is posted on the next turn, before a zero timer set now: none may come.
    bool turned = false;
    QTimer::singleShot(0, this, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(m_alerts.count(), 1);
    gQLSSServer::gQLSServerCheck(true);
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(m_alerts.count(), 2);
}

void tst_SubServer::dialogTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QString>("title");
    QTest::newRow("no-server-name") << ""
                                    << ""
                                    << ": Server connection error";
    QTest::newRow("named") << "Office"
                           << ""
                           << "Office: Server connection error";
    QTest::newRow("signup-text-wins") << "Office"
                                      << "Name taken"
                                      << "Signup error";
}

void tst_SubServer::dialogTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, pending);
    QFETCH(QString, title);
    gPreferences::gPref().SubServerName = name;
    App::instance()->ErrorText = pending;
    gQLSSServer::gQLSServerErrorDialog(QString(), QString());
    QCOMPARE(m_alerts.count(), 1);
    QCOMPARE(m_alerts.alerts().first().message, title);
    QVERIFY(App::instance()->ErrorText.isEmpty());
}

// Found, lost and resolved events ("f name" / "l name" / "r name address port"), then what the
// program sees: the chosen server's address and port and the pop-up's rows and selection.
void tst_SubServer::discovery_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("selected");
    QTest::newRow("nothing-found") << "Office" << QStringList() << "0.0.0.0" << 12330 << QStringList() << -1;
    QTest::newRow("not-offered") << "Office" << QStringList{"r Office;h;N 10.0.0.1 1"} << "0.0.0.0" << 12330
                                 << QStringList() << -1;
    QTest::newRow("found") << "office" << QStringList{"r Office;h;Y 10.0.0.1 4000"} << "10.0.0.1" << 4000
                           << QStringList{"Office"} << 0;
    QTest::newRow("one-name-two-addresses-earliest-wins")
        << "Office" << QStringList{"r Office;a;Y 10.0.0.1 4000", "r Office;b;Y 10.0.0.2 5000"} << "10.0.0.1"
        << 4000 << QStringList{"Office", "Office"} << 1;
    QTest::newRow("two-ports-one-host")
        << "Second" << QStringList{"r First;h;Y 10.0.0.1 4000", "r Second;h2;Y 10.0.0.1 4002"} << "10.0.0.1"
        << 4002 << QStringList{"Second", "First"} << 0;
    QTest::newRow("same-address-and-port-once")
        << "Office" << QStringList{"r Office;h;Y 10.0.0.1 4000", "r Other;h;Y 10.0.0.1 4000"} << "10.0.0.1"
        << 4000 << QStringList{"Office"} << 0;
    QTest::newRow("loss-removes-only-its-own")
        << "Office" << QStringList{"r Office;h;Y 10.0.0.1 4000", "r Other;h;Y 10.0.0.2 4000", "l Other;h;Y"}
        << "10.0.0.1" << 4000 << QStringList{"Office"} << 0;
    QTest::newRow("bar-in-a-name-shifts-nothing")
        << "A|B" << QStringList{"r A|B;h;Y 10.0.0.3 4100"} << "10.0.0.3" << 4100 << QStringList{"A|B"} << 0;
    QTest::newRow("any-address-refused")
        << "Office" << QStringList{"r Office;h;Y 0.0.0.0 4000"} << "0.0.0.0" << 12330 << QStringList() << -1;
}

void tst_SubServer::discovery()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, events);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QStringList, rows);
    QFETCH(int, selected);
    gPreferences::gPref().SubServerName = chosen;
    for (const QString &event : events) {
        const QStringList f = event.split(QLatin1Char(' '));
        if (f.at(0) == QLatin1String("r"))
            gQLSS::gQLSSServiceResolved(f.at(1), kType, QStringLiteral("local."), f.at(2), f.at(3).toInt(),
                                        QStringLiteral("x|y"));
        else
            gQLSS::gQLSSServiceLost(f.at(1), kType, QStringLiteral("local."));
    }
    QCOMPARE(gQLSS::gQLSSGetAddress(), address);
    QCOMPARE(gQLSS::gQLSSGetPort(), port);
    QComboBox popup;
    gQLSS::gQLSSFillPopup(&popup);
    QStringList shown;
    for (int i = 0; i < popup.count(); ++i)
        shown << popup.itemText(i);
    QCOMPARE(shown, rows);
    QCOMPARE(popup.currentIndex(), selected);
}

// A scripted peer on loopback sends the user list in chunks.
void tst_SubServer::userList_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("close");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");
    // Neither an end mark nor a close nor the cap: only the silence limit ends the list, so that
    // row's limit is short; every other row has the shipped one, which a loaded machine never meets.
    QTest::addColumn<bool>("endsInSilence");
    QTest::newRow("end-mark-alone") << QByteArrayList{"\x01"} << false << QStringList() << true << false;
    QTest::newRow("mark-in-last-chunk") << QByteArrayList{"Ann Lee,ann\rBo", "b,bob\r\x01"} << false
                                        << QStringList{"Ann Lee,ann", "Bob,bob"} << true << false;
    QTest::newRow("crlf-never-completes")
        << QByteArrayList{"Ann,ann\r\n\x01"} << true << QStringList{"Ann,ann"} << false << false;
    QTest::newRow("empty-display-name-kept")
        << QByteArrayList{",carl\r\x01"} << false << QStringList{",carl"} << true << false;
    QTest::newRow("utf8-name") << QByteArrayList{"J\xc3\xbcrgen,jj\r\x01"} << false
                               << QStringList{"J\u00fcrgen,jj"} << true << false;
    QTest::newRow("silent-closed-at-limit")
        << QByteArrayList{"Ann,ann\r"} << false << QStringList{"Ann,ann"} << false << true;
    QTest::newRow("over-4-MiB-closed")
        << QByteArrayList{QByteArray(5 * 1024 * 1024, 'u')} << false << QStringList() << false << false;
    // A million short names in under 4 MiB: the first ones are kept, the list ends as sent.
    QByteArray million;
    for (int i = 0; i < 1000000; ++i)
        million += "a,b\r";
    QTest::newRow("million-names-cut")
        << QByteArrayList{million + '\x01'} << false
        << QStringList(cUserListRequest::kMaxUsers, QStringLiteral("a,b")) << true << false;
}

void tst_SubServer::userList()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, close);
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    QFETCH(bool, endsInSilence);
    gQLSS::gQLSSBuildUserlistAdd(QStringLiteral("old line"));
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        QTcpSocket *socket = peer.nextPendingConnection();
        for (const QByteArray &chunk : std::as_const(chunks)) {
            socket->write(chunk);
            socket->flush();
        }
        if (close)
            socket->disconnectFromHost();
    });
    QTimer refresher;
    refresher.setInterval(20000);
    cUserListRequest request;
    request.Refresher = &refresher;
    if (endsInSilence)
        request.setSilenceLimit(300);
    QSignalSpy finished(&request, &cUserListRequest::finished);
    request.start(QStringLiteral("127.0.0.1"), peer.serverPort());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), complete);
    QCOMPARE(gQLSS::gQLSSUserlist().size(), lines.size());
    QCOMPARE(gQLSS::gQLSSUserlist(), lines);
    QCOMPARE(refresher.interval(), complete ? 200 : 20000);
    QCOMPARE(request.cut(), lines.size() == cUserListRequest::kMaxUsers);
    // What the send window tells of the cut.
    QCOMPARE(gQLSS::gQLSSUserlistLeftOut(), request.cut() ? 1000000 - cUserListRequest::kMaxUsers : 0);
}

// Two test servers announce themselves through the test network's avahi-daemon: both are found at
// the namespace's address with their ports; when one stops, only it goes.
void tst_SubServer::announcedOnTheNetwork()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the private test network with its avahi-daemon");
    auto first =
        std::make_unique<TestServer>(QStringList{QStringLiteral("--subserver"), QStringLiteral("One")});
    TestServer second({QStringLiteral("--subserver"), QStringLiteral("Two")});
    QTRY_VERIFY_WITH_TIMEOUT(!first->events(QStringLiteral("announced")).isEmpty() &&
                                 !second.events(QStringLiteral("announced")).isEmpty(),
                             15000);
    gQLSS::gQLSSBrowse();
    QList<int> expected{first->port(), second.port()};
    std::sort(expected.begin(), expected.end());
    // Other test programs announce on the same daemon (a copy of this one too, under the same
    // names): only this test's own servers count, known by their ports.
    const QList<int> own = expected;
    const auto ownEntries = [&own] {
        QList<gQLSS::Entry> found;
        for (const gQLSS::Entry &entry : gQLSS::gQLSSList())
            if (own.contains(entry.port) &&
                (entry.name == QLatin1String("One") || entry.name == QLatin1String("Two")))
                found << entry;
        return found;
    };
    const auto ports = [&ownEntries] {
        QList<int> found;
        for (const gQLSS::Entry &entry : ownEntries())
            found << entry.port;
        std::sort(found.begin(), found.end());
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(ports(), expected, 20000);
    for (const gQLSS::Entry &entry : ownEntries()) {
        QCOMPARE(entry.address, QStringLiteral("10.250.0.1"));
        QCOMPARE(entry.txt1, QStringLiteral("f1"));
        QCOMPARE(entry.txt2, QStringLiteral("f2"));
    }
    const int gone = first->port();
    first.reset();
    QTRY_COMPARE_WITH_TIMEOUT(ports(), QList<int>{second.port()}, 20000);
    QVERIFY(gone != second.port());
}

// A program that has quit, or gone to sleep, asks the local network nothing more: a browse left
// running resolves every sub-server that comes and goes, and each of those calls waits on the
// daemon in the program's one thread.
void tst_SubServer::quitEndsTheBrowse()
{
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV"))
        QSKIP("needs the private test network with its avahi-daemon");
    const auto running = [] {
        int count = 0;
        for (const DnsServiceDiscovery *operation : qApp->findChildren<DnsServiceDiscovery *>())
            count += operation->running() ? 1 : 0;
        return count;
    };
    QCOMPARE(running(), 0);
    foundAt(4000);
    gQLSS::gQLSSBrowse();
    // A server reported found whose resolve is still open.
    gQLSS::gQLSSServiceFound(QStringLiteral("Nobody;nohost;Y"), kType, QStringLiteral("local."));
    QCOMPARE(running(), 2);
    gQLSSServer::gQLSServerQuit();
    QCOMPARE(running(), 0);
    // What was found stays chosen until the next start.
    QCOMPARE(gQLSS::gQLSSGetPort(), 4000);
    // And the next browse works as before.
    gQLSS::gQLSSBrowse();
    QCOMPARE(running(), 1);
    gQLSSServer::gQLSServerQuit();
    QCOMPARE(running(), 0);
}

// One synchronisation entry against the held note: only a sub-server note is touched; an equal checksum
// takes the server's theme and category, a different one asks for the whole note.
void tst_SubServer::syncNote_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("sameChecksum");
    QTest::addColumn<bool>("refreshAsked");
    QTest::addColumn<bool>("themeTaken");
    QTest::newRow("subserver-note-checksum-differs") << "L" << false << true << false;
    QTest::newRow("subserver-note-checksum-equal") << "L" << true << false << true;
    QTest::newRow("online-note-untouched") << "S" << false << false << false;
    QTest::newRow("local-note-untouched") << "H" << true << false << false;
}

void tst_SubServer::syncNote()
{
    QFETCH(QString, origin);
    QFETCH(bool, sameChecksum);
    QFETCH(bool, refreshAsked);
    QFETCH(bool, themeTaken);
    startStore();
    gQLSSServer::gQLSServerInit();
    zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("held text"), QString(), QString());
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->NoteArray.constFirst();
    note->Origin = origin;
    const QString checksum =
        sameChecksum ? zOrovGlobals::zOrovCRCGet(note->ID) : QStringLiteral("000000000000001");
    engine()->iServerSyncNote(QStringList{note->ID, checksum, "Sky", "Work"}.join(kSep));
    QCOMPARE(gQLSSServer::gQLSServerStackCommand().contains(QStringLiteral("refreshnote")), refreshAsked);
    QCOMPARE(note->Category == QLatin1String("Work"), themeTaken);
    QCOMPARE(note->Theme == QLatin1String("Sky"), themeTaken);
}

void tst_SubServer::refreshTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("gmt");
    QTest::addColumn<QString>("local");
    QTest::newRow("fixed-offset") << QByteArray("Etc/GMT-1") << "2009-03-01 12:00:00"
                                  << "2009-03-01 13:00:00";
    QTest::newRow("berlin-summer") << QByteArray("Europe/Berlin") << "2009-07-01 10:00:00"
                                   << "2009-07-01 12:00:00";
    QTest::newRow("berlin-winter") << QByteArray("Europe/Berlin") << "2009-01-15 10:00:00"
                                   << "2009-01-15 11:00:00";
    QTest::newRow("zero-date-unchanged") << QByteArray("Europe/Berlin") << "0000-00-00 00:00:00"
                                         << "0000-00-00 00:00:00";
    // The GMT clock shows a time that Berlin's clock skips.
    QTest::newRow("berlin-gmt-in-local-gap") << QByteArray("Europe/Berlin") << "2009-03-29 02:30:00"
                                             << "2009-03-29 04:30:00";
    QTest::newRow("berlin-overlap-second") << QByteArray("Europe/Berlin") << "2009-10-25 01:30:00"
                                           << "2009-10-25 02:30:00";
}

void tst_SubServer::refreshTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, gmt);
    QFETCH(QString, local);
    const PinnedZone pinned(zone);
    const QString record = QStringList{"0001", "0", gmt, "dGV4dA=="}.join(kSep);
    QCOMPARE(cServerEngine::completeRefreshNoteAtMoment(record),
             QStringList({"0001", "0", local, "dGV4dA=="}).join(kSep));
}

QUILLET_TEST_MAIN(tst_SubServer)
#include "tst_subserver.moc"

void tst_SubServer::encoding_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("wire"); // empty: plain Base64 of the text
    const QString hello = QStringLiteral("87n29xtxDYdnonrbfv7o8D9TIrCXni4eE0fpr4Vk4U8=<ENCRYPTED>");
    // The own name here is the sub-server account's; the online account's name is a stranger's.
    QTest::newRow("own-name-encrypt-on") << true << "ALICE" << hello;
    QTest::newRow("own-name-encrypt-off") << false << "alice" << QString();
    QTest::newRow("online-name-is-not-own") << true << "alice-online" << QString();
    QTest::newRow("contact-key-encrypt-off") << false << "carol" << hello;
    QTest::newRow("contact-key-encrypt-on") << true << "Carol" << hello;
    QTest::newRow("stranger") << true << "dave" << QString();
}

// Sub-server notes are encoded under the sub-server account's own name, a contact's key or none,
// with the same known answers as the online server's.
void tst_SubServer::encoding()
{
    QFETCH(bool, encrypt);
    QFETCH(QString, recipient);
    QFETCH(QString, wire);
    cPreferences &prefs = gPreferences::gPref();
    prefs.Encrypt = encrypt;
    prefs.EncryptKey = QStringLiteral("k");
    gContacts::Contact carol;
    carol.User = QStringLiteral("carol");
    carol.Name = QStringLiteral("Carol");
    carol.Key = QStringLiteral("k");
    gContacts::ContactsAdd(carol);
    const QString text = QStringLiteral("Hello");
    const QString encoded = gQLSSServer::gQLSServerCryptEncode(text, recipient);
    QCOMPARE(encoded, wire.isEmpty() ? QString::fromLatin1(text.toUtf8().toBase64()) : wire);
    bool ok = false;
    QCOMPARE(gQLSSServer::gQLSServerCryptDecode(encoded, recipient, &ok), text);
    QVERIFY(ok);
}

void tst_SubServer::import_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("heldOrigin");
    QTest::addColumn<bool>("blacklisted");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("restyle"); // the "changethemegroup" value queued, "" for none
    QTest::addColumn<QString>("sentTheme");
    QTest::addColumn<bool>("packed"); // the record carries a packed theme
    const QString id = QStringLiteral("012345678901");
    const QString fixed = id + kSep + QStringLiteral("Default") + kSep + QStringLiteral("Default");
    // The own name here is the sub-server account's: its notes keep their theme; the online
    // account's name is a new sender's, which gets the defaults.
    QTest::newRow("own-sub-server-name-keeps-theme")
        << "alice"
        << "" << false << "Yellow"
        << "new" << true << id + kSep + QStringLiteral("Yellow") + kSep + QStringLiteral("Default")
        << "Yellow.x" << false;
    QTest::newRow("online-name-is-a-new-sender") << "alice-online"
                                                 << "" << false << "Default"
                                                 << "new" << true << fixed << "Yellow.x" << false;
    QTest::newRow("contact-accepts-category-not-theme")
        << "dave"
        << "" << false << "Default"
        << "new" << true << id + kSep + QStringLiteral("Default") + kSep + QStringLiteral("Work")
        << "Yellow.x" << false;
    QTest::newRow("blacklisted") << "mallory"
                                 << "" << true << ""
                                 << "" << false << ""
                                 << "Yellow.x" << false;
    // Another note under the identifier: the held one keeps on under a number of its own.
    QTest::newRow("held-L-other-note-kept") << "carol"
                                            << "L" << false << "Default"
                                            << "new" << true << fixed << "Yellow.x" << false;
    // Both servers number from 1: a note of another origin under the identifier stays beside the new one.
    QTest::newRow("held-S-kept-beside") << "carol"
                                        << "S" << false << "Default"
                                        << "new" << true << fixed << "Yellow.x" << false;
    QTest::newRow("held-H-kept-beside") << "carol"
                                        << "H" << false << "Default"
                                        << "new" << true << fixed << "Yellow.x" << false;
    // A theme that comes packed is stored under the sender's name, whatever name it was sent under.
    QTest::newRow("packed-theme-takes-sender-name") << "u42"
                                                    << "" << false << "Aqua.u42"
                                                    << "new" << true << ""
                                                    << "Aqua.u17" << true;
}

// A fetched record becomes an "L" note under the receive rules; only an "L" note of the same
// identifier is replaced.
void tst_SubServer::import()
{
    QFETCH(QString, from);
    QFETCH(QString, heldOrigin);
    QFETCH(bool, blacklisted);
    QFETCH(QString, theme);
    QFETCH(QString, text);
    QFETCH(bool, imported);
    QFETCH(QString, restyle);
    QFETCH(QString, sentTheme);
    QFETCH(bool, packed);
    const QString id = QStringLiteral("012345678901");
    // The themes store only where a theme is unpacked: without one, sent theme names are kept as they are.
    const auto releaseThemes = qScopeGuard([] { gTheme::ThemeRelease(); });
    if (packed)
        gTheme::ThemeInit();
    const QString packedTheme = packed ? gTheme::ThemePack(QStringLiteral("Ocean")) : QString();
    QVERIFY(!packed || !packedTheme.isEmpty());
    startStore(heldOrigin.isEmpty()
                   ? QByteArray()
                   : "<note id=\"" + id.toLatin1() + "\" from=\"bob\" origin=\"" + heldOrigin.toLatin1() +
                         "\" message=\"" + QByteArray("old").toBase64() +
                         "\" category=\"Default\" theme=\"Default\"/>");
    if (blacklisted)
        gContacts::ContactsAdd(QStringLiteral("mallory"), true, QStringLiteral("m"), {}, {}, {}, {}, {},
                               false, 0, false, false, {});
    gContacts::ContactsAdd(QStringLiteral("dave"), false, QStringLiteral("d"), {}, {}, {},
                           QStringLiteral("Default"), {}, false, 0, true, false, {});
    gContacts::ContactsAdd(QStringLiteral("u42"), false, QStringLiteral("u42"), {}, {}, {}, {}, {}, false, 0,
                           true, true, {});
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerQuit(); // puts wait without a run
    const QString record = QStringList{id,          from,
                                       QString(),   QStringLiteral("2024-01-01 10:00:00"),
                                       QString(),   QString::fromLatin1(QByteArray("new").toBase64()),
                                       sentTheme,   QStringLiteral("Work"),
                                       packedTheme, QString()}
                               .join(kSep);
    QCOMPARE(engine()->iServerOpenWindow(record), imported || blacklisted);
    QCOMPARE(gQLSSServer::gQLSServerStackCommandValue().value(0), restyle);
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(id);
    if (blacklisted) {
        QVERIFY(!note);
        return;
    }
    QVERIFY(note);
    QCOMPARE(note->Message, text);
    if (!imported) {
        QCOMPARE(note->Origin, heldOrigin);
        return;
    }
    QCOMPARE(note->Origin, QStringLiteral("L"));
    QCOMPARE(note->Theme, theme);
    if (!heldOrigin.isEmpty() && heldOrigin != QLatin1String("L")) {
        const std::shared_ptr<cNote> held = zOrovGlobals::iNotes()->GetNote(id, heldOrigin);
        QVERIFY(held);
        QCOMPARE(held->Message, QStringLiteral("old"));
        QCOMPARE(zOrovGlobals::zOrovWindows().size(), 2);
    }
    if (heldOrigin == QLatin1String("L")) {
        const std::shared_ptr<cNote> held = zOrovGlobals::iNotes()->NoteArray.constFirst();
        QCOMPARE(held->Message, QStringLiteral("old"));
        QCOMPARE(held->Origin, QStringLiteral("L"));
        QVERIFY(held->ID != id);
        QCOMPARE(zOrovGlobals::zOrovWindows().size(), 2);
    }
    if (packed) {
        QVERIFY(gTheme::Themes()->Exists(theme));
        QCOMPARE(gTheme::ThemePack(theme), packedTheme);
        QVERIFY(!gTheme::Themes()->Exists(sentTheme));
    }
}

// Both servers number from 1: their notes of one identifier live side by side, each server hears
// only of its own notes as held, and an update from either changes only its own note.
void tst_SubServer::twoServersNumberAlike()
{
    const QString one = QStringLiteral("000000000001");
    const QString three = QStringLiteral("000000000003");
    const auto onlineState = [&](const QString &name, const QString &first) {
        const QString bob = QStringLiteral("bob");
        return ServerFixture::writeState(
            name, QJsonArray{ServerFixture::serverNote(one, bob, ServerFixture::b64(first)),
                             ServerFixture::serverNote(three, bob,
                                                       ServerFixture::b64(QStringLiteral("online three")))});
    };
    const auto subState = [&](const QString &first) {
        const auto note = [](const QString &id, const QString &text) {
            return QStringLiteral(R"({"id":"%1","from":"bob","message":"%2","theme":"","category":""})")
                .arg(id, QString::fromLatin1(text.toUtf8().toBase64()));
        };
        return writeState("[" + note(one, first) + "," + note(three, QStringLiteral("sub three")) + "]");
    };
    cPreferences &prefs = gPreferences::gPref();
    prefs.NetworkID = QStringLiteral("1001");
    prefs.UserName = QStringLiteral("alice");
    prefs.Password = QStringLiteral("pässwört=");
    answersGetTime(gServer::iServerEngine());
    startStore();
    QSignalSpy onlineDone(gServer::iServerEngine(), &cServerEngine::runFinished);
    QSignalSpy subDone(engine(), &cServerEngine::runFinished);
    const auto message = [](const QString &id, const char *origin) {
        const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(id, QString::fromLatin1(origin));
        return note ? note->Message : QStringLiteral("(none)");
    };
    {
        TestServer online({QStringLiteral("--state"),
                           onlineState(QStringLiteral("online.json"), QStringLiteral("online one"))});
        TestServer sub({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                        subState(QStringLiteral("sub one"))});
        ServerFixture::useServerAt(online.port());
        gServer::iServerInit();
        foundAt(sub.port());
        gQLSSServer::gQLSServerInit();
        gServer::iServerCheck();
        QVERIFY(onlineDone.wait(30000));
        gQLSSServer::gQLSServerCheck();
        QVERIFY(subDone.wait(30000));
        QCOMPARE(message(one, "S"), QStringLiteral("online one"));
        QCOMPARE(message(three, "S"), QStringLiteral("online three"));
        QCOMPARE(message(one, "L"), QStringLiteral("sub one"));
        QCOMPARE(message(three, "L"), QStringLiteral("sub three"));
        QCOMPARE(zOrovGlobals::zOrovWindows().size(), 4);
        // The sub-server's fetch came after the online notes were held; none of them is listed to it.
        QStringList held;
        for (const QString &frame : sub.received()) {
            if (frame.startsWith(QLatin1String("getnotes"), Qt::CaseInsensitive))
                held << frame.section(kSep, 2);
        }
        QCOMPARE(held, QStringList{QString()});
    }
    // Each server changed its note 1; a synchronisation with each brings only that server's change.
    TestServer online({QStringLiteral("--state"),
                       onlineState(QStringLiteral("online2.json"), QStringLiteral("online one, changed"))});
    ServerFixture::useServerAt(online.port());
    gServer::iServerInit();
    gServer::iServerSynchronize();
    QVERIFY(onlineDone.wait(30000));
    QCOMPARE(message(one, "S"), QStringLiteral("online one, changed"));
    QCOMPARE(message(one, "L"), QStringLiteral("sub one"));
    TestServer sub({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                    subState(QStringLiteral("sub one, changed"))});
    foundAt(sub.port());
    gQLSSServer::gQLSServerInit();
    gQLSSServer::gQLSServerCommandPut(QStringLiteral("synchronize"), QString());
    QVERIFY(subDone.wait(30000));
    QCOMPARE(message(one, "L"), QStringLiteral("sub one, changed"));
    QCOMPARE(message(one, "S"), QStringLiteral("online one, changed"));
    QCOMPARE(message(three, "S"), QStringLiteral("online three"));
    QCOMPARE(message(three, "L"), QStringLiteral("sub three"));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 4);
}

// A state file of the test server with alice's account and these notes (JSON array text).
QString tst_SubServer::writeState(const QString &notes)
{
    const QString state = home().path() + QStringLiteral("/subserver-state.json");
    QFile file(state);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write((R"({"accounts":[{"id":"1","user":"alice","password":"alicepw","credits":0,"notes":)" + notes +
                R"(}],"vouchers":{},"next":1})")
                   .toUtf8());
    return state;
}

// The sub-server's database restored from an older copy numbers the next note as it numbered one
// held here: both notes stay, and its synchronisation, which compares the note it holds under the
// number with the one held here under it, leaves the held note's text alone. A copy taken after the
// note was made, before it was fetched, delivers the same note again: it stays one note.
void tst_SubServer::numberedAgain_data()
{
    QTest::addColumn<bool>("copiedBeforeTheNote"); // else after the note, before its fetch
    QTest::addColumn<QStringList>("texts");        // the notes here at the end, in store order
    QTest::newRow("restored-copy-numbers-again") << true << QStringList{"first", "second"};
    QTest::newRow("restored-copy-delivers-the-note-again") << false << QStringList{"first"};
}

void tst_SubServer::numberedAgain()
{
    QFETCH(bool, copiedBeforeTheNote);
    QFETCH(QStringList, texts);
    startStore();
    ServerFixture::ClientCalls client;
    client.serverArguments = {QStringLiteral("--subserver"), QStringLiteral("Office")};
    client.start = [](int port) {
        foundAt(port);
        gQLSSServer::gQLSServerInit();
    };
    client.quit = [] {
        gQLSSServer::gQLSServerQuit();
    };
    client.put = [](const QString &command, const QString &value) {
        return gQLSSServer::gQLSServerCommandPut(command, value);
    };
    client.encode = [](const QString &text, const QString &recipient) {
        return gQLSSServer::gQLSServerCryptEncode(text, recipient);
    };
    client.error = [] {
        return gQLSSServer::gQLSServerError();
    };
    client.engine = engine();
    QStringList held;
    QList<QJsonObject> faults;
    ServerFixture::restoreAndFetch(client, writeState(QStringLiteral("[]")), copiedBeforeTheNote, held,
                                   faults);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(held, texts);
    QVERIFY(faults.isEmpty());
    const std::shared_ptr<cNote> numbered =
        zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000001"), QStringLiteral("L"));
    QVERIFY(numbered);
    QCOMPARE(numbered->Message, texts.constLast());
    QCOMPARE(readText(notesPath()).count(QLatin1String("<note ")), texts.size());
}

void tst_SubServer::faults_data()
{
    ServerFixture::addTalkFaultRows();
}

// What a misbehaving sub-server does to a run: the run ends with the right code and the requests
// that were still to go are sent.
void tst_SubServer::faults()
{
    QFETCH(QStringList, verbs);
    QFETCH(QStringList, commands);
    QFETCH(int, error);
    QFETCH(QStringList, words);
    QStringList arguments{QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                          writeState(QStringLiteral("[]"))};
    for (const QString &verb : verbs)
        arguments << QStringLiteral("--fault") << verb;
    TestServer server(arguments);
    startStore();
    foundAt(server.port());
    gQLSSServer::gQLSServerInit();
    QObject waits;
    const bool closes = std::any_of(verbs.cbegin(), verbs.cend(), [](const QString &verb) {
        return verb.startsWith(QLatin1String("close "));
    });
    if (closes) // the server closes on the command: its reply wait can only run out
        connect(engine(), &cServerEngine::commandWritten, &waits, [] { waitRunsOut(engine()); });
    else
        refusalWaitsShort(engine(), &waits);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    for (const QString &command : commands)
        gQLSSServer::gQLSServerCommandPut(command, QString());
    QVERIFY(finished.wait(30000));
    QCOMPARE(gQLSSServer::gQLSServerError(), error);
    QCOMPARE(server.receivedWords().mid(1), words);
    QVERIFY(!gQLSSServer::gQLSServerCommunicatorRunning());
}

// A batch cut off half way stores nothing and deletes nothing on the server; the next run brings
// all of it.
void tst_SubServer::closeMidBatch()
{
    const auto note = [](const QString &id, const QString &text) {
        return QStringLiteral(R"({"id":"%1","from":"bob","message":"%2","theme":"","category":""})")
            .arg(id, QString::fromLatin1(text.toUtf8().toBase64()));
    };
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                       writeState("[" + note(QStringLiteral("000000000001"), QStringLiteral("one")) + "," +
                                  note(QStringLiteral("000000000002"), QStringLiteral("two")) + "]"),
                       QStringLiteral("--fault"), QStringLiteral("half getnotes")});
    startStore();
    gPreferences::gPref().DeleteAfterLoad = true;
    foundAt(server.port());
    gQLSSServer::gQLSServerInit();
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(20000));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 0);
    QVERIFY(!server.receivedWords().contains(QStringLiteral("deleteallloadednotes")));
    server.verb(QStringLiteral("clear"));
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), 2); // the start-up fault, then this
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(20000));
    QTRY_COMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 2);
    for (const auto &stored : zOrovGlobals::iNotes()->NoteArray)
        QCOMPARE(stored->Origin, QStringLiteral("L"));
    QTRY_COMPARE(server.receivedWords().count(QStringLiteral("deleteallloadednotes")), 1);
}

void tst_SubServer::batchOpensInPlace_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("drop");
    QTest::newRow("one-part-dropping") << 5 << true;
    QTest::newRow("parts-dropping") << 230 << true;
    QTest::newRow("parts-not-dropping") << 230 << false;
}

// A fetched batch: every note stored in the order sent, the notes file written once for them all,
// and every window shown in its layer's area, none still on its way there.
void tst_SubServer::batchOpensInPlace()
{
    QFETCH(int, count);
    QFETCH(bool, drop);
    QJsonArray notes;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << QStringLiteral("0%1").arg(count - i, 11, 10, QLatin1Char('0')); // sent last number first
        notes.append(ServerFixture::serverNote(ids.last(), QStringLiteral("bob"),
                                               ServerFixture::b64(QString::number(i))));
    }
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--state"),
                       writeState(QString::fromUtf8(QJsonDocument(notes).toJson(QJsonDocument::Compact)))});
    startStore();
    gPreferences::gPref().WindowDrop = drop;
    gLayers::LayerTable layers; // one placing layer: rows of notes from 20,40
    layers.append({"Default", "0", "1", "0", "20", "40", "700", "500", "1", "1", "V"});
    gLayers::gLayersReplaceAll(layers);
    foundAt(server.port());
    gQLSSServer::gQLSServerInit();
    // Each write of the notes file replaces it in its folder.
    QFileSystemWatcher folder({QFileInfo(notesPath()).absolutePath()});
    QSignalSpy written(&folder, &QFileSystemWatcher::directoryChanged);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(60000));
    QTRY_VERIFY(!written.isEmpty());
    QCOMPARE(written.size(), 1);
    const QList<std::shared_ptr<cNote>> stored = zOrovGlobals::iNotes()->NoteArray;
    QCOMPARE(stored.size(), count);
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("<note "), count);
    QVERIFY(!zOrovGlobals::zOrovSlidesPending());
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(stored.at(i)->ID, ids.at(i));
        QCOMPARE(stored.at(i)->Origin, QStringLiteral("L"));
        const NoteWindowBase *window = windows.at(i);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->Note, stored.at(i));
        QVERIFY2(QRect(10, 30, 720, 520).contains(window->pos()),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
    }
}

void tst_SubServer::putAfterSignUp_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("sub-server") << false;
    QTest::newRow("online-server") << true;
}

// A sign-up run skips the login. A command put once the sign-up was answered, while that run is still
// open, goes out in a run of its own after a login, and its ticket is answered once, by that run.
void tst_SubServer::putAfterSignUp()
{
    QFETCH(bool, online);
    QStringList arguments{QStringLiteral("--seed"), QStringLiteral("demo")};
    if (!online)
        arguments << QStringLiteral("--subserver") << QStringLiteral("Office");
    TestServer server(arguments);
    startStore();
    cServerEngine *client = nullptr;
    QString signUp;
    if (online) {
        cPreferences &prefs = gPreferences::gPref();
        prefs.NetworkID = QStringLiteral("1001");
        prefs.UserName = QStringLiteral("alice");
        prefs.Password = QStringLiteral("alicepw");
        ServerFixture::useServerAt(server.port());
        gServer::iServerInit();
        client = gServer::iServerEngine();
        signUp = QStringList{"Carl", "carl@example.org", "carl", "carlpw", "", "", "", ""}.join(kSep);
    } else {
        foundAt(server.port());
        gQLSSServer::gQLSServerInit();
        client = engine();
        signUp = QStringList{"carl", "carlpw", "Carl", "carl@example.org"}.join(kSep);
    }
    answersGetTime(client);
    client->setStepMilliseconds(5);
    QSignalSpy finished(client, &cServerEngine::runFinished);
    QList<std::pair<qint64, bool>> answers;
    qint64 signUpTicket = 0;
    qint64 later = 0;
    connect(client, &cServerEngine::commandFinished, this, [&](qint64 ticket, bool ok, int) {
        answers.append({ticket, ok});
        if (ticket == signUpTicket) {
            // The sign-up's answer clears the switch, and its run is still open here.
            client->setRegistering(false);
            later = client->put(QStringLiteral("deleteallnotes"), QString());
        }
    });
    client->setRegistering(true);
    signUpTicket = client->put(QStringLiteral("register"), signUp);
    QVERIFY(signUpTicket != cServerEngine::kNotQueued);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
    QVERIFY(later != cServerEngine::kNotQueued);
    QCOMPARE(answers, (QList<std::pair<qint64, bool>>{{signUpTicket, true}, {later, true}}));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(server.receivedWords(), (QStringList{"register", "login", "deleteallnotes"}),
                              20000);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
    disconnect(client, &cServerEngine::commandFinished, this, nullptr);
}

void tst_SubServer::putAtRunEnd_data()
{
    QTest::addColumn<QString>("peer"); // what the peer does with the sign-up: "reply", "reply-close", "close"
    QTest::addColumn<QString>("when"); // the note is put on the sign-up's answer or on its run's end
    QTest::addColumn<bool>("signedUp");
    QTest::addColumn<int>("noteCode"); // 0: the server's yes
    QTest::addColumn<QByteArrayList>("words");
    const QByteArrayList sent{"register", "login", "deleteallnotes"};
    QTest::newRow("answered-peer-stays") << "reply"
                                         << "answer" << true << 0 << sent;
    QTest::newRow("answered-peer-closes") << "reply-close"
                                          << "answer" << true << 0 << sent;
    QTest::newRow("unanswered-peer-closed") << "close"
                                            << "answer" << false << 0 << sent;
    QTest::newRow("run-ended-peer-closed") << "reply-close"
                                           << "run-finished" << true << 0 << sent;
    // No server reached: a run for the note would fail alike, so the note has that answer at once
    // (it and the sign-up stay queued for a later run, as every command of a run that found no server does).
    QTest::newRow("no-server-answered-alike") << "none"
                                              << "answer" << false << 2001 << QByteArrayList();
}

// A command put while a sign-up's run ends (the peer still there or gone, the run still answering what
// it wrote) was never part of that run: it goes out once, after one login, and is answered by what the
// server says, not by the end of a run that never tried it.
void tst_SubServer::putAtRunEnd()
{
    QFETCH(QString, peer);
    QFETCH(QString, when);
    QFETCH(bool, signedUp);
    QFETCH(int, noteCode);
    QFETCH(QByteArrayList, words);
    ScriptedPeer server({}, [&](QTcpSocket *socket, const QByteArray &payload) {
        const QByteArray key = payload.left(payload.indexOf('='));
        const bool signUp = key.startsWith("register");
        if (!signUp || peer != QLatin1String("close"))
            socket->write(ScriptedPeer::frame(key + "=ok"));
        else // closed without an answer: the sign-up's reply wait can only run out
            waitRunsOut(engine());
        if (signUp && peer != QLatin1String("reply"))
            socket->disconnectFromHost();
    });
    int port = server.port();
    if (peer == QLatin1String("none")) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    startStore();
    foundAt(port);
    gQLSSServer::gQLSServerInit();
    cServerEngine *client = engine();
    QSignalSpy finished(client, &cServerEngine::runFinished);
    QList<std::tuple<qint64, bool, int>> answers;
    qint64 signUpTicket = 0;
    qint64 note = cServerEngine::kNotQueued;
    const auto putNote = [&] {
        if (note != cServerEngine::kNotQueued)
            return;
        answersGetTime(client); // the note's login and reply
        client->setRegistering(false);
        note = client->put(QStringLiteral("deleteallnotes"), QString());
    };
    connect(client, &cServerEngine::commandFinished, this, [&](qint64 ticket, bool ok, int code) {
        answers.append({ticket, ok, code});
        if (ticket == signUpTicket && when == QLatin1String("answer"))
            putNote();
    });
    connect(client, &cServerEngine::runFinished, this, [&] {
        if (when == QLatin1String("run-finished"))
            putNote();
    });
    const auto stopListening = qScopeGuard([&] { disconnect(client, nullptr, this, nullptr); });
    client->setRegistering(true);
    signUpTicket = client->put(QStringLiteral("register"),
                               QStringList{"carl", "carlpw", "Carl", "carl@example.org"}.join(kSep));
    QVERIFY(signUpTicket != cServerEngine::kNotQueued);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
    QVERIFY(note != cServerEngine::kNotQueued);
    QCOMPARE(std::get<0>(answers.at(0)), signUpTicket);
    QCOMPARE(std::get<1>(answers.at(0)), signedUp);
    // The note's answer is the server's: a 2003 here means it was answered without being tried.
    QCOMPARE(std::get<0>(answers.at(1)), note);
    QCOMPARE(std::get<2>(answers.at(1)), noteCode);
    QCOMPARE(std::get<1>(answers.at(1)), noteCode == 0);
    const int runs = words.isEmpty() ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), runs, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(server.closed(), words.isEmpty() ? 0 : 2, 20000);
    QCOMPARE(server.words(), words);
    QCOMPARE(server.connections(), server.closed());
    QCOMPARE(client->commandCount(), words.isEmpty() ? 2 : 0);
    QCOMPARE(finished.size(), runs); // no run started for the note twice
    QCOMPARE(answers.size(), 2);     // nothing answered twice
}

void tst_SubServer::slowAndFloodingPeers_data()
{
    QTest::addColumn<int>("hellos");    // greeting frames in the first write
    QTest::addColumn<bool>("trickle");  // after the reply, a frame that grows by a byte every 500 ms
    QTest::addColumn<double>("tickMs"); // the flood's login must not time out while its greetings are cut
    QTest::addColumn<double>("idleTickMs");
    // The idle end: 1.44 s, the drips well inside it; the login and the reply keep their 12 s.
    QTest::newRow("byte-every-500-ms") << 1 << true << 20.0 << 4.0;
    // (The flood's run is stopped once answered: a long tick costs no idle wait.)
    QTest::newRow("100000-hello-frames-in-one-write") << 100000 << false << 40.0 << 40.0;
}

// A peer that trickles a frame it never ends: nothing of it is dispatched, and the idle limit ends the
// run all the same. A peer that greets 100,000 times in one write: the run logs in and goes on.
void tst_SubServer::slowAndFloodingPeers()
{
    QFETCH(int, hellos);
    QFETCH(bool, trickle);
    QFETCH(double, tickMs);
    QFETCH(double, idleTickMs);
    const QByteArray greeting = ScriptedPeer::frame("hello").repeated(hellos);
    ScriptedPeer peer(greeting, [&](QTcpSocket *socket, const QByteArray &payload) {
        const QByteArray key = payload.left(payload.indexOf('='));
        socket->write(ScriptedPeer::frame(key + "=ok"));
        if (!trickle || !key.startsWith("deleteallnotes"))
            return;
        socket->write(QByteArray(1, '\x02') + "error=1310");
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("0"); });
        drip->start(500);
    });
    startStore();
    foundAt(peer.port());
    gQLSSServer::gQLSServerInit();
    engine()->setTickMilliseconds(tickMs);
    engine()->setIdleTickMilliseconds(idleTickMs);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    QSignalSpy answered(engine(), &cServerEngine::commandFinished);
    const qint64 ticket = gQLSSServer::gQLSServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
    if (!trickle)
        engine()->stopRun({}); // the flood's case is made once the command is answered: no idle wait
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(answered.first().at(0).toLongLong(), ticket);
    QCOMPARE(answered.first().at(1).toBool(), true);
    QCOMPARE(gQLSSServer::gQLSServerError(), 0);
    QCOMPARE(peer.words(), (QList<QByteArray>{"login", "deleteallnotes"}));
    QTRY_COMPARE_WITH_TIMEOUT(peer.closed(), 1, 20000);
    QCOMPARE(peer.connections(), 1);
}

void tst_SubServer::runs_data()
{
    QTest::addColumn<QString>("peer");         // how the peer answers; "none": no sub-server found
    QTest::addColumn<QStringList>("commands"); // put together, before the run starts
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArrayList>("words"); // what the peer received
    QTest::addColumn<QList<bool>>("outcomes"); // each ticket's answer, in put order
    QTest::addColumn<bool>("queueKept");
    QTest::newRow("no-sub-server-found")
        << "none" << QStringList{"deleteallnotes"} << 2001 << QByteArrayList() << QList<bool>{false} << true;
    QTest::newRow("closed-port") << "closed" << QStringList{"deleteallnotes"} << 2001 << QByteArrayList()
                                 << QList<bool>{false} << true;
    QTest::newRow("silent-login") << "silent" << QStringList{"deleteallnotes"} << 2004
                                  << QByteArrayList{"login"} << QList<bool>{false} << true;
    QTest::newRow("login-reply-in-capitals")
        << "capitals" << QStringList{"deleteallnotes"} << 0 << QByteArrayList{"login", "deleteallnotes"}
        << QList<bool>{true} << false;
    QTest::newRow("login-reply-of-the-online-version-ignored")
        << "online-version" << QStringList{"deleteallnotes"} << 2004 << QByteArrayList{"login"}
        << QList<bool>{false} << true;
    QTest::newRow("three-entries-one-connection")
        << "ok" << QStringList{"deleteallnotes", "deleteallloadednotes", "deletenote"} << 0
        << QByteArrayList{"login", "deleteallnotes", "deleteallloadednotes", "deletenote"}
        << QList<bool>{true, true, true} << false;
    QTest::newRow("putnote-refused-after-an-ok-one")
        << "second-put-refused" << QStringList{"putnote", "putnote"} << 0
        << QByteArrayList{"login", "putnote", "putnote"} << QList<bool>{true, false} << false;
    QTest::newRow("closed-while-idle")
        << "close-after-reply" << QStringList{"deleteallnotes"} << 0
        << QByteArrayList{"login", "deleteallnotes"} << QList<bool>{true} << false;
    QTest::newRow("reply-frame-over-4-MiB")
        << "huge-reply" << QStringList{"deleteallnotes"} << 2002 << QByteArrayList{"login", "deleteallnotes"}
        << QList<bool>{false} << false;
}

// One run against a peer that answers in its way: the run's code, what went out on its one
// connection, each ticket's answer, and whether the queue still holds the entries.
void tst_SubServer::runs()
{
    QFETCH(QString, peer);
    QFETCH(QStringList, commands);
    QFETCH(int, error);
    QFETCH(QByteArrayList, words);
    QFETCH(QList<bool>, outcomes);
    QFETCH(bool, queueKept);
    int puts = 0;
    ScriptedPeer server(ScriptedPeer::frame("hello"), [&](QTcpSocket *socket, const QByteArray &payload) {
        const QByteArray key = payload.left(payload.indexOf('='));
        if (peer == QLatin1String("silent")) {
            waitRunsOut(engine()); // the login's wait
            return;
        }
        if (key == "login:3.1") {
            if (peer == QLatin1String("capitals")) {
                socket->write(ScriptedPeer::frame("LOGIN:3.1=OK"));
            } else if (peer == QLatin1String("online-version")) {
                socket->write(ScriptedPeer::frame("login:3.0=ok"));
                waitRunsOut(engine()); // an answer the login does not take
            } else {
                socket->write(ScriptedPeer::frame("login:3.1=ok"));
            }
            return;
        }
        if (peer == QLatin1String("huge-reply")) {
            socket->write(QByteArray(1, '\x02') + key + '=' + QByteArray(5 * 1024 * 1024, 'x'));
            waitRunsOut(engine()); // a reply over the cap answers nothing
            return;
        }
        const bool refuse =
            peer == QLatin1String("second-put-refused") && key == "putnote:3.1" && ++puts == 2;
        socket->write(ScriptedPeer::frame(key + (refuse ? "=no" : "=ok")));
        if (refuse)
            waitRunsOut(engine()); // nothing more comes for a refused command
        if (peer == QLatin1String("close-after-reply"))
            socket->disconnectFromHost();
    });
    startStore();
    if (peer == QLatin1String("closed")) {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const quint16 port = gone.serverPort();
        gone.close();
        foundAt(port);
    } else if (peer != QLatin1String("none")) {
        foundAt(server.port());
    }
    gQLSSServer::gQLSServerInit();
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    QHash<qint64, bool> answers;
    connect(engine(), &cServerEngine::commandFinished, this,
            [&answers](qint64 ticket, bool ok, int) { answers.insert(ticket, ok); });
    const auto forget =
        qScopeGuard([this] { disconnect(engine(), &cServerEngine::commandFinished, this, nullptr); });
    QList<qint64> tickets;
    for (const QString &command : commands)
        tickets << gQLSSServer::gQLSServerCommandPut(
            command, command == QLatin1String("deletenote") ? QStringLiteral("000000000001") : QString());
    QVERIFY(finished.wait(30000));
    QCOMPARE(gQLSSServer::gQLSServerError(), error);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), tickets.size(), 20000);
    QList<bool> got;
    for (qint64 ticket : std::as_const(tickets))
        got << answers.value(ticket);
    QCOMPARE(got, outcomes);
    QCOMPARE(server.words(), words);
    QVERIFY(server.connections() <= 1);
    QCOMPARE(!gQLSSServer::gQLSServerStackCommand().isEmpty(), queueKept);
    if (peer == QLatin1String("second-put-refused"))
        QVERIFY(!gQLSSServer::gQLSServerOKPutNote());
}

void tst_SubServer::getNotesRequest_data()
{
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("payload");
    // Only server-numbered notes (identifiers beginning with "0") are named, without leading zeros.
    QTest::newRow("not-again-names-held") << "n"
                                          << QStringLiteral("getnotes:3.1=alice\x04n\x04"
                                                            "12.77");
    QTest::newRow("all-again-ends-with-separator") << "Y" << QStringLiteral("getnotes:3.1=alice\x04Y\x04");
}

void tst_SubServer::getNotesRequest()
{
    QFETCH(QString, again);
    QFETCH(QString, payload);
    startStore(
        "<note id=\"000000000012\" origin=\"L\" message=\"\"/><note id=\"H123\" origin=\"H\" message=\"\"/>"
        "<note id=\"000000000077\" origin=\"L\" message=\"\"/>");
    gPreferences::gPrefSetAllNotesAgain(again);
    QCOMPARE(QString::fromUtf8(engine()->requestPayload(QStringLiteral("getnotes"), QString())), payload);
}

// Each call drops the fetch the one before planned: one "getnotes", a full delay after the last call.
void tst_SubServer::getNotesCreateFolds()
{
    constexpr int kDelay = 2000; // far longer than the gaps between the calls, also on a loaded machine
    gQLSSServer::gQLSServerSetGetNotesDelay(kDelay);
    const auto restore = qScopeGuard([] { gQLSSServer::gQLSServerSetGetNotesDelay(5000); });
    gQLSSServer::gQLSServerInit();
    QSignalSpy finished(engine(), &cServerEngine::runFinished); // no sub-server found: each run ends at once
    QElapsedTimer sinceLast;
    int calls = 0;
    QTimer caller;
    caller.setInterval(100);
    connect(&caller, &QTimer::timeout, this, [&] {
        gQLSSServer::gQLSServerGetNotesCreate();
        sinceLast.start();
        if (++calls == 3)
            caller.stop();
    });
    caller.start();
    QTRY_COMPARE_WITH_TIMEOUT(gQLSSServer::gQLSServerStackCommand(), QStringList{QStringLiteral("getnotes")},
                              20000);
    // A coarse timer may fire up to 5 % early; counted from the first call it would be 200 ms short.
    QVERIFY2(sinceLast.elapsed() >= kDelay * 95 / 100, qPrintable(QString::number(sinceLast.elapsed())));
    QCOMPARE(calls, 3);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(gQLSSServer::gQLSServerStackCommand(), QStringList{QStringLiteral("getnotes")});
}

void tst_SubServer::loginOffsetNow_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("new-york") << QByteArray("America/New_York");
    QTest::newRow("fixed-plus-one") << QByteArray("Etc/GMT-1");
}

// The login carries the offset valid when it is written, not the one the client started with.
void tst_SubServer::loginOffsetNow()
{
    QFETCH(QByteArray, zone);
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("Office"), QStringLiteral("--seed"),
                       QStringLiteral("demo")});
    startStore();
    foundAt(server.port());
    const QByteArray old = qgetenv("TZ");
    const auto restore = qScopeGuard([old] {
        qputenv("TZ", old);
        tzset();
    });
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    gQLSSServer::gQLSServerInit(); // started under another zone
    qputenv("TZ", zone);
    tzset();
    const int expected = QTimeZone(zone).offsetFromUtc(QDateTime::currentDateTimeUtc());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gQLSSServer::gQLSServerCheck();
    QVERIFY(finished.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!server.events(QStringLiteral("login")).isEmpty(), 20000);
    QCOMPARE(server.events(QStringLiteral("login")).constFirst().value(QStringLiteral("offset")).toString(),
             QString::number(expected));
    QVERIFY(expected == -18000 || expected == -14400 || expected == 3600);
}

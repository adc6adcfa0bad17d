/*
 * Sends notes over the desktop, online server, sub-server, local network, SMS and mail channels,
 * and checks what arrived, what the user was told and what the stores, the archive and the window
 * kept. A test starts its peer first, then sets preferences and contacts, then drives a bare run
 * with runToEnd() or presses Send in a real window, and last reads the peer's own record.
 * Preferences, contacts, send settings and the two server clients are global, so init() builds
 * them anew for a row and cleanup() takes them down. Steps that undo global state come before the
 * checks where cleanup() does not cover them, because a failed check leaves the test at once.
 */
#include "../net/NetFixture.h"
#include "../net/TestServer.h"
#include "QuilletTest.h"
#include "SendPeers.h"
#include "SendRun.h"

#include "app/App.h"
#include "archive/stores/gArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "controls/HISearchField.h"
#include "net/cBonjourEvents.h"
#include "net/cBonjourPacket.h"
#include "net/cServerEngine.h"
#include "net/gBonjour.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "send/SendConfig.h"
#include "send/SendMail.h"
#include "send/SendSources.h"
#include "send/cDesktopDelivery.h"
#include "send/cSendRun.h"
#include "send/cSendRunHost.h"
#include "send/cSmtpDelivery.h"
#include "send/gSendRows.h"
#include "send/wSendNote.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <pugixml.hpp>

using namespace QuilletTest;
using SendPeers::Peer;
using namespace SendRun;

using gApp::loc;

namespace {

// Separates the fields inside a "putnote" or "putsms" command. The command word and version stand
// before the first "=", so the tests cut there first and split the rest at this character; index 0
// is then the sender and index 1 of a note its recipient.
const QChar kSep(4);

// The mail server of the preferences on loopback at port, sending as me@example.org.
cPreferences &useMailServerAt(int port)
{
    // A reference to the shared preferences, not a copy: what is set here holds for the runs that
    // follow, and callers can go on changing the returned object, as
    // failedSendKeepsTypedRecipient() does for the SMS gateway.
    cPreferences &p = gPreferences::gPref();
    p.SMTPServer = QStringLiteral("127.0.0.1");
    p.SMTPServerPort = port;
    p.Emailaddress = QStringLiteral("me@example.org");
    return p;
}

// The text is encoded as UTF-8 before Base64, as the commands carry it. Base64 is plain ASCII, so
// reading the result as Latin-1 loses nothing.
QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The note elements of the saved notes file, in file order.
QList<QStringList> savedNotes(QList<QMap<QString, QString>> *values = nullptr)
{
    // The parse result is not looked at: an empty or unreadable file leaves an empty document, the
    // child lookups then give null nodes, and the list comes back empty. A size check in the
    // caller catches that.
    pugi::xml_document doc;
    const QByteArray bytes = NetFixture::notesFileBytes();
    doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    QList<QStringList> out;
    for (pugi::xml_node n : doc.child("root").child("notes").children("note")) {
        // The names are kept in a list because a map would sort them, and the order of attributes
        // in the file would be lost. The map beside it serves lookups by name.
        QStringList names;
        QMap<QString, QString> map;
        for (pugi::xml_attribute a : n.attributes()) {
            names << QString::fromUtf8(a.name());
            map.insert(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
        }
        out << names;
        // Appended, not replaced: a caller that hands in a list with entries keeps them. The maps
        // stand in the same order as the returned name lists.
        if (values)
            *values << map;
    }
    return out;
}

// A window that starts runs, as the send window does: what the runs told it.
class RunHost final : public cSendRunHost
{
public:
    // A guarded pointer, because runTellsItsHost() deletes the widget while this host lives on. It
    // then turns null, hostWindow() reports no window, and the destructor's delete does nothing.
    QPointer<QWidget> window = new QWidget;
    QStringList messages;
    ~RunHost() override { delete window; }
    QWidget *hostWindow() override { return window; }
    void doShowMessageDialog(const QString &message, const QString &explanation) override
    {
        // Title and explanation are joined by a slash so that one comparison covers both, along
        // with the number and order of messages.
        messages << message + QLatin1Char('/') + explanation;
    }
    // The stages of a send are dropped; the tests that use this host look at its messages alone.
    void showSendStage(const QString &) override {}
};

// The colon belongs to the prefix, so the word must match in full. The order of received() is
// kept, which lets serverGroupInRowOrder() check the order of sending.
QStringList putnotes(const TestServer &server)
{
    QStringList out;
    for (const QString &frame : server.received()) {
        if (frame.startsWith(QLatin1String("putnote:")))
            out << frame;
    }
    return out;
}

} // namespace

// QtTest runs the private slots in order of declaration. A slot whose name ends in "_data" fills
// the table for the test of the same name, and init() and cleanup() run around every row of it, so
// no row may count on what the row before left in the stores.
class tst_SendDispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void desktopNote_data();
    void desktopNote();
    void twoNotesInOneSecond();

    void refusals_data();
    void refusals();
    void runTellsItsHost_data();
    void runTellsItsHost();

    void serverWindowSend();
    void serverReplies_data();
    void serverReplies();
    void serverGroupInRowOrder();
    void serverGroupMemberWithoutUser_data();
    void serverGroupMemberWithoutUser();
    void serverClosedPort();
    void serverSilence();
    void lateAnswerNotSentAgain();
    void serverWindowClosedBeforeError();

    void serverOkThenError();
    void serverFields();
    void serverSms();
    void smsArchiveCopy_data();
    void smsArchiveCopy();
    void copyToSelfAfterSuccess();
    void subServerSend();
    void subServerGoneFromItsAddress();
    void replyThroughTheSubServer_data();
    void replyThroughTheSubServer();
    void replyThroughTheServer_data();
    void replyThroughTheServer();
    void archiveCopyNamedInTheCommand();

    void lan_data();
    void lan();
    void lanGroupOneRefuses();
    void lanGroupNamesMembersNotRunning();
    void lanGroupMemberListedTwice();
    void lanGroupWindowKeepsOnlyTheUnreached();
    void personChosenTwice_data();
    void personChosenTwice();
    void oneNameOnTwoComputers_data();
    void oneNameOnTwoComputers();
    void oneNameOnTwoComputersInTheWindow();

    void windowKeepsTheNoteOnFailure();
    void gatewayMail_data();
    void gatewayMail();

    void mailRecipientsInOneMessage();
    void mailCancelMidSession();
    void mailRunSharesOneConnection_data();
    void mailRunSharesOneConnection();
    void mailCancelOnKeptConnection();
    void mailLogin_data();
    void mailLogin();
    void mailWindowKeepsOnlyTheUnreached();
    void mailWindowRowAndTypedAddress();
    void mailArchiveCopiesInOneWrite_data();
    void mailArchiveCopiesInOneWrite();
    void failedSendKeepsTypedRecipient_data();
    void failedSendKeepsTypedRecipient();

    void endsWithItsLastDelivery_data();
    void endsWithItsLastDelivery();

private:
    // Asked for at each use and not kept in a member, since cleanup() quits the client and
    // startClient() starts it again for a later test.
    cServerEngine *engine() { return gServer::iServerEngine(); }
    QString writeState(const QString &name);
    // The online server client, talking to the port.
    void startClient(int port);
    // The test server as the online server, with the accounts of writeState saved as state, the
    // verb given (if any) taken before the client talks to it; null when the verb was not taken.
    std::unique_ptr<TestServer> onlineServer(const QString &state, const QString &verb = {});
    // From the first command written on, the run waits briefly for answers that never come.
    void silentOnceWritten(QObject *context);
    // Made in init() and deleted in cleanup(), so a count of alerts belongs to one row of one
    // test. Tests that expect success compare the count with zero, which also catches a message
    // nobody asked for.
    AlertSink *m_alerts = nullptr;
    // The send settings as they were before a test changed them. init() starts from this copy, and
    // endsWithItsLastDelivery() puts it back to run with the unshortened waits.
    SendConfig m_saved;
};

void tst_SendDispatch::initTestCase()
{
    gApp::gAppLocalize();
    App::instance();
    wSendNote::wSendNoteInit();
    // Taken once, before init() has run for the first time. Taken later it would hold shortened
    // waits, and init() could no longer restore the real ones.
    m_saved = SendConfigs::current();
}

void tst_SendDispatch::init()
{
    // Leaves the online client stopped and its address unknown. A test that wants the online
    // server calls startClient() or onlineServer() itself; one that does not gets the "no valid
    // network" refusal, which refusals() and windowKeepsTheNoteOnFailure() rely on.
    startStores();
    m_alerts = new AlertSink;
    // Starts from the saved settings and not from the current ones, so a gateway address, a
    // certificate file or a group gap set by the row before does not carry over.
    SendConfig c = m_saved;
    c.lanRegistrationMs = 300; // waited out only where the service is not registered
    // The mail peers are programs of their own, slow under a loaded sanitizer run; a session that
    // hangs still ends inside the 30 s a row waits for its run.
    c.smtpConnectMs = 10000;
    c.smtpSessionMs = 20000;
    SendConfigs::replace(c);
}

void tst_SendDispatch::cleanup()
{
    // The windows go before the client and the stores, which they may still use while they close.
    QVERIFY(closeSendWindows());
    gServer::iServerQuit();
    delete m_alerts;
    m_alerts = nullptr;
    // Ends the fixed moment that twoNotesInOneSecond() sets, so the tests after it see the clock
    // move again.
    NetFixture::setClock({});
    NetFixture::stopStores();
}

QString tst_SendDispatch::writeState(const QString &name)
{
    QJsonArray accounts;
    // Name, number and password repeat what startStores() puts into the preferences; change one
    // side alone and the login fails in the tests of the online server. The other accounts exist
    // to be recipients. Users such as "zed" are missing here, and serverOkThenError() depends on
    // that.
    accounts.append(QJsonObject{{"id", "1001"}, {"user", "alice"}, {"password", "pw"}, {"credits", 5}});
    accounts.append(QJsonObject{{"id", "1002"}, {"user", "bob"}, {"password", "bobpw"}});
    accounts.append(QJsonObject{{"id", "1003"}, {"user", "carol"}, {"password", "carolpw"}});
    accounts.append(QJsonObject{{"id", "1004"}, {"user", "dave"}, {"password", "davepw"}});
    // The file lies in the test's home folder under the name the caller gives, and an older one of
    // that name is overwritten. The file object closes when the function returns, so the content
    // is on disk before a server is started with the path.
    const QString path = home().path() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
    return path;
}

// Must run before silentOnceWritten(), since it sets the long tick that the other shortens later.
// The address is set first, so the client starts with it in place.
void tst_SendDispatch::startClient(int port)
{
    useServerAt(port);
    gServer::iServerInit();
    // A login or a reply gets 12 s (the test server is a program of its own, slow under a loaded
    // sanitizer run), while a run still ends 0.72 s after its last reply.
    engine()->setTickMilliseconds(40);
    // The idle tick is separate from the reply tick: it governs how long the client lingers once
    // nothing is waiting. At 2 ms the 0.72 s named above are 360 ticks.
    engine()->setIdleTickMilliseconds(2);
}

// Null can come back only when a verb was given, so callers that pass one check the pointer first,
// and the others use it straight away.
std::unique_ptr<TestServer> tst_SendDispatch::onlineServer(const QString &state, const QString &verb)
{
    auto server = std::make_unique<TestServer>(QStringList{QStringLiteral("--state"), writeState(state)});
    if (!verb.isEmpty()) {
        // The verb has to be in force before the client sends a command, or the server would give
        // its ordinary answer. That is why the code waits for the server to report the verb and
        // starts the client after that.
        server->verb(verb);
        const bool taken =
            QTest::qWaitFor([&server] { return !server->events(QStringLiteral("verb")).isEmpty(); }, 30000);
        // The QVERIFY macro returns without a value and so does not compile in a function that
        // returns a pointer. Calling qVerify() records the same failure and leaves the return to
        // this code.
        if (!QTest::qVerify(taken, "taken", "the test server took the verb", __FILE__, __LINE__))
            return nullptr;
    }
    startClient(server->port());
    return server;
}

// A reply wait is counted in ticks: the 12 s set in startClient() are 300 ticks of 40 ms, and the
// same 300 ticks at 2 ms last 0.6 s. The switch hangs on the first command written, so the login
// before it still has its 12 s. The connection ends with the context object, which the tests keep
// as a local variable.
void tst_SendDispatch::silentOnceWritten(QObject *context)
{
    // The login keeps its long wait; the reply wait of the note, which nothing answers, runs out in 0.6 s.
    connect(engine(), &cServerEngine::commandWritten, context, [this] { engine()->setTickMilliseconds(2); });
}

// ---- own desktop ----

void tst_SendDispatch::desktopNote_data()
{
    // The columns: whether the note is a copy to self, the text typed, the alarm moment, how many
    // attributes the element must have, and the text expected in it. A plain note has 13
    // attributes; an alarm adds seven, which gives 20.
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alarm");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("stored");
    const QString header = QStringLiteral("Copy of message to: Bob\n\u2014\n");
    // The plain note is stored without its outer spaces, while the copy in a later row keeps them:
    // a copy shows the text as it was typed.
    QTest::newRow("no-alarm-trimmed") << false << "  hello  " << kNoMoment << 13 << "hello";
    QTest::newRow("alarm") << false << "hello"
                           << "2025-03-07 21:05:00" << 20 << "hello";
    QTest::newRow("copy-untrimmed") << true << "  hello  " << kNoMoment << 13 << header + "  hello  ";
    // The header has 26 characters: 23 for the first line, a line feed, the dash and another line
    // feed. With 4096 letters behind it the text would have 4122, so the cut to 4096 applies to
    // header and text together and leaves 4070 letters.
    QTest::newRow("copy-of-4096") << true << QString(4096, QLatin1Char('x')) << kNoMoment << 13
                                  << QString(header + QString(4096, QLatin1Char('x'))).left(4096);
}

// Two passes over the same payload. First fillElement() is called with a fixed id and moment, so
// each attribute can be compared exactly; then doSend2Local() makes the note in the store, and the
// saved file is read back.
void tst_SendDispatch::desktopNote()
{
    QFETCH(bool, copy);
    QFETCH(QString, text);
    QFETCH(QString, alarm);
    QFETCH(int, attributes);
    QFETCH(QString, stored);
    // The alarm element takes its animation from the preferences and not from the payload, so a
    // value is set here that the check below can recognise.
    gPreferences::gPref().AlarmDefaultAnimation = 2;
    SendPayload p = payload(wSendNote::Desktop, text);
    p.AlarmDateString = alarm;
    const QString from = copy ? QStringLiteral("Bob") : QStringLiteral("Desktop");
    // The element as it is handed to the note manager.
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("note");
    // The seconds of the moment are 9 and those of the alarm are 0, so a mix-up of creation time
    // and alarm time shows in the comparison.
    cDesktopDelivery::fillElement(element, p, copy, from, QStringLiteral("1000000000001"),
                                  QDateTime(QDate(2025, 3, 7), QTime(21, 5, 9)));
    QStringList names;
    QMap<QString, QString> v;
    for (pugi::xml_attribute a : element.attributes()) {
        names << QString::fromUtf8(a.name());
        v.insert(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    }
    // The count comes before the names: an attribute too many would slip past the comparison of
    // the first 13.
    QCOMPARE(names.size(), attributes);
    const QStringList first13 = {"id",       "from",     "message", "datecreated", "datemodified",
                                 "priority", "origin",   "type",    "coordinates", "onserver",
                                 "isnew",    "category", "theme"};
    QCOMPARE(names.mid(0, 13), first13);
    // The alarm attributes follow the 13 common ones and do not stand among them, so the order of
    // the first block is the same with and without an alarm.
    if (attributes == 20)
        QCOMPARE(names.mid(13), (QStringList{"alarmactive", "alarmdate", "alarmsendapptofront",
                                             "alarmcategory", "alarmtheme", "alarmsound", "alarmanimation"}));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(v.value("message").toLatin1())), stored);
    // For a copy the sender is the own user, alice. "Bob", given as from, is the recipient of the
    // original and appears in the header line of the text alone.
    QCOMPARE(v.value("from"), copy ? QStringLiteral("alice") : QStringLiteral("Desktop"));
    QCOMPARE(v.value("datecreated"), QStringLiteral("2025-03-07 21:05:09"));
    if (attributes == 20) {
        QCOMPARE(v.value("alarmdate"), alarm);
        QCOMPARE(v.value("alarmanimation"), QStringLiteral("2"));
    }

    // Made for real: the store holds it and the notes file keeps it.
    QCOMPARE(cDesktopDelivery::doSend2Local(p, copy, from), QString());
    // The file is read again and not the element above, so this covers the way through the store
    // and the writing of the file.
    QList<QMap<QString, QString>> values;
    QCOMPARE(savedNotes(&values).size(), 1);
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(values.first().value("message").toLatin1())), stored);
    // The id is made by the delivery this time and cannot be foretold, so its form is checked: 13
    // characters beginning with 1, like the fixed id used above.
    QCOMPARE(values.first().value("id").size(), 13);
    QVERIFY(values.first().value("id").startsWith(QLatin1Char('1')));
}

void tst_SendDispatch::twoNotesInOneSecond()
{
    // With the clock held, both notes get the same creation moment, and an id taken from the time
    // alone would be the same twice. A duplicate would make two notes indistinguishable in the
    // store.
    NetFixture::setClock(QDateTime(QDate(2025, 3, 7), QTime(21, 5, 0)));
    const SendPayload p = payload(wSendNote::Desktop, QStringLiteral("one"));
    // An empty string is the sign of success here; a failure would come back as its text and show
    // in the test log.
    QCOMPARE(cDesktopDelivery::doSend2Local(p, false, QStringLiteral("Desktop")), QString());
    QCOMPARE(cDesktopDelivery::doSend2Local(p, false, QStringLiteral("Desktop")), QString());
    QList<QMap<QString, QString>> values;
    savedNotes(&values);
    QCOMPARE(values.size(), 2);
    // Both ids are read from the file, and the count in the store is checked besides, so a second
    // note that overwrote the first would be noticed in either place.
    QVERIFY(values.at(0).value("id") != values.at(1).value("id"));
    QCOMPARE(NetFixture::notesInStore(), 2);
}

// ---- recipients that cannot be reached: told, nothing handed over ----

void tst_SendDispatch::refusals_data()
{
    // Each row names a channel, a word or phrase that refusals() turns into preferences, one
    // recipient, and the two texts the user must see. The setup words are parsed by prefix and
    // suffix, so a new one must not begin with "smtp " or end like an existing one unless it means
    // the same.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("recipient"); // user, type, address, port
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    const QString connection = loc("Connection error");
    QTest::newRow("server-without-address")
        << int(wSendNote::Server) << "" << QStringList{"bob", "S", "", "0"} << connection
        << loc("There is no valid network available to connect with QuilletServer.");
    QTest::newRow("server-without-account")
        << int(wSendNote::Server) << "no-account" << QStringList{"bob", "S", "", "0"} << connection
        << loc("There is no account for QuilletServer set up.");
    // The recipient has no type and is the own user. A note to oneself over the Self channel goes
    // by the online server whatever the row says, so it meets the same refusal as a note to bob.
    QTest::newRow("self-whatever-type")
        << int(wSendNote::Self) << "" << QStringList{"alice", "", "", "0"} << connection
        << loc("There is no valid network available to connect with QuilletServer.");
    // The sub-server has a name and an account in the preferences but was not found on the
    // network. The text names it, because the usual cause is a misspelt name or a server that does
    // not run.
    QTest::newRow("sub-server-not-on-the-network")
        << int(wSendNote::SubServer) << "sub-server" << QStringList{"bob", "L", "", "0"} << connection
        << gApp::fillIn(loc("The sub-server ^0 was not found on the local network: no sub-server of that "
                            "name announces itself there."),
                        {"Office"}) +
               " " + loc("Check that it runs, and its name in Options > Server..., page QuilletSubServer.");
    // The ending .invalid is reserved and resolves nowhere, so the lookup fails on a machine with
    // and without a network.
    QTest::newRow("mail-host-unresolvable")
        << int(wSendNote::Mail) << "smtp x.invalid" << QStringList{"you@example.org", "IE", "", "0"}
        << "SMTP, " + connection
        << loc("The domain or ipaddress you entered in the preferences could not be found.");
    // The line break inside this address would start a second command in the mail dialogue. The
    // address is refused as a whole before a connection is made, and the message shows it with the
    // break removed, so the text stays on one line.
    QTest::newRow("mail-address-injection")
        << int(wSendNote::Mail) << "smtp 127.0.0.1"
        << QStringList{"you@example.org>\r\nRCPT TO:<x@example.org", "", "", "0"}
        << "SMTP, " + loc("Invalid e-mail address")
        << gApp::fillIn(loc("^0 is not a valid e-mail address."), {"you@example.org>RCPT TO:<x@example.org"});
    // refusals() sets an own address for every row and clears it again for this one, so the
    // missing sender is the one thing wrong here.
    QTest::newRow("mail-without-own-address")
        << int(wSendNote::Mail) << "smtp 127.0.0.1 no-own-address"
        << QStringList{"you@example.org", "IE", "", "0"} << "SMTP, " + loc("Own e-mail address missing")
        << loc("Your own e-mail address, the sender of the mail, is not set. Enter it in "
               "Options > Server..., page QuilletServer, field Emailaddress.");
    // A user name without a password means a login was set up but its password is missing. The run
    // stops and tells the user, and does not try the server without a login.
    QTest::newRow("mail-password-not-kept")
        << int(wSendNote::Mail) << "smtp 127.0.0.1 login-without-password"
        << QStringList{"you@example.org", "IE", "", "0"} << "SMTP, " + loc("Password not kept")
        << loc("The password of your mail server was not kept (the system keyring did not store "
               "it), so no mail was sent. Type it again in File > Preferences..., page SMTP.");
    QTest::newRow("mail-server-never-set")
        << int(wSendNote::Mail) << "smtp 0.0.0.0" << QStringList{"you@example.org", "IE", "", "0"}
        << "SMTP, " + loc("No mail server")
        << loc("No mail server is set. Enter the server you send e-mail through in "
               "File > Preferences..., page SMTP.");
    QTest::newRow("gateway-unresolvable")
        << int(wSendNote::SMS) << "gateway-http" << QStringList{"+44 7700 900123", "IC", "", "0"}
        << "HTTP, " + connection << loc("A connection to https://gateway.invalid could not be made.");
    // No SMS route is chosen in the preferences, so the run refuses before it looks at the number.
    QTest::newRow("sms-without-route")
        << int(wSendNote::SMS) << "" << QStringList{"447700900123", "IC", "", "0"}
        << loc("No way to send SMS") << loc("Choose in the SMS settings how SMS are sent.");
    // The route is there, but the number begins with a single 0. It cannot be turned into an
    // international number, as the country is not known.
    QTest::newRow("sms-without-country-code")
        << int(wSendNote::SMS) << "sms-server" << QStringList{"0612345678", "IC", "", "0"}
        << loc("Invalid mobile number")
        << gApp::fillIn(loc("^0 has no country code; type it as +44 7700 900123."), {"0612345678"});
    // The row has a port but an empty address, and the message shows the empty address as 0.0.0.0.
    QTest::newRow("peer-without-address")
        << int(wSendNote::Bonjour) << "" << QStringList{"bob", "B", "", "12300"} << connection
        << gApp::fillIn(
               loc("There is no valid network available to connect with Quillet user on ipaddress ^0"),
               {"0.0.0.0"});
    // Address and port are complete here, so the run gets as far as waiting for the own service to
    // register. That wait is the 300 ms init() sets, and then the run gives up.
    QTest::newRow("local-network-not-registered")
        << int(wSendNote::Bonjour) << "" << QStringList{"bob", "B", "127.0.0.1", "12300"}
        << loc("Connecting failed")
        << loc("The local network service is not registered, so nothing could be sent.");
}

void tst_SendDispatch::refusals()
{
    QFETCH(int, channel);
    QFETCH(QString, setup);
    QFETCH(QStringList, recipient);
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    cPreferences &p = gPreferences::gPref();
    // Set for all rows, so the mail rows fail for the reason they name and not for want of a
    // sender.
    p.Emailaddress = QStringLiteral("me@example.org");
    if (setup == QLatin1String("no-account"))
        p.NetworkID.clear();
    if (setup == QLatin1String("sub-server")) {
        p.SubServerName = QStringLiteral("Office");
        p.SubServerUserName = QStringLiteral("me");
    }
    if (setup.startsWith(QLatin1String("smtp "))) {
        p.SMTPServer = setup.section(QLatin1Char(' '), 1);
        p.SMTPServerPort = 25;
    }
    if (setup.endsWith(QLatin1String(" no-own-address")))
        p.Emailaddress.clear();
    if (setup.endsWith(QLatin1String(" login-without-password"))) {
        p.SMTPUsername = QStringLiteral("me");
        p.SMTPPassword.clear();
    }
    if (setup == QLatin1String("gateway-http")) {
        // Two switches are needed for the HTTP gateway: sending SMS oneself, and doing so over
        // HTTP. smsArchiveCopy() sets the same pair, gatewayMail() the first one with the mail
        // switch.
        p.SMSSendSelf = p.SMSSendHttp = true;
        SendConfig c = SendConfigs::current();
        c.gatewayBaseUrl = QStringLiteral("https://gateway.invalid");
        SendConfigs::replace(c);
    }
    if (setup == QLatin1String("sms-server"))
        p.SMSSendServer = true;
    // The client is started although startStores() left it without an address. The count of its
    // commands further down then shows that nothing was left waiting in its queue for a later
    // connection.
    gServer::iServerInit();
    // The name is empty and the user field holds the address or number, as for a recipient typed
    // by hand. Where a message names the recipient, it must therefore use that field.
    const cAddressee to(QString(), recipient.at(0), recipient.at(1), recipient.at(0), QString(), false, false,
                        recipient.at(2), recipient.at(3).toInt());
    // The run has no host window, so its messages reach the alert collector. The test looks at the
    // result alone afterwards: runToEnd() reads the run inside its ended signal, and the run may
    // be gone when it returns.
    auto *run = new cSendRun(nullptr, payload(channel, QStringLiteral("hello")), {to});
    const RunResult r = runToEnd(run);
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(r.reached, 0);
    QCOMPARE(r.total, 1);
    // One alert for one failure. A run that reported both the failed delivery and its own failed
    // end would give two.
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, message);
    QCOMPARE(m_alerts->alerts().first().explanation, explanation);
    // Nothing was queued at the online server and no note was made on the own desktop: a refused
    // send leaves nothing behind that could go out later.
    QCOMPARE(gServer::iServerCommandCount(), 0);
    QCOMPARE(NetFixture::notesInStore(), 0);
}

void tst_SendDispatch::runTellsItsHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("window-standing-told-there") << "standing";
    QTest::newRow("window-gone-told-by-alert") << "gone";
    QTest::newRow("no-window-told-by-alert") << "none";
}

void tst_SendDispatch::runTellsItsHost()
{
    // A run tells its messages through the window that started it while that window stands, and
    // by an alert of its own once the window is gone or when it has none.
    QFETCH(QString, host);
    RunHost window;
    // Bob has no address on the local network channel, which fails quickly and with a known text.
    // The three rows of this test differ in the way that text takes.
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    // In the "gone" row the host object itself is still passed and still alive; just the widget it
    // returns is deleted. The run must therefore ask hostWindow() when it has something to tell,
    // and not rely on the host pointer.
    auto *run = new cSendRun(host == QLatin1String("none") ? nullptr : &window,
                             payload(wSendNote::Bonjour, QStringLiteral("hi")), {bob});
    if (host == QLatin1String("gone"))
        delete window.window;
    const RunResult r = runToEnd(run);
    QVERIFY(r.ended);
    QCOMPARE(r.reached, 0);
    // The expected text is built once and compared in both branches, so the wording cannot depend
    // on the way it is shown.
    const QString told =
        loc("Connection error") + QLatin1Char('/') +
        loc("There is no valid network available to connect with Quillet user on ipaddress ^0")
            .replace(QLatin1String("^0"), QStringLiteral("bob"));
    // Each branch also checks that the other way stayed silent, since a message told twice would
    // otherwise pass.
    if (host == QLatin1String("standing")) {
        QCOMPARE(window.messages, QStringList{told});
        QCOMPARE(m_alerts->count(), 0);
    } else {
        QCOMPARE(window.messages, QStringList());
        QCOMPARE(m_alerts->count(), 1);
        QCOMPARE(m_alerts->alerts().first().message + QLatin1Char('/') +
                     m_alerts->alerts().first().explanation,
                 told);
    }
}

// ---- online server ----

void tst_SendDispatch::serverWindowSend()
{
    // Through the window: "ok" clears the text and closes it; the nine fields as the server saw them.
    const auto server = onlineServer(QStringLiteral("send.json"));
    // The window lists contacts as rows, so bob must be one before it opens; otherwise the row for
    // a typed user would be tested here, which replyThroughTheServer() does.
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"), QStringLiteral("  Hello Bob  "), {}, 1);
    QVERIFY(w);
    // The type "S" given to open() selects the Server channel, and bob's row is chosen already.
    // Both are needed for the press below to start a run.
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Server));
    QVERIFY(!w->lbUserlist->selectedItems().isEmpty());
    w->tbSend_Pressed();
    // sendRun() is non-null as long as the run lasts. Other tests wait for it to become null where
    // the window may stay open.
    QVERIFY(w->sendRun());
    w->tbSend_Pressed(); // a second press starts nothing
    // The guarded pointer turns null when the window has closed and been deleted, which happens
    // here because the note got through.
    QTRY_VERIFY_WITH_TIMEOUT(!w, 30000);
    QCOMPARE(m_alerts->count(), 0);
    const QStringList puts = putnotes(*server);
    QCOMPARE(puts.size(), 1);
    // The text is taken from the first "=" to the end, so further "=" signs in a field, such as
    // Base64 padding, stay where they are.
    const QStringList fields = puts.first().section(QLatin1Char('='), 1).split(kSep);
    QCOMPARE(fields.size(), 10); // the sender, then the nine fields
    QCOMPARE(fields.at(0), QStringLiteral("alice"));
    QCOMPARE(fields.at(1), QStringLiteral("bob"));
    // The spaces typed around the text are gone in the sent field, and the checksum below is that
    // of the trimmed text too. The receiver could not confirm it otherwise.
    QCOMPARE(fields.at(2), b64(QStringLiteral("Hello Bob")));
    QCOMPARE(fields.at(5), zOrovGlobals::zOrovCRCCalculate(QStringLiteral("Hello Bob")));
    // Fields 7 and 8 hold the moments of the payload, both unset here. Field 9 is empty because no
    // archive copy was asked for; archiveCopyNamedInTheCommand() covers the other case.
    QCOMPARE(fields.at(7), kNoMoment);
    QCOMPARE(fields.at(8), kNoMoment);
    QCOMPARE(fields.at(9), QString());
}

void tst_SendDispatch::serverReplies_data()
{
    // The verb tells the test server how to answer "putnote"; an empty one leaves it to its
    // ordinary answer.
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("explanation");
    QTest::newRow("ok") << "" << true << "";
    // The code travels in the answer, and the client turns it into a text. The expected text comes
    // from the same function, so this row checks the way of the code and not the wording.
    QTest::newRow("error-1310") << "error putnote 1310" << false
                                << gApp::gAppLocalizeGet(gServer::iServerErrorText(1310));
    // A refusal that carries no code still has to tell the user something, hence a general
    // sentence.
    QTest::newRow("refused-without-code")
        << "reply putnote no" << false << loc("The server did not accept the request.");
}

void tst_SendDispatch::serverReplies()
{
    QFETCH(QString, verb);
    QFETCH(bool, ok);
    QFETCH(QString, explanation);
    const auto server = onlineServer(QStringLiteral("replies.json"), verb);
    QVERIFY(server);
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    // The expected values follow from one flag: with ok the recipient counts as reached and there
    // is no alert, without it the count is 0 of 1 and there is one.
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::Server, QStringLiteral("hi")), {bob}));
    QVERIFY(r.ended);
    QCOMPARE(r.allOk, ok);
    QCOMPARE(r.reached, ok ? 1 : 0);
    QCOMPARE(m_alerts->count(), ok ? 0 : 1);
    if (!ok) {
        QCOMPARE(m_alerts->alerts().first().message, loc("QuilletServer error"));
        QCOMPARE(m_alerts->alerts().first().explanation, explanation);
    }
}

void tst_SendDispatch::serverGroupInRowOrder()
{
    const auto server = onlineServer(QStringLiteral("group.json"));
    // The contacts are added in another order than the rows below, so the order of sending shows
    // which of the two the run follows.
    for (const char *user : {"dave", "bob", "carol"}) {
        gContacts::Contact c;
        c.User = QString::fromLatin1(user);
        c.Name = c.User;
        c.Group = QStringLiteral("Team");
        gContacts::ContactsAdd(c);
    }
    SendPayload p = payload(wSendNote::Server, QStringLiteral("team news"));
    // Eve has a row but is no contact and so not in Team. The group has four rows to choose from
    // and three members among them: carol, dave and bob, in that order, which gives the total of
    // 3.
    for (const char *user : {"carol", "eve", "dave", "bob"})
        p.userlist << cAddressee(QString::fromLatin1(user), QString::fromLatin1(user), QStringLiteral("S"),
                                 {}, {}, false, false);
    // A group row carries the type of its persons with a G behind it: "SG" for the online server,
    // "BG" for the local network and "LG" for the sub-server.
    const cAddressee group(QStringLiteral("Team"), QStringLiteral("Team"), QStringLiteral("SG"), {}, {},
                           false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {group}));
    QVERIFY(r.allOk);
    QCOMPARE(r.total, 3);
    QStringList recipients;
    // value() gives an empty string where a field is missing, so a malformed command fails the
    // comparison and does not crash the test.
    for (const QString &put : putnotes(*server))
        recipients << put.section(QLatin1Char('='), 1).split(kSep).value(1);
    QCOMPARE(recipients, (QStringList{"carol", "dave", "bob"}));
}

void tst_SendDispatch::serverGroupMemberWithoutUser_data()
{
    // Crew is bob (a user of the online server) and ops, a contact that is no online user.
    QTest::addColumn<QString>("learnt"); // where ops was learnt
    // The blacklist row leaves the origin empty, and the two origin rows leave the blacklist off,
    // so one reason applies at a time.
    QTest::addColumn<bool>("black");
    QTest::addColumn<QString>("reason");
    QTest::newRow("learnt-on-the-local-network")
        << "R" << false << "a name of the local network, not a user of the online server";
    QTest::newRow("learnt-from-the-sub-server")
        << "L" << false << "a name of the sub-server, not a user of the online server";
    QTest::newRow("on-the-blacklist") << "" << true << "on your blacklist";
}

void tst_SendDispatch::serverGroupMemberWithoutUser()
{
    // The members the Server channel cannot reach are named in the window with the reason, and
    // counted as not reached; the others get the note.
    QFETCH(QString, learnt);
    QFETCH(bool, black);
    QFETCH(QString, reason);
    const auto server = onlineServer(QStringLiteral("crew.json"));
    for (const char *user : {"bob", "ops"}) {
        gContacts::Contact c;
        c.User = QString::fromLatin1(user);
        // Ops has a name that differs from the user by its capital. The message must show the
        // name, and the comparison below would notice the user in its place.
        c.Name = c.User == QLatin1String("ops") ? QStringLiteral("Ops") : QStringLiteral("Bob");
        c.Group = QStringLiteral("Crew");
        if (c.User == QLatin1String("ops")) {
            c.Learnt = learnt;
            c.Black = black;
        }
        gContacts::ContactsAdd(c);
    }
    // The rows of the Server channel: ops has none.
    SendPayload p = payload(wSendNote::Server, QStringLiteral("crew news"));
    // The rows are made by the same function that serves the window, so the test also covers that
    // ops is left out of them. The result is bob's own row and, last, the row of the group, which
    // is why the size is 2 and constLast() is the recipient.
    p.userlist =
        gSendRows::serverRows(gSendRows::ownFromPreferences(), gSendRows::sortedByName(gContacts::Contacts()),
                              {QStringLiteral("Crew")}, QStringLiteral("group"));
    QCOMPARE(p.userlist.size(), 2);
    RunHost window;
    const RunResult r = runToEnd(new cSendRun(&window, p, {p.userlist.constLast()}));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    // Ops has no row but counts in the total, as a member of the group. Two members, one reached:
    // the sender sees that the group did not get the note as a whole.
    QCOMPARE(r.total, 2);
    QCOMPARE(r.reached, 1);
    QStringList recipients;
    for (const QString &put : putnotes(*server))
        recipients << put.section(QLatin1Char('='), 1).split(kSep).value(1);
    QCOMPARE(recipients, QStringList{"bob"});
    QCOMPARE(m_alerts->count(), 0);
    // One message for the group, with the reason in brackets behind the member. It goes to the
    // host window, so the alert collector stays empty.
    QCOMPARE(window.messages,
             QStringList{loc("Not sent to every member") + QLatin1Char('/') +
                         gApp::fillIn(loc("These members of the group ^0 got nothing: ^1."),
                                      {"Crew", QStringLiteral("Ops (") + loc(reason.toUtf8().constData()) +
                                                   QLatin1Char(')')})});
}

void tst_SendDispatch::serverClosedPort()
{
    // Nobody listens: 2001, and the command is gone from the queue, so it never goes out later.
    startClient(NetFixture::freePort());
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::Server, QStringLiteral("hi")), {bob}));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().explanation, gApp::gAppLocalizeGet(gServer::iServerErrorText(2001)));
    // (A fetch planned by an earlier send may be queued by now; the note is what must be gone.)
    QVERIFY(!engine()->stackCommand().contains(QStringLiteral("putnote")));
}

void tst_SendDispatch::serverSilence()
{
    // Logged in, the note written, then nothing: the server may have stored it, so it is told as
    // possibly still arriving and nothing is left to send again.
    QuietServer server(true);
    // The server answers the login and then says nothing, so the client gets far enough to write
    // the note. Without the answered login the failure would be a connection error, and nothing
    // would be in doubt.
    startClient(server.port());
    QObject waits;
    // Called after startClient(), which would set the tick back to 40 ms. The waits object ends
    // the connection when the test returns.
    silentOnceWritten(&waits);
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    gContacts::Contact contact;
    contact.User = QStringLiteral("bob");
    // The contact begins with the local network as its send method. Had it no method or the
    // server's already, the change checked below would not show.
    contact.Type = gContacts::kTypeLocalNetwork;
    gContacts::ContactsAdd(contact);
    // What the sender keeps of a delivered note it keeps of this one: the copy to self, the last
    // send method.
    SendPayload p = payload(wSendNote::Server, QStringLiteral("hi"));
    p.options.copySelf = true;
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {bob}));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    // Zero reached and one pending: the two counts are kept apart, because the note was handed
    // over but nobody confirmed it.
    QCOMPARE(r.reached, 0);
    QCOMPARE(r.pending, 1);
    QVERIFY(r.nothingLeft);
    QCOMPARE(server.frames(QStringLiteral("putnote")).size(), 1);
    // The copy to self is on the desktop although the recipient does not count as reached. The
    // sender treats a note in doubt like a delivered one where it keeps records.
    QCOMPARE(savedNotes().size(), 1);
    QCOMPARE(gContacts::Contacts().at(0).Type, gContacts::kTypeServer);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, loc("Possibly still arriving"));
    // The text must say where the note was left, as the user may want to ask there before writing
    // again.
    QVERIFY2(m_alerts->alerts().first().explanation.contains(QStringLiteral("QuilletServer")),
             qPrintable(m_alerts->shown()));
}

void tst_SendDispatch::lateAnswerNotSentAgain()
{
    // The server stores the note and answers only after the client has given up: the window says
    // so and is done with the note, so no second press can send it twice.
    const auto server = onlineServer(QStringLiteral("late.json"), QStringLiteral("hold putnote"));
    QVERIFY(server);
    QObject waits;
    // The client gives up after 0.6 s, while the server keeps its answer back. The note is in the
    // server's record all the same, which the last line of this test counts.
    silentOnceWritten(&waits);
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"), QStringLiteral("once"), {}, 1);
    QVERIFY(w);
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    // Either end is accepted here: the window may have closed, or it may stand with the run
    // finished. What matters is checked next, namely that no text is left to send again.
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->sendRun(), 30000);
    QVERIFY2(!w || w->efNote->toPlainText().isEmpty(), "the note stays for a second send");
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, loc("Possibly still arriving"));
    QCOMPARE(putnotes(*server).size(), 1);
}

void tst_SendDispatch::serverWindowClosedBeforeError()
{
    // The run outlives its window and still reports the server's refusal.
    const auto server = onlineServer(QStringLiteral("closed.json"), QStringLiteral("error putnote 1310"));
    QVERIFY(server);
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"), QStringLiteral("hi"), {}, 1);
    w->tbSend_Pressed();
    // Taken before the window is closed, since the window may be gone afterwards. The guarded
    // pointer then tells when the run has ended and been deleted.
    QPointer<cSendRun> run = w->sendRun();
    QVERIFY(run);
    // Closing must not cancel the run. The server's refusal comes later, and without the run the
    // user would believe the note had arrived.
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!run, 30000);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, loc("QuilletServer error"));
}

void tst_SendDispatch::serverOkThenError()
{
    // The first recipient's "ok" does not end the run; the unknown one is told once.
    const auto server = onlineServer(QStringLiteral("mixed.json"));
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    // The test server has no account for zed and refuses the note, while bob's is accepted. Bob
    // stands first so that a success comes before the failure.
    const cAddressee zed(QStringLiteral("Zed"), QStringLiteral("zed"), QStringLiteral("S"), {}, {}, false,
                         false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::Server, QStringLiteral("hi")), {bob, zed}));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(r.reached, 1);
    QCOMPARE(r.total, 2);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, loc("QuilletServer error"));
    // Both commands reached the server: the refusal of one recipient does not hold back the other.
    QCOMPARE(putnotes(*server).size(), 2);
}

void tst_SendDispatch::serverFields()
{
    // A contact's key encrypts the text (the checksum stays the plain text's); separators in a
    // category never add a field.
    const auto server = onlineServer(QStringLiteral("fields.json"));
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    // The key is stored with the contact, and the recipient below has the first of its two flags
    // set, unlike in the other server tests. The two together give an encrypted text.
    bob.Key = QStringLiteral("bobkey");
    gContacts::ContactsAdd(bob);
    SendPayload p = payload(wSendNote::Server, QStringLiteral("secret words"));
    // The category contains the separator character itself. Sent as it is, it would split the
    // field and shift those behind it, so "Wo" and "rk" would arrive as two fields and the count
    // would be 11.
    p.options.category = QStringLiteral("Wo") + QChar(4) + QStringLiteral("rk");
    const cAddressee to(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, true,
                        false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {to}));
    QVERIFY(r.allOk);
    const QStringList fields = putnotes(*server).value(0).section(QLatin1Char('='), 1).split(kSep);
    QCOMPARE(fields.size(), 10);
    // The marker at the end of the field tells the receiver that the text is encrypted and not
    // plain Base64.
    QVERIFY(fields.at(2).endsWith(QStringLiteral("<ENCRYPTED>")));
    // Decoding is given the user and not the key: the function finds the key through bob's
    // contact, so the contact must still be there.
    QCOMPARE(gServer::iServerCryptDecode(fields.at(2), QStringLiteral("bob")),
             QStringLiteral("secret words"));
    QCOMPARE(fields.at(4), QStringLiteral("Work"));
    QCOMPARE(fields.at(5), zOrovGlobals::zOrovCRCCalculate(QStringLiteral("secret words")));
}

void tst_SendDispatch::serverSms()
{
    // putsms: six fields after the sender and the own number; the text plain Base64 even for a
    // keyed contact, cut to 160 before trimming, line breaks as CR; only the number's digits.
    const auto server = onlineServer(QStringLiteral("sms.json"));
    // Route and own number are both needed for SMS by way of the server. The own number travels as
    // field 1 of the command.
    gPreferences::gPref().SMSSendServer = true;
    gPreferences::gPref().GSMNumber = QStringLiteral("447700900000");
    gContacts::Contact keyed;
    keyed.Name = QStringLiteral("Keyed");
    keyed.Key = QStringLiteral("k");
    keyed.GSM = QStringLiteral("+44 7700 900123");
    gContacts::ContactsAdd(keyed);
    // 12 spaces, "a", a line break, "b" and 160 letters make 175 characters. The cut to 160 keeps
    // 145 of the letters, and trimming then takes the 12 spaces, which leaves 148. Trimming first
    // would leave 160 characters, so the order of the two steps shows in the length.
    SendPayload p = payload(wSendNote::SMS, QString(12, QLatin1Char(' ')) + QStringLiteral("a\nb") +
                                                QString(160, QLatin1Char('c')));
    p.options.messageIDSMS = QStringLiteral("m1");
    p.options.speedSMS = 2;
    p.options.deliveryReportSMS = true;
    // The number has brackets, blanks and a hyphen. They are dropped, but the 0 in brackets is a
    // digit like the others and stays, as the expected 4407700900123 shows.
    const cAddressee to(QStringLiteral("Keyed"), QStringLiteral("+44 (0)7700 900-123"), QStringLiteral("IC"),
                        {}, {}, false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {to}));
    QVERIFY(r.ended);
    QVERIFY(r.allOk);
    QStringList puts;
    for (const QString &frame : server->received())
        if (frame.startsWith(QLatin1String("putsms:")))
            puts << frame;
    QCOMPARE(puts.size(), 1);
    const QStringList fields = puts.first().section(QLatin1Char('='), 1).split(kSep);
    QCOMPARE(fields.size(), 8);
    QCOMPARE(fields.at(2), QStringLiteral("4407700900123"));
    // The 148 characters less the three at the start give 145 letters. The line feed has become a
    // carriage return, one character for one, so the length is unchanged.
    const QString expected = QStringLiteral("a\rb") + QString(148 - 3, QLatin1Char('c'));
    QCOMPARE(fields.at(3), b64(expected));
    QCOMPARE(fields.mid(4), (QStringList{"m1", "2", "Y", kNoMoment}));
}

void tst_SendDispatch::smsArchiveCopy_data()
{
    // The route is "server" or the mode of the gateway peer. The last column tells both whether
    // the send succeeds and whether a copy is expected, because a gateway copy depends on success.
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("copied");
    QTest::newRow("server") << "server" << true;
    QTest::newRow("gateway-sent") << "ok" << true;
    QTest::newRow("gateway-refused") << "fault" << false;
}

void tst_SendDispatch::smsArchiveCopy()
{
    // The copy: the text sent, an empty line, "-----", the message id and the delivery moment under
    // the window's captions; line breaks stay LF inside the archive. A gateway copy follows success.
    QFETCH(QString, route);
    QFETCH(bool, copied);
    // The archive file lies under the documents folder, which does not exist in a fresh home. It
    // has to be made before the archive is opened.
    QDir().mkpath(home().documentsFolder());
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    // The archive may hold records from a test before this one. The comparison below covers the
    // whole table, so it has to start empty.
    QVERIFY(QSqlQuery(gArchive::ArchiveDB()).exec(QStringLiteral("DELETE FROM notesent")));
    // Declared outside the branches so that the server or the gateway peer lives until the test
    // returns, and not just until its branch ends.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<SendPeers::Certificate> cert;
    std::unique_ptr<Peer> gateway;
    cPreferences &pref = gPreferences::gPref();
    pref.GSMNumber = QStringLiteral("447700900000");
    if (route == QLatin1String("server")) {
        server = onlineServer(QStringLiteral("smscopy.json"));
        pref.SMSSendServer = true;
    } else {
        // The certificate comes first, as the peer takes its files as arguments. The client gets
        // the same certificate as its list of authorities below, and so accepts a server that no
        // public authority has signed.
        cert = std::make_unique<SendPeers::Certificate>();
        QVERIFY(cert->ok());
        gateway = std::make_unique<Peer>(
            QStringLiteral("sms_gateway_peer.py"),
            QStringList{"--mode", route, "--cert", cert->cert(), "--key", cert->key()});
        const int port = gateway->waitReady();
        QVERIFY(port > 0);
        SendConfig c = SendConfigs::current();
        c.gatewayBaseUrl = QStringLiteral("https://localhost:%1").arg(port);
        c.caFile = cert->cert();
        SendConfigs::replace(c);
        pref.SMSSendSelf = pref.SMSSendHttp = true;
    }
    SendPayload p = payload(wSendNote::SMS, QStringLiteral("  two\nlines  "));
    p.options.archiveSMS = true;
    p.options.messageIDSMS = QStringLiteral("m7");
    // The captions under the text come with the payload. They are set here because no window fills
    // them in.
    p.stMessageIDSMS = loc("Message ID");
    p.stDeliverySMS = loc("Deliver at");
    const cAddressee to(QString(), QStringLiteral("+44 7700 900123"), QStringLiteral("IC"), {}, {}, false,
                        false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {to}));
    QVERIFY(r.ended);
    QCOMPARE(r.allOk, copied);
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec(QStringLiteral("SELECT xuserto, xmessage FROM notesent")));
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    // The rows have been read into a list by now. The archive is closed before the comparisons, as
    // a failed one leaves the test at once and cleanup() does not close it.
    gArchive::gArchiveClose();
    if (!copied) {
        QCOMPARE(rows, QStringList());
        return;
    }
    // The recipient is stored as bare digits, and the text is the trimmed one that was sent. That
    // differs from notes and mail, whose copies keep the spaces as typed.
    QCOMPARE(rows,
             QStringList{QStringLiteral("447700900123|two\nlines\n\n-----\n") + loc("Message ID") +
                         QStringLiteral(": m7\n") + loc("Deliver at") + QStringLiteral(": ") + kNoMoment});
}

void tst_SendDispatch::copyToSelfAfterSuccess()
{
    const auto server = onlineServer(QStringLiteral("copy.json"));
    SendPayload p = payload(wSendNote::Server, QStringLiteral("  for Bob  "));
    p.options.copySelf = true;
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {bob}));
    QVERIFY(r.allOk);
    // The copy to self adds no recipient. The user is told about one person and not about two.
    QCOMPARE(r.total, 1);
    QList<QMap<QString, QString>> values;
    savedNotes(&values);
    QCOMPARE(values.size(), 1);
    // Bob gets the trimmed text, while the own copy keeps the spaces; it is made from the payload
    // and not from what was sent.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(values.first().value("message").toLatin1())),
             QStringLiteral("Copy of message to: Bob\n\u2014\n  for Bob  "));
}

namespace {

// Alice's sub-server account, and the sub-server of that name found on the local network at the
// port given (on loopback).
void useSubServerAt(const QString &name, quint16 port, const QString &txt)
{
    // The password fits the accounts of the "demo" seed. personChosenTwice() starts its sub-server
    // from writeState() and overwrites it after this call.
    cPreferences &p = gPreferences::gPref();
    p.SubServerName = name;
    p.SubServerUserName = QStringLiteral("alice");
    p.SubServerPassword = QStringLiteral("alicepw");
    gQLSS::gQLSSInit();
    // Called directly with what a lookup on the network would report, so no announcement is needed
    // and the sub-server counts as found at once. The init call before it has to come first, or
    // the entry would be lost.
    gQLSS::gQLSSServiceResolved(name + QStringLiteral(";testhost;Y"), QStringLiteral("_quilletsubs._tcp."),
                                QStringLiteral("local."), QStringLiteral("127.0.0.1"), port, txt);
    gQLSSServer::gQLSServerInit();
    // A login or a reply gets 12 s; a run still ends 0.72 s after its last reply.
    gQLSSServer::gQLSServerEngine()->setTickMilliseconds(20);
    // The waits match those of the online client, but the tick is half as long: 12 s are 600 ticks
    // of 20 ms here against 300 of 40 ms there.
    gQLSSServer::gQLSServerEngine()->setIdleTickMilliseconds(2);
}

} // namespace

void tst_SendDispatch::subServerSend()
{
    // The sub-server found on the local network takes a "putnote" of version 3.1 from the own account.
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("DispatchOffice"),
                       QStringLiteral("--seed"), QStringLiteral("demo")});
    useSubServerAt(QStringLiteral("DispatchOffice"), server.port(), QStringLiteral("f1|f2"));
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("L"), {}, {}, false,
                         false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::SubServer, QStringLiteral(" to bob ")), {bob}));
    // cleanup() stops the online client alone, so the sub-server client is stopped here. It is
    // done before the checks, because a failed check returns from the test and would leave the
    // client running into the next one.
    gQLSSServer::gQLSServerQuit();
    QVERIFY(r.ended);
    QVERIFY2(r.allOk, qPrintable(m_alerts->count() ? m_alerts->alerts().first().explanation : QString()));
    const QStringList puts = putnotes(server);
    QCOMPARE(puts.size(), 1);
    QVERIFY(puts.first().startsWith(QLatin1String("putnote:3.1=alice")));
    const QStringList fields = puts.first().section(QLatin1Char('='), 1).split(kSep);
    // The layout is that of the online server, ten parts with the sender first. What differs is
    // the version in the command word and the coding of the text.
    QCOMPARE(fields.size(), 10);
    QCOMPARE(fields.at(1), QStringLiteral("bob"));
    // The text is compared with the client's own encoding for bob, since it is not the plain
    // Base64 of the online server. It was trimmed first: " to bob " became "to bob".
    QCOMPARE(fields.at(2),
             gQLSSServer::gQLSServerCryptEncode(QStringLiteral("to bob"), QStringLiteral("bob")));
}

void tst_SendDispatch::subServerGoneFromItsAddress()
{
    // The sub-server was found, then nothing listens at its address: the failure names it and the
    // address tried.
    const quint16 port = NetFixture::freePort();
    // The sub-server is entered as found although nobody listens at the port. So the run passes
    // the check that refusals() covers and fails at the connection.
    useSubServerAt(QStringLiteral("GoneOffice"), port, QString());
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("L"), {}, {}, false,
                         false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::SubServer, QStringLiteral("hi")), {bob}));
    gQLSSServer::gQLSServerQuit();
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(m_alerts->count(), 1);
    const QString told = m_alerts->alerts().first().explanation;
    // The name tells the user which server is meant, the address where it was looked for. Either
    // one alone could fit another failure.
    QVERIFY2(told.contains(QStringLiteral("GoneOffice")) &&
                 told.contains(gApp::fillIn(loc("^0, port ^1"), {"127.0.0.1", QString::number(port)})),
             qPrintable(told));
}

namespace {

// The users of the window's rows (sorted), and of the rows chosen (in row order).
QStringList rowUsers(const wSendNote *w)
{
    QStringList out;
    for (const cAddressee &row : w->Userlist)
        out << row.User();
    // Sorted, as the callers ask which users are listed and not in which order.
    out.sort();
    return out;
}

QStringList chosenUsers(const wSendNote *w)
{
    QStringList out;
    // Row i of the list widget belongs to entry i of Userlist. The loop stops at the shorter of
    // the two, which matters when it is called while the list is being rebuilt.
    for (int i = 0; i < w->lbUserlist->count() && i < w->Userlist.size(); ++i)
        if (w->lbUserlist->item(i)->isSelected())
            out << w->Userlist.at(i).User();
    return out;
}

} // namespace

void tst_SendDispatch::replyThroughTheSubServer_data()
{
    QTest::addColumn<bool>("chosenMeanwhile");
    QTest::newRow("sender-chosen-once-the-list-comes") << false;
    // The list an earlier window fetched is shown at once; the user chooses alice from it before
    // the sub-server's answer comes.
    QTest::newRow("choice-made-meanwhile-stands") << true;
}

void tst_SendDispatch::replyThroughTheSubServer()
{
    // The Reply window of a note bob sent through the sub-server: it opens before the sub-server's
    // user list has come, and chooses bob once it is there.
    QFETCH(bool, chosenMeanwhile);
    TestServer server({QStringLiteral("--subserver"), QStringLiteral("ReplyOffice"), QStringLiteral("--seed"),
                       QStringLiteral("demo")});
    useSubServerAt(QStringLiteral("ReplyOffice"), server.port(), QString());
    // The list of users is kept outside the window and could still hold those of an earlier test,
    // so it is emptied before the window opens.
    gQLSS::gQLSSBuildUserlistClean();
    if (chosenMeanwhile)
        gQLSS::gQLSSBuildUserlistAdd(QStringLiteral("alice,alice"));
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("bob"), QStringLiteral("L"), QStringLiteral("Re: hi"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::SubServer));
    // Bob was asked for but is in no row yet, so nothing can be chosen. The window has to remember
    // him until the list comes.
    QVERIFY(w->lbUserlist->selectedItems().isEmpty());
    if (chosenMeanwhile) {
        QCOMPARE(w->lbUserlist->count(), 1);
        // The user makes a choice of their own before the answer arrives. It has to outlast the
        // rebuild, and bob, asked for by open(), must not be added to it.
        w->lbUserlist->item(0)->setSelected(true);
    }
    // Waits for the rows and not for a fixed time. The rebuild and the late choice of bob happen
    // together, so the choice can be checked right after.
    QTRY_COMPARE_WITH_TIMEOUT(rowUsers(w), (QStringList{"alice", "bob"}), 20000);
    const QString to = chosenMeanwhile ? QStringLiteral("alice") : QStringLiteral("bob");
    QCOMPARE(chosenUsers(w), QStringList{to});
    // The label is checked as well, because it must follow a choice made by the program and not
    // just one made by a click. One row gives the singular text.
    QCOMPARE(w->stUsersSelected->text(), gApp::fillIn(loc("^0 user selected"), {"1"}));
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->sendRun(), 30000);
    gQLSSServer::gQLSServerQuit();
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
    const QStringList puts = putnotes(server);
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().section(QLatin1Char('='), 1).split(kSep).value(1), to);
}

void tst_SendDispatch::replyThroughTheServer_data()
{
    // A note came through the online server from "sales"; the contacts hold the name as given.
    QTest::addColumn<QString>("contact");  // "": no contact of that name
    QTest::addColumn<bool>("learntOnLan"); // the contact is a sender learnt from the local network
    QTest::addColumn<QStringList>("rows"); // the users of the Server channel's rows
    QTest::newRow("sender-no-contact") << "" << false << QStringList{"sales"};
    // A sender learnt from the local network is no user of the online server, so "Sales" gets no
    // row there. The row "sales" is made for the person the note came from.
    QTest::newRow("lan-sender-of-that-name-in-another-case") << "Sales" << true << QStringList{"sales"};
    // Two users whose names differ by a capital letter are two accounts here. Both are listed, and
    // the one with the exact spelling is chosen.
    QTest::newRow("online-contact-in-another-case") << "Sales" << false << QStringList{"Sales", "sales"};
    // The contact and the sender are the same user, so one row serves for both.
    QTest::newRow("online-contact-of-the-sender") << "sales" << false << QStringList{"sales"};
}

void tst_SendDispatch::replyThroughTheServer()
{
    // The reply goes to the user the note came from, exactly: never to a local-network name that
    // only looks like it, nor to another letter case of it.
    QFETCH(QString, contact);
    QFETCH(bool, learntOnLan);
    QFETCH(QStringList, rows);
    // A state file of its own with alice and sales alone. writeState() has no account "sales", and
    // the server would refuse the reply.
    const QString state = home().path() + QStringLiteral("/reply.json");
    {
        // The braces end the life of the file object before the server starts. Its content is
        // written out by then; without the block the server could read an empty file.
        QJsonArray accounts;
        accounts.append(QJsonObject{{"id", "1001"}, {"user", "alice"}, {"password", "pw"}});
        accounts.append(QJsonObject{{"id", "1005"}, {"user", "sales"}, {"password", "salespw"}});
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{"accounts", accounts}}).toJson());
    }
    TestServer server({QStringLiteral("--state"), state});
    startClient(server.port());
    if (learntOnLan) {
        // A note from the local network's "Sales" made it a contact.
        const gContacts::ReceiveDecision learnt =
            gContacts::ContactsReceiveRules(gContacts::Transport::LocalNetwork, {contact, {}, {}, {}});
        QVERIFY(learnt.senderAdded);
    } else if (!contact.isEmpty()) {
        // An ordinary contact with no origin noted, so the online server counts it among its
        // users.
        gContacts::Contact c;
        c.User = contact;
        c.Name = contact;
        gContacts::ContactsAdd(c);
    }
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("sales"), QStringLiteral("S"), QStringLiteral("Re: prices"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Server));
    // The rows are compared before the choice: a wrong choice could otherwise come from a row that
    // should not exist.
    QCOMPARE(rowUsers(w), rows);
    QCOMPARE(chosenUsers(w), QStringList{"sales"});
    // A later rebuild (a contact added meanwhile) keeps the choice as it is.
    gContacts::Contact other;
    other.User = QStringLiteral("zed");
    gContacts::ContactsAdd(other);
    // The rows are built anew, and zed adds one to them. A choice kept by its position could now
    // point to somebody else, which the next line would show.
    w->doBuildUserList();
    QCOMPARE(chosenUsers(w), QStringList{"sales"});
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->sendRun(), 30000);
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
    const QStringList puts = putnotes(server);
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().section(QLatin1Char('='), 1).split(kSep).value(1), QStringLiteral("sales"));
}

void tst_SendDispatch::archiveCopyNamedInTheCommand()
{
    // Archive and delivery report: the copy (the text as typed) is stored before queueing and its
    // name travels as field 9.
    const auto server = onlineServer(QStringLiteral("archive.json"));
    QDir().mkpath(home().documentsFolder());
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    SendPayload p = payload(wSendNote::Server, QStringLiteral("  kept as typed  "));
    p.options.archive = true;
    // The delivery report is what makes the key travel: the report can then be matched with the
    // archived copy later.
    p.options.deliveryReport = true;
    const cAddressee bob(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("S"), {}, {}, false,
                         false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {bob}));
    QVERIFY(r.allOk);
    // Index 9 is the last of the ten parts. It was empty in serverWindowSend(), where no copy was
    // asked for.
    const QString key = putnotes(*server).value(0).section(QLatin1Char('='), 1).split(kSep).value(9);
    QVERIFY(!key.isEmpty());
    // Looking the copy up by the key from the command proves that both name the same record. It
    // has to happen before the archive is closed below.
    QVERIFY(gArchive::gArchiveGetInfoDeliveryReport(key).contains(QStringLiteral("  kept as typed  ")));
    gArchive::gArchiveClose();
}

// ---- local network, against a second core ----

void tst_SendDispatch::lan_data()
{
    // The peer column is a word that lan() turns into a real second program, a bare listening
    // socket or a free port.
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("explanation");
    // The delivery's deadline: short where it must run out, long where bob (a program of his own,
    // slow on a loaded machine) stores and answers.
    QTest::addColumn<int>("deadlineMs");
    // Handed over without an answer: the peer may have stored it (a paused receiver does), so the
    // sender keeps its copy as for a delivered note.
    QTest::addColumn<bool>("pending");
    QTest::newRow("accepted") << "bob" << true << "" << 30000 << false;
    // Failures name the recipient (^0) and where it was looked for (^1).
    QTest::newRow("blacklist") << "blacklist" << false
                               << loc("^0 has put you on the blacklist and does not accept notes from you.")
                               << 30000 << false;
    // The connection is accepted and the note is written, then the 1.5 s run out. From the
    // sender's side this looks the same as a receiver that stored the note and was slow to say so,
    // hence pending and not failed.
    QTest::newRow("never-answers") << "silent" << false << "" << 1500 << true;
    // Half an answer proves that the other side took the note in part at least, but not what it
    // decided. It is treated like no answer.
    QTest::newRow("closes-mid-answer") << "half" << false << "" << 1500 << true;
    QTest::newRow("nobody-listens")
        << "closed" << false
        << loc("^0 could not be reached at ^1: Quillet may not be running there, or "
               "the computer is no longer on your network.")
        << 1500 << false;
}

// The archive's copies of sent notes: recipient and text.
static QStringList sentCopies()
{
    QSqlQuery query(gArchive::ArchiveDB());
    QStringList rows;
    // A query that fails gives an empty list. Where copies are expected, the comparison then
    // fails; where none are, lan() has already checked that the archive is open.
    if (query.exec(QStringLiteral("SELECT xuserto, xmessage FROM notesent")))
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString();
    return rows;
}

void tst_SendDispatch::lan()
{
    QFETCH(QString, peer);
    QFETCH(bool, ok);
    QFETCH(QString, explanation);
    QFETCH(int, deadlineMs);
    QFETCH(bool, pending);
    // Names of their own: the DNS-SD daemon is shared with the other test programs.
    NetFixture::startStores(QStringLiteral("dispatch-sender"));
    // The sender listens on a port of its own, so a running program or another test on the usual
    // port does not get in the way.
    gBonjour::limits().port = NetFixture::freePort();
    gBonjour::limits().deliveryDeadlineMs = deadlineMs;
    gBonjour::gBonjourInit();
    gBonjour::gBonjourRegister();
    const quint16 port = NetFixture::freePort();
    std::unique_ptr<NetFixture::LanPeer> bob;
    QTcpServer silent;
    // Stays a free port for the "closed" row, where nobody is started. The two socket rows replace
    // it with the port the system gave them.
    quint16 target = port;
    if (peer == QLatin1String("bob") || peer == QLatin1String("blacklist")) {
        bob = std::make_unique<NetFixture::LanPeer>(
            QStringList{"--name", "dispatch-bob", "--port", QString::number(port)});
        QVERIFY(bob->started());
        bob->send(QStringLiteral("register automatic"));
        // Waits until the other program says it has registered. waitForLine() gives an empty
        // string when the line does not come, so this also ends the test early if the peer fails.
        QVERIFY(!bob->waitForLine(QStringLiteral("registered 0")).isEmpty());
        if (peer == QLatin1String("blacklist")) {
            // The block goes by the sender's name, so it has to match the name the stores were
            // started with above.
            bob->send(QStringLiteral("blacklist dispatch-sender"));
            QVERIFY(!bob->waitForLine(QStringLiteral("blacklisted")).isEmpty());
        }
    } else if (peer == QLatin1String("silent") || peer == QLatin1String("half")) {
        // The "silent" row attaches no handler to this socket. Connections are still accepted, but
        // what arrives is not read or answered.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        target = silent.serverPort();
        if (peer == QLatin1String("half")) {
            // Takes the note, starts the acceptance and closes in its middle.
            connect(&silent, &QTcpServer::newConnection, this, [&silent] {
                QTcpSocket *socket = silent.nextPendingConnection();
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray answer = cBonjourPacket::acceptAnswer();
                    // Cuts the real acceptance in half, so the beginning is right and the length
                    // is not. The sender must wait for the whole of it before it counts the note
                    // as accepted.
                    socket->write(answer.left(answer.size() / 2));
                    socket->disconnectFromHost();
                });
            });
        }
    }
    const cAddressee to(QStringLiteral("bob"), QStringLiteral("dispatch-bob"), QStringLiteral("B"), {}, {},
                        false, false, QStringLiteral("127.0.0.1"), target);
    QDir().mkpath(home().documentsFolder());
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    // The archive is not emptied here, so the copies already in it are counted first and skipped
    // afterwards.
    const qsizetype earlier = sentCopies().size();
    SendPayload p = payload(wSendNote::Bonjour, QStringLiteral(" over the LAN "));
    p.options.archive = true;
    // The wait goes 15 s beyond the deadline of the delivery, so the delivery gives up first and
    // the result shows its own verdict and not a timeout of the test.
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {to}), deadlineMs + 15000);
    // The service is withdrawn, the deadline set back and the archive closed before the first
    // check. A check that fails leaves the function, and these are shared with the tests that
    // follow.
    gBonjour::gBonjourUnregister();
    gBonjour::limits().deliveryDeadlineMs = 8000;
    const QStringList copies = sentCopies().mid(earlier);
    gArchive::gArchiveClose();
    QVERIFY(r.ended);
    QCOMPARE(r.allOk, ok);
    // The copy has the spaces as typed and exists for a pending note too. A refused or unreachable
    // recipient leaves none.
    QCOMPARE(copies, ok || pending ? QStringList{"dispatch-bob| over the LAN "} : QStringList{});
    if (ok) {
        QCOMPARE(m_alerts->count(), 0);
        const QString stored = bob->waitForLine(QStringLiteral("stored"));
        // The peer's line ends with the text it stored, in Base64 and trimmed. So the arrival is
        // proved from the other side and not by the sender's word.
        QVERIFY2(stored.endsWith(b64(QStringLiteral("over the LAN"))), qPrintable(stored));
    } else if (pending) {
        QCOMPARE(r.pending, 1);
        QVERIFY(r.nothingLeft);
        QCOMPARE(m_alerts->count(), 1);
        QCOMPARE(m_alerts->alerts().first().message, loc("Possibly still arriving"));
    } else {
        // Nothing is in doubt when the peer refused or nobody listened: the note may be sent again
        // without the risk of a second copy.
        QCOMPARE(r.pending, 0);
        QCOMPARE(m_alerts->count(), 1);
        QCOMPARE(m_alerts->alerts().first().message, loc("Connecting failed"));
        QCOMPARE(m_alerts->alerts().first().explanation,
                 gApp::fillIn(explanation, {"bob", gApp::fillIn(loc("^0, port ^1"),
                                                                {"127.0.0.1", QString::number(target)})}));
    }
}

// The sender of a LAN group send: its stores, its own service, and a short gap between members.
static void startLanGroupSender()
{
    // Starts the stores again under another name, which empties the contacts init() left. Contacts
    // and preferences for a group test therefore have to be set after this call.
    NetFixture::startStores(QStringLiteral("dispatch-sender"));
    gBonjour::limits().port = NetFixture::freePort();
    gBonjour::gBonjourInit();
    gBonjour::gBonjourRegister();
    SendConfig c = SendConfigs::current();
    // The gap between two members is cut to 50 ms to keep the group tests short. init() puts the
    // shipped value back for the next test.
    c.lanGroupGapMs = 50;
    SendConfigs::replace(c);
}

void tst_SendDispatch::lanGroupOneRefuses()
{
    // Three members, one refuses: each member has its own result, the refusal is told once.
    // Names of their own: the DNS-SD daemon is shared with the other test programs.
    startLanGroupSender();
    // The peers are kept in a list outside the loop. Destroying one would end its program, and it
    // has to run until the note has come.
    std::vector<std::unique_ptr<NetFixture::LanPeer>> peers;
    SendPayload p = payload(wSendNote::Bonjour, QStringLiteral("to the team"));
    for (const char *name : {"dispatch-bob", "dispatch-carol", "dispatch-dave"}) {
        const quint16 port = NetFixture::freePort();
        peers.push_back(std::make_unique<NetFixture::LanPeer>(
            QStringList{"--name", QString::fromLatin1(name), "--port", QString::number(port)}));
        QVERIFY(peers.back()->started());
        peers.back()->send(QStringLiteral("register automatic"));
        QVERIFY(!peers.back()->waitForLine(QStringLiteral("registered 0")).isEmpty());
        gContacts::Contact contact;
        contact.User = QString::fromLatin1(name);
        contact.Name = contact.User;
        contact.Group = QStringLiteral("Team");
        gContacts::ContactsAdd(contact);
        // The row gives the address directly, so the send does not depend on the lookup finding
        // the peer in time. The contact above says that the person belongs to Team; the two are
        // matched by user.
        p.userlist << cAddressee(contact.User, contact.User, QStringLiteral("B"), {}, {}, false, false,
                                 QStringLiteral("127.0.0.1"), port);
    }
    // Carol stands in the middle of the three, so the refusal has a member before it and one after
    // it. Dave must still get the note.
    peers.at(1)->send(QStringLiteral("blacklist dispatch-sender"));
    QVERIFY(!peers.at(1)->waitForLine(QStringLiteral("blacklisted")).isEmpty());
    const cAddressee group(QStringLiteral("Team"), QStringLiteral("Team"), QStringLiteral("BG"), {}, {},
                           false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {group}));
    gBonjour::gBonjourUnregister();
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(r.total, 3);
    // Two of three, with one alert for carol. The group is not treated as one recipient that
    // either fails or succeeds.
    QCOMPARE(r.reached, 2);
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY(!peers.at(0)->waitForLine(QStringLiteral("stored")).isEmpty());
    QVERIFY(!peers.at(2)->waitForLine(QStringLiteral("stored")).isEmpty());
}

void tst_SendDispatch::lanGroupNamesMembersNotRunning()
{
    // Two members run, one does not: the one who is not on the network is named and counted as
    // not reached, and the group is not offered for a second send to those who got it.
    startLanGroupSender();
    std::vector<std::unique_ptr<NetFixture::LanPeer>> peers;
    SendPayload p = payload(wSendNote::Bonjour, QStringLiteral("to the team"));
    for (const char *name : {"dispatch-bob", "dispatch-carol", "dispatch-erin"}) {
        gContacts::Contact contact;
        contact.User = QString::fromLatin1(name);
        // Drops the nine characters of "dispatch-", so the shown name is "erin" while the user
        // stays "dispatch-erin".
        contact.Name = contact.User.mid(9);
        contact.Group = QStringLiteral("Team");
        gContacts::ContactsAdd(contact);
        // Erin is a member of Team by her contact but gets no row and no program. A row would make
        // the send try an address, which lan() covers with its closed port.
        if (contact.User == QLatin1String("dispatch-erin"))
            continue; // not running
        const quint16 port = NetFixture::freePort();
        peers.push_back(std::make_unique<NetFixture::LanPeer>(
            QStringList{"--name", QString::fromLatin1(name), "--port", QString::number(port)}));
        QVERIFY(peers.back()->started());
        peers.back()->send(QStringLiteral("register automatic"));
        QVERIFY(!peers.back()->waitForLine(QStringLiteral("registered 0")).isEmpty());
        p.userlist << cAddressee(contact.User, contact.User, QStringLiteral("B"), {}, {}, false, false,
                                 QStringLiteral("127.0.0.1"), port);
    }
    const cAddressee group(QStringLiteral("Team"), QStringLiteral("Team"), QStringLiteral("BG"), {}, {},
                           false, false);
    auto *run = new cSendRun(nullptr, p, {group});
    QList<cAddressee> settled;
    // The recipients are read inside the signal, while the run certainly still exists. The test
    // asks for them after runToEnd() has returned, when that is not certain.
    connect(run, &cSendRun::ended, this, [&settled, run] { settled = run->settledRecipients(); });
    const RunResult r = runToEnd(run);
    gBonjour::gBonjourUnregister();
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(r.total, 3);
    QCOMPARE(r.reached, 2);
    // One recipient was chosen, the group, and it counts as settled although erin was missed. If
    // it did not, the window would keep it chosen, and a second press would send to bob and carol
    // again.
    QCOMPARE(settled.size(), 1);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(m_alerts->alerts().first().message, loc("Not on the network"));
    const QString told = m_alerts->alerts().first().explanation;
    // The member who was missed is named and one who got the note is not, so the list in the
    // message is not simply the whole group.
    QVERIFY2(told.contains(QStringLiteral("erin")) && !told.contains(QStringLiteral("bob")),
             qPrintable(told));
    QVERIFY(!peers.at(0)->waitForLine(QStringLiteral("stored")).isEmpty());
    QVERIFY(!peers.at(1)->waitForLine(QStringLiteral("stored")).isEmpty());
}

namespace {

// A peer program of the group tests, registered, listening on a port of its own.
std::unique_ptr<NetFixture::LanPeer> lanGroupPeer(const QString &name, quint16 port)
{
    auto peer =
        std::make_unique<NetFixture::LanPeer>(QStringList{"--name", name, "--port", QString::number(port)});
    // Null stands for a peer that did not start or did not register. The callers check the pointer
    // before they use it.
    if (!peer->started())
        return nullptr;
    peer->send(QStringLiteral("register automatic"));
    if (peer->waitForLine(QStringLiteral("registered 0")).isEmpty())
        return nullptr;
    return peer;
}

void addTeamMember(const QString &user)
{
    // The contact makes the user a member; it holds no address. Where the person can be reached is
    // in the rows of the payload.
    gContacts::Contact contact;
    contact.User = user;
    contact.Name = user;
    contact.Group = QStringLiteral("Team");
    gContacts::ContactsAdd(contact);
}

} // namespace

void tst_SendDispatch::lanGroupMemberListedTwice()
{
    // Bob is listed twice, at an address where nothing answers any more and at his own: the group
    // of two reaches two, and bob gets the note once.
    startLanGroupSender();
    SendPayload p = payload(wSendNote::Bonjour, QStringLiteral("to the team"));
    const quint16 bobPort = NetFixture::freePort();
    const quint16 carolPort = NetFixture::freePort();
    const auto bob = lanGroupPeer(QStringLiteral("dispatch-bob"), bobPort);
    const auto carol = lanGroupPeer(QStringLiteral("dispatch-carol"), carolPort);
    QVERIFY(bob && carol);
    addTeamMember(QStringLiteral("dispatch-bob"));
    addTeamMember(QStringLiteral("dispatch-carol"));
    const auto row = [](const char *user, quint16 port) {
        return cAddressee(QString::fromLatin1(user), QString::fromLatin1(user), QStringLiteral("B"), {}, {},
                          false, false, QStringLiteral("127.0.0.1"), port);
    };
    // Bob's dead address comes first, so a run that settled for the first row would miss him, and
    // one that took both rows would count three. The second row of bob has to be tried after the
    // first has failed.
    p.userlist << row("dispatch-bob", NetFixture::freePort()) << row("dispatch-carol", carolPort)
               << row("dispatch-bob", bobPort);
    const cAddressee group(QStringLiteral("Team"), QStringLiteral("Team"), QStringLiteral("BG"), {}, {},
                           false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, {group}));
    gBonjour::gBonjourUnregister();
    QVERIFY(r.ended);
    QVERIFY2(r.allOk, qPrintable(m_alerts->shown()));
    // Counted by person: three rows, two members. The failed try at the old address shows neither
    // in the numbers nor as an alert.
    QCOMPARE(r.total, 2);
    QCOMPARE(r.reached, 2);
    QVERIFY(!bob->waitForLine(QStringLiteral("stored")).isEmpty());
    QVERIFY(!carol->waitForLine(QStringLiteral("stored")).isEmpty());
    // The line was waited for above, so the count is not zero for want of time. It shows that one
    // note came, although bob is listed twice.
    QCOMPARE(bob->lines(QStringLiteral("stored")).size(), 1);
    QCOMPARE(m_alerts->count(), 0);
}

void tst_SendDispatch::lanGroupWindowKeepsOnlyTheUnreached()
{
    // The group reaches bob and carol, dave refuses: the group row is no longer chosen, dave's row
    // is, and Send again goes to dave alone.
    startLanGroupSender();
    gPreferences::gPref().BonjourActive = true;
    // Without this the window could close once a send is through. The test has to look at its rows
    // between the first and the second press.
    gPreferences::gPref().SendStayOpen = true;
    QStringList entries;
    std::vector<std::unique_ptr<NetFixture::LanPeer>> peers;
    for (const char *name : {"dispatch-bob", "dispatch-carol", "dispatch-dave"}) {
        const quint16 port = NetFixture::freePort();
        peers.push_back(lanGroupPeer(QString::fromLatin1(name), port));
        QVERIFY(peers.back());
        addTeamMember(QString::fromLatin1(name));
        // One entry as the network lookup lists it, its parts divided by "|": the user, the
        // service type, the domain, the address, the port and, further back, the computer. %1 and
        // %2 are the name and the port.
        entries << QStringLiteral("%1|_quillet._tcp.|local.|127.0.0.1|%2|||box|Y").arg(name).arg(port);
    }
    // The group must be known as such, and not just through its members, to get a row in the
    // window.
    gContacts::UserGroupsSet({QStringLiteral("Team")});
    peers.at(2)->send(QStringLiteral("blacklist dispatch-sender"));
    QVERIFY(!peers.at(2)->waitForLine(QStringLiteral("blacklisted")).isEmpty());
    // The window asks this hook for the users of the local network. The list is copied into the
    // function, since it is called again when the rows are rebuilt.
    SendSources::hooks().BonjourUsers = [entries] {
        return entries;
    };
    // Runs on each way out of the test, a failed check included. Left in place, the hook would
    // feed these entries to the windows of later tests.
    const auto restore = qScopeGuard([] { SendSources::reset(); });
    QPointer<wSendNote> w =
        wSendNote::open(QStringLiteral("Team"), QStringLiteral("R"), QStringLiteral("to the team"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Bonjour));
    const auto chosen = [&w] {
        QStringList names;
        // Reads the texts of the rows and not the recipients behind them, so the comparison is
        // with what the user sees as chosen.
        for (const QListWidgetItem *item : w->lbUserlist->selectedItems())
            names << item->text();
        return names;
    };
    QCOMPARE(chosen(), QStringList{"Team"});
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 30000);
    QCOMPARE(m_alerts->count(), 1);
    // The window speaks of members, "2 of 3", although one row was chosen.
    QCOMPARE(w->stStatus->text(), gApp::fillIn(loc("^0 of ^1 recipients reached"), {"2", "3"}));
    // The choice has moved from the group's row to the row of the one member left. Had the group
    // stayed chosen, the press below would reach bob and carol a second time.
    QCOMPARE(chosen(), QStringList{"dispatch-dave"});
    QCOMPARE(w->efNote->toPlainText(), QStringLiteral("to the team"));

    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 30000);
    gBonjour::gBonjourUnregister();
    // The second press gave one more alert, as dave still refuses. It also proves that a send took
    // place; with the counts below it went to him alone.
    QCOMPARE(m_alerts->count(), 2);
    QCOMPARE(peers.at(0)->lines(QStringLiteral("stored")).size(), 1);
    QCOMPARE(peers.at(1)->lines(QStringLiteral("stored")).size(), 1);
    QCOMPARE(chosen(), QStringList{"dispatch-dave"});
}

void tst_SendDispatch::windowKeepsTheNoteOnFailure()
{
    // Not reached: the text and the answered note stay, the window stays and says how many were reached.
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    gContacts::ContactsAdd(bob);
    // The window answers an existing note, whose id is handed over here. It is remembered, so the
    // test can see that a failed send does not detach the window from it.
    QPointer<wSendNote> w = wSendNote::open(QStringLiteral("bob"), QStringLiteral("S"),
                                            QStringLiteral("keep me"), QStringLiteral("1000"), 2);
    QVERIFY(w);
    const QString noteId = w->NoteID;
    w->tbSend_Pressed();
    // The online server has no address in this test, so the run is refused without a connection
    // and ends soon.
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 20000);
    QVERIFY(w);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(w->efNote->toPlainText(), QStringLiteral("keep me"));
    QCOMPARE(w->NoteID, noteId);
    QCOMPARE(w->stStatus->text(), gApp::fillIn(loc("^0 of ^1 recipients reached"), {"0", "1"}));
    // The buttons are usable again after the run, so the user can choose another way for the same
    // text.
    QVERIFY(w->tbServerButton->isEnabled());
}

void tst_SendDispatch::personChosenTwice_data()
{
    // The rows chosen, in row order (Ctrl+A gives the persons' rows, then the groups): bob and carol
    // are in Team, bob also in Crew; bob-book is bob's entry in the address book.
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("lan-group-and-its-members")
        << int(wSendNote::Bonjour) << QStringList{"bob", "carol", "Team"};
    QTest::newRow("lan-member-after-its-group") << int(wSendNote::Bonjour) << QStringList{"Team", "bob"};
    QTest::newRow("lan-two-groups") << int(wSendNote::Bonjour) << QStringList{"Team", "Crew"};
    // The server rows repeat the cases of the local network, because the two channels find the
    // members of a group through different kinds of rows.
    QTest::newRow("server-group-and-its-members")
        << int(wSendNote::Server) << QStringList{"bob", "carol", "Team"};
    QTest::newRow("server-two-groups") << int(wSendNote::Server) << QStringList{"Team", "Crew"};
    QTest::newRow("sub-server-group-and-its-members")
        << int(wSendNote::SubServer) << QStringList{"bob", "carol", "Team"};
    // No groups here: the same person appears once as a contact and once from the address book,
    // with a number or address that is spelt differently.
    QTest::newRow("sms-contact-and-address-book") << int(wSendNote::SMS) << QStringList{"bob", "bob-book"};
    QTest::newRow("mail-contact-and-address-book") << int(wSendNote::Mail) << QStringList{"bob", "bob-book"};
}

void tst_SendDispatch::personChosenTwice()
{
    // A person reached through a group and through a row of their own, or through two groups, gets
    // the note once, and counts once.
    QFETCH(int, channel);
    QFETCH(QStringList, chosen);
    const bool lan = channel == wSendNote::Bonjour;
    const QString bob = lan ? QStringLiteral("dispatch-bob") : QStringLiteral("bob");
    const QString carol = lan ? QStringLiteral("dispatch-carol") : QStringLiteral("carol");
    SendPayload p = payload(channel, QStringLiteral("once each"));
    // Maps the short names used in the table to recipients. The table stays the same for all
    // channels, while users, types and addresses differ.
    QHash<QString, cAddressee> rows;
    const auto person = [&rows](const QString &name, const QString &user, const char *type,
                                const QString &address = {}, int port = 0) {
        // A name given twice is replaced. The SMS case makes use of it: bob gets a server row
        // first and his number afterwards.
        rows.insert(name,
                    cAddressee(user, user, QString::fromLatin1(type), {}, {}, false, false, address, port));
    };
    std::unique_ptr<TestServer> server;
    std::unique_ptr<Peer> smtp;
    std::unique_ptr<NetFixture::LanPeer> bobPeer;
    std::unique_ptr<NetFixture::LanPeer> carolPeer;
    // The type for group rows; the local network and the sub-server change it below. The mail and
    // SMS rows of the table choose no group, so the value does not matter there.
    const char *group = "SG";
    switch (channel) {
    case wSendNote::Bonjour: {
        startLanGroupSender();
        const quint16 bobPort = NetFixture::freePort();
        const quint16 carolPort = NetFixture::freePort();
        bobPeer = lanGroupPeer(bob, bobPort);
        carolPeer = lanGroupPeer(carol, carolPort);
        QVERIFY(bobPeer && carolPeer);
        person(QStringLiteral("bob"), bob, "B", QStringLiteral("127.0.0.1"), bobPort);
        person(QStringLiteral("carol"), carol, "B", QStringLiteral("127.0.0.1"), carolPort);
        group = "BG";
        break;
    }
    case wSendNote::Server:
    case wSendNote::SMS:
        server = onlineServer(QStringLiteral("twice.json"));
        person(QStringLiteral("bob"), bob, "S");
        person(QStringLiteral("carol"), carol, "S");
        // SMS shares the online server and its login with the case above, as the route goes
        // through it. Just the rows of the persons differ.
        if (channel == wSendNote::SMS) {
            gPreferences::gPref().SMSSendServer = true;
            gPreferences::gPref().GSMNumber = QStringLiteral("447700900000");
            person(QStringLiteral("bob"), QStringLiteral("+44 7700 900123"), "IC");
            // The same number without blanks. Compared as text it is another recipient, compared
            // by digits it is bob again.
            person(QStringLiteral("bob-book"), QStringLiteral("+447700900123"), "AC");
        }
        break;
    case wSendNote::SubServer:
        server = std::make_unique<TestServer>(
            QStringList{QStringLiteral("--subserver"), QStringLiteral("TwiceOffice"),
                        QStringLiteral("--state"), writeState("twicesub.json")});
        useSubServerAt(QStringLiteral("TwiceOffice"), server->port(), QString());
        // This sub-server has the accounts of writeState(), where alice's password is "pw" and not
        // the one useSubServerAt() enters.
        gPreferences::gPref().SubServerPassword = QStringLiteral("pw");
        person(QStringLiteral("bob"), bob, "L");
        person(QStringLiteral("carol"), carol, "L");
        group = "LG";
        break;
    case wSendNote::Mail: {
        smtp = std::make_unique<Peer>(QStringLiteral("smtp_peer.py"), QStringList{"--mode", "plain"});
        const int port = smtp->waitReady();
        QVERIFY(port > 0);
        useMailServerAt(port);
        person(QStringLiteral("bob"), QStringLiteral("bob@example.org"), "IE");
        // The address of the other row with two capitals. Both rows have to be recognised as one
        // mailbox, or bob would get the mail twice.
        person(QStringLiteral("bob-book"), QStringLiteral("Bob@Example.org"), "AE");
        break;
    }
    default: QFAIL("no such channel");
    }
    // The contacts after the stores have started (the local network starts them afresh).
    for (const auto &[user, groups] :
         {std::pair{bob, QStringLiteral("Team,Crew")}, std::pair{carol, QStringLiteral("Team")}}) {
        gContacts::Contact c;
        c.User = user;
        c.Name = user;
        c.Group = groups;
        gContacts::ContactsAdd(c);
    }
    // Just the persons go into the payload; the group rows are added to the map afterwards. The
    // hash gives no fixed order, so nothing here may depend on the order of the rows.
    for (const cAddressee &row : std::as_const(rows))
        p.userlist << row;
    for (const char *name : {"Team", "Crew"})
        person(QString::fromLatin1(name), QString::fromLatin1(name), group);
    QList<cAddressee> recipients;
    // The persons expected, worked out from the names chosen. For "bob, carol, Team" the set takes
    // bob, carol, then carol and bob again, and ends with two. For "Team, Crew" it takes both from
    // Team and bob once more from Crew.
    QSet<QString> persons;
    for (const QString &name : std::as_const(chosen)) {
        recipients << rows.value(name);
        if (name != QLatin1String("Crew"))
            persons.insert(name == QLatin1String("Team") || name == QLatin1String("carol") ? carol : bob);
        if (name == QLatin1String("Team") || name == QLatin1String("Crew"))
            persons.insert(bob);
    }
    const RunResult r = runToEnd(new cSendRun(nullptr, p, recipients));
    // Withdrawn before the checks, like the sub-server client below: a failed check would
    // otherwise leave them running.
    if (lan)
        gBonjour::gBonjourUnregister();
    if (channel == wSendNote::SubServer)
        gQLSSServer::gQLSServerQuit();
    QVERIFY(r.ended);
    QVERIFY2(r.allOk, qPrintable(m_alerts->shown()));
    // The total follows the persons and not the rows chosen: three rows in the first case count as
    // two.
    QCOMPARE(r.total, int(persons.size()));
    // A list and not a set, so a second copy for the same person makes it longer and the
    // comparison at the end fails.
    QStringList got; // one entry per copy that arrived
    switch (channel) {
    case wSendNote::Bonjour:
        for (NetFixture::LanPeer *peer : {bobPeer.get(), carolPeer.get()}) {
            const QString name = peer == bobPeer.get() ? bob : carol;
            // Somebody who is not expected to get the note is not waited for, as that would last
            // until the timeout.
            if (!persons.contains(name))
                continue;
            QVERIFY(!peer->waitForLine(QStringLiteral("stored")).isEmpty());
            for (qsizetype i = 0; i < peer->lines(QStringLiteral("stored")).size(); ++i)
                got << name;
        }
        break;
    case wSendNote::Server:
    case wSendNote::SubServer:
        for (const QString &put : putnotes(*server))
            got << put.section(QLatin1Char('='), 1).split(kSep).value(1);
        break;
    case wSendNote::SMS:
        for (const QString &frame : server->received())
            if (frame.startsWith(QLatin1String("putsms:")))
                got << bob;
        break;
    case wSendNote::Mail:
        for (const QJsonObject &message : smtp->events(QStringLiteral("message")))
            for (const QJsonValue &to : message.value("rcpt").toArray())
                got << to.toString().section(QLatin1Char('@'), 0, 0).toLower();
        break;
    default: break;
    }
    got.sort();
    QStringList expected = persons.values();
    // Both lists are sorted, since a set has no order and the peers may answer in another one.
    expected.sort();
    QCOMPARE(got, expected);
}

void tst_SendDispatch::oneNameOnTwoComputers_data()
{
    // "dispatch-desk" runs on two computers (127.0.0.1 and 127.0.0.2), both in Team; the rows
    // chosen, in row order. Each computer is a recipient of its own, however it is chosen.
    QTest::addColumn<QStringList>("chosen");
    // Two rows with the same user and different addresses are two recipients. It is the opposite
    // of the case in lanGroupMemberListedTwice(), where the first address of bob did not answer.
    QTest::newRow("both-rows") << QStringList{"desk-pc", "desk2-pc"};
    QTest::newRow("the-group") << QStringList{"Team"};
    QTest::newRow("both-rows-and-the-group") << QStringList{"desk-pc", "desk2-pc", "Team"};
    // One computer is chosen twice, by its row and by the group, and the other through the group
    // alone. The result must still be two notes, one for each.
    QTest::newRow("one-row-and-the-group") << QStringList{"desk2-pc", "Team"};
}

void tst_SendDispatch::oneNameOnTwoComputers()
{
    QFETCH(QStringList, chosen);
    startLanGroupSender();
    const QString desk = QStringLiteral("dispatch-desk");
    QHash<QString, cAddressee> rows;
    std::vector<std::unique_ptr<NetFixture::LanPeer>> computers;
    SendPayload p = payload(wSendNote::Bonjour, QStringLiteral("to both desks"));
    for (const auto &[computer, address] :
         {std::pair{"desk-pc", "127.0.0.1"}, std::pair{"desk2-pc", "127.0.0.2"}}) {
        const quint16 port = NetFixture::freePort();
        computers.push_back(std::make_unique<NetFixture::LanPeer>(
            QStringList{"--name", desk, "--port", QString::number(port)}));
        QVERIFY(computers.back()->started());
        // The peers listen without registering. Two programs cannot announce the same name of one
        // service side by side on the network, and the rows give the addresses anyway.
        computers.back()->send(QStringLiteral("listen"));
        QVERIFY(!computers.back()->waitForLine(QStringLiteral("listening 1")).isEmpty());
        // As the list shows them: the name, the computer and its address.
        const cAddressee row(desk, desk, QStringLiteral("B"),
                             QString::fromLatin1(computer) + QStringLiteral(".local., ") +
                                 QString::fromLatin1(address),
                             {}, false, false, QString::fromLatin1(address), port);
        rows.insert(QString::fromLatin1(computer), row);
        p.userlist << row;
    }
    // One contact stands for both computers, as membership goes by the user. The group has to open
    // out into both rows of that name.
    addTeamMember(desk);
    rows.insert(QStringLiteral("Team"), cAddressee(QStringLiteral("Team"), QStringLiteral("Team"),
                                                   QStringLiteral("BG"), {}, {}, false, false));
    QList<cAddressee> recipients;
    for (const QString &name : std::as_const(chosen))
        recipients << rows.value(name);
    const RunResult r = runToEnd(new cSendRun(nullptr, p, recipients));
    gBonjour::gBonjourUnregister();
    QVERIFY(r.ended);
    QVERIFY2(r.allOk, qPrintable(m_alerts->shown()));
    // Two, however they were chosen: a computer counts as a recipient here, not the user name they
    // share.
    QCOMPARE(r.total, 2);
    QCOMPARE(r.reached, 2);
    for (const auto &computer : computers) {
        QVERIFY(!computer->waitForLine(QStringLiteral("stored")).isEmpty());
        // One line at each peer: a note sent twice to one computer and not at all to the other
        // would also have made two.
        QCOMPARE(computer->lines(QStringLiteral("stored")).size(), 1);
    }
    QCOMPARE(m_alerts->count(), 0);
}

void tst_SendDispatch::oneNameOnTwoComputersInTheWindow()
{
    // Both "dispatch-desk" rows listed and chosen: Send reaches both computers.
    startLanGroupSender();
    gPreferences::gPref().BonjourActive = true;
    QStringList entries;
    std::vector<std::unique_ptr<NetFixture::LanPeer>> computers;
    for (const auto &[computer, address] :
         {std::pair{"desk-pc", "127.0.0.1"}, std::pair{"desk2-pc", "127.0.0.2"}}) {
        const quint16 port = NetFixture::freePort();
        computers.push_back(std::make_unique<NetFixture::LanPeer>(
            QStringList{"--name", "dispatch-desk", "--port", QString::number(port)}));
        QVERIFY(computers.back()->started());
        computers.back()->send(QStringLiteral("listen"));
        QVERIFY(!computers.back()->waitForLine(QStringLiteral("listening 1")).isEmpty());
        // The entries differ in address, port and computer, not in the name. The window has to
        // keep both, although a list made by name would hold one.
        entries << QStringLiteral("dispatch-desk|_quillet._tcp.|local.|%1|%2|||%3|Y")
                       .arg(QString::fromLatin1(address))
                       .arg(port)
                       .arg(QString::fromLatin1(computer));
    }
    SendSources::hooks().BonjourUsers = [entries] {
        return entries;
    };
    const auto restore = qScopeGuard([] { SendSources::reset(); });
    // No user is given, so the window opens without a chosen row and the test chooses both itself.
    QPointer<wSendNote> w = wSendNote::open({}, QStringLiteral("R"), QStringLiteral("to both desks"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->DeliveryMethod, int(wSendNote::Bonjour));
    QCOMPARE(w->lbUserlist->count(), 2);
    for (int row = 0; row < w->lbUserlist->count(); ++row)
        w->lbUserlist->item(row)->setSelected(true);
    // The plural text this time, with the count of rows and not of names.
    QCOMPARE(w->stUsersSelected->text(), gApp::fillIn(loc("^0 users selected"), {"2"}));
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->sendRun(), 30000);
    gBonjour::gBonjourUnregister();
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
    for (const auto &computer : computers) {
        QVERIFY(!computer->waitForLine(QStringLiteral("stored")).isEmpty());
        QCOMPARE(computer->lines(QStringLiteral("stored")).size(), 1);
    }
}

void tst_SendDispatch::gatewayMail_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("ok");
    QTest::newRow("starttls") << "starttls" << true;
    QTest::newRow("server-without-tls") << "plain" << false;
}

void tst_SendDispatch::gatewayMail()
{
    // The gateway's mail carries its password: it goes only over TLS, one "text:" line per line.
    QFETCH(QString, mode);
    QFETCH(bool, ok);
    // The mode decides whether the mail server offers encryption. The "plain" one would take the
    // mail, so the refusal has to come from the sender.
    SendPeers::TlsMailServer smtp({"--mode", mode});
    QVERIFY(smtp.start() > 0);
    smtp.useInPreferences();
    SendConfig c = SendConfigs::current();
    c.gatewayEmail = QStringLiteral("sms@gateway.example.org");
    SendConfigs::replace(c);
    // The gateway reads its orders from the mail itself, so account, password and numbers all
    // stand in the body. They are given values here that can be recognised below.
    cPreferences &p = gPreferences::gPref();
    p.Emailaddress = QStringLiteral("me@example.org");
    p.SMSSendSelf = p.SMSSendMail = true;
    p.SMSClickatellApiID = QStringLiteral("31");
    p.SMSClickatellUsername = QStringLiteral("gw");
    p.SMSClickatellPassword = QStringLiteral("gwpass");
    p.GSMNumber = QStringLiteral("+44 7700 900000");
    SendPayload sms = payload(wSendNote::SMS, QStringLiteral("first\nsecond"));
    sms.options.speedSMS = 0;
    const cAddressee to(QString(), QStringLiteral("+44 7700 900123"), QStringLiteral("IC"), {}, {}, false,
                        false);
    const RunResult r = runToEnd(new cSendRun(nullptr, sms, {to}));
    QVERIFY(r.ended);
    QCOMPARE(r.allOk, ok);
    const QList<QJsonObject> messages = smtp.events(QStringLiteral("message"));
    // No message may have reached the server without encryption, and the user is told once.
    // Checking the alert alone would not show that the password stayed back.
    if (!ok) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(m_alerts->count(), 1);
        return;
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().value("rcpt").toArray(), QJsonArray({"sms@gateway.example.org"}));
    const QString data = messages.first().value("data").toString();
    // The first empty line ends the header. The position found is that of the line break before
    // it, so four characters are skipped.
    const QString body = data.mid(data.indexOf(QStringLiteral("\r\n\r\n")) + 4);
    // Both numbers come out as bare digits, and the text with its line break has turned into two
    // "text:" lines. A raw second line would be read as an unknown order.
    QCOMPARE(body, QStringLiteral(
                       "api_id:31\r\nuser:gw\r\npassword:gwpass\r\nto:447700900123\r\nfrom:447700900000\r\n"
                       "reply:me@example.org\r\nqueue:1\r\nescalate:2\r\ndeliv_ack:0\r\n"
                       "text:first\r\ntext:second\r\n"));
}

// ---- e-mail through the run ----

void tst_SendDispatch::mailRecipientsInOneMessage()
{
    // One message for the run's recipients, none of whom sees the others' addresses; the server
    // refuses one, the others have it.
    Peer smtp(QStringLiteral("smtp_peer.py"), {"--mode", "plain", "--reject-rcpt", "gone@example.org"});
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    useMailServerAt(port);
    QList<cAddressee> to;
    for (const char *address : {"one@example.org", "gone@example.org", "three@example.org"})
        to << cAddressee(QString(), QString::fromLatin1(address), QStringLiteral("IE"), {}, {}, false, false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::Mail, QStringLiteral(" body\n")), to));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    QCOMPARE(r.reached, 2);
    QCOMPARE(r.total, 3);
    const QList<QJsonObject> messages = smtp.events(QStringLiteral("message"));
    QCOMPARE(messages.size(), 1);
    // One message with two recipients, in the order given. The refused address is not among them.
    QCOMPARE(messages.at(0).value("rcpt").toArray(), QJsonArray({"one@example.org", "three@example.org"}));
    const QString data = messages.at(0).value("data").toString();
    QVERIFY(data.contains("Subject: Quillet note from: alice"));
    // The recipients are named to the server in the dialogue but not in the mail. The header has a
    // neutral entry in place of the addresses, so nobody learns who else got it.
    QVERIFY2(data.contains("\r\nTo: undisclosed-recipients:;\r\n") && !data.contains("one@example.org"),
             qPrintable(data));
    QCOMPARE(m_alerts->count(), 1);
    // The code of the server's answer stands in the title and the address it concerned in the
    // explanation, so the user knows which recipient is missing.
    QVERIFY(m_alerts->alerts().first().message.contains("550"));
    QVERIFY(m_alerts->alerts().first().explanation.contains("gone@example.org"));
}

void tst_SendDispatch::mailCancelMidSession()
{
    // This mode takes the connection and sends no greeting, so the delivery hangs in the middle of
    // its session until the cancel.
    Peer silent(QStringLiteral("smtp_peer.py"), {"--mode", "silent"});
    const int port = silent.waitReady();
    useMailServerAt(port);
    const cAddressee to(QString(), QStringLiteral("you@example.org"), QStringLiteral("IE"), {}, {}, false,
                        false);
    auto *run = new cSendRun(nullptr, payload(wSendNote::Mail, QStringLiteral("x")), {to, to});
    QPointer<cSendRun> watch = run;
    bool ended = false;
    bool allOk = true;
    connect(run, &cSendRun::ended, this, [&](bool ok, int, int) {
        ended = true;
        allOk = ok;
    });
    run->start();
    // The cancel must meet a session under way. Sent earlier, it would just test a run that had
    // not begun.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.events(QStringLiteral("connection")).isEmpty(), 20000);
    run->cancel();
    // 5 s are far less than the 20 s a session may take, so an end within them comes from the
    // cancel and not from the timeout.
    QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
    QVERIFY(!allOk);
    QCOMPARE(m_alerts->count(), 0);                                  // cancelled, not failed
    QCOMPARE(silent.events(QStringLiteral("connection")).size(), 1); // the second never started
}

void tst_SendDispatch::mailRunSharesOneConnection_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("starttls") << "starttls";
    QTest::newRow("smtps") << "smtps";
}

void tst_SendDispatch::mailRunSharesOneConnection()
{
    // A run's mail goes over one connection with one login; a refused recipient is told by itself
    // and leaves the session to the others.
    QFETCH(QString, mode);
    // One address is refused in the middle of five, and a login is required. If the connection
    // were dropped after the refusal, the last two would need a second login, which the count
    // below would show.
    SendPeers::TlsMailServer smtp(
        {"--mode", mode, "--user", "bob", "--password", "secret", "--reject-rcpt", "gone@example.org"});
    QVERIFY(smtp.start() > 0);
    smtp.useInPreferences();
    cPreferences &p = gPreferences::gPref();
    // The two ways to encrypt: from the first byte, or by an order after a plain beginning. The
    // preference has to fit what the peer speaks, or no session comes about.
    p.SMTPUseSSL = mode == QLatin1String("smtps");
    p.SMTPUsername = QStringLiteral("bob");
    p.SMTPPassword = QStringLiteral("secret");
    p.Emailaddress = QStringLiteral("me@example.org");
    QList<cAddressee> to;
    for (const char *address :
         {"one@example.org", "two@example.org", "gone@example.org", "four@example.org", "five@example.org"})
        to << cAddressee(QString(), QString::fromLatin1(address), QStringLiteral("IE"), {}, {}, false, false);
    const RunResult r =
        runToEnd(new cSendRun(nullptr, payload(wSendNote::Mail, QStringLiteral(" body\n")), to));
    QVERIFY(r.ended);
    QVERIFY(!r.allOk);
    // Four of five: the refusal costs one recipient and not the rest of the run.
    QCOMPARE(r.reached, 4);
    QCOMPARE(r.total, 5);
    QStringList delivered;
    for (const QJsonObject &message : smtp.events(QStringLiteral("message")))
        for (const QJsonValue &rcpt : message.value("rcpt").toArray())
            delivered << rcpt.toString();
    // The recipients of all messages are put in one list, so the check holds whether the run sends
    // one mail for them or several.
    QCOMPARE(delivered,
             QStringList({"one@example.org", "two@example.org", "four@example.org", "five@example.org"}));
    // The peer counts a session again once STARTTLS has encrypted it.
    QCOMPARE(smtp.events(QStringLiteral("connection")).size(), mode == QLatin1String("starttls") ? 2 : 1);
    // A single login. It is counted at the server, since the sender's own bookkeeping could hide a
    // repeated one.
    QCOMPARE(smtp.events(QStringLiteral("auth")).size(), 1);
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY(m_alerts->alerts().first().message.contains("550"));
}

void tst_SendDispatch::mailCancelOnKeptConnection()
{
    // A cancel reaches the connection an earlier mail opened (the gateway's mails of a run share
    // one).
    Peer smtp(QStringLiteral("smtp_peer.py"), {"--mode", "plain", "--hold-data-for", "two@example.org"});
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    SendMail::Message message;
    message.from = QStringLiteral("me@example.org");
    message.to = QStringLiteral("one@example.org");
    message.date = QDateTime::currentDateTime();
    SendMail::Transfer t;
    t.host = QStringLiteral("127.0.0.1");
    t.port = port;
    t.from = message.from;
    t.message = SendMail::build(message);
    // Both transfers hold the same connection object, and that is what lets the second mail use
    // the session of the first.
    t.connection = std::make_shared<SendMail::Connection>();
    t.to = QStringList{QStringLiteral("one@example.org")};
    cSmtpDelivery first(t, false);
    t.to = QStringList{QStringLiteral("two@example.org")};
    cSmtpDelivery second(t, false);
    first.start();
    // The first mail has to be through before the second starts; the connection is then open and
    // idle, which is the state this test is about.
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), 20000);
    QCOMPARE(first.outcome().kind, SendOutcome::Ok);
    second.start();
    // The peer reports that it is keeping back its answer to the second mail, so the delivery is
    // known to be waiting when the cancel comes.
    QTRY_VERIFY_WITH_TIMEOUT(!smtp.events(QStringLiteral("holding")).isEmpty(), 20000);
    QCOMPARE(smtp.events(QStringLiteral("message")).size(), 1);
    // Still one connection, although two deliveries ran: the second did not open its own.
    QCOMPARE(smtp.events(QStringLiteral("connection")).size(), 1);
    second.cancel();
    // The outcome is there as soon as cancel() returns, with no turn of the event loop between.
    QCOMPARE(second.outcome().kind, SendOutcome::Cancelled);
    // The peer sees its connection end. A cancel that merely forgot the delivery would leave the
    // session open at the server.
    QTRY_VERIFY_WITH_TIMEOUT(!smtp.events(QStringLiteral("dropped")).isEmpty(), 5000);
    QCOMPARE(m_alerts->count(), 0);
}

void tst_SendDispatch::mailLogin_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("reached");
    QTest::newRow("right-password") << "secret" << 3;
    QTest::newRow("wrong-password") << "wrong" << 0;
}

void tst_SendDispatch::mailLogin()
{
    // A run logs in once for its mail; a refused login ends the run: one login, one alert, nothing
    // sent.
    QFETCH(QString, password);
    QFETCH(int, reached);
    SendPeers::TlsMailServer smtp({"--mode", "starttls", "--user", "bob", "--password", "secret"});
    QVERIFY(smtp.start() > 0);
    smtp.useInPreferences();
    cPreferences &p = gPreferences::gPref();
    p.SMTPUsername = QStringLiteral("bob");
    p.SMTPPassword = password;
    p.Emailaddress = QStringLiteral("me@example.org");
    QList<cAddressee> to;
    for (const char *address : {"one@example.org", "two@example.org", "three@example.org"})
        to << cAddressee(QString(), QString::fromLatin1(address), QStringLiteral("IE"), {}, {}, false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, payload(wSendNote::Mail, QStringLiteral("x")), to));
    QVERIFY(r.ended);
    QCOMPARE(r.reached, reached);
    QCOMPARE(r.total, 3);
    // With the wrong password three recipients are missed but one alert appears, as they share one
    // cause.
    QVERIFY2(m_alerts->count() == (reached == 3 ? 0 : 1), qPrintable(m_alerts->shown()));
    // One attempt in both rows. Repeating a refused login for each recipient could get the account
    // locked at a real server.
    QCOMPARE(smtp.events(QStringLiteral("auth")).size(), 1);
    const QList<QJsonObject> messages = smtp.events(QStringLiteral("message"));
    // The three recipients share one message, and with the refused login there is none.
    QCOMPARE(messages.size(), reached > 0 ? 1 : 0);
    if (reached > 0)
        QCOMPARE(messages.first().value("rcpt").toArray().size(), reached);
    if (reached == 0) {
        const QString told = m_alerts->alerts().first().message + m_alerts->alerts().first().explanation;
        // The text names the host and port that refused and the page where the password is
        // entered, so the user can tell which account is meant.
        QVERIFY2(told.contains(QStringLiteral("localhost, port %1").arg(smtp.port())) &&
                     told.contains(QStringLiteral("Preferences > SMTP")),
                 qPrintable(told));
    }
}

void tst_SendDispatch::mailArchiveCopiesInOneWrite_data()
{
    // refused: the address the mail server refuses; archiveRefuses: the copy the archive refuses
    // to store; open: the archive is open; copies: the records left; alerts: what the user is told;
    // writes: how often the archive file was written (the change counter in its header).
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("archiveRefuses");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("writes");
    const QString one = QStringLiteral("one@example.org"), two = QStringLiteral("two@example.org"),
                  three = QStringLiteral("three@example.org");
    QTest::newRow("three-mails-three-copies-one-write")
        << ""
        << "" << true << QStringList{one, two, three} << 0 << 1;
    // The refused address has no copy, as nothing went out to it. The other two are still written
    // together, which makes one write.
    QTest::newRow("address-refused-has-no-copy") << two << "" << true << QStringList{one, three} << 1 << 1;
    QTest::newRow("copy-refused-others-kept-told-once")
        << "" << two << true << QStringList{one, three} << 1 << 1;
    // The mails go out although the archive is closed. The user is told once for the run and not
    // once per mail, and the file is not touched.
    QTest::newRow("archive-closed-told-once") << ""
                                              << "" << false << QStringList{} << 1 << 0;
}

namespace {

// The archive file's change counter: SQLite steps it at every transaction that wrote the file.
quint32 archiveWrites()
{
    // Read from the file and not through the database connection, so it counts what was really
    // written. A missing file counts as 0.
    QFile file(gArchive::gArchivePath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The counter is four bytes long and begins at offset 24 of the header, the high byte first,
    // so 28 bytes are enough. A shorter file has no complete header and counts as 0.
    const QByteArray header = file.read(28);
    return header.size() < 28 ? 0 : qFromBigEndian<quint32>(header.constData() + 24);
}

} // namespace

void tst_SendDispatch::mailArchiveCopiesInOneWrite()
{
    // Each mail that went out leaves its copy in the archive, as typed, and the copies of a run are
    // written together: a send to fifty writes the archive once, not fifty times.
    QFETCH(QString, refused);
    QFETCH(QString, archiveRefuses);
    QFETCH(bool, open);
    QFETCH(QStringList, copies);
    QFETCH(int, alerts);
    QFETCH(int, writes);
    QStringList peerArguments{"--mode", "plain"};
    // The argument is added just when an address is to be refused. An empty one would be passed on
    // to the peer as a value.
    if (!refused.isEmpty())
        peerArguments << "--reject-rcpt" << refused;
    Peer smtp(QStringLiteral("smtp_peer.py"), peerArguments);
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    useMailServerAt(port);
    QDir().mkpath(home().documentsFolder());
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    // Emptying the table writes the file as well, so it has to be done before the counter is read.
    QVERIFY(QSqlQuery(gArchive::ArchiveDB()).exec(QStringLiteral("DELETE FROM notesent")));
    if (!archiveRefuses.isEmpty()) {
        // A temporary trigger lives on this connection only and leaves the file as it is.
        QSqlQuery trigger(gArchive::ArchiveDB());
        QVERIFY(trigger.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON notesent WHEN "
                                            "NEW.xuserto = '%1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                 .arg(archiveRefuses)));
    }
    if (!open)
        gArchive::gArchiveClose();
    // Closes the archive on each way out. Where the row has closed it already, this is a second
    // call for the same thing.
    const auto closeArchive = qScopeGuard([] { gArchive::gArchiveClose(); });
    // Taken as late as possible: after the emptying, the trigger and the closing, so the
    // difference belongs to the run alone.
    const quint32 before = archiveWrites();
    // The local variable hides the helper of the same name, which is why the helper is called with
    // its namespace.
    SendPayload payload = SendRun::payload(wSendNote::Mail, QStringLiteral("  as typed\n"));
    payload.options.archiveMail = true;
    payload.options.theme = QStringLiteral("Blue");
    payload.options.category = QStringLiteral("Work");
    QList<cAddressee> to;
    for (const char *address : {"one@example.org", "two@example.org", "three@example.org"})
        to << cAddressee(QString(), QString::fromLatin1(address), QStringLiteral("IE"), {}, {}, false, false);
    const RunResult r = runToEnd(new cSendRun(nullptr, payload, to));
    QVERIFY(r.ended);
    QCOMPARE(r.reached, refused.isEmpty() ? 3 : 2);
    // The numbers are unsigned, so the difference is right even if the counter passes its highest
    // value in between.
    QCOMPARE(int(archiveWrites() - before), writes);
    QVERIFY2(m_alerts->count() == alerts, qPrintable(m_alerts->shown()));
    // Both failures of the archive have the same text, and it says the note stays. For the refused
    // address the alert is about the mail and is not compared here.
    if (!archiveRefuses.isEmpty() || !open)
        QCOMPARE(m_alerts->alerts().first().message,
                 loc("The note was not archived and stays on the desktop."));
    if (!open)
        return;
    QSqlQuery query(gArchive::ArchiveDB());
    QVERIFY(query.exec(
        QStringLiteral("SELECT xname, xuserfrom, xuserto, xmessage, xtheme, xcategory, xtolocalagain FROM "
                       "notesent ORDER BY rowid")));
    QStringList recipients;
    QSet<QString> keys;
    while (query.next()) {
        recipients << query.value(2).toString();
        keys.insert(query.value(0).toString());
        QCOMPARE(query.value(1).toString(), QStringLiteral("alice"));
        // The spaces and the line break at the end are kept: the copy is made from the text as
        // typed, not from the one that went out.
        QCOMPARE(query.value(3).toString(), QStringLiteral("  as typed\n"));
        QCOMPARE(query.value(4).toString(), QStringLiteral("Blue"));
        QCOMPARE(query.value(5).toString(), QStringLiteral("Work"));
        QCOMPARE(query.value(6).toString(), QStringLiteral("0"));
    }
    QCOMPARE(recipients, copies);
    QCOMPARE(keys.size(), copies.size()); // each key names one record
}

void tst_SendDispatch::mailWindowKeepsOnlyTheUnreached()
{
    // One of two chosen addresses is refused: the alert names it, and only its row stays chosen.
    Peer smtp(QStringLiteral("smtp_peer.py"), {"--mode", "plain", "--reject-rcpt", "gone@example.org"});
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    useMailServerAt(port);
    // In mail rows the address of the contact is what counts, so each contact gets one made of its
    // name.
    for (const char *user : {"gone", "one"}) {
        gContacts::Contact contact;
        contact.User = QString::fromLatin1(user);
        contact.Name = contact.User;
        contact.Emailaddress = contact.User + QStringLiteral("@example.org");
        gContacts::ContactsAdd(contact);
    }
    QPointer<wSendNote> w = wSendNote::open({}, QStringLiteral("M"), QStringLiteral("twice?"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->lbUserlist->count(), 2);
    for (int row = 0; row < 2; ++row)
        w->lbUserlist->item(row)->setSelected(true);
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 30000);
    // One message for the recipient who was accepted. Without the next checks this would look like
    // a finished send.
    QCOMPARE(smtp.events(QStringLiteral("message")).size(), 1);
    QCOMPARE(m_alerts->count(), 1);
    QVERIFY2(m_alerts->alerts().first().explanation.contains(QStringLiteral("gone@example.org")),
             qPrintable(m_alerts->shown()));
    QStringList chosen;
    // The recipient is stored with the row. For mail its user field holds the address, not the
    // user name of the contact.
    for (const QListWidgetItem *item : w->lbUserlist->selectedItems())
        chosen << item->data(Qt::UserRole).value<cAddressee>().User();
    QCOMPARE(chosen, QStringList{"gone@example.org"});
    // The text has to stay, as the second send to the remaining row needs it.
    QCOMPARE(w->efNote->toPlainText(), QStringLiteral("twice?"));
}

void tst_SendDispatch::mailWindowRowAndTypedAddress()
{
    // A chosen row and an address typed into the search field: the send goes to both.
    Peer smtp(QStringLiteral("smtp_peer.py"), {"--mode", "plain"});
    const int port = smtp.waitReady();
    QVERIFY(port > 0);
    useMailServerAt(port);
    gContacts::Contact bob;
    bob.User = QStringLiteral("bob");
    bob.Name = QStringLiteral("Bob");
    bob.Emailaddress = QStringLiteral("bob@example.org");
    gContacts::ContactsAdd(bob);
    QPointer<wSendNote> w = wSendNote::open({}, QStringLiteral("M"), QStringLiteral("to both"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->lbUserlist->count(), 1);
    w->lbUserlist->item(0)->setSelected(true);
    // Called directly, as the search field would do on getting the focus, so the typing that
    // follows meets a field ready for input.
    w->efSearch_GotFocus();
    // Typed key by key and not set as a text, so the filtering of the list during typing takes
    // place. The chosen row of bob must survive that.
    QTest::keyClicks(w->efSearch, QStringLiteral("you@example.org"));
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->sendRun(), 30000);
    QVERIFY2(m_alerts->count() == 0, qPrintable(m_alerts->shown()));
    QStringList reached;
    for (const QJsonObject &message : smtp.events(QStringLiteral("message")))
        for (const QJsonValue &rcpt : message.value("rcpt").toArray())
            reached << rcpt.toString();
    // Sorted, because the order of a chosen row and a typed address is not the point here.
    reached.sort();
    QCOMPARE(reached, QStringList({"bob@example.org", "you@example.org"}));
}

void tst_SendDispatch::failedSendKeepsTypedRecipient_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("typed");
    QTest::newRow("mail-server-down") << "M"
                                      << "you@example.org";
    QTest::newRow("sms-gateway-down") << "C"
                                      << "+44 7700 900123";
}

void tst_SendDispatch::failedSendKeepsTypedRecipient()
{
    // Nobody listens where the mail server or the gateway should be: the typed recipient stays.
    QFETCH(QString, channel);
    QFETCH(QString, typed);
    // The same unused port serves as mail server and as gateway, so one setup covers both rows of
    // the table.
    const int closed = NetFixture::freePort();
    cPreferences &p = useMailServerAt(closed);
    // All SMS routes but the HTTP gateway are switched off. Left on, one of them could be taken
    // instead of the one that fails.
    p.SMSSendServer = p.SMSSendMail = false;
    p.SMSSendSelf = p.SMSSendHttp = true;
    p.SMSClickatellApiID = QStringLiteral("31");
    p.SMSClickatellUsername = QStringLiteral("gw");
    p.SMSClickatellPassword = QStringLiteral("gwpass");
    p.SMSClickatellClientID = QStringLiteral("c");
    p.GSMNumber = QStringLiteral("+44 7700 900000");
    SendConfig c = SendConfigs::current();
    c.gatewayBaseUrl = QStringLiteral("https://127.0.0.1:%1").arg(closed);
    SendConfigs::replace(c);
    QPointer<wSendNote> w = wSendNote::open({}, channel, QStringLiteral("keep"), {}, 1);
    QVERIFY(w);
    QCOMPARE(w->DeliveryMethod, int(channel == QLatin1String("M") ? wSendNote::Mail : wSendNote::SMS));
    // The recipient is in the search field and in no row. After a failure the window has nothing
    // but this field to keep it in.
    w->efSearch->SetText(typed);
    w->tbSend_Pressed();
    QVERIFY(w->sendRun());
    QTRY_VERIFY_WITH_TIMEOUT(!w->sendRun(), 30000);
    QCOMPARE(m_alerts->count(), 1);
    QCOMPARE(w->efSearch->Text(), typed);
    // The failed recipient must not come back as a chosen row besides the typed text, or the next
    // press would have it twice.
    QVERIFY(w->lbUserlist->selectedItems().isEmpty());
}

// ---- the end of a run ----

void tst_SendDispatch::endsWithItsLastDelivery_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("smtpMode"); // empty: no mail server
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<int>("alerts");
    // A note for the desktop is finished before start() returns, so there is no delivery left
    // whose end could be waited for. The run has to end by itself all the same.
    QTest::newRow("desktop, ended inside start")
        << int(wSendNote::Desktop) << QString() << QStringList{"Desktop"} << 0;
    QTest::newRow("mail to three") << int(wSendNote::Mail) << QStringLiteral("plain")
                                   << QStringList{"one@example.org", "two@example.org", "three@example.org"}
                                   << 0;
    // The refusal is told before the run ends, which the single alert counted at the end covers.
    QTest::newRow("mail refused, told first") << int(wSendNote::Mail) << QStringLiteral("plain")
                                              << QStringList{"one@example.org", "gone@example.org"} << 1;
}

void tst_SendDispatch::endsWithItsLastDelivery()
{
    // The run ends in the event loop's turn after its last delivery finished (and the notes about
    // it were shown), with the shipped settings: the user waits for no timer.
    QFETCH(int, channel);
    QFETCH(QString, smtpMode);
    QFETCH(QStringList, to);
    QFETCH(int, alerts);
    // Replaces the waits init() set with the shipped ones. Had the run a delay of its own at the
    // end, shortened settings could hide it.
    SendConfigs::replace(m_saved);
    // An optional, as the desktop row needs no mail server and the peer starts its program when it
    // is built.
    std::optional<Peer> smtp;
    if (!smtpMode.isEmpty()) {
        smtp.emplace(QStringLiteral("smtp_peer.py"),
                     QStringList{"--mode", smtpMode, "--reject-rcpt", "gone@example.org"});
        const int port = smtp->waitReady();
        QVERIFY(port > 0);
        useMailServerAt(port);
    }
    QList<cAddressee> recipients;
    for (const QString &address : to)
        recipients << cAddressee(QString(), address,
                                 channel == wSendNote::Mail ? QStringLiteral("IE") : QStringLiteral("H"), {},
                                 {}, false, false);
    auto *run = new cSendRun(nullptr, payload(channel, QStringLiteral("hello")), recipients);
    // The context for the connections and the timer of this test; they end with it when the
    // function is left early by a failed check.
    QObject watch;
    bool ended = false;
    // Empty until the measuring turn has run. A plain flag could not tell "not measured yet" from
    // "measured, and the run had not ended".
    std::optional<bool> endedAtTheNextTurn;
    connect(run, &cSendRun::ended, &watch, [&ended] { ended = true; });
    // Queued after what the last finish queued itself: it runs in the same turn of the loop.
    const auto nextTurn = [&] {
        QTimer::singleShot(0, &watch, [&] { endedAtTheNextTurn = ended; });
    };
    run->start();
    int open = 0;
    // Looked at after start(), because deliveries may have finished during the call. Those send no
    // further signal and must not be counted, or the number would not get down to zero.
    for (cDelivery *d : run->deliveries()) {
        if (d->isFinished())
            continue;
        ++open;
        connect(d, &cDelivery::finished, &watch, [&open, &nextTurn] {
            // With two open deliveries the count goes from 2 to 1 and then to 0, and just the last
            // step starts the measuring. Measuring at an earlier one would find a run that rightly
            // goes on.
            if (--open == 0)
                nextTurn();
        });
    }
    // The way of the desktop row: nothing is open, so the next turn of the loop is measured from
    // here.
    if (open == 0)
        nextTurn();
    QTRY_VERIFY_WITH_TIMEOUT(endedAtTheNextTurn.has_value(), 30000);
    // The value was taken in the next turn and is not read from the flag now, when the run could
    // have ended late and still look right.
    QVERIFY(*endedAtTheNextTurn);
    QCOMPARE(m_alerts->count(), alerts);
}

QUILLET_TEST_MAIN(tst_SendDispatch)
#include "tst_senddispatch.moc"

/*
 * Tests the note server client, both in pieces without a connection and whole against a TestServer
 * on loopback. A function ending in _data fills the rows that the function of the same name
 * fetches one at a time. A typical network test starts the server, sets the preferences, starts
 * the client on the server's port, creates its signal spies, puts a command and waits for
 * runFinished. Queue and import tests call iServerInit and then iServerQuit instead, so that puts
 * stay in the queue where they can be read. Preferences, the note store, the engine, the
 * connection points and environment variables are shared by the whole process, which is why their
 * values are set before the step that depends on them and some are put back by scope guards.
 */
#include "QuilletTest.h"
#include "ServerTestCase.h"
#include "TestServer.h"

#include "app/App.h"
#include "archive/stores/gArchive.h"
#include "common/NoteCrypt.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/ServerFrames.h"
#include "net/cQLSInfoLoader.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/Connectivity.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

#include <optional>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <ctime>

using namespace QuilletTest;
using namespace ServerFixture;

namespace {

// An information site on loopback where nothing listens: every fetch from it is refused.
QString refusingSite()
{
    // The listener gets a free port from the system and gives it up when it goes out of scope at
    // the return, so the address names a port that was just closed. An empty string means that
    // listening failed; callers check for it.
    QTcpServer gone;
    if (!gone.listen(QHostAddress::LocalHost))
        return {};
    return QStringLiteral("http://127.0.0.1:%1").arg(gone.serverPort());
}

// Both information sites the loader asks pointed at one base.
void pointInfoSitesAt(const QString &base)
{
    // The list is separated by a comma. Tests change it while a loader already exists, so it takes
    // effect only if the loader reads the variable anew for each run.
    qputenv("QUILLET_INFO_BASES", (base + QLatin1Char(',') + base).toLatin1());
}

// A string table that has no "Language": looking it up gives the key back.
class KeyOnlyTable final : public QTranslator
{
public:
    // A QTranslator with no catalogue loaded calls itself empty, and installTranslator then
    // returns false and sends no language change event. The one entry of this table is in code, so
    // it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string means "not found here", and Qt goes on to the next installed translator;
        // the other texts therefore stay as they are. Only the key itself in the "localizable"
        // table is answered.
        return qstrcmp(context, "localizable") == 0 && qstrcmp(sourceText, "Language") == 0
                   ? QStringLiteral("Language")
                   : QString();
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes a slot ending in
// _data as the source of rows, not as a test. loaderAsksTheDesktopFirstChild has to be a slot too,
// since loaderAsksTheDesktopFirst runs it by its name.
class tst_Server : public ServerTestCase
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void frameOverflow();
    void dispatch_data();
    void dispatch();
    void requests_data();
    void requests();
    void queue_data();
    void queue();
    void crypt_data();
    void crypt();
    void cryptFromOutside_data();
    void cryptFromOutside();
    void cryptWrongKeys();
    void errorTexts_data();
    void errorTexts();
    void fieldChecks_data();
    void fieldChecks();
    void refreshTime_data();
    void refreshTime();
    void import_data();
    void import();
    void heldIdentifier_data();
    void heldIdentifier();
    void numberedAgain_data();
    void numberedAgain();
    void deleteAll_data();
    void deleteAll();
    void fetchThree();
    void ticketsOfPuts_data();
    void ticketsOfPuts();
    void wrongPasswordShowsOnce();
    void siteBackAfterStart_data();
    void siteBackAfterStart();
    void wrongPasswordPausesAutomaticChecks_data();
    void wrongPasswordPausesAutomaticChecks();
    void signUpSendsNoLogin();
    void lateReply_data();
    void lateReply();
    void synchronizeTwice();
    void bigFrameCloses();
    void secretsStayOutOfTheLogs();
    void passwordNotKeptIsNotSent();
    void noAccountQueuesNothing();
    void fetchAfterDeletes_data();
    void fetchAfterDeletes();
    void loader_data();
    void loader();
    void loaderWithoutTheInternet_data();
    void loaderWithoutTheInternet();
    void loaderAsksOnlyTheSite();
    void loaderAsksTheDesktopFirst();
    void loaderAsksTheDesktopFirstChild();
};

// A row gives the reads as they arrive, the payloads expected from them and the number of bytes
// that must stay pending. A frame is byte 2, the payload and byte 3.
void tst_Server::frames_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("payloads");
    QTest::addColumn<qsizetype>("rest");
    // The first read ends in the middle of the payload, so the cutter has to keep the start until
    // the next read brings byte 3.
    QTest::newRow("record-in-two-reads") << QList<QByteArray>{"\x02note:3.0=ab", "cd\x03"}
                                         << QList<QByteArray>{"note:3.0=abcd"} << qsizetype(0);
    // What comes before the first byte 2 belongs to no frame and is dropped, here with a stray
    // byte 3 in it.
    QTest::newRow("junk-then-greeting")
        << QList<QByteArray>{"abc\x03\x02hello\x03"} << QList<QByteArray>{"hello"} << qsizetype(0);
    // The literal is split because a, b and c are hex digits and would otherwise become part of
    // the \x02 escape. The 4 pending bytes are byte 2 and "abc".
    QTest::newRow("no-end-stays") << QList<QByteArray>{"\x02"
                                                       "abc"}
                                  << QList<QByteArray>{} << qsizetype(4);
    // One read may hold several frames. The third has no end yet and leaves 2 bytes pending, byte
    // 2 and "c".
    QTest::newRow("two-and-a-half") << QList<QByteArray>{"\x02"
                                                         "a\x03\x02"
                                                         "b\x03\x02"
                                                         "c"}
                                    << QList<QByteArray>{"a", "b"} << qsizetype(2);
    // A frame without content still counts and gives one empty payload, not none.
    QTest::newRow("empty-frame") << QList<QByteArray>{"\x02\x03"} << QList<QByteArray>{""} << qsizetype(0);
    // Inside an open frame byte 2 is ordinary content and does not begin a new frame.
    QTest::newRow("byte-2-inside") << QList<QByteArray>{"\x02x\x02y\x03"} << QList<QByteArray>{"x\x02y"}
                                   << qsizetype(0);
    // The cutter works on bytes and must not pass them through a text decoder, which would replace
    // bytes that are not valid UTF-8.
    QTest::newRow("invalid-utf8-kept")
        << QList<QByteArray>{"\x02\xff\xfe\x03"} << QList<QByteArray>{"\xff\xfe"} << qsizetype(0);
    // A cutter that rescans or moves the buffer's front for each frame takes minutes here.
    QByteArray many;
    // The expected payloads are built along with the stream, so the order of the frames is checked
    // as well as their number.
    QList<QByteArray> manyPayloads;
    for (int i = 0; i < 100000; ++i) {
        manyPayloads << "note:3.0=" + QByteArray::number(i);
        many += '\x02' + manyPayloads.constLast() + '\x03';
    }
    // The unfinished tail is byte 2 and the four letters of "rest", hence 5 pending bytes after
    // the 100000 whole frames.
    QTest::newRow("100000-frames-in-one-write")
        << QList<QByteArray>{many + "\x02rest"} << manyPayloads << qsizetype(5);
}

void tst_Server::frames()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, payloads);
    QFETCH(qsizetype, rest);
    // One cutter takes all chunks of the row, since the state it keeps between reads is what the
    // split rows check.
    ServerFrames cutter;
    // feed appends to this list and does not clear it, so after the last chunk it holds the
    // payloads of all reads in order.
    QList<QByteArray> got;
    for (const QByteArray &chunk : chunks)
        QVERIFY(cutter.feed(chunk, got));
    QCOMPARE(got, payloads);
    QCOMPARE(cutter.pending(), rest);
}

// Checks the limit on bytes held without an end byte. It counts even though no byte 2 has come, so
// a peer that sends only junk cannot make the buffer grow without end.
void tst_Server::frameOverflow()
{
    ServerFrames cutter;
    QList<QByteArray> got;
    // Exactly kMaxFrame bytes are still accepted; the refusal begins with the next one.
    QVERIFY(cutter.feed(QByteArray(ServerFrames::kMaxFrame, 'x'), got));
    QVERIFY(!cutter.feed(QByteArray(1, 'x'), got)); // 4 MiB + 1 without byte 3
    // A refused feed empties the buffer, so the 4 MiB are not kept.
    QCOMPARE(cutter.pending(), qsizetype(0));
    // The cutter can be used again after an overflow and finds the next frame as if it were new.
    QVERIFY(cutter.feed("\x02ok\x03", got));
    QCOMPARE(got, QList<QByteArray>{"ok"});
}

// The state is "ok" where the reply ends the waiting command and "before" where it leaves it
// alone. The two flags tell whether the reply also counts as a success.
void tst_Server::dispatch_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("putNote");
    QTest::addColumn<bool>("login");
    // Names of replies are matched in any letter case. A login reply sets its own flag but does
    // not end the command that waits.
    QTest::newRow("login-capitals") << QByteArray("LOGIN:3.0=ok") << "before" << 0 << false << true;
    // "OK" is accepted in any letter case but only as the whole value: "okay" and an empty value
    // end the command too, yet leave the success flag unset.
    QTest::newRow("OK") << QByteArray("putnote:3.0=OK") << "ok" << 0 << true << false;
    QTest::newRow("Ok") << QByteArray("putnote:3.0=Ok") << "ok" << 0 << true << false;
    QTest::newRow("okay") << QByteArray("putnote:3.0=okay") << "ok" << 0 << false << false;
    QTest::newRow("empty") << QByteArray("putnote:3.0=") << "ok" << 0 << false << false;
    // A name together with its version that is not among the profile's reply keys changes neither
    // the state, the error nor the flags.
    QTest::newRow("other-version-ignored") << QByteArray("note:3.1=x") << "before" << 0 << false << false;
    // An error reply ends the command even when its value is no number; the code is then 0, so the
    // code alone does not show that an error came.
    QTest::newRow("error-not-a-number") << QByteArray("error=abc") << "ok" << 0 << false << false;
    QTest::newRow("error-code") << QByteArray("error=1301") << "ok" << 1301 << false << false;
    // Credits arrive beside the answer to a command, so they must not end it. The amount goes to
    // the preferences, where dispatch() looks for it.
    QTest::newRow("credits") << QByteArray("smscredits:1.6=12.5") << "before" << 0 << false << false;
}

// Hands payloads straight to an engine with a profile of its own, without a connection. They come
// as the frame cutter gives them, without bytes 2 and 3.
void tst_Server::dispatch()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, state);
    QFETCH(int, error);
    QFETCH(bool, putNote);
    QFETCH(bool, login);
    ServerProfile profile;
    profile.gate = [] {
        return true;
    };
    // Maps the name of a reply with its version to the command it answers. The keys are written in
    // small letters, while a reply may come in any case.
    profile.replyKeys = {{QStringLiteral("login:3.0"), QStringLiteral("login")},
                         {QStringLiteral("putnote:3.0"), QStringLiteral("putnote")},
                         {QStringLiteral("smscredits:1.6"), QStringLiteral("smscredits")}};
    profile.loginKey = QStringLiteral("login:3.0");
    profile.creditsKey = QStringLiteral("smscredits:1.6");
    cServerEngine client(profile);
    // The greeting of the server carries no "=" and must leave the state empty.
    client.DoCommand("hello"); // nothing
    QCOMPARE(client.command(), QString());
    // A state to see whether the reply changes it.
    client.init({});
    client.put(QStringLiteral("before"), QString());
    client.quit();
    client.DoCommand(payload);
    // An empty state and "before" both mean that the payload did not touch it, so the row has one
    // name for the two.
    QCOMPARE(client.command().isEmpty() ? QStringLiteral("before") : client.command(), state);
    QCOMPARE(client.error(), error);
    QCOMPARE(client.flag(cServerEngine::OKPutNote), putNote);
    QCOMPARE(client.flag(cServerEngine::OKLogin), login);
    // The amount is kept in the shared preferences and not in the engine, so it is compared only
    // in the row that sends one.
    if (payload.startsWith("smscredits"))
        QCOMPARE(gPreferences::gPref().SMSCredits, 12.5);
}

// A row names a command with its value and the exact text the server must receive for it. The
// value leaves out the user name; the frame has it in front.
void tst_Server::requests_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("held");     // note elements of the notes file
    QTest::addColumn<QByteArray>("timeZone"); // "" for the machine's own
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("offset");   // the login's offset field, "" when not looked at
    QTest::addColumn<QString>("language"); // before "3500" in the login's version field
    QTest::newRow("deleteallnotes-bob") << "deleteallnotes"
                                        << ""
                                        << "bob" << QByteArray() << QByteArray() << "deleteallnotes:1=bob"
                                        << ""
                                        << "EN";
    // A POSIX zone counts hours west of Greenwich as positive: "EST5" is five hours behind, and -5
    // * 3600 gives -18000 seconds in the login.
    QTest::newRow("login-west") << "deleteallnotes"
                                << ""
                                << "alice" << QByteArray() << QByteArray("EST5") << "deleteallnotes:1=alice"
                                << "-18000"
                                << "EN";
    // "JST-9" is nine hours ahead for the same reason, 9 * 3600 = 32400. The two rows together
    // catch a wrong sign.
    QTest::newRow("login-east") << "deleteallnotes"
                                << ""
                                << "alice" << QByteArray() << QByteArray("JST-9") << "deleteallnotes:1=alice"
                                << "32400"
                                << "EN";
    // Only identifiers beginning with "0" are the server's; "0" alone names none.
    QTest::newRow("getnotes-held-list")
        << "getnotes"
        << ""
        << "alice"
        << heldNote("000000000012", "S", "a") + heldNote("20240101120000", "H", "b") +
               heldNote("000000000345", "S", "c") + heldNote("0", "H", "d")
        << QByteArray()
        << QStringLiteral("getnotes:3.0=alice") + kSep + QStringLiteral("N") + kSep + QStringLiteral("12.345")
        << ""
        << "EN";
    // Bytes 2 and 3 inside a field would end the frame early or confuse the cutter at the other
    // end, so they are taken out before sending: "Bl\x02ue\x03" arrives as "Blue". The checksum is
    // that of the plain text "x", not of its base64 form.
    QTest::newRow("theme-with-frame-bytes")
        << "putnote"
        << QStringLiteral("bob") + kSep + b64("x") + kSep + QStringLiteral("Bl\x02ue\x03") + kSep +
               QStringLiteral("Work") + kSep + zOrovGlobals::zOrovCRCCalculate(QStringLiteral("x")) + kSep +
               kSep + QStringLiteral("0000-00-00 00:00:00") + kSep + QStringLiteral("0000-00-00 00:00:00") +
               kSep
        << "alice" << QByteArray() << QByteArray()
        << QStringLiteral("putnote:3.0=alice") + kSep + QStringLiteral("bob") + kSep + b64("x") + kSep +
               QStringLiteral("Blue") + kSep + QStringLiteral("Work") + kSep +
               zOrovGlobals::zOrovCRCCalculate(QStringLiteral("x")) + kSep + kSep +
               QStringLiteral("0000-00-00 00:00:00") + kSep + QStringLiteral("0000-00-00 00:00:00") + kSep
        << ""
        << "EN";
    // A string table without "Language" gives the key back: the login says "XX".
    QTest::newRow("login-without-language")
        << "deleteallnotes"
        << ""
        << "alice" << QByteArray() << QByteArray() << "deleteallnotes:1=alice"
        << ""
        << "XX";
}

// Sends one command through a real run and looks at what the server received: the login first,
// then the request. Language, zone, store and account are all prepared before the client starts.
void tst_Server::requests()
{
    QFETCH(QString, command);
    QFETCH(QString, value);
    QFETCH(QString, user);
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, timeZone);
    QFETCH(QString, frame);
    QFETCH(QString, offset);
    QFETCH(QString, language);
    KeyOnlyTable keyOnly;
    // Only the "XX" row replaces the string table; the other rows keep the one in use, which gives
    // "EN".
    if (language == QLatin1String("XX"))
        QCoreApplication::installTranslator(&keyOnly);
    // A failing check returns from the function at once, so cleaning up is left to a guard. It is
    // declared after the translator and therefore runs before the translator is destroyed.
    const auto removeTable = qScopeGuard([&keyOnly] { QCoreApplication::removeTranslator(&keyOnly); });
    // qgetenv gives an empty value both for an unset variable and for one set to nothing, so
    // whether it was set is remembered apart.
    const QByteArray zoneBefore = qgetenv("TZ");
    const bool zoneWasSet = qEnvironmentVariableIsSet("TZ");
    const auto restoreZone = qScopeGuard([&] {
        if (zoneWasSet)
            qputenv("TZ", zoneBefore);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it has read; tzset makes it read TZ again, here and after
        // the change below.
        tzset();
    });
    // The zone has to be in place before the run, because the login carries the offset from GMT.
    if (!timeZone.isEmpty()) {
        qputenv("TZ", timeZone);
        tzset();
    }
    // The expected list is made from the notes held here, without leading zeros and joined by
    // dots: 000000000012 and 000000000345 become "12.345". The identifiers 20240101120000 and 0
    // are left out.
    if (!held.isEmpty())
        startStore(held);
    // This is the "N" that the getnotes row expects between the user name and the list of held
    // notes.
    gPreferences::gPrefSetAllNotesAgain(QStringLiteral("N"));
    TestServer server(withFaults(QStringLiteral("requests.json"), {}));
    gPreferences::gPref().UserName = user;
    // The account number, name and password have to belong together, or the login would be refused
    // and the request never sent.
    if (user == QLatin1String("bob")) {
        gPreferences::gPref().NetworkID = QStringLiteral("1002");
        gPreferences::gPref().Password = QStringLiteral("bobpw");
    }
    startClient(server.port());
    // The spy exists before the command is put, so that the end of the run cannot be missed.
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    QVERIFY(gServer::iServerCommandPut(command, value) != 0);
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 0);
    const QStringList received = server.received();
    QVERIFY(received.contains(frame));
    // The login is the first frame the server takes in, so the request stands at index 1.
    const QJsonObject in = server.events(QStringLiteral("in")).at(1);
    // "deleteallnotes:1=bob" has 20 characters, and bytes 2 and 3 around it make 22. This holds
    // the framing itself, which the text of the payload does not show.
    if (QTest::currentDataTag() == QLatin1String("deleteallnotes-bob"))
        QCOMPARE(in.value(QStringLiteral("bytes")).toInt(), 22);
    // The login carried the offset, the version ending in "3500" and the password intact.
    const QJsonObject login = server.events(QStringLiteral("login")).constFirst();
    // A separator that got into a field, or a field left out, would change this count.
    QCOMPARE(login.value(QStringLiteral("fields")).toInt(), 8);
    QVERIFY(login.value(QStringLiteral("version")).toString().endsWith(language + QLatin1String("3500")));
    QCOMPARE(login.value(QStringLiteral("password")).toString(), gPreferences::gPref().Password);
    if (!offset.isEmpty())
        QCOMPARE(login.value(QStringLiteral("offset")).toString(), offset);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

// A row gives the commands already waiting, the one put next and the queue that must result.
void tst_Server::queue_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("put");
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QStringList>("after");
    // A fetch is useful only once and last: of the ones already waiting none stays, and the new
    // one goes to the end behind putnote.
    QTest::newRow("getnotes-once-behind") << QStringList{"getnotes", "putnote", "getnotes"} << "getnotes"
                                          << false << QStringList{"putnote", "getnotes"};
    // The waiting fetch gives way to the deletion put after it, so that the server has carried out
    // the deletion when the notes are fetched.
    QTest::newRow("fetch-moves-behind-a-delete")
        << QStringList{"getnotes"} << "deletenote" << false << QStringList{"deletenote", "getnotes"};
    // A disconnect drops the waiting fetch but not the note that is still to be sent.
    QTest::newRow("disconnect-drops-fetch") << QStringList{"putnote", "getnotes"} << "disconnect" << false
                                            << QStringList{"putnote", "disconnect"};
    // With registering set, the sign-up throws away everything that waits, including the unsent
    // note.
    QTest::newRow("sign-up-empties") << QStringList{"putnote", "getnotes"} << "register" << true
                                     << QStringList{"register"};
}

void tst_Server::queue()
{
    QFETCH(QStringList, before);
    QFETCH(QString, put);
    QFETCH(bool, registering);
    QFETCH(QStringList, after);
    ServerProfile profile;
    profile.gate = [] {
        return true;
    };
    cServerEngine client(profile);
    // Even with a gate that says yes, nothing is queued before init; the caller learns it from the
    // returned value.
    QCOMPARE(client.put(QStringLiteral("getnotes"), QString()), cServerEngine::kNotQueued); // before init
    client.init({});
    client.quit(); // no runner: puts wait
    for (const QString &command : before)
        client.put(command, QString());
    // Set only after the first commands are in the queue, so that there is something for the
    // sign-up to drop.
    client.setRegistering(registering);
    client.put(put, QString());
    // The whole list is compared, so both the order and the absence of doubles count.
    QCOMPARE(client.stackCommand(), after);
}

// An empty wire means that the row checks only the way there and back. The fixed ones hold the
// format for other programs: the text with the check text behind it, encrypted by AES-256 in ECB
// mode under the SHA-256 of the key, then base64 and the marker. ECB takes no random start value,
// so the same input gives the same wire each time.
void tst_Server::crypt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wire");
    QTest::newRow("hello") << "k"
                           << "Hello"
                           << "87n29xtxDYdnonrbfv7o8D9TIrCXni4eE0fpr4Vk4U8=<ENCRYPTED>";
    // An empty text is encrypted too, since the check text behind it still has to tell the right
    // key from a wrong one.
    QTest::newRow("empty") << "k"
                           << ""
                           << "cLRZipKt1zxZws3yWpQSSPejwPQdlYnU5t+UKLldXGo=<ENCRYPTED>";
    // The key goes into the hash as UTF-8. Another encoding of the "ü" would give a different wire
    // and make the note unreadable to its receiver.
    QTest::newRow("non-ascii-key")
        << QStringLiteral("Schlüssel") << QStringLiteral("  Grüße\n")
        << "VwTtppcem7rO4KbHUZg14tVEe18ZIomwrmtxxcECxVkEoFC/9NwSTCGeRYLJfYad<ENCRYPTED>";
    // Blanks at the start belong to the note and must not be trimmed on the way.
    QTest::newRow("leading-blanks-kept") << "key"
                                         << "  x"
                                         << "";
    // The text ends in the check text itself. Decoding may take away one copy only, the one that
    // encoding added.
    QTest::newRow("ends-in-check-text") << "key" << QString::fromLatin1(NoteCrypt::kCheckText) << "";
}

void tst_Server::crypt()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, wire);
    // A reference and not a copy: the calls below read the same shared preferences.
    cPreferences &prefs = gPreferences::gPref();
    prefs.Encrypt = true;
    prefs.EncryptKey = key;
    // Encoded for "ALICE" and decoded as from "alice": the key is found by the name, and its
    // letter case must not matter.
    const QString encoded = gServer::iServerCryptEncode(text, QStringLiteral("ALICE"));
    if (!wire.isEmpty())
        QCOMPARE(encoded, wire);
    bool ok = false;
    QCOMPARE(gServer::iServerCryptDecode(encoded, QStringLiteral("alice"), &ok), text);
    QVERIFY(ok);
    // The marker in small letters counts too; a plain text stays plain.
    QString lower = encoded;
    // Only the marker is changed; the base64 in front of it depends on letter case and has to stay
    // as it is.
    lower.replace(QLatin1String("<ENCRYPTED>"), QLatin1String("<encrypted>"));
    QVERIFY(gServer::iServerCryptDecode(lower, QStringLiteral("alice"), &ok) ==
            gServer::iServerCryptDecode(encoded, QStringLiteral("alice")));
    // Without the marker the value is only base64, and it is read as plain text even though
    // encryption is switched on.
    QCOMPARE(gServer::iServerCryptDecode(b64(text), QStringLiteral("alice")), text);
}

// A text encrypted by another program (here the openssl command line), with the check text in
// either letter case: the peers' rule compares it in any case.
void tst_Server::cryptFromOutside_data()
{
    // The two rows differ in the check text alone, so a failure of only the second one points to
    // the comparison of letter case.
    QTest::addColumn<QString>("checkText");
    QTest::newRow("check-text-as-written") << QString::fromLatin1(NoteCrypt::kCheckText);
    QTest::newRow("check-text-in-small-letters") << QString::fromLatin1(NoteCrypt::kCheckText).toLower();
}

void tst_Server::cryptFromOutside()
{
    QFETCH(QString, checkText);
    const QString key = QStringLiteral("outside key");
    const QString text = QStringLiteral("Grüße von draußen");
    QProcess openssl;
    // -K takes the finished key in hex, so openssl derives none of its own; the key is the SHA-256
    // of the UTF-8 text, as in the client. -A puts the base64 on one line. The program has to be
    // on the PATH.
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-aes-256-ecb"), QStringLiteral("-nosalt"),
         QStringLiteral("-base64"), QStringLiteral("-A"), QStringLiteral("-K"),
         QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex())});
    QVERIFY(openssl.waitForStarted(10000));
    // The other program gets the check text as part of its input, because encrypting alone does
    // not add it.
    openssl.write((text + checkText).toUtf8());
    // Closing the input tells openssl that the text is complete. Without it the program would wait
    // for more and never write the last block.
    openssl.closeWriteChannel();
    QVERIFY(openssl.waitForFinished(10000));
    QCOMPARE(openssl.exitCode(), 0);
    // openssl ends its output with a line feed, which must not stand between the base64 and the
    // marker.
    const QString wire =
        QString::fromLatin1(openssl.readAllStandardOutput().trimmed()) + QStringLiteral("<ENCRYPTED>");
    gPreferences::gPref().EncryptKey = key;
    bool ok = false;
    QCOMPARE(gServer::iServerCryptDecode(wire, QStringLiteral("alice"), &ok), text);
    QVERIFY(ok);
}

// A wrong key must lead to the warning and to a false ok, never to garbage shown as a note.
// openssl's default padding, which the client has to share, looks valid for about one wrong key in
// 256, so some 8 of the 2000 keys here get past the padding and only the check text can refuse
// them.
void tst_Server::cryptWrongKeys()
{
    cPreferences &prefs = gPreferences::gPref();
    prefs.Encrypt = true;
    prefs.EncryptKey = QStringLiteral("right");
    const QString wire = gServer::iServerCryptEncode(QStringLiteral("secret"), QStringLiteral("alice"));
    // The fixed seed gives the same 2000 keys on each run, so a failure can be repeated.
    QRandomGenerator random(19);
    for (int i = 0; i < 2000; ++i) {
        prefs.EncryptKey = QString::number(random.generate64(), 36);
        // It starts as true so that a decode that leaves it alone fails the check.
        bool ok = true;
        const QString text = gServer::iServerCryptDecode(wire, QStringLiteral("alice"), &ok);
        QVERIFY(!ok);
        // The text takes the place of the note's own in its window, so it must say something even
        // when nothing could be read.
        QVERIFY(!text.isEmpty());
        QVERIFY(text.startsWith(QLatin1String("WARNING")));
    }
    // Nobody's key for a stranger: the warning.
    bool ok = true;
    QVERIFY(gServer::iServerCryptDecode(wire, QStringLiteral("stranger"), &ok)
                .startsWith(QLatin1String("WARNING")));
    QVERIFY(!ok);
}

// The number always follows the text in brackets, with or without a known meaning, so that a user
// can report it.
void tst_Server::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("timeout") << 2003 << "There was a timeout during communication. [2003]";
    QTest::newRow("refused") << -3260 << "Connection refused. [-3260]";
    // A code that is not in the table gets the general sentence, yet keeps its own number.
    QTest::newRow("unlisted") << -3265 << "There was an unkown error. [-3265]";
    // No error gives an empty text, but the blank and the number still follow it.
    QTest::newRow("none") << 0 << " [0]";
    QTest::newRow("n/a") << 104 << "n/a [104]";
    QTest::newRow("busy") << 2004 << "Connection not accepted. Server to busy! [2004]";
    QTest::newRow("permission") << -3212 << "Permission denied. [-3212]";
}

void tst_Server::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(gServer::iServerErrorText(code), text);
}

// True means that the key is refused in that place. The rows show that the rules differ: a blank
// is refused in a user name and allowed in an encryption key, a return the other way round.
void tst_Server::fieldChecks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("protocol");
    QTest::addColumn<bool>("userName");
    QTest::addColumn<bool>("encryptKey");
    QTest::newRow("letter") << "a" << false << false << false;
    QTest::newRow("blank") << " " << false << true << false;
    QTest::newRow("line-feed") << "\n" << false << true << true;
    QTest::newRow("return") << "\r" << false << false << true;
    QTest::newRow("forward-delete") << QString(QChar(127)) << false << false << true;
    QTest::newRow("accented") << QString(QChar(233)) << false << true << false;
    // Of the keys in these rows, code 4 is the only one the protocol check refuses, and both field
    // checks refuse it as well.
    QTest::newRow("separator") << QString(QChar(4)) << true << true << true;
    // An empty string holds no character to refuse, so all three checks let it pass.
    QTest::newRow("empty") << "" << false << false << false;
}

void tst_Server::fieldChecks()
{
    QFETCH(QString, key);
    QFETCH(bool, protocol);
    QFETCH(bool, userName);
    QFETCH(bool, encryptKey);
    QCOMPARE(gServer::iServerNotAllowedChar(key), protocol);
    QCOMPARE(gServer::iServerNotAllowedInUserName(key), userName);
    QCOMPARE(gServer::iServerNotAllowedInEncryptKey(key), encryptKey);
    // The filter drops what it does not allow and keeps the rest in order. Blank, underscore,
    // hyphen, "é" and "!" go, while the euro sign stays along with letters and digits.
    QCOMPARE(gServer::iServerNotAllowedInUserNameFilter(QStringLiteral("a b_c-1 é€!")),
             QStringLiteral("abc1€"));
}

// The third field of a record is its time by GMT, and the offset in seconds moves it to local
// time. Fields behind it must come through unchanged.
void tst_Server::refreshTime_data()
{
    QTest::addColumn<QByteArray>("zone"); // the local clock's; empty: as the test runs
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("expected");
    // The first two fields, with the separator after each, so that what is added next is the time.
    const QString id = QStringLiteral("012") + kSep + QStringLiteral("0") + kSep;
    QTest::newRow("plus-hour") << QByteArray() << 3600
                               << id + QStringLiteral("2024-05-01 01:30:00") + kSep + QStringLiteral("x")
                               << id + QStringLiteral("2024-05-01 02:30:00") + kSep + QStringLiteral("x");
    // 18000 seconds are five hours, so noon becomes 07:00 on the same day.
    QTest::newRow("west") << QByteArray() << -18000 << id + QStringLiteral("2024-05-01 12:00:00")
                          << id + QStringLiteral("2024-05-01 07:00:00");
    // The hour carries over into the day, the month and the year, so the date cannot be left out
    // of the sum.
    QTest::newRow("new-year") << QByteArray() << 3600 << id + QStringLiteral("2024-12-31 23:30:00")
                              << id + QStringLiteral("2025-01-01 00:30:00");
    // A record without a third field has no time to move and is given back as it came.
    QTest::newRow("two-fields") << QByteArray() << 3600 << QStringLiteral("012") + kSep + QStringLiteral("0")
                                << QStringLiteral("012") + kSep + QStringLiteral("0");
    // The zero date stands for no time at all. Adding an hour to it must not turn it into one.
    QTest::newRow("zero-date") << QByteArray() << 3600 << id + QStringLiteral("0000-00-00 00:00:00")
                               << id + QStringLiteral("0000-00-00 00:00:00");
    // The GMT clock shows a time that the local clock skips.
    QTest::newRow("gmt-in-local-gap")
        << QByteArray("Europe/Berlin") << 3600 << id + QStringLiteral("2024-03-31 02:30:00")
        << id + QStringLiteral("2024-03-31 03:30:00");
}

void tst_Server::refreshTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, offset);
    QFETCH(QString, record);
    QFETCH(QString, expected);
    // The optional keeps the zone pinned until the function ends and does nothing in rows without
    // a zone.
    std::optional<PinnedZone> pinned;
    if (!zone.isEmpty())
        pinned.emplace(zone);
    // The sum must not be made on local times: in Berlin 02:30 on 2024-03-31 does not exist, and a
    // local clock would move it before adding the hour.
    QCOMPARE(cServerEngine::iServerCompleteRefreshNote(record, offset), expected);
}

// A row gives a received record with what is held under its identifier, and then the note and the
// queued answer expected from it. Which theme and category are taken depends on the sender.
void tst_Server::import_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("heldOrigin");
    QTest::addColumn<bool>("blacklisted");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QString>("restyle");  // the "changethemegroup" value queued, "" for none
    QTest::addColumn<QString>("sentCopy"); // the archived copy a delivery report names, "" for none
    QTest::addColumn<bool>("alarm");
    const QString id = QStringLiteral("012345678901");
    // Builds the ten fields of a record. The text is the sixth, in base64, followed by the theme
    // and the category, which is "Work" throughout; the alarm time is the last.
    const auto rec = [&](const QString &from, const QString &text, const QString &theme,
                         const QString &packed, const QString &alarm) {
        return QStringList{id,        from,      QString(), QStringLiteral("2024-01-01 10:00:00"),
                           QString(), b64(text), theme,     QStringLiteral("Work"),
                           packed,    alarm}
            .join(kSep);
    };
    // The answer where neither the theme nor the category of the sender is taken: the server is
    // told that the note has the defaults here.
    const QString fixed = id + kSep + QStringLiteral("Default") + kSep + QStringLiteral("Default");
    // A note from the user's own name keeps its theme, cut at the dot: "Yellow.x" becomes
    // "Yellow". Its category still falls back to the default.
    QTest::newRow("own-name-theme") << rec("alice", "hi", "Yellow.x", "", "") << "" << false << "Yellow"
                                    << "hi" << true
                                    << id + kSep + QStringLiteral("Yellow") + kSep + QStringLiteral("Default")
                                    << QString() << false;
    // The sender is no contact, so the theme and category in the record are not taken over.
    QTest::newRow("new-sender-default") << rec("carol", "hi", "Blue", "", "") << "" << false << "Default"
                                        << "hi" << true << fixed << QString() << false;
    // Theme and category are decided apart: for this contact the category "Work" is taken and the
    // theme is not.
    QTest::newRow("accepts-category-not-theme")
        << rec("dave", "hi", "Blue", "", "") << "" << false << "Default"
        << "hi" << true << id + kSep + QStringLiteral("Default") + kSep + QStringLiteral("Work") << QString()
        << false;
    // Nothing is stored and nothing is queued for a blocked sender, yet the record counts as
    // handled, as import() checks.
    QTest::newRow("blacklisted") << rec("mallory", "hi", "Blue", "", "") << "" << true << ""
                                 << "" << false << "" << QString() << false;
    // Another note under the identifier (heldIdentifier has the rows of the same note again).
    QTest::newRow("held-S-other-note-kept")
        << rec("carol", "new", "", "", "0000-00-00 00:00:00") << "S" << false << "Default"
        << "new" << true << fixed << QString() << false;
    // The sub-server numbers from 1 too: a note of another origin under the identifier stays beside the new
    // one.
    QTest::newRow("held-L-kept-beside") << rec("carol", "new", "", "", "") << "L" << false << "Default"
                                        << "new" << true << fixed << QString() << false;
    QTest::newRow("held-H-kept-beside") << rec("carol", "new", "", "", "") << "H" << false << "Default"
                                        << "new" << true << fixed << QString() << false;
    // A record may end after the text, and its time may be empty. Theme and category then take the
    // defaults, and there is no alarm.
    QTest::newRow("six-fields")
        << QStringList{id, QStringLiteral("carol"), QString(), QString(), QString(), b64("six")}.join(kSep)
        << "" << false << "Default"
        << "six" << true << fixed << QString() << false;
    // The part after the marker is the key of the sent note in the archive. When no note is found
    // there, a fixed sentence takes its place, and the marker itself is never shown.
    QTest::newRow("delivery-report-without-copy")
        << rec("carol", "x@DELIVERYREPORTOFLOCALNOTEID@k17", "", "", "") << "" << false << "Default"
        << "Delivery report of:\n\nOriginal note not available." << true << fixed << QString() << false;
    // KEY only holds the place; import() puts in the key the archive gives. The archived text has
    // its lines ended by CR LF, the note by LF alone.
    QTest::newRow("delivery-report-with-copy")
        << rec("carol", "x@DELIVERYREPORTOFLOCALNOTEID@KEY", "", "", "") << "" << false << "Default"
        << "Delivery report of:\n\nTo:carol\n\nSee you at five\nbring cake" << true << fixed
        << "See you at five\r\nbring cake" << false;
    // A real time in the last field switches the alarm on; the zero date in the row for a held
    // note of the server does not.
    QTest::newRow("alarm-set") << rec("carol", "wake", "", "", "2024-06-01 09:00:00") << "" << false
                               << "Default"
                               << "wake" << true << fixed << QString() << true;
}

// Takes a record straight into iServerOpenWindow, without a server, and then looks at the note,
// the queue and the note held before.
void tst_Server::import()
{
    QFETCH(QString, record);
    QFETCH(QString, heldOrigin);
    QFETCH(bool, blacklisted);
    QFETCH(QString, theme);
    QFETCH(QString, text);
    QFETCH(bool, imported);
    QFETCH(QString, restyle);
    QFETCH(QString, sentCopy);
    QFETCH(bool, alarm);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // The held note has the same identifier as the record, and its text "old" tells the two apart
    // afterwards.
    startStore(heldOrigin.isEmpty()
                   ? QByteArray()
                   : heldNote("012345678901", qPrintable(heldOrigin), QByteArrayLiteral("old")));
    if (blacklisted)
        gContacts::ContactsAdd(QStringLiteral("mallory"), true, QStringLiteral("m"), {}, {}, {}, {}, {},
                               false, 0, false, false, {});
    gContacts::ContactsAdd(QStringLiteral("dave"), false, QStringLiteral("d"), {}, {}, {},
                           QStringLiteral("Default"), {}, false, 0, true, false, {});
    // Closes the archive on every way out, including the early returns and failed checks below.
    const auto closeArchive = qScopeGuard([] { gArchive::gArchiveClose(); });
    // The key exists only once the copy is stored, so the archive is filled first and the record
    // is put together again with the key in it.
    if (!sentCopy.isEmpty()) {
        QVERIFY(gArchive::gArchiveEnsureOpen());
        const gArchive::Stored copy = gArchive::gArchiveCCopy(QStringLiteral("Sent"), QStringLiteral("carol"),
                                                              sentCopy, QString(), QString());
        QVERIFY2(copy.stored, qPrintable(copy.error));
        QStringList fields = record.split(kSep);
        // Index 5 is the text field, and it has to be base64 again before the fields are joined.
        fields[5] = b64(QStringLiteral("x@DELIVERYREPORTOFLOCALNOTEID@") + copy.key);
        record = fields.join(kSep);
    }
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run
    const bool clean = engine()->iServerOpenWindow(record);
    // Dropping the note of a blocked sender is a proper end and not a failure, so the call reports
    // true for it as well.
    QCOMPARE(clean, imported || blacklisted);
    // value(0) gives an empty string for an empty queue, which fits the rows where nothing may be
    // queued.
    QCOMPARE(gServer::iServerStackCommandValue().value(0), restyle);
    // Asked without an origin, the store has to give the received note even when a held one has
    // the same identifier; the origin is compared below.
    const std::shared_ptr<cNote> note = zOrovGlobals::iNotes()->GetNote(QStringLiteral("012345678901"));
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
    QCOMPARE(note->Origin, QStringLiteral("S"));
    // With an origin given, the store finds the older note under the same identifier, with its
    // text untouched.
    if (!heldOrigin.isEmpty() && heldOrigin != QLatin1String("S")) {
        const std::shared_ptr<cNote> held =
            zOrovGlobals::iNotes()->GetNote(QStringLiteral("012345678901"), heldOrigin);
        QVERIFY(held);
        QCOMPARE(held->Message, QStringLiteral("old"));
    }
    // Both notes are of the server here, so the origin cannot tell them apart. The held one comes
    // first in the store.
    if (heldOrigin == QLatin1String("S")) {
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 2);
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.first()->Message, QStringLiteral("old"));
    }
    QVERIFY(note->IsNew);
    QCOMPARE(note->Theme, theme);
    QCOMPARE(note->AlarmActive, alarm);
    if (alarm)
        QCOMPARE(note->AlarmDate, QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
}

// A record under the identifier of a held note of the server: the same note again (sender, creation
// and text) replaces it; another note (a server that numbers again) is a note of its own, and the
// held one keeps on under a new identifier, no longer held on the server, with its window.
void tst_Server::heldIdentifier_data()
{
    // Sender, creation and text are those of the held note. The received one is from "carol", made
    // at 10:00 with the text "new", in every row.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("created");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("kept"); // the held note stays beside the received one
    const QByteArray at("2024-01-01 10:00:00");
    QTest::newRow("same-note-again") << QByteArray("carol") << at << QByteArray("new") << false;
    // Names are compared without regard to letter case, as with the key for encryption.
    QTest::newRow("same-note-sender-in-capitals") << QByteArray("CAROL") << at << QByteArray("new") << false;
    // The held note shows the warning because it could not be decrypted when it came. The same
    // note delivered again with a readable text must replace it and not stand beside it.
    QTest::newRow("undecrypted-copy-of-the-note")
        << QByteArray("carol") << at
        << QByteArray("WARNING: This note is not decrypted with the right encryption key!") << false;
    // From here on one thing differs per row, and each difference alone is enough to make it
    // another note.
    QTest::newRow("other-sender") << QByteArray("bob") << at << QByteArray("new") << true;
    QTest::newRow("other-creation") << QByteArray("carol") << QByteArray("2024-01-01 09:00:00")
                                    << QByteArray("new") << true;
    QTest::newRow("other-text") << QByteArray("carol") << at << QByteArray("old") << true;
}

void tst_Server::heldIdentifier()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, created);
    QFETCH(QByteArray, text);
    QFETCH(bool, kept);
    const QString id = QStringLiteral("012345678901");
    startStore(heldNote("012345678901", "S", text, from, created, true));
    // A QPointer turns null when the window is destroyed, so looking for it in the list later does
    // not use a dead pointer.
    const QPointer<NoteWindowBase> heldWindow = zOrovGlobals::zOrovWindows().value(0);
    QVERIFY(heldWindow);
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run
    const QString record = QStringList{id,        QStringLiteral("carol"),
                                       QString(), QStringLiteral("2024-01-01 10:00:00"),
                                       QString(), b64("new")}
                               .join(kSep);
    // One call does it all: the comparison with the held note, the new identifier where needed,
    // the new note and the write to the notes file.
    QVERIFY(engine()->iServerOpenWindow(record));
    cNotes &notes = *zOrovGlobals::iNotes();
    QCOMPARE(notes.NoteArray.size(), kept ? 2 : 1);
    const std::shared_ptr<cNote> received = notes.GetNote(id, QStringLiteral("S"));
    QVERIFY(received);
    QCOMPARE(received->Message, QStringLiteral("new"));
    // The number now belongs to the received note, so this is the one that later commands to the
    // server may name.
    QVERIFY(received->OnServer);
    // The server hears of its number once, as the received note's.
    QCOMPARE(zOrovGlobals::zOrovAlreadyHave(QStringLiteral("S")), QStringLiteral("12345678901"));
    // The file is read right after the call: a note that changed its identifier only in memory
    // would be lost or doubled at the next start.
    const QString file = readText(notesPath());
    QCOMPARE(file.count(QLatin1String("<note ")), kept ? 2 : 1);
    // A replaced note loses its window, a kept one stays open.
    QCOMPARE(zOrovGlobals::zOrovWindows().contains(heldWindow), kept);
    if (!kept)
        return;
    const std::shared_ptr<cNote> held = notes.NoteArray.first();
    QCOMPARE(held->Message, QString::fromUtf8(text));
    QCOMPARE(held->Origin, QStringLiteral("S"));
    QVERIFY(!held->OnServer);
    // The new identifier must not begin with "0", since that marks the server's numbers and the
    // note would be reported to the server as one of its own.
    QVERIFY(held->ID != id && !held->ID.startsWith(QLatin1Char('0')));
    // The window has to show the very object in the store, or edits made in it would go to a note
    // that is no longer there.
    QCOMPARE(heldWindow->Note, held);
    QCOMPARE(zOrovGlobals::zOrovWindows().size(), 2);
    // The file holds the text in base64, so this looks for the held text as it was saved.
    QVERIFY(file.contains(QString::fromLatin1(text.toBase64())));
    QVERIFY(file.contains(QLatin1String("id=\"") + held->ID + QLatin1Char('"')));
}

// The real server's database restored from an older copy numbers the next note as it numbered one
// this computer holds: both notes stay, and what the server later says of the number (a
// synchronisation) reaches the note it holds under it, not the one held here. A copy taken after the
// note was made, before it was fetched, delivers the same note again: it stays one note.
void tst_Server::numberedAgain_data()
{
    QTest::addColumn<bool>("copiedBeforeTheNote"); // else after the note, before its fetch
    QTest::addColumn<QStringList>("texts");        // the notes here at the end, in store order
    QTest::newRow("restored-copy-numbers-again") << true << QStringList{"first", "second"};
    QTest::newRow("restored-copy-delivers-the-note-again") << false << QStringList{"first"};
}

void tst_Server::numberedAgain()
{
    // The steps are in the shared restoreAndFetch; this function only tells it how to work this
    // client and checks the notes left at the end.
    QFETCH(bool, copiedBeforeTheNote);
    QFETCH(QStringList, texts);
    startStore();
    // The scenario reaches the client through these calls alone, so it needs to know nothing of
    // gServer. They are all set before it is started.
    ClientCalls client;
    client.start = [this](int port) {
        startClient(port);
    };
    client.quit = [] {
        gServer::iServerQuit();
    };
    client.put = [](const QString &command, const QString &value) {
        return gServer::iServerCommandPut(command, value);
    };
    client.encode = [](const QString &text, const QString &recipient) {
        return gServer::iServerCryptEncode(text, recipient);
    };
    client.error = [] {
        return gServer::iServerError();
    };
    client.engine = engine();
    QStringList held;
    QList<QJsonObject> faults;
    restoreAndFetch(client, writeState(QStringLiteral("numbered.json"), {}), copiedBeforeTheNote, held,
                    faults);
    // A failed check inside the helper returns from the helper only. Without this test the lines
    // below would go on with lists that are not filled.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(held, texts);
    QVERIFY(faults.isEmpty());
    // The server's number goes with the note it holds under it.
    const std::shared_ptr<cNote> numbered = zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000001"));
    QVERIFY(numbered);
    // The last text in store order is the one the server has under the number: "second" where it
    // numbered again, "first" where it delivered the same note.
    QCOMPARE(numbered->Message, texts.constLast());
    QVERIFY(numbered->OnServer);
    QCOMPARE(readText(notesPath()).count(QLatin1String("<note ")), texts.size());
}

// Deleting all notes asks the server to delete its copies too, and empties the store here even
// without an account.
void tst_Server::deleteAll_data()
{
    // The account number "0" stands for no account.
    QTest::addColumn<QString>("networkId");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("with-account") << "1001" << QStringList{"deleteallnotes"};
    QTest::newRow("without-account") << "0" << QStringList{};
}

void tst_Server::deleteAll()
{
    QFETCH(QString, networkId);
    QFETCH(QStringList, queued);
    // One note came from the server and one was made here; both have to go.
    startStore(heldNote("000000000001", "S", "theirs") + heldNote("000000000002", "H", "mine"));
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run
    // Set after init and before the deletion, which is the call that has to notice that there is
    // no account.
    gPreferences::gPref().NetworkID = networkId;
    gServer::iServerDeleteAllNotes();
    QCOMPARE(gServer::iServerStackCommand(), queued);
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 0);
    // The empty store must have been written too, or the notes would be back at the next start.
    QVERIFY(!readText(notesPath()).contains(QLatin1String("<note ")));
}

// Three waiting notes come in with one automatic check. With DeleteAfterLoad set, the server is
// then told to delete them.
void tst_Server::fetchThree()
{
    QJsonArray notes;
    // The number fills two places behind ten zeros, so 1 gives the identifier 000000000001.
    for (int i = 1; i <= 3; ++i)
        notes.append(serverNote(QStringLiteral("0000000000%1").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("bob"), b64(QStringLiteral("note %1").arg(i)),
                                QStringLiteral("Default"), QStringLiteral("Default")));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("fetch.json"), notes)});
    startStore();
    gPreferences::gPref().DeleteAfterLoad = true;
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 0);
    for (int i = 1; i <= 3; ++i) {
        // The identifiers are built as they were for the server, so each note is looked up under
        // its own number.
        const auto note =
            zOrovGlobals::iNotes()->GetNote(QStringLiteral("0000000000%1").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(note);
        QCOMPARE(note->Message, QStringLiteral("note %1").arg(i));
        QCOMPARE(note->Origin, QStringLiteral("S"));
    }
    // One request covers all loaded notes, so it may be seen once and not three times.
    QCOMPARE(server.receivedWords().count(QStringLiteral("deleteallloadednotes")), 1);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

void tst_Server::ticketsOfPuts_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("secondOk");
    QTest::addColumn<int>("secondCode");
    QTest::newRow("both-ok") << "" << true << 0;
    // A refusal that is not an error: the command fails while its code stays 0, so a caller must
    // look at the flag and not only at the code.
    QTest::newRow("second-refused") << "reply putnote no" << false << 0;
    QTest::newRow("unknown-recipient") << "error putnote 1312" << false << 1312;
}

// Checks that an answer reaches the put it belongs to, by the ticket that the put returned.
void tst_Server::ticketsOfPuts()
{
    QFETCH(QString, fault);
    QFETCH(bool, secondOk);
    QFETCH(int, secondCode);
    TestServer server(withFaults(QStringLiteral("puts.json"), {}));
    startClient(server.port());
    // The value has nine fields: receiver, text in base64, theme, category, checksum of the plain
    // text, an empty one, two zero dates and an empty one.
    const auto putNote = [](const QString &text) {
        return gServer::iServerCommandPut(QStringLiteral("putnote"),
                                          QStringList{QStringLiteral("bob"), b64(text),
                                                      QStringLiteral("Default"), QStringLiteral("Default"),
                                                      zOrovGlobals::zOrovCRCCalculate(text), QString(),
                                                      QStringLiteral("0000-00-00 00:00:00"),
                                                      QStringLiteral("0000-00-00 00:00:00"), QString()}
                                              .join(kSep));
    };
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 first = putNote(QStringLiteral("one"));
    // The first run is over before the server is told to misbehave, so only the second note can be
    // hit.
    QVERIFY(finished.wait(30000));
    if (!fault.isEmpty()) {
        server.verb(fault.section(QLatin1Char(' '), 0, 0) == QLatin1String("reply") ? fault : fault);
        // The instruction takes its own way to the server. Waiting until it is recorded keeps the
        // second note from overtaking it.
        QTRY_VERIFY(!server.events(QStringLiteral("verb")).isEmpty());
    }
    const qint64 second = putNote(QStringLiteral("two"));
    QVERIFY(finished.wait(30000));
    QCOMPARE(answers.count(), 2);
    // The signal carries the ticket, whether the command succeeded and the error code, in this
    // order.
    QCOMPARE(answers.at(0).at(0).toLongLong(), first);
    QCOMPARE(answers.at(0).at(1).toBool(), true);
    QCOMPARE(answers.at(1).at(0).toLongLong(), second);
    QCOMPARE(answers.at(1).at(1).toBool(), secondOk);
    QCOMPARE(answers.at(1).at(2).toInt(), secondCode);
    // The flag tells of the last note only; the success of the first must not show through.
    QCOMPARE(gServer::iServerOKPutNote(), secondOk);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

// A refused login is reported once and not again by each retry, while a check the user asks for
// shows it again.
void tst_Server::wrongPasswordShowsOnce()
{
    TestServer server(withFaults(QStringLiteral("pw.json"), {}));
    gPreferences::gPref().Password = QStringLiteral("wrong");
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 1113);
    // The message may come after the run has ended, so it is waited for and not just counted.
    QTRY_COMPARE(m_alerts.count(), 1);
    QVERIFY(m_alerts.alerts().at(0).explanation.contains(QLatin1String("[1113]")));
    // The automatic retry says nothing new; the user's Check shows it again.
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    // The same refusal happens again, and the count must still be one after it.
    QVERIFY(finished.wait(30000));
    QCOMPARE(m_alerts.count(), 1);
    // True marks a check the user asked for.
    gServer::iServerCheck(true);
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(m_alerts.count(), 2);
    // After a refused login the waiting request must not go out at all.
    QVERIFY(!server.receivedWords().contains(QStringLiteral("deleteallnotes")));
}

void tst_Server::wrongPasswordPausesAutomaticChecks_data()
{
    QTest::addColumn<QString>("change"); // what the user changes after the refusal
    QTest::addColumn<int>("logins");     // logins the server saw by the end
    QTest::addColumn<bool>("paused");    // automatic checks paused at the end
    QTest::addColumn<int>("alerts");
    // All rows begin with one refused login and its message. An unchanged password is not sent
    // again, a changed one is tried, and only one that is accepted ends the pause. A user's own
    // check tries even the old one, which makes the second login and the second message.
    QTest::newRow("nothing-changed-no-login") << "" << 1 << true << 1;
    QTest::newRow("password-changed-logs-in") << "password" << 2 << false << 1;
    QTest::newRow("changed-to-another-wrong-one-told-again") << "wrong" << 2 << true << 2;
    QTest::newRow("user-asked-logs-in") << "ask" << 2 << true << 2;
}

// A stored password the server refused is not tried again by the automatic checks (which ran
// every few minutes for as long as the program ran); the one message says so.
void tst_Server::wrongPasswordPausesAutomaticChecks()
{
    QFETCH(QString, change);
    QFETCH(int, logins);
    QFETCH(bool, paused);
    QFETCH(int, alerts);
    TestServer server(withFaults(QStringLiteral("pause.json"), {}));
    gPreferences::gPref().Password = QStringLiteral("wrong");
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck(true);
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 1113);
    // This first message belongs to the counts in the rows, so "alerts" is 1 where nothing new is
    // told.
    QTRY_COMPARE(m_alerts.count(), 1);
    QVERIFY(m_alerts.alerts().at(0).explanation.contains(QLatin1String("[1113]")));
    QVERIFY2(m_alerts.alerts().at(0).explanation.contains(QLatin1String("no longer checks")),
             qPrintable(m_alerts.shown()));
    // The pause has to be in force before the change, or the rest would not show that the change
    // lifts it.
    QVERIFY(gServer::iServerAutomaticChecksPaused());
    if (change == QLatin1String("password"))
        gPreferences::gPref().Password = QStringLiteral("pässwört=");
    if (change == QLatin1String("wrong"))
        gPreferences::gPref().Password = QStringLiteral("wrong again");
    if (change == QLatin1String("ask"))
        gServer::iServerCheck(true);
    else
        gServer::iServerCheck();
    // Where a second login is expected, the end of its run is awaited. Otherwise there is no run
    // to wait for, and a second in which no login reaches the server has to do as proof.
    if (logins > 1)
        QVERIFY(finished.wait(30000));
    else
        QVERIFY(!QTest::qWaitFor([&] { return server.events(QStringLiteral("login")).size() > 1; }, 1000));
    QCOMPARE(gServer::iServerCommunicatorRunning(), false);
    QTRY_COMPARE(server.events(QStringLiteral("login")).size(), logins);
    // A second refusal sets the pause again, so only the row with the right password ends without
    // one.
    QCOMPARE(gServer::iServerAutomaticChecksPaused(), paused);
    QTRY_COMPARE(m_alerts.count(), alerts);
}

void tst_Server::siteBackAfterStart_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("served"); // the information site serves again before the command
    QTest::addColumn<int>("alerts");
    // Where the site is back, all three ways in must succeed without a word to the user. Where it
    // still refuses, the user's check gives one message.
    QTest::newRow("user-check-site-back") << "check" << true << 0;
    QTest::newRow("automatic-check-site-back") << "auto" << true << 0;
    QTest::newRow("send-site-back") << "putnote" << true << 0;
    QTest::newRow("check-site-still-refusing") << "check" << false << 1;
    // The send window reports its own failure: no second message.
    QTest::newRow("send-site-still-refusing") << "putnote" << false << 0;
}

// The program started while the information site refused connections, so no server address is
// known; when the site serves again, the next check or send looks the address up before it
// says there is no connection.
void tst_Server::siteBackAfterStart()
{
    QFETCH(QString, command);
    QFETCH(bool, served);
    QFETCH(int, alerts);
    TestServer server(withFaults(QStringLiteral("siteback.json"), {}));
    const QString refusing = refusingSite();
    QVERIFY(!refusing.isEmpty());
    const QString serving = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    // The variable belongs to the whole process, so its value is kept here and put back however
    // the test ends.
    const QByteArray bases = qgetenv("QUILLET_INFO_BASES");
    const auto restore = qScopeGuard([&] { qputenv("QUILLET_INFO_BASES", bases); });
    pointInfoSitesAt(refusing);
    // The test needs the real loader, so the way to make one is set before QLSInfoLoaderInit uses
    // it.
    ConnectionPoints::points().makeInfoLoader = [] {
        return std::make_unique<cQLSInfoLoader>();
    };
    gBackgroundJob::QLSInfoLoaderInit();
    auto *loader = dynamic_cast<cQLSInfoLoader *>(gBackgroundJob::QLSInfoLoader());
    QVERIFY(loader);
    // The signal is declared in the concrete class, which is why the shared loader is cast before
    // it can be watched.
    QSignalSpy loaded(loader, &cQLSInfoLoader::finished);
    loader->Rerun();
    QVERIFY(loaded.wait(15000));
    // The starting point of the test: one run has ended and no address is known.
    QVERIFY(!loader->IPOK());
    gServer::iServerInit();
    // Changed only after the failed run. The loader is not told, so the command itself has to
    // start another lookup.
    if (served)
        pointInfoSitesAt(serving);

    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    qint64 ticket = 0;
    if (command == QLatin1String("putnote")) {
        ticket = gServer::iServerCommandPut(QStringLiteral("putnote"),
                                            QStringList{QStringLiteral("bob"), b64(QStringLiteral("hi")),
                                                        QStringLiteral("Default"), QStringLiteral("Default"),
                                                        zOrovGlobals::zOrovCRCCalculate(QStringLiteral("hi")),
                                                        QString(), QStringLiteral("0000-00-00 00:00:00"),
                                                        QStringLiteral("0000-00-00 00:00:00"), QString()}
                                                .join(kSep));
    } else {
        // True asks as the user does, false as the timer does.
        gServer::iServerCheck(command == QLatin1String("check"));
    }
    QVERIFY(finished.wait(30000));
    // 2001 is the code for having no connection; it may come only after the new lookup has failed
    // too.
    QCOMPARE(gServer::iServerError(), served ? 0 : 2001);
    QCOMPARE(loader->IPOK(), served);
    if (served)
        QVERIFY2(server.receivedWords().contains(command == QLatin1String("putnote")
                                                     ? QStringLiteral("putnote")
                                                     : QStringLiteral("getnotes")),
                 qPrintable(server.receivedWords().join(QLatin1Char(' '))));
    // Only the send has a ticket here, and it must be answered even when no connection came about,
    // so that the send window does not wait for ever.
    if (ticket != 0) {
        QTRY_COMPARE(answers.count(), 1);
        QCOMPARE(answers.at(0).at(1).toBool(), served);
    }
    QTRY_COMPARE(m_alerts.count(), alerts);
    if (alerts > 0)
        QVERIFY2(m_alerts.alerts().at(0).explanation.contains(QLatin1String("no valid internetconnection")),
                 qPrintable(m_alerts.shown()));
    // Nothing more follows (a message is posted to the event loop as the run ends).
    QVERIFY2(!QTest::qWaitFor([&] { return m_alerts.count() > alerts; }, 300), qPrintable(m_alerts.shown()));
}

// A password the keyring did not keep is not sent empty: no login, the user is told once where to
// type it, and the page opens.
void tst_Server::passwordNotKeptIsNotSent()
{
    TestServer server;
    gPreferences::gPref().Password.clear();
    QStringList pages;
    // Notes the page instead of opening it.
    ConnectionPoints::points().showServerConfigPage = [&pages](const QString &page) {
        pages << page;
    };
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000));
    QTRY_COMPARE(m_alerts.count(), 1);
    QVERIFY2(m_alerts.alerts().at(0).explanation.contains(QLatin1String("was not kept")),
             qPrintable(m_alerts.shown()));
    // The second run further down must not open the page again, but that is not checked here: this
    // comparison covers the first run.
    QCOMPARE(pages, QStringList{QStringLiteral("QuilletServer")});
    // The automatic retry says nothing new.
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000));
    QCOMPARE(m_alerts.count(), 1);
    // Empty means that not even a login went out, in either of the two runs.
    QVERIFY(server.receivedWords().isEmpty());
    // The hook refers to the local list, which ends with this function, so it is taken out.
    ConnectionPoints::points().showServerConfigPage = {};
}

// A sign-up's run has no account to log in with: the request goes first and alone.
void tst_Server::signUpSendsNoLogin()
{
    TestServer server(withFaults(QStringLiteral("signup.json"), {}));
    startClient(server.port());
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    // Set before the put, because it decides both what happens to the queue and that the run skips
    // the login.
    gServer::iServerSetRegistering(true);
    const QStringList fields{QStringLiteral("Carol"),
                             QStringLiteral("Jones"),
                             QStringLiteral("carol"),
                             QStringLiteral("carolpw"),
                             QStringLiteral("carol@example.invalid"),
                             QStringLiteral("EN"),
                             QString(),
                             QStringLiteral("Y")};
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("register"), fields.join(kSep));
    QVERIFY(finished.wait(30000));
    QCOMPARE(gServer::iServerError(), 0);
    // The whole list is compared: a login before the request or anything after it would show.
    QCOMPARE(server.receivedWords(), QStringList{QStringLiteral("register")});
    QCOMPARE(server.events(QStringLiteral("registered")).size(), 1);
    QVERIFY(gServer::iServerOKRegister());
    // The answer is signalled apart from the end of the run, so it is waited for and then matched
    // by its ticket.
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toLongLong(), ticket);
    QVERIFY(answers.at(0).at(1).toBool());
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

// A reply that never comes ends the run with 2003; one that comes after the wait gave up, while the
// connection is still open, still answers its command.
void tst_Server::lateReply_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<int>("error");
    QTest::newRow("never-answered") << false << 2003;
    QTest::newRow("answered-after-the-timeout") << true << 0;
}

void tst_Server::lateReply()
{
    QFETCH(bool, release);
    QFETCH(int, error);
    // The server takes the request and holds back its reply until it is told to release it.
    TestServer server(withFaults(QStringLiteral("late.json"), {QStringLiteral("hold deleteallnotes")}));
    startClient(server.port());
    // With 10 ms a tick, 3 s are 300 ticks and 3.6 s are 360. The release below has to fall into
    // the second span.
    engine()->setTickMilliseconds(10); // the reply wait: 3 s, then 3.6 s of idle wait for the late reply
    QSignalSpy answers(engine(), &cServerEngine::commandFinished);
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    // The state stays as the last run left it until this request has been written.
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedWords().contains(QStringLiteral("deleteallnotes")), 30000);
    // This state shows that the wait for the reply has given up while the run goes on, the only
    // moment at which a late reply can be tried.
    QTRY_COMPARE_WITH_TIMEOUT(gServer::iServerCommand(), QStringLiteral("timeout"), 30000);
    if (release)
        server.verb(QStringLiteral("release"));
    // The count is compared instead of waiting for the signal, since the run may have ended while
    // the lines above were waiting.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    // The late reply also takes back the error: the run ends with 0 and not with 2003.
    QCOMPARE(gServer::iServerError(), error);
    QTRY_COMPARE(answers.count(), 1);
    QCOMPARE(answers.at(0).at(0).toLongLong(), ticket);
    QCOMPARE(answers.at(0).at(1).toBool(), release);
    QCOMPARE(answers.at(0).at(2).toInt(), error);
    QCOMPARE(server.events(QStringLiteral("released")).size(), release ? 1 : 0);
    QVERIFY(server.events(QStringLiteral("fault")).isEmpty());
}

// Synchronising brings a held note up to the server's version, and a second time must work like
// the first.
void tst_Server::synchronizeTwice()
{
    QJsonArray notes;
    notes.append(serverNote(QStringLiteral("000000000001"), QStringLiteral("bob"),
                            b64(QStringLiteral("fresh")), QStringLiteral("Default"), QStringLiteral("Work")));
    notes.append(
        serverNote(QStringLiteral("000000000002"), QStringLiteral("bob"), b64(QStringLiteral("other"))));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("sync.json"), notes)});
    // Only the first of the server's two notes is held here, under the same identifier and with an
    // older text.
    startStore(heldNote("000000000001", "S", "stale"));
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerSynchronize();
    QVERIFY(finished.wait(30000));
    gServer::iServerSynchronize();
    QVERIFY(finished.wait(30000));
    // One request for each of the two runs, although the server has two notes.
    QCOMPARE(server.receivedWords().count(QStringLiteral("refreshnote")), 2);
    QCOMPARE(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000001"))->Message,
             QStringLiteral("fresh"));
    // The category is brought up to date along with the text.
    QCOMPARE(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000001"))->Category,
             QStringLiteral("Work"));
}

void tst_Server::bigFrameCloses()
{
    TestServer server(withFaults(QStringLiteral("big.json"), {QStringLiteral("big")}));
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
    QVERIFY(finished.wait(30000));
    // The run ends with 2002, which tells this case apart from a reply that never came, 2003.
    QCOMPARE(gServer::iServerError(), 2002);
}

void tst_Server::secretsStayOutOfTheLogs()
{
    // Created first, so that messages from the preparations are caught as well.
    MessageLog log;
    // Old log files go first, so that what is read at the end was written by this test.
    QFile::remove(gApp::gAppTraceLogPath());
    QFile::remove(gApp::gAppDebugLogPath());
    // With debugging on the client writes the most, which is the case where a secret would slip
    // into a log most easily.
    gApp::gAppSetDebug(true);
    QJsonArray notes;
    // The key has to be set before the note is encrypted with it; the client then decrypts with
    // the same one.
    gPreferences::gPref().EncryptKey = QStringLiteral("KeyText42");
    gPreferences::gPref().Encrypt = true;
    notes.append(
        serverNote(QStringLiteral("000000000009"), QStringLiteral("alice"),
                   gServer::iServerCryptEncode(QStringLiteral("Decoded words"), QStringLiteral("alice"))));
    TestServer server({QStringLiteral("--state"), writeState(QStringLiteral("secret.json"), notes)});
    startStore();
    startClient(server.port());
    QSignalSpy finished(engine(), &cServerEngine::runFinished);
    gServer::iServerCheck();
    QVERIFY(finished.wait(30000));
    // Shows that the text was really decoded here, so its absence from the logs below means
    // something.
    QCOMPARE(zOrovGlobals::iNotes()->GetNote(QStringLiteral("000000000009"))->Message,
             QStringLiteral("Decoded words"));
    gApp::gAppSetDebug(false);
    const QString logs = log.text() + readText(gApp::gAppTraceLogPath()) + readText(gApp::gAppDebugLogPath());
    // Without this, logs that were never written would pass all the checks that follow.
    QVERIFY(!logs.isEmpty());
    QVERIFY(!logs.contains(QStringLiteral("pässwört")));
    QVERIFY(!logs.contains(QStringLiteral("KeyText42")));
    QVERIFY(!logs.contains(QStringLiteral("Decoded words")));
    // The first frame received is the login. What follows its first "=" is the whole set of
    // fields, which may not appear in a log either.
    QVERIFY(!logs.contains(server.received().value(0).section(QLatin1Char('='), 1)));
}

void tst_Server::noAccountQueuesNothing()
{
    gPreferences::gPref().NetworkID = QStringLiteral("0");
    // The port does not matter, because nothing may get as far as a connection.
    startClient(1);
    QCOMPARE(gServer::iServerCommandPut(QStringLiteral("getnotes"), QString()), cServerEngine::kNotQueued);
    QVERIFY(!gServer::iServerCommunicatorRunning());
    // With an account again, the same client may queue.
    gPreferences::gPref().NetworkID = QStringLiteral("1001");
    gPreferences::gPref().SynchronizeStartup = true;
    gPreferences::gPref().SynchronizeDeletedStartup = true;
    // The two preferences make init queue both requests, in this fixed order.
    gServer::iServerInit();
    QCOMPARE(gServer::iServerStackCommand(),
             (QStringList{QStringLiteral("synchronize"), QStringLiteral("synchronizedeleted")}));
    // The requests wait in the queue: init alone starts no run.
    QVERIFY(!gServer::iServerCommunicatorRunning());
}

// A burst of deletions gives one fetch, 300 ticks after the last of them.
void tst_Server::fetchAfterDeletes_data()
{
    // The gap between the two deletions in ticks. 180 is less than 300, so the second one comes
    // while the fetch for the first is still waiting, and has to put it off.
    QTest::addColumn<int>("gapTicks");
    QTest::newRow("together") << 0;
    QTest::newRow("three-seconds-apart") << 180;
}

void tst_Server::fetchAfterDeletes()
{
    QFETCH(int, gapTicks);
    startStore(heldNote("000000000001", "S", "one") + heldNote("000000000002", "S", "two"));
    gServer::iServerInit();
    gServer::iServerQuit(); // puts wait without a run, each answered once put
    // 300 ticks of 5 ms make the 1.5 s; the second row deletes again after 180 * 5 = 900 ms.
    const double tick = 5;  // the fetch comes 1.5 s after the last deletion
    engine()->setTickMilliseconds(tick);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> answeredAt;
    qint64 lastDeletion = -1;
    // The connection and the timer hang on this object. It is declared last and so destroyed
    // first, which keeps the lambdas from running once the variables they refer to are gone.
    QObject context;
    connect(engine(), &cServerEngine::commandFinished, &context, [&] { answeredAt << clock.elapsed(); });
    gServer::iServerDeleteNote(QStringLiteral("000000000001"));
    QTimer::singleShot(int(gapTicks * tick), &context, [&] {
        lastDeletion = clock.elapsed();
        gServer::iServerDeleteNote(QStringLiteral("000000000002"));
    });
    QTRY_COMPARE_WITH_TIMEOUT(answeredAt.size(), 3, 30000); // the two deletions, then the fetch
    // One fetch for both deletions, and behind them.
    QCOMPARE(gServer::iServerStackCommand(),
             (QStringList{QStringLiteral("deletenote"), QStringLiteral("deletenote"),
                          QStringLiteral("getnotes")}));
    // Only the values of the deletions are compared; the fetch has its own value at the end.
    QCOMPARE(gServer::iServerStackCommandValue().mid(0, 2),
             (QStringList{QStringLiteral("000000000001"), QStringLiteral("000000000002")}));
    // In the row with the gap, a fetch counted from the first deletion would come 1500 - 900 = 600
    // ms after the last and fail here.
    QVERIFY2(answeredAt.at(2) - lastDeletion >= qint64(300 * tick),
             qPrintable(
                 QStringLiteral("fetch %1 ms after the last deletion").arg(answeredAt.at(2) - lastDeletion)));
    // The notes leave the store here at once, without waiting for the server.
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), 0);
}

// The verbs change how the server's web side answers; "350" and "quillet3" name the two sites. A
// row then gives the address and the link that must be left after one run.
void tst_Server::loader_data()
{
    QTest::addColumn<QStringList>("verbs");
    QTest::addColumn<bool>("ipok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("link");
    QTest::newRow("answers") << QStringList{} << true << "127.0.0.1"
                             << "http://127.0.0.1/quillet.tar.gz";
    // The address has to come from the second source when the first gives an error page. Its port
    // 4000 differs from the server's own, so loader() can tell where it was read.
    QTest::newRow("error-page-falls-back")
        << QStringList{"http 350 404", "httpfile ip.txt 127.0.0.1:4000\\n"} << true << "127.0.0.1"
        << "http://127.0.0.1/quillet.tar.gz";
    // A link that is not a web address is dropped, and nothing else of the run is lost by it.
    QTest::newRow("javascript-link") << QStringList{"httpfile downloadlink.txt javascript:alert(1)"} << true
                                     << "127.0.0.1"
                                     << "";
    // Each text is judged by itself: a page in place of the address leaves the address empty,
    // while the link is still taken.
    QTest::newRow("bad-address") << QStringList{"httpfile ip.txt <html>:80"} << false << ""
                                 << "http://127.0.0.1/quillet.tar.gz";
    QTest::newRow("no-site-answers") << QStringList{"http 350 silent", "http quillet3 silent"} << false << ""
                                     << "";
    // One silent site costs only the wait; the other one still gives everything.
    QTest::newRow("silent-product-site") << QStringList{"http 350 silent"} << true << "127.0.0.1"
                                         << "http://127.0.0.1/quillet.tar.gz";
}

void tst_Server::loader()
{
    QFETCH(QStringList, verbs);
    QFETCH(bool, ipok);
    QFETCH(QString, address);
    QFETCH(QString, link);
    TestServer server;
    for (const QString &verb : verbs)
        server.verb(verb);
    // The run may start only when the server has taken all the verbs, or the first fetch could
    // still get the ordinary answer.
    QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), verbs.size());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    pointInfoSitesAt(base);
    cQLSInfoLoader loader;
    // The 0.9 s are 900 ticks of 1 ms.
    loader.setTickMilliseconds(1); // a silent site is given up after 0.9 s
    QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
    loader.Rerun();
    QVERIFY(finished.wait(15000));
    QCOMPARE(loader.IPOK(), ipok);
    QCOMPARE(loader.IPAddress(), address);
    QCOMPARE(loader.DownloadLink(), link);
    // Only the rows in which the texts themselves are untouched can be held to the server's port
    // and version.
    if (ipok && (verbs.isEmpty() || verbs.first().endsWith(QLatin1String("silent")))) {
        QCOMPARE(loader.IPPort(), server.port());
        QCOMPARE(loader.Version(), QStringLiteral("3.6.1"));
        QCOMPARE(loader.MajorVersion(), 3);
        QCOMPARE(loader.MinorVersion(), 6);
        QCOMPARE(loader.Build(), 120);
    }
    // The port from the replaced text proves that the second source was used.
    if (verbs.contains(QStringLiteral("http 350 404")))
        QCOMPARE(loader.IPPort(), 4000);
}

void tst_Server::loaderWithoutTheInternet_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("kept");
    // Neither site gives any answer: as a run without the internet, it changes nothing.
    QTest::newRow("both-sites-silent") << "silent" << true;
    QTest::newRow("both-sites-refuse-connections") << "refused" << true;
    // A site answers, without the text: the internet is there and the address is not.
    QTest::newRow("both-sites-answer-an-error-page") << "404" << false;
}

// A second run after one that loaded everything. Where the desktop cannot tell whether the
// internet answers (no NetworkManager here), the first fetch is the test.
void tst_Server::loaderWithoutTheInternet()
{
    // The first run fills every value and the second meets the trouble, so a value that is lost
    // can be told from one that was never there.
    QFETCH(QString, second);
    QFETCH(bool, kept);
    TestServer server;
    QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    pointInfoSitesAt(base);
    cQLSInfoLoader loader;
    loader.setTickMilliseconds(1);
    QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
    loader.Rerun();
    QVERIFY(finished.wait(15000));
    QVERIFY(loader.IPOK());
    // A refused connection is made by another address, while the other answers come from the same
    // server under new orders.
    if (second == QLatin1String("refused")) {
        base = refusingSite();
        QVERIFY(!base.isEmpty());
        pointInfoSitesAt(base);
    } else {
        // Both sites have to fail alike; one that answered would fill the values again.
        for (const char *site : {"350", "quillet3"})
            server.verb(QStringLiteral("http %1 %2").arg(QLatin1String(site), second));
        QTRY_COMPARE(server.events(QStringLiteral("verb")).size(), 2);
    }
    loader.Rerun();
    QVERIFY(finished.wait(15000));
    // The values are kept or cleared together. An address from one run beside a version from
    // another would fit no server.
    QCOMPARE(loader.IPOK(), kept);
    QCOMPARE(loader.IPAddress(), kept ? QStringLiteral("127.0.0.1") : QString());
    // A cleared port is 0, and the texts are empty.
    QCOMPARE(loader.IPPort(), kept ? server.port() : 0);
    QCOMPARE(loader.Version(), kept ? QStringLiteral("3.6.1") : QString());
    QCOMPARE(loader.DownloadLink(), kept ? QStringLiteral("http://127.0.0.1/quillet.tar.gz") : QString());
}

// Whether the internet answers is never found out by sending to a host the user did not choose:
// a run, with a site that answers and with one that does not, starts no program (no ping) and
// connects to the information site only.
void tst_Server::loaderAsksOnlyTheSite()
{
    // A folder of its own for programs that only leave a trace when they are run.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString witness = bin.filePath(QStringLiteral("ran"));
    for (const char *name : {"ping", "ping4", "fping"}) {
        const QString path = bin.filePath(QLatin1String(name));
        // Writes its own name and arguments to the witness file, and exits with 1 as a ping
        // without an answer does.
        writeBytes(path, "#!/bin/sh\necho \"$0 $*\" >> '" + witness.toUtf8() + "'\nexit 1\n");
        // Without the right to execute, the search along the PATH would pass over these and find
        // the real programs.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    // Put in front, so that these are found before the programs of the system.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    TestServer server;
    const QString refusing = refusingSite();
    QVERIFY(!refusing.isEmpty());
    // The refusing site comes second: a loader that gets no answer has the strongest reason to
    // look for another way to test the internet.
    for (const QString &base : {QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort()), refusing}) {
        pointInfoSitesAt(base);
        cQLSInfoLoader loader;
        loader.setTickMilliseconds(1);
        QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
        loader.Rerun();
        QVERIFY(finished.wait(15000));
    }
    // The file exists only if one of the programs ran, and its content then says which and with
    // what arguments.
    QVERIFY2(!QFile::exists(witness), qPrintable(QString::fromUtf8(readBytes(witness))));
    // The serving site was asked for the four texts, and only it.
    QCOMPARE(server.events(QStringLiteral("http")).size(), 4);
}

// Where the desktop tells whether the internet answers (NetworkManager, a stand-in on a private
// system bus), its word comes first: while it says there is none, the loader sends nothing, not
// even to the site, and every value stays; once it says online, the site is asked.
void tst_Server::loaderAsksTheDesktopFirst()
{
    // The connection to the system bus belongs to the process, so the test proper runs as a child
    // on a bus of its own. The variable tells the child that it is there.
    runOnPrivateSystemBus(QStringLiteral("loaderAsksTheDesktopFirstChild"),
                          QStringLiteral("QUILLET_FAKE_NM_CHILD"));
}

void tst_Server::loaderAsksTheDesktopFirstChild()
{
    // Run directly, this slot would meet the real system bus and the machine's own network state,
    // so it is skipped.
    if (qEnvironmentVariableIsEmpty("QUILLET_FAKE_NM_CHILD"))
        QSKIP("runs inside loaderAsksTheDesktopFirst");
    QProcess nm;
    // The program's error output goes on to the test's own, while its standard output stays
    // readable for the lines awaited below.
    nm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    nm.start(qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") +
             QStringLiteral("/tools/fakenetworkmanager/fakenetworkmanager"));
    QVERIFY(nm.waitForStarted());
    // Gathers all that was read, since a line may arrive in pieces.
    QByteArray said;
    // Waits until the whole line is there, its line feed included, for up to 20 s.
    const auto saidLine = [&nm, &said](const QByteArray &line) {
        return waitFor(
            [&] {
                said += nm.readAllStandardOutput();
                return said.contains(QByteArray(line).append('\n'));
            },
            20000);
    };
    QVERIFY(saidLine("ready"));
    TestServer server;
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.httpPort());
    pointInfoSitesAt(base);
    cQLSInfoLoader loader;
    loader.setTickMilliseconds(1);
    QSignalSpy finished(&loader, &cQLSInfoLoader::finished);
    // A run has to end with finished even when the loader asks nobody; otherwise this gives false.
    const auto run = [&] {
        loader.Rerun();
        return finished.wait(15000);
    };
    // The stand-in starts disconnected.
    QVERIFY(run());
    // The site is serving all the while, so only the word of the desktop can have kept the address
    // from loading.
    QVERIFY(!loader.IPOK());
    QCOMPARE(Connectivity::internet(), Connectivity::Internet::Unreachable);
    nm.write("online\n");
    // The program confirms the order, but the news still has to cross the bus to this process;
    // hence the second wait, before the loader runs.
    QVERIFY(saidLine("set online"));
    QTRY_COMPARE_WITH_TIMEOUT(Connectivity::internet(), Connectivity::Internet::Reachable, 20000);
    QVERIFY(run());
    QVERIFY(loader.IPOK());
    QCOMPARE(loader.IPPort(), server.port());
    // Four fetches in all, those of this run. The disconnected run before it sent none, or there
    // would be more.
    QTRY_COMPARE_WITH_TIMEOUT(server.events(QStringLiteral("http")).size(), 4, 20000);
    // Only this machine and its link: the internet does not answer, and the values stay.
    nm.write("local\n");
    QVERIFY(saidLine("set local"));
    QTRY_COMPARE_WITH_TIMEOUT(Connectivity::internet(), Connectivity::Internet::Unreachable, 20000);
    QVERIFY(run());
    // The run asked nobody and therefore found nothing to contradict the values of the run before.
    QVERIFY(loader.IPOK());
    QCOMPARE(loader.Version(), QStringLiteral("3.6.1"));
    // Still the four of the second run: being connected only to the local network must not lead to
    // a fetch.
    QCOMPARE(server.events(QStringLiteral("http")).size(), 4);
    nm.closeWriteChannel();
    QVERIFY(nm.waitForFinished(10000));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// is included behind it.
QUILLET_TEST_MAIN(tst_Server)
#include "tst_server.moc"

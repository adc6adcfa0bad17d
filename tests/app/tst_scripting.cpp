/*
 * Exercises the scripting entry from outside, over the session bus on a second connection and by
 * running the built program as a child process, while this process itself plays the running
 * program. The start-up step claims a bus name made for this run and replaces the opener of send
 * windows with one that records each request, so a test reads what a call did from that record,
 * from the note list or from the reply. Because this process also serves the calls, waits for an
 * answer have to keep its events running. Two application flags, started and going to quit, decide
 * whether a call runs, is held or is refused; tests change them and the per-test reset puts them
 * back. Calls are rate limited per connection, so tests share one budget on the common client.
 */
#include "QuilletTest.h"

#include "FileLimits.h"

#include "app/App.h"
#include "app/cCommandLine.h"
#include "app/cScriptingEntry.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/HotKey.h"
#include "platform/ScriptingService.h"
#include "quillet_interface.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/Shell.h"
#include "shell/cOpenWindows.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>

using namespace QuilletTest;

namespace {

// What one request to open a send window carried. The opener set in initTestCase fills it in place
// of a real window, so a test can check the request without any window appearing.
struct SentWindow
{
    QString selection, channel, text, noteID;
    // The start value differs from the 3 the tests expect, so a record whose kind was not filled
    // in cannot pass.
    int kind = -1;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to get the rows for the slot of the same name. A new test that makes many calls on the
// shared client belongs near the end, since it spends the budget of those after it.
class tst_Scripting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void unknownNetworkRefused_data();
    void unknownNetworkRefused();
    void dockCommand_data();
    void dockCommand();
    void servicesGiveLfTextAndTrue();
    void callBeforeStartupRunsAfterIt();
    void callAfterQuitStartsIsRefused();
    void sendToOwnDesktop();
    void makeStickyKeepsWhatANoteHolds_data();
    void makeStickyKeepsWhatANoteHolds();
    void commandLineTellsOfTheCut();
    void secondProcessCannotClaimTheName();
    void commandLineParses_data();
    void commandLineParses();
    void commandLineExitStatus_data();
    void commandLineExitStatus();
    void sendStickyFromStandardInput();
    void makeStickyFromStandardInputEndsWithItsLine_data();
    void makeStickyFromStandardInputEndsWithItsLine();
    void helpRequested_data();
    void helpRequested();
    void helpPrintsUsageAndExits_data();
    void helpPrintsUsageAndExits();
    void desktopNoteAnsweredBeforeSaveFailureIsTold_data();
    void desktopNoteAnsweredBeforeSaveFailureIsTold();
    void callWithoutReplyWantedMakesItsNote();
    void oversizedTextRefused_data();
    void oversizedTextRefused();
    void unreadBadgeFollowsTheNotes_data();
    void unreadBadgeFollowsTheNotes();
    void nothingShownComesBack_data();
    void nothingShownComesBack();
    void heldCallAnsweredBusyRunsAfterStartUp_data();
    void heldCallAnsweredBusyRunsAfterStartUp();
    void heldCallKeptWhenQuittingBeforeTheStart_data();
    void heldCallKeptWhenQuittingBeforeTheStart();
    void oversizedMessageLeavesScriptingAnswering_data();
    void oversizedMessageLeavesScriptingAnswering();
    void floodOfAnotherCallerLeavesOwnCallsAnswered();
    void otherCallersLeaveRoomForOwnCalls_data();
    void otherCallersLeaveRoomForOwnCalls();
    void commandLineAsksAgainWhileBusy();
    // Last: it spends the calls of the next seconds.
    void floodCostsTheCaller();

private:
    // Gives the shared client without handing over ownership; it is null until initTestCase has
    // connected.
    OrgQuilletQuilletInterface *client();
    // Runs the program's command-line form against this test's bus name with input on its standard
    // input; false when it did not end.
    bool runCommandLine(QProcess &process, const QStringList &arguments, const QByteArray &input);

    // Grows by one for each send window asked for, whether through client() or by a child process,
    // since both reach the opener in this process. Emptied before each test and each data row.
    QList<SentWindow> m_sent;
    QString m_service;
    // QDBusConnection has no default constructor, so this names a connection that does not exist
    // and stays unconnected until initTestCase assigns the real one.
    QDBusConnection m_bus{QStringLiteral("none")};
    // Declared after m_bus, so it is destroyed before the connection it talks through.
    std::unique_ptr<OrgQuilletQuilletInterface> m_client;
};

void tst_Scripting::initTestCase()
{
    // A skip here skips the whole test program, as Qt Test runs no test function after a skipped
    // initTestCase.
    if (!ScriptingService::available())
        QSKIP("no session bus");
    // One bus name per test program, so test programs running side by side never meet.
    m_service = "org.quillet.Test.s" + QUuid::createUuid().toString(QUuid::Id128);
    // Set before the claim, so that the entry takes the same name that the client and the child
    // processes address.
    qputenv("QUILLET_DBUS_SERVICE", m_service.toUtf8());
    QVERIFY(App::instance()->scriptingEntry()->claim());
    // The client talks through its own connection, as another process would.
    m_bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tst_scripting_client"));
    QVERIFY(m_bus.isConnected());
    m_client = std::make_unique<OrgQuilletQuilletInterface>(m_service, ScriptingService::objectPath(), m_bus);
    // From here on a send window is recorded and not opened. The lambda holds this object, which
    // is why cleanupTestCase takes it out again.
    gApp::gAppSetSendWindowOpener([this](const QString &selection, const QString &channel,
                                         const QString &text, const QString &noteID, int kind) {
        m_sent << SentWindow{selection, channel, text, noteID, kind};
    });
    // Lets calls run at once without a full start-up. Tests that need the notes call Event_Open
    // themselves.
    App::instance()->ProgramStarted = true;
}

// Runs before each test function and each data row. Tests leave these flags changed, and a failed
// check returns from its function early, so the reset is done here and not at the end of each
// test.
void tst_Scripting::init()
{
    m_sent.clear();
    App::instance()->ProgramStarted = true;
    App::instance()->GoingToQuit = false;
}

void tst_Scripting::cleanupTestCase()
{
    // The start-up above opened the default notes; their highlight goes before the application.
    zOrovGlobals::zOrovDimOverlayOff(false);
    // The opener refers to this object and must not outlive it.
    gApp::gAppSetSendWindowOpener({});
}

OrgQuilletQuilletInterface *tst_Scripting::client()
{
    return m_client.get();
}

// The child calls back into this very process, so the wait for its end must keep events running
// here; a blocking waitForFinished() would leave the child without an answer. True means that it
// ended, not that it succeeded: callers check the exit code themselves.
bool tst_Scripting::runCommandLine(QProcess &process, const QStringList &arguments, const QByteArray &input)
{
    process.setProgram(programPath());
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child at this process as the running program, and not at one the user may have
    // open.
    env.insert("QUILLET_DBUS_SERVICE", m_service);
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // Gives the child the end of its input once everything written has gone through. A child
    // reading "-" would otherwise wait for more until the 30 seconds are over.
    process.closeWriteChannel();
    return waitFor([&] { return process.state() == QProcess::NotRunning; }, 30000);
}

// Waits up to 20 seconds for any kind of pending reply while this process goes on serving the
// call. Waiting with waitForFinished() would block the side that has to answer. A finished reply
// may still be an error.
template <typename Reply> static bool finished(Reply &reply)
{
    return waitFor([&] { return reply.isFinished(); }, 20000);
}

// The last row shows that the network name is not trimmed: "qls " is unknown though "qls" is
// accepted. Case, in contrast, does not matter, as sendToOwnDesktop shows.
void tst_Scripting::unknownNetworkRefused_data()
{
    QTest::addColumn<QString>("netw");
    QTest::newRow("empty") << "";
    QTest::newRow("email") << "email";
    QTest::newRow("qls-with-space") << "qls ";
}

void tst_Scripting::unknownNetworkRefused()
{
    QFETCH(QString, netw);
    // The six texts are network, user, them, category, archive and note, in the order of the
    // command-line options in commandLineParses_data.
    QDBusPendingReply<> reply = client()->Send(netw, "anna", "Default", "Work", "yes", "hello");
    QVERIFY(finished(reply));
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), QStringLiteral("org.quillet.Quillet.Error.UnknownNetwork"));
    // The refusal must name the accepted networks, so that the writer of a script can correct the
    // call from the message alone.
    for (const char *channel : {"qls", "qlss", "desktop", "self"})
        QVERIFY2(reply.error().message().contains(channel), qPrintable(reply.error().message()));
}

// A code is four characters long, padded with spaces, and is compared in full: "nn  " is known
// while "nn" is not. The letter is the channel the opener must be given.
void tst_Scripting::dockCommand_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("letter");
    QTest::newRow("new-note") << "nn  " << true << "S";
    QTest::newRow("new-local-note") << "nln " << true << "R";
    QTest::newRow("send-sms") << "ss  " << true << "C";
    QTest::newRow("unknown") << "xx  " << false << "";
    QTest::newRow("trimmed-code") << "nn" << false << "";
}

void tst_Scripting::dockCommand()
{
    QFETCH(QString, code);
    QFETCH(bool, result);
    QFETCH(QString, letter);
    QDBusPendingReply<bool> reply = client()->DockCommand(code);
    QVERIFY(finished(reply));
    // An unknown code is an ordinary answer of false, not a D-Bus error, so the error check holds
    // for every row.
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), result);
    if (!result) {
        QVERIFY(m_sent.isEmpty());
        return;
    }
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().channel, letter);
    QCOMPARE(m_sent.first().kind, 3);
    // A dock command carries no text, so the window must start empty.
    QCOMPARE(m_sent.first().text, QString());
}

// CR LF counts as one line end and a lone CR as one too: "one\r\ntwo\rthree" arrives as three
// lines with no empty line between them.
void tst_Scripting::servicesGiveLfTextAndTrue()
{
    QDBusPendingReply<bool> reply = client()->SendStickyFromText("one\r\ntwo\rthree");
    QVERIFY(finished(reply));
    QVERIFY(!reply.isError());
    QVERIFY(reply.value());
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().text, QStringLiteral("one\ntwo\nthree"));
    QCOMPARE(m_sent.first().channel, QStringLiteral("S"));
    QCOMPARE(m_sent.first().kind, 3);
}

// A call that comes before start-up is over is neither lost nor answered early. Its reply stays
// open until the command has really run, and then carries the command's own result.
void tst_Scripting::callBeforeStartupRunsAfterIt()
{
    App::instance()->ProgramStarted = false;
    // Expected to time out: if the reply finished or a window was recorded within 300 ms, the call
    // was not held.
    QDBusPendingReply<bool> reply = client()->DockCommand("nln ");
    // The call arrives and is held: no window yet.
    QVERIFY(!waitFor([&] { return reply.isFinished() || !m_sent.isEmpty(); }, 300));
    // Finishes the start-up, which runs what was held. It comes soon enough that the caller gets
    // the true result and not the Busy answer a longer hold ends in.
    App::instance()->Event_Open();
    QVERIFY(finished(reply));
    QVERIFY(reply.value());
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().channel, QStringLiteral("R"));
}

void tst_Scripting::sendToOwnDesktop()
{
    // Collects the alerts raised while it lives, so that none waits for a user.
    AlertSink alerts;
    // The notes are loaded by Event_Open and the pointer is null before that. Each test that needs
    // them checks for itself, so it also works when run alone.
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QVERIFY(zOrovGlobals::iNotes());
    // Earlier tests leave their notes behind, so the checks count from here and not from zero.
    const qsizetype before = zOrovGlobals::iNotes()->NoteArray.size();
    // The channel is matched without regard to case; the six texts arrive in their order.
    QDBusPendingReply<> reply =
        client()->Send("DESKTOP", "", "Default", "Default", "no", "line one\r\nline two");
    QVERIFY(finished(reply));
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), before + 1);
    // A new note is appended, so the last one is the one this call made.
    const auto note = zOrovGlobals::iNotes()->NoteArray.last();
    QCOMPARE(note->Message, QStringLiteral("line one\nline two"));
}

// A note holds 4096 characters, and the rest of a longer text is dropped. The five-megabyte row
// stays under the 8 MiB at which a call is refused, so it is cut and not rejected.
void tst_Scripting::makeStickyKeepsWhatANoteHolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString limit(4096, QLatin1Char('a'));
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("short") << "a short note"
                           << "a short note";
    QTest::newRow("exactly-the-limit") << limit << limit;
    QTest::newRow("five-megabytes") << QString(5 * 1024 * 1024, QLatin1Char('x'))
                                    << QString(4096, QLatin1Char('x'));
    // The limit counts characters, not UTF-16 units. The emoji takes two units, so 4095 letters
    // and the emoji are 4097 units but 4096 characters: the emoji stays whole and the "b" after it
    // is dropped.
    QTest::newRow("emoji-counts-once")
        << limit.left(4095) + emoji + QStringLiteral("b") << limit.left(4095) + emoji;
}

void tst_Scripting::makeStickyKeepsWhatANoteHolds()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QVERIFY(zOrovGlobals::iNotes());
    QDBusPendingReply<bool, bool> reply = client()->MakeStickyFromText(text);
    QVERIFY(finished(reply));
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    // The reply has two values: whether the note was made, and whether its text was cut.
    QVERIFY(reply.argumentAt<0>());
    QCOMPARE(reply.argumentAt<1>(), kept != text); // the caller hears of the cut
    const auto note = zOrovGlobals::iNotes()->NoteArray.last();
    QCOMPARE(note->Message, kept);
    // The note is on the disk already: in the notes file, or in the journal beside it that the next
    // load takes in.
    const QString file = zOrovGlobals::iNotes()->File;
    // The text is stored as base64 of its UTF-8, so the search is for that form. No save is asked
    // for here: by the time the caller has its answer, the note must already be written.
    QVERIFY(QString(readText(file) + readText(file + ".journal"))
                .contains(QString::fromLatin1(kept.toUtf8().toBase64())));
}

// A cut text is still a success: of 5000 bytes the first 4096 become the note, 904 are dropped,
// the exit code is 0 and the user is told on standard error.
void tst_Scripting::commandLineTellsOfTheCut()
{
    // The child-process tests need the built program and are skipped without it; the tests that
    // call over the bus still run.
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QProcess process;
    QVERIFY(runCommandLine(process, {"--make-sticky", "-"}, QByteArray(5000, 'y')));
    QCOMPARE(process.exitCode(), 0);
    // Compared as a whole, so anything else the program printed to standard error would fail the
    // test too.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(), cCommandLine::cutNotice());
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, QString(4096, QLatin1Char('y')));
}

void tst_Scripting::callAfterQuitStartsIsRefused()
{
    // Left set at the end; init() clears it before the next test.
    App::instance()->GoingToQuit = true;
    QDBusPendingReply<bool> reply = client()->DockCommand("nn  ");
    QVERIFY(finished(reply));
    QVERIFY(reply.isError());
    // A refused call must have no effect either, so no window may have been asked for.
    QVERIFY(m_sent.isEmpty());
}

// The name has been held since initTestCase. A second claim has to report failure, because that is
// how a further start learns that the program is already running.
void tst_Scripting::secondProcessCannotClaimTheName()
{
    // Another connection of the same user stands in for a second start.
    ScriptingService second([](const QString &, const QStringList &, ScriptingService::Done) {});
    QVERIFY(!second.claim());
}

// The columns are the arguments with the program name first, the scripting method they turn into,
// its texts, and whether they are an error. An empty method without an error means an ordinary
// start.
void tst_Scripting::commandLineParses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("error");
    QTest::newRow("plain-start") << QStringList{"quillet"} << "" << QStringList{} << false;
    QTest::newRow("send-all") << QStringList{"quillet", "--send", "--netw", "qls",     "--user",
                                             "bob",     "--them", "Blue",   "--cate",  "Work",
                                             "--arch",  "yes",    "--note", "hi there"}
                              << "Send" << QStringList{"qls", "bob", "Blue", "Work", "yes", "hi there"}
                              << false;
    // Options left out become empty texts in their places, so the call still has six: "desktop",
    // four empty ones and "x". Dropping them would move the note text into another position.
    QTest::newRow("send-missing-options-empty")
        << QStringList{"quillet", "--send", "--netw", "desktop", "--note", "x"} << "Send"
        << QStringList{"desktop", "", "", "", "", "x"} << false;
    QTest::newRow("make-sticky") << QStringList{"quillet", "--make-sticky", "text"} << "MakeStickyFromText"
                                 << QStringList{"text"} << false;
    // Action names are turned into the padded four-character codes that dockCommand_data lists.
    QTest::newRow("action-send-sms") << QStringList{"quillet", "--action", "send-sms"} << "DockCommand"
                                     << QStringList{"ss  "} << false;
    QTest::newRow("send-text-as-a-bare-word")
        << QStringList{"quillet", "--send", "--netw", "qls", "--user", "bob", "text"} << "" << QStringList{}
        << true;
    QTest::newRow("send-without-text")
        << QStringList{"quillet", "--send", "--netw", "qls", "--user", "bob"} << "" << QStringList{} << true;
    // Text made of spaces alone counts as no text, so nothing is sent.
    QTest::newRow("send-blank-text") << QStringList{"quillet", "--send", "--netw", "qls", "--note", "  "}
                                     << "" << QStringList{} << true;
    QTest::newRow("stray-word-alone") << QStringList{"quillet", "hello"} << "" << QStringList{} << true;
    QTest::newRow("action-unknown") << QStringList{"quillet", "--action", "dance"} << "" << QStringList{}
                                    << true;
    QTest::newRow("mistyped-option") << QStringList{"quillet", "--make-stiky", "x"} << "" << QStringList{}
                                     << true;
    QTest::newRow("unknown-short-option") << QStringList{"quillet", "-x"} << "" << QStringList{} << true;
    // Qt's own options are passed over together with their value; otherwise "offscreen" would be
    // taken for a stray word and refused.
    QTest::newRow("qt-platform-passes")
        << QStringList{"quillet", "-platform", "offscreen", "--make-sticky", "x"} << "MakeStickyFromText"
        << QStringList{"x"} << false;
    QTest::newRow("qt-display-passes") << QStringList{"quillet", "-display", ":0", "--action", "send-sms"}
                                       << "DockCommand" << QStringList{"ss  "} << false;
    // This Qt option takes no value, so nothing after it may be swallowed.
    QTest::newRow("qt-switch-passes") << QStringList{"quillet", "-reverse"} << "" << QStringList{} << false;
    // The word after --make-sticky is its text whatever it looks like, so "-style" becomes the
    // note and is not read as a Qt option.
    QTest::newRow("text-like-a-qt-option") << QStringList{"quillet", "--make-sticky", "-style"}
                                           << "MakeStickyFromText" << QStringList{"-style"} << false;
}

// The sent column counts the windows recorded in this process, which shows whether the child's
// command arrived here: none for the usage error, one for the accepted action.
void tst_Scripting::commandLineExitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("sent");
    QTest::newRow("mistyped-option") << QStringList{"--make-stiky", "x"} << 2 << 0;
    QTest::newRow("display-passes") << QStringList{"-display", ":5", "--action", "send-sms"} << 0 << 1;
}

// The program itself: a usage error says so and ends with 2; Qt's options reach Qt.
void tst_Scripting::commandLineExitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(int, sent);
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    QProcess process;
    QVERIFY(runCommandLine(process, arguments, QByteArray()));
    // Checked before the exit code, because Qt gives a meaningful exit code only for a process
    // that ended normally.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == status, qPrintable(err));
    // Holds in both directions: the usage line must appear with status 2 and must be absent with
    // any other.
    QCOMPARE(err.contains(cCommandLine::usageLine()), status == 2);
    QCOMPARE(int(m_sent.size()), sent);
}

// Works on the parser alone, without a process or the bus, so these rows also run when the program
// is not built.
void tst_Scripting::commandLineParses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, method);
    QFETCH(QStringList, args);
    QFETCH(bool, error);
    const cCommandLine line(arguments);
    QCOMPARE(line.method(), method);
    QCOMPARE(line.args(), args);
    QCOMPARE(!line.error().isEmpty(), error);
    // Errors carry the usage line, except that an unknown action may be answered with another
    // message; the "action-unknown" row is the one this lets through.
    if (error)
        QVERIFY2(line.error().contains(cCommandLine::usageLine()) || arguments.contains("--action"),
                 qPrintable(line.error()));
}

// Text from a pipe passes through the same line-end handling as text given in a call: the CR LF
// inside it arrives as a single LF.
void tst_Scripting::sendStickyFromStandardInput()
{
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    QProcess process;
    QVERIFY(runCommandLine(process, {"--send-sticky", "-"}, "from a pipe\r\nsecond line"));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().text, QStringLiteral("from a pipe\nsecond line"));
}

// One line end is taken off the end of the input, because echo adds one the user did not mean as
// part of the note. No more than one goes: "two\nlines\n\n" keeps its first final LF.
void tst_Scripting::makeStickyFromStandardInputEndsWithItsLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("echo-line-end-dropped") << QByteArray("from echo\n") << "from echo";
    QTest::newRow("crlf-line-end-dropped") << QByteArray("from echo\r\n") << "from echo";
    QTest::newRow("only-one-line-end-dropped") << QByteArray("two\nlines\n\n") << "two\nlines\n";
    QTest::newRow("without-line-end-kept") << QByteArray("printf text") << "printf text";
}

// The child's exit comes after its answer, so the note is already last in the list when the
// message is compared.
void tst_Scripting::makeStickyFromStandardInputEndsWithItsLine()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QProcess process;
    QVERIFY(runCommandLine(process, {"--make-sticky", "-"}, input));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, message);
}

// A help option counts wherever an option may stand, even after a complete command. It does not
// count as the text of --make-sticky or after "--", where it is plain text.
void tst_Scripting::helpRequested_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::newRow("plain-start") << QStringList{"quillet"} << false;
    QTest::newRow("long") << QStringList{"quillet", "--help"} << true;
    QTest::newRow("short") << QStringList{"quillet", "-h"} << true;
    QTest::newRow("after-a-command") << QStringList{"quillet", "--action", "send-sms", "-h"} << true;
    QTest::newRow("note-text-that-reads-like-it") << QStringList{"quillet", "--make-sticky", "-h"} << false;
    QTest::newRow("after-end-of-options") << QStringList{"quillet", "--", "--help"} << false;
}

void tst_Scripting::helpRequested()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QCOMPARE(cCommandLine::helpRequested(arguments), help);
}

void tst_Scripting::helpPrintsUsageAndExits_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("long") << "--help";
    QTest::newRow("short") << "-h";
}

// Does not use runCommandLine, since the child needs an environment of its own without any
// display.
void tst_Scripting::helpPrintsUsageAndExits()
{
    QFETCH(QString, option);
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    // This test program stands in for a running one; and with no display to open, a process that
    // went on to start would fail.
    QProcess process;
    process.setProgram(programPath());
    process.setArguments({option});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_DBUS_SERVICE", m_service);
    // The xcb platform cannot start without a display. Help that was printed after the application
    // object had been made would therefore end in a failure and not in exit code 0.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.start();
    QVERIFY(process.waitForStarted());
    QVERIFY(waitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The blank after "--send " is deliberate: without it the mention of --send-sticky would
    // satisfy the check.
    for (const char *name : {"--make-sticky", "--send-sticky", "--send ", "--action", "--help"})
        QVERIFY2(out.contains(QLatin1String(name)), name);
    // Help must print and end without passing any command on to the running program.
    QVERIFY(m_sent.isEmpty());
}

void tst_Scripting::desktopNoteAnsweredBeforeSaveFailureIsTold_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("MakeStickyFromText") << "MakeStickyFromText";
    QTest::newRow("Send desktop") << "Send";
}

// When the notes cannot be saved, the caller's answer must go out before the alert opens, or a
// script would wait until someone closes the window. The note itself stays and is written by a
// later save.
void tst_Scripting::desktopNoteAnsweredBeforeSaveFailureIsTold()
{
    QFETCH(QString, method);
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QVERIFY(zOrovGlobals::iNotes());
    const qsizetype before = zOrovGlobals::iNotes()->NoteArray.size();
    // A placeholder, since QDBusPendingCall has no default constructor. It says nothing about the
    // real call, which is why the handler also looks at "called".
    QDBusPendingCall reply = QDBusPendingCall::fromError(QDBusError());
    bool called = false;
    int shown = 0;
    bool answeredFirst = false;
    // The alert stands for a message box the user leaves open: while it is open it looks for the
    // caller's answer.
    const gAlert::Handler previous = gAlert::setHandler([&](const gAlert::Request &request) {
        ++shown;
        // Waits inside the handler, as an open message box would. An answer sent only after the
        // alert had been closed could not arrive here, and this would stay false after 5 seconds.
        answeredFirst = called && waitFor([&] { return reply.isFinished(); }, 5000);
        return request.cancelButton;
    });
    // The handler refers to local variables, so it has to be taken out on every way out of this
    // function, including a failed check.
    const auto restore = qScopeGuard([&previous] { gAlert::setHandler(previous); });
    {
        // The notes file cannot be written while this lives.
        FileSizeLimit limit(64);
        QVERIFY(limit.ok());
        if (method == QLatin1String("Send"))
            reply = client()->Send("desktop", "", "", "", "no", "kept on the desktop");
        else
            reply = client()->MakeStickyFromText("kept on the desktop");
        called = true;
        QVERIFY(finished(reply));
    }
    QVERIFY(reply.isError());
    // The error is about the saving, not the making: the note is in the list all the same, so a
    // caller that repeats the call would get a second one.
    QCOMPARE(reply.error().name(), QStringLiteral("org.quillet.Quillet.Error.NotSaved"));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), before + 1);
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, QStringLiteral("kept on the desktop"));
    // The alert comes after the answer, so it may not have been shown yet when the reply has
    // arrived; hence the retrying check.
    QTRY_COMPARE(shown, 1);
    QVERIFY(answeredFirst);
    // The next save that works writes the note.
    zOrovGlobals::zOrovSave();
    // After a full save the text has to be in the notes file itself, so the journal is not looked
    // at here.
    QVERIFY(readText(zOrovGlobals::iNotes()->File)
                .contains(QString::fromLatin1(QByteArray("kept on the desktop").toBase64())));
}

void tst_Scripting::callWithoutReplyWantedMakesItsNote()
{
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    // Unique text, so that a note left by an earlier test cannot be taken for this one.
    const QString text = "unanswered " + QUuid::createUuid().toString();
    QProcess send;
    // Without --print-reply, dbus-send marks the call as wanting no reply and leaves at once.
    send.start("dbus-send",
               {"--session", "--type=method_call", "--dest=" + m_service, ScriptingService::objectPath(),
                ScriptingService::interfaceName() + ".MakeStickyFromText", "string:" + text});
    if (!send.waitForStarted())
        QSKIP("dbus-send is not installed");
    // The caller has left before the program reads its call.
    QVERIFY(send.waitForFinished(10000));
    QCOMPARE(send.exitCode(), 0);
    // There is no reply to wait for, so the note list is polled.
    QTRY_COMPARE_WITH_TIMEOUT(zOrovGlobals::iNotes()->NoteArray.last()->Message, text, 10000);
}

// The text is plain ASCII, one byte for each character, so the byte count is also the length. The
// rows at the cap and one byte above it fix the border: 8,388,608 bytes pass and 8,388,609 do not.
void tst_Scripting::oversizedTextRefused_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("refused");
    // The README promises that a text over 8 MiB is refused, and so one of 8 MiB is not.
    constexpr qsizetype cap = 8 * 1024 * 1024;
    QTest::newRow("call-over-the-cap") << false << 3 * cap << true;
    QTest::newRow("call-at-the-cap") << false << cap << false;
    QTest::newRow("call-one-byte-over-the-cap") << false << cap + 1 << true;
    QTest::newRow("standard-input-over-the-cap") << true << 3 * cap << true;
}

void tst_Scripting::oversizedTextRefused()
{
    QFETCH(bool, commandLine);
    QFETCH(qsizetype, bytes);
    QFETCH(bool, refused);
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    const qsizetype notesBefore = zOrovGlobals::iNotes()->NoteArray.size();
    const QByteArray text(bytes, 'z');
    // Standard input behaves differently from a call: a note of the first 4096 characters is made,
    // and exit code 1 with a notice tells that the input was too long. A call over the cap makes
    // nothing.
    if (commandLine) {
        // Only the beginning is read: the note is made from it and the rest is refused.
        QProcess process;
        QVERIFY(runCommandLine(process, {"--make-sticky", "-"}, text));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(
            QString::fromUtf8(process.readAllStandardError()).contains(cCommandLine::inputTooLongNotice()));
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), notesBefore + 1);
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, QString(4096, QLatin1Char('z')));
        return;
    }
    QDBusPendingReply<bool, bool> reply = client()->MakeStickyFromText(QString::fromLatin1(text));
    QVERIFY(finished(reply));
    if (!refused) {
        QVERIFY2(!reply.isError(), qPrintable(reply.error().name()));
        // Accepted means that a note was made, though it holds far less than what was sent.
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), notesBefore + 1);
        return;
    }
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().name(), QStringLiteral("org.quillet.Quillet.Error.TextTooLong"));
    // A refused call leaves the list as it was, without even a shortened note.
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), notesBefore);
}

void tst_Scripting::nothingShownComesBack_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("notes"); // the notes file holds notes; without, a window shows instead
    QTest::newRow("scripting-activate") << "activate" << true;
    QTest::newRow("second-start") << "second-start" << true;
    QTest::newRow("hot-key") << "hot-key" << true;
    QTest::newRow("no-notes-preferences-window") << "activate" << false;
}

// Tray icon off and Show > None leave nothing on the screen: each way of calling the program
// brings the notes back as Show > All does, or, without notes, shows a window.
void tst_Scripting::nothingShownComesBack()
{
    QFETCH(QString, way);
    QFETCH(bool, notes);
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    // The row without notes empties the list; the others need at least one note window, so one is
    // made if none is there.
    if (!notes)
        zOrovGlobals::zOrovDeleteAll();
    else if (zOrovGlobals::zOrovWindows().isEmpty())
        zOrovGlobals::zOrovCreateDesktopNote(0, QStringLiteral("to be shown again"), QString(), QString());
    cPreferences &pref = gPreferences::gPref();
    pref.MenubarIconShow = false;
    CocoaStatusGlobals::CocoaStatusMenuDie();
    // The list is taken before the loop, so hiding a window cannot disturb the iteration.
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget *window : topLevels)
        window->hide();
    App::instance()->_miShowNotesNone_Action();
    // The starting point has to be real: with a window still in front, the later wait would
    // succeed without the program having done anything.
    QVERIFY(!Shell::instance()->openWindows()->front());

    if (way == "activate") {
        QDBusPendingReply<> reply = client()->Activate();
        QVERIFY(finished(reply));
        QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    } else if (way == "second-start") {
        if (!QFileInfo::exists(programPath()))
            QSKIP("the program is not built");
        QProcess process;
        // A start without arguments finds the name taken, passes its wish to this process and ends
        // with 0.
        QVERIFY(runCommandLine(process, {}, QByteArray()));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    } else {
        pref.HotKeyActive = true;
        gApp::gAppHotkeyInstall();
        // Runs at the end of this branch, right after the press, so no later test keeps a
        // system-wide hot key.
        const auto release = qScopeGuard([] {
            gApp::gAppHotkeyRemove();
            gPreferences::gPref().HotKeyActive = false;
        });
        // The signal is emitted by hand, which tests everything behind the hot key without a real
        // key press reaching the desktop.
        auto *key = Shell::instance()->findChild<HotKey *>();
        QVERIFY(key);
        emit key->pressed();
    }

    QTRY_VERIFY(Shell::instance()->openWindows()->front());
    if (!notes) {
        QCOMPARE(Shell::instance()->openWindows()->front()->metaObject()->className(), "wPreferences");
        Shell::instance()->openWindows()->front()->close();
        return;
    }
    // The stored choice has to change as well as the windows, or the notes would count as hidden
    // still.
    QCOMPARE(pref.NoteShow, QStringLiteral("##1##"));
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QVERIFY(!windows.isEmpty());
    for (const QPointer<NoteWindowBase> &window : windows)
        QVERIFY(window && window->isVisible());
}

// Sends far more calls than the limit allows and checks that each was either carried out or
// refused as too many, and that no more were carried out than burst and rate permit.
void tst_Scripting::floodCostsTheCaller()
{
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    const qsizetype notesBefore = zOrovGlobals::iNotes()->NoteArray.size();
    QElapsedTimer took;
    took.start();
    constexpr int kCalls = 400;
    QList<QDBusPendingReply<bool, bool>> replies;
    // Sent without waiting for answers, so that the calls arrive together and exceed the burst.
    for (int i = 0; i < kCalls; ++i)
        replies << client()->MakeStickyFromText(QStringLiteral("flood %1").arg(i));
    QVERIFY(waitFor(
        [&] { return std::all_of(replies.begin(), replies.end(), [](auto &r) { return r.isFinished(); }); },
        60000));
    int refused = 0;
    for (const auto &reply : replies)
        refused += reply.isError() &&
                   reply.error().name() == QStringLiteral("org.quillet.Quillet.Error.TooManyCalls");
    const qsizetype made = zOrovGlobals::iNotes()->NoteArray.size() - notesBefore;
    // Counts just the TooManyCalls refusals, so a call that failed for any other reason makes the
    // sum fall short of 400.
    QCOMPARE(made + refused, kCalls);
    // At most the burst and what the rate gave back meanwhile: the 20 calls a second after a burst
    // of 40 that the README promises. (The caller's earlier calls may have spent part of the burst.)
    QCOMPARE(ScriptingService::kCallsPerSecond, 20);
    QCOMPARE(ScriptingService::kCallBurst, 40);
    // An upper limit for the notes made. If the whole run took 2000 ms, it is 40 + 2000 * 20 /
    // 1000 + 1 = 81; the last 1 makes up for the fraction lost in the integer division.
    const qint64 allowed =
        ScriptingService::kCallBurst + took.elapsed() * ScriptingService::kCallsPerSecond / 1000 + 1;
    QVERIFY2(made <= allowed, qPrintable(QStringLiteral("%1 notes made, %2 allowed").arg(made).arg(allowed)));
}

void tst_Scripting::unreadBadgeFollowsTheNotes_data()
{
    // Each row starts from every note read and takes its steps in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("badge");
    QTest::newRow("mark-all-read") << QStringList() << 0;
    QTest::newRow("mark-one-unread") << QStringList{"unread"} << 1;
    QTest::newRow("scripted-new-note") << QStringList{"unread", "script"} << 2;
    // Traced: one note marked unread gives 1, the scripted note arrives unread and gives 2, and
    // deleting that one brings the count back to 1.
    QTest::newRow("delete-unread") << QStringList{"unread", "script", "delete"} << 1;
}

// The tray's count follows the notes while the program runs, not only at its start.
void tst_Scripting::unreadBadgeFollowsTheNotes()
{
    QFETCH(QStringList, steps);
    QFETCH(int, badge);
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    // A value no count can have, so the 0 below must come from marking the notes read and cannot
    // be left over from before.
    CocoaStatusGlobals::CocoaStatusSetBadge(-1);
    zOrovGlobals::zOrovMarkAllRead();
    QCOMPARE(CocoaStatusGlobals::CocoaStatusBadge(), 0);
    QString scripted;
    for (const QString &step : steps) {
        if (step == "unread") {
            const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
            QVERIFY(!windows.isEmpty() && windows.first());
            // Goes through the note window's keyboard shortcut, the way a user marks a note, and
            // not through a direct call.
            QTest::keyClick(windows.first().data(), Qt::Key_Period, Qt::ControlModifier);
        } else if (step == "script") {
            QDBusPendingReply<> reply = client()->Send("desktop", "", "Default", "Default", "no", "unread");
            QVERIFY(finished(reply));
            QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
            // Kept for the delete step, which has to remove the note the script made and not the
            // one marked by key.
            scripted = zOrovGlobals::iNotes()->NoteArray.last()->ID;
        } else if (step == "delete") {
            zOrovGlobals::zOrovDeleteOne(scripted, false);
        }
    }
    QTRY_COMPARE(CocoaStatusGlobals::CocoaStatusBadge(), badge);
}

// The second column also chooses the wording: heldNotice() takes it as its argument, and the
// caller must be told the matching text.
void tst_Scripting::heldCallAnsweredBusyRunsAfterStartUp_data()
{
    QTest::addColumn<bool>("commandLine"); // else a call on the bus
    QTest::addColumn<bool>("inAWindow");   // start-up waits for an answer in a window meanwhile
    QTest::newRow("call-while-starting") << false << false;
    QTest::newRow("call-while-a-window-waits") << false << true;
    QTest::newRow("command-line-while-a-window-waits") << true << true;
}

// A start-up that waits in an alert (a notes file that is no file, say) keeps its callers waiting no
// longer than a few seconds; what they asked for is done once it has started.
void tst_Scripting::heldCallAnsweredBusyRunsAfterStartUp()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, inAWindow);
    if (commandLine && !QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    // From here on calls are held. If a check fails before Event_Open below, init() sets the flag
    // again.
    App::instance()->ProgramStarted = false;
    std::unique_ptr<QDialog> alert;
    if (inAWindow) {
        alert = std::make_unique<QDialog>();
        // Modal but opened with show(), which returns at once, so the test goes on while the
        // window stands open like a start-up alert.
        alert->setModal(true);
        alert->show();
    }
    QElapsedTimer took;
    took.start();
    QString told;
    if (commandLine) {
        QProcess process;
        QVERIFY(runCommandLine(process, {"--action", "new-local-note"}, QByteArray()));
        // Held is not done, so the command line ends with 1 and passes the notice on to the user,
        // although the command still runs later.
        QCOMPARE(process.exitCode(), 1);
        told = QString::fromUtf8(process.readAllStandardError()).trimmed();
    } else {
        QDBusPendingReply<bool> reply = client()->DockCommand("nln ");
        QVERIFY(waitFor([&] { return reply.isFinished(); }, 20000));
        QVERIFY(reply.isError());
        QCOMPARE(reply.error().name(), QStringLiteral("org.quillet.Quillet.Error.Busy"));
        told = reply.error().message();
    }
    QCOMPARE(told, cScriptingEntry::heldNotice(inAWindow));
    const qint64 answeredMs = took.elapsed();
    // The answer comes when the hold time is over, with 100 ms allowed for timer inaccuracy, and
    // well before a caller would give up. An earlier Busy would mean the call was not held for its
    // full time.
    QVERIFY2(answeredMs >= cScriptingEntry::kHeldAnswerMs - 100 && answeredMs < 10000,
             qPrintable(QStringLiteral("%1 ms").arg(answeredMs)));
    QVERIFY(m_sent.isEmpty());
    alert.reset();
    // The command still runs, once.
    App::instance()->Event_Open();
    // One window and not two: the Busy answer does not drop the command, and the later start-up
    // does not run it a second time.
    QTRY_COMPARE(m_sent.size(), 1);
    QCOMPARE(m_sent.first().channel, QStringLiteral("R"));
}

// A note can be made while quitting if the notes are loaded and are about to be saved. Without
// loaded notes, or for a text meant for a send window, the user is told instead.
void tst_Scripting::heldCallKeptWhenQuittingBeforeTheStart_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("notesLoaded"); // the quit saves the notes
    QTest::addColumn<bool>("made");        // the note is made; else the user is told
    QTest::newRow("note-with-the-notes-loaded") << "MakeStickyFromText" << true << true;
    QTest::newRow("note-before-the-notes-loaded") << "MakeStickyFromText" << false << false;
    QTest::newRow("send-window-text") << "SendStickyFromText" << true << false;
}

// A call held while start-up waits in an alert, whose caller heard that it runs once the alert is
// answered: a quit before that makes its note before the notes are saved, or tells the user what
// did not run, with its text. Only a log line would let the promise go unkept.
void tst_Scripting::heldCallKeptWhenQuittingBeforeTheStart()
{
    QFETCH(QString, method);
    QFETCH(bool, notesLoaded);
    QFETCH(bool, made);
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    const qsizetype notesBefore = zOrovGlobals::iNotes()->NoteArray.size();
    App::instance()->ProgramStarted = false;
    const QString text = "held " + QUuid::createUuid().toString();
    // The two calls return replies of different types; both are turned into the plain pending call
    // so that the conditional expression has one type.
    QDBusPendingCall reply = method == QLatin1String("MakeStickyFromText")
                                 ? QDBusPendingCall(client()->MakeStickyFromText(text))
                                 : QDBusPendingCall(client()->SendStickyFromText(text));
    // The Busy answer has to be out first, because it is what promises the caller that the command
    // will still run.
    QVERIFY(waitFor([&] { return reply.isFinished(); }, 20000));
    QCOMPARE(reply.error().name(), QStringLiteral("org.quillet.Quillet.Error.Busy"));
    // Drops what came before, so the counts below cover just what giveUpHeld() raises.
    alerts.clear();
    // Called directly in place of a real quit, which would end the test program too.
    App::instance()->scriptingEntry()->giveUpHeld(notesLoaded);
    // Put back before the checks, since a failed one leaves the function at once.
    App::instance()->ProgramStarted = true;
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.size(), notesBefore + (made ? 1 : 0));
    if (made) {
        QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, text);
        QCOMPARE(alerts.count(), 0);
        return;
    }
    QVERIFY(m_sent.isEmpty());
    QCOMPARE(alerts.count(), 1);
    // The alert must carry the text itself, as the user has no other way to get it back.
    QVERIFY2(alerts.alerts().first().explanation.contains(text), qPrintable(alerts.shown()));
}

void tst_Scripting::oversizedMessageLeavesScriptingAnswering_data()
{
    QTest::addColumn<QList<qsizetype>>("texts"); // one call each, sent at once
    QTest::addColumn<QString>("refusal");        // what each of them hears; empty: any error but a wrong one
    // With a message this large the connection itself may be cut, so the exact error is left open.
    QTest::newRow("one-message-over-the-library-limit") << QList<qsizetype>{64 * 1024 * 1024 + 1024} << "";
    // Each call is far above the 8 MiB cap, and each has to get its own refusal, even though both
    // are under way together.
    QTest::newRow("two-40-MB-calls-at-once")
        << QList<qsizetype>{40'000'000, 40'000'000} << "org.quillet.Quillet.Error.TextTooLong";
}

// Calls far over what a call may carry, from a connection of their own as from any other process:
// scripting answers the next caller as before.
void tst_Scripting::oversizedMessageLeavesScriptingAnswering()
{
    QFETCH(QList<qsizetype>, texts);
    QFETCH(QString, refusal);
    const QString name = QStringLiteral("tst_scripting_oversized");
    // Should the bus or the library drop the sender for its message, just this connection is lost
    // and the shared client stays usable for the check at the end.
    QDBusConnection sender = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
    QVERIFY(sender.isConnected());
    QList<QDBusPendingCall> big;
    for (const qsizetype size : texts) {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, ScriptingService::objectPath(),
                                                           ScriptingService::interfaceName(),
                                                           QStringLiteral("MakeStickyFromText"));
        call << QString(size, QLatin1Char('b'));
        // Two minutes in place of the usual D-Bus timeout, so that a slow transfer is not mistaken
        // for a refusal.
        big << sender.asyncCall(call, 120000);
    }
    QVERIFY(waitFor(
        [&] { return std::all_of(big.begin(), big.end(), [](auto &c) { return c.isFinished(); }); }, 120000));
    for (const QDBusPendingCall &call : std::as_const(big)) {
        QVERIFY(call.isError());
        if (!refusal.isEmpty())
            QCOMPARE(call.error().name(), refusal);
        QVERIFY2(call.error().type() != QDBusError::AccessDenied, qPrintable(call.error().message()));
    }
    // The next caller is answered within 2 s, on the connection the entry made again if it had to.
    QElapsedTimer took;
    took.start();
    // Asks the bus itself whether the name is owned, since the entry may have had to connect and
    // claim it again.
    QVERIFY(waitFor([&] { return m_bus.interface()->isServiceRegistered(m_service).value(); }, 2000));
    // An unknown code has no effect and is answered with false, which makes it a harmless sign of
    // life.
    QDBusPendingReply<bool> reply = client()->DockCommand("xx  ");
    QVERIFY(waitFor([&] { return reply.isFinished(); }, 2000));
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    QCOMPARE(reply.value(), false);
    // Both waits above may take 2 seconds each; this holds them to 2 seconds together.
    QVERIFY2(took.elapsed() < 2000, qPrintable(QStringLiteral("%1 ms").arg(took.elapsed())));
}

// Another connection's flood is refused past its own burst; the user's own launcher calls, on a
// connection of their own, are answered all the same.
void tst_Scripting::floodOfAnotherCallerLeavesOwnCallsAnswered()
{
    const QString name = QStringLiteral("tst_scripting_flooder");
    QDBusConnection flooder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    const auto disconnect = qScopeGuard([&name] { QDBusConnection::disconnectFromBus(name); });
    QVERIFY(flooder.isConnected());
    // A client like the shared one but on the flooding connection, so its calls count against that
    // connection's budget.
    OrgQuilletQuilletInterface flood(m_service, ScriptingService::objectPath(), flooder);
    QList<QDBusPendingReply<bool>> flooded, own;
    // Ten times the burst, 400 calls at a burst of 40, so refusals are certain to be needed. The
    // unknown code keeps the calls from opening windows.
    for (int i = 0; i < 10 * ScriptingService::kCallBurst; ++i)
        flooded << flood.DockCommand("xx  ");
    // Twelve calls stay below the client's own burst, so a refusal among them would come from the
    // other connection's flood.
    for (int i = 0; i < 12; ++i)
        own << client()->DockCommand("xx  ");
    const auto allFinished = [](QList<QDBusPendingReply<bool>> &replies) {
        return std::all_of(replies.begin(), replies.end(), [](auto &r) { return r.isFinished(); });
    };
    QVERIFY(waitFor([&] { return allFinished(flooded) && allFinished(own); }, 60000));
    const auto refused = std::count_if(flooded.begin(), flooded.end(), [](auto &r) {
        return r.isError() && r.error().name() == QStringLiteral("org.quillet.Quillet.Error.TooManyCalls");
    });
    // Without a refusal the flood did not reach the limit, and the answered calls of the client
    // would prove nothing.
    QVERIFY2(refused > 0, "the flood was not refused");
    for (const auto &reply : std::as_const(own))
        QVERIFY2(!reply.isError(), qPrintable(reply.error().name()));
}

void tst_Scripting::otherCallersLeaveRoomForOwnCalls_data()
{
    QTest::addColumn<int>("callers");   // other connections, each of its own
    QTest::addColumn<int>("callsEach"); // sent at once
    QTest::addColumn<bool>("leave");    // each leaves the bus right after its calls
    // More connections than kMaxCallers, each gone after one call, so callers that have left must
    // not use up the room for new ones.
    QTest::newRow("many-called-once-and-left") << ScriptingService::kMaxCallers + 44 << 1 << true;
    // Here no caller exceeds its own burst, yet together they send 100 times the burst, 4000 calls
    // at 40 each, before the own calls arrive.
    QTest::newRow("many-burst-at-once") << 100 << ScriptingService::kCallBurst << false;
}

// The user's launcher calls, each on a connection of its own as each start of a launcher makes,
// are all answered however many other callers call meanwhile.
void tst_Scripting::otherCallersLeaveRoomForOwnCalls()
{
    QFETCH(int, callers);
    QFETCH(int, callsEach);
    QFETCH(bool, leave);
    constexpr int kOwn = 8;
    QStringList names;
    // Refers to the list, which is filled later, so it also closes the connections opened before a
    // failed check.
    const auto disconnect = qScopeGuard([&names] {
        for (const QString &name : std::as_const(names))
            QDBusConnection::disconnectFromBus(name);
    });
    // All connections are opened before the first call. The row's tag is part of each name because
    // connectToBus() returns the existing connection when a name is used twice. The last eight are
    // the user's own.
    for (int i = 0; i < callers + kOwn; ++i) {
        names
            << QStringLiteral("tst_scripting_%1_%2").arg(QString::fromLatin1(QTest::currentDataTag())).arg(i);
        QVERIFY(QDBusConnection::connectToBus(QDBusConnection::SessionBus, names.last()).isConnected());
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, ScriptingService::objectPath(),
                                       ScriptingService::interfaceName(), QStringLiteral("DockCommand"));
    call << QStringLiteral("xx  ");
    QList<QDBusPendingCall> sent, ownSent;
    for (int i = 0; i < callers; ++i) {
        // One that leaves waits for no answer: nothing holds its connection open.
        const QDBusConnection bus(names.at(i));
        for (int j = 0; j < callsEach; ++j) {
            if (leave)
                QVERIFY(bus.send(call));
            else
                sent << bus.asyncCall(call, 60000);
        }
    }
    if (leave) {
        QStringList onTheBus;
        for (int i = 0; i < callers; ++i) {
            // The unique bus name is read while the connection is open; it is needed afterwards to
            // ask whether the bus has let it go.
            onTheBus << QDBusConnection(names.at(i)).baseService();
            QDBusConnection::disconnectFromBus(names.at(i));
        }
        // The own calls follow once the bus has seen them go; the program has read nothing meanwhile.
        QElapsedTimer waited;
        waited.start();
        while (!onTheBus.isEmpty() && waited.elapsed() < 30000) {
            QDBusMessage owned = QDBusMessage::createMethodCall(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
            owned << onTheBus.last();
            // Blocking mode handles no events, so the scripting entry in this process cannot start
            // on the waiting calls while the bus is being asked. The answer comes from the bus and
            // not from this process, so it cannot deadlock.
            const QDBusMessage reply = m_bus.call(owned, QDBus::Block);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toBool())
                onTheBus.removeLast();
        }
        QVERIFY(onTheBus.isEmpty());
    }
    for (int i = callers; i < callers + kOwn; ++i)
        ownSent << QDBusConnection(names.at(i)).asyncCall(call, 60000);
    // Joined to the rest for the wait alone. The checks below look at the own calls, as the other
    // callers may be refused.
    sent << ownSent;
    QVERIFY(
        waitFor([&] { return std::all_of(sent.begin(), sent.end(), [](auto &c) { return c.isFinished(); }); },
                60000));
    for (const QDBusPendingCall &answer : std::as_const(ownSent))
        QVERIFY2(!answer.isError(), qPrintable(answer.error().name() + ": " + answer.error().message()));
}

// A command given while the program refuses it as busy is asked again for a few seconds and gets
// through once there is room: here start-up holds as many commands as it takes, then ends.
void tst_Scripting::commandLineAsksAgainWhileBusy()
{
    if (!QFileInfo::exists(programPath()))
        QSKIP("the program is not built");
    AlertSink alerts;
    if (!zOrovGlobals::iNotes())
        App::instance()->Event_Open();
    // Stops commands from running, so the calls below fill the places for held ones and the
    // child's call finds none free.
    App::instance()->ProgramStarted = false;
    QList<QDBusPendingReply<bool>> held;
    for (int i = 0; i < cScriptingEntry::kMaxHeldCalls; ++i)
        held << client()->DockCommand("xx  ");
    // Ends the start-up on every way out and waits for the held calls, so that none of their
    // replies is still open when the next test begins.
    const auto started = qScopeGuard([&held] {
        App::instance()->ProgramStarted = true;
        App::instance()->scriptingEntry()->runHeld();
        waitFor([&] { return std::all_of(held.begin(), held.end(), [](auto &r) { return r.isFinished(); }); },
                20000);
    });
    // Start-up ends a second after the command line has come onto the bus: its first call has been
    // refused by then.
    QProcess process;
    // Not valid until started, which serves as the sign that the child has not yet been seen on
    // the bus.
    QElapsedTimer sinceOnTheBus;
    bool runningAtTheEnd = false;
    QTimer watch;
    // Fires while runCommandLine waits, since that wait handles events. It first looks for the
    // child on the bus every 50 ms, then lets one second pass and frees the places.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!sinceOnTheBus.isValid()) {
            const QStringList names = m_bus.interface()->registeredServiceNames().value();
            // The child has no well-known name, so it is found through the unique names, which
            // begin with a colon, by comparing process ids. The id is 0 until the child runs and
            // must not be compared then.
            if (process.processId() > 0 && std::any_of(names.begin(), names.end(), [&](const QString &name) {
                    return name.startsWith(QLatin1Char(':')) &&
                           m_bus.interface()->servicePid(name).value() == uint(process.processId());
                }))
                sinceOnTheBus.start();
            return;
        }
        if (sinceOnTheBus.elapsed() < 1000)
            return;
        watch.stop();
        // Noted before any place is free: a child still running after its first refusal is one
        // that keeps asking, and not one that gave up.
        runningAtTheEnd = process.state() == QProcess::Running;
        App::instance()->ProgramStarted = true;
        // Carries out the held calls and so makes room for the child's next attempt.
        App::instance()->scriptingEntry()->runHeld();
    });
    watch.start(50);
    const QString text = "asked again " + QUuid::createUuid().toString();
    QVERIFY(runCommandLine(process, {"--make-sticky", text}, QByteArray()));
    const QString told = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(runningAtTheEnd, qPrintable(told));
    // Exit code 0 together with the note below shows that a later attempt got through and that the
    // user saw no failure.
    QVERIFY2(process.exitCode() == 0, qPrintable(told));
    QCOMPARE(zOrovGlobals::iNotes()->NoteArray.last()->Message, text);
}

// The moc output is included after this line because the class with Q_OBJECT is declared in a
// source file and not in a header.
QUILLET_TEST_MAIN(tst_Scripting)
#include "tst_scripting.moc"

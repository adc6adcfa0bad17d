/*
 * Describes one sub-server account to a cServerEngine and forwards the program's calls to the
 * single engine built from that description. The profile is a set of values and small functions;
 * the functions read preferences and the discovery in gQLSS when they are called, so a changed
 * setting reaches the engine without building it anew. Commands enter through
 * gQLSServerCommandPut, whether they come from a check, a deletion or the delayed getnotes timer.
 * The engine and the pending timer live in one shared State. NoteServers is filled while the
 * program loads, but the connection points stay unset until gQLSServerConnectPoints is called.
 */
#include "net/gQLSSServer.h"
#include "common/LogCategories.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "net/ServerCrypt.h"
#include "net/ServerErrors.h"
#include "net/cServerEngine.h"
#include "net/gQLSS.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/NoteServers.h"
#include "shell/cBackgroundJob.h"
#include "shell/gBackgroundJob.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>

namespace gQLSSServer {

namespace {

// Character code 4 parts the login fields. It is removed from each field's text before joining, so
// a value cannot add a field of its own.
const QChar kSep(4);

// Accepts a literal IP address with a port from 1 to 65535. A host name fails because setAddress
// parses without looking names up, the IPv4 wildcard address parses but is turned down, and ports
// 0 and 65536 fall outside the range. The comparison runs after a successful parse, so it never
// judges an unset address.
bool addressUsable(const QString &address, int port)
{
    QHostAddress parsed;
    return parsed.setAddress(address) && parsed != QHostAddress(QHostAddress::AnyIPv4) && port >= 1 &&
           port <= 65535;
}

ServerProfile subServerProfile()
{
    ServerProfile p;
    p.module = QStringLiteral("gQLSSServer");
    p.runner = QStringLiteral("cQLSSCommunicator");
    p.connector = QStringLiteral("cQLSSConnector");
    // The same letter is written out in gQLSServerDeleteNote to pick this server's copy of a note.
    // Both places must agree.
    p.origin = QStringLiteral("L");
    p.transport = gContacts::Transport::SubServer;
    // An account here means a non-empty user name. A missing password does not close this gate; it
    // has its own pair, passwordMissing and noPasswordMessage.
    p.gate = [] {
        return gQLSServerHasAccount();
    };
    // The own name on the sub-server is its account, never the online one.
    p.ownName = [] {
        return gPreferences::gPref().SubServerUserName;
    };
    p.addressKnown = [] {
        return addressUsable(gQLSS::gQLSSGetAddress(), gQLSS::gQLSSGetPort());
    };
    p.address = [] {
        return gQLSS::gQLSSGetAddress();
    };
    p.port = [] {
        return gQLSS::gQLSSGetPort();
    };
    // No sub-server found: nothing to tell beyond the code 2001 the run leaves.
    p.noConnectionMessage = [] {
        gApp::gAppLogInfo(
            lcNet(), QStringLiteral("Sub-server client: the chosen sub-server was not found on the network"));
    };
    p.passwordMissing = [] {
        return gPreferences::gPref().SubServerPassword.isEmpty();
    };
    p.noPasswordMessage = [] {
        gQLSServerErrorDialog(
            gApp::gAppLocalizeGet(QStringLiteral("Password not kept")),
            gApp::gAppLocalizeGet(QStringLiteral(
                "The password of your sub-server account was not kept (the system keyring did "
                "not store it), so Quillet did not log in. Type it again on the QuilletSubServer "
                "page of the server settings.")));
        // The connection point may be unset, in which case the dialog still appears and no
        // settings page is opened.
        if (const auto &show = ConnectionPoints::points().showServerConfigPage)
            show(QStringLiteral("QuilletSubServer"));
    };
    // Builds the login line: a plain "login:3.1=" followed by the Base64 of six fields joined with
    // kSep. The fields have no names, so their order and number carry the meaning; an empty value
    // still keeps its place between two separators. The offset from GMT is handed in by the
    // caller, while the other varying fields are read from the preferences at each call.
    p.loginPayload = [](int secondsFromGMT) -> QByteArray {
        const cPreferences &prefs = gPreferences::gPref();
        const QStringList fields = {prefs.SubServerUserName,
                                    prefs.SubServerPassword,
                                    QString::number(prefs.SaveOnServerDays),
                                    QString::number(secondsFromGMT),
                                    QStringLiteral("3500"),
                                    gXml::gBoolean2YN(prefs.AllowReceiveConfirmation)};
        QStringList cleaned;
        // Cleaning comes before joining. Removing kSep afterwards would take out the separators
        // themselves and run all six fields together.
        for (const QString &field : fields)
            cleaned << cServerEngine::cleanValue(field).remove(kSep);
        return QByteArray("login:3.1=") + cleaned.join(kSep).toUtf8().toBase64();
    };
    // Spelt out as QString: a deduced return type would keep a string builder over a temporary.
    p.titlePrefix = []() -> QString {
        return gPreferences::gPref().SubServerName + QStringLiteral(": ");
    };
    // All the commands of this client share one version, so the two tables are made in loops. A
    // reply key is the word with its version: "putnote:3.1" leads to "putnote". The lists differ
    // on purpose in content: getnotes and synchronize are requests without a reply key of the same
    // name, while notecount, note, syncnotecount and syncnote appear as replies only.
    const QString version = QStringLiteral("3.1");
    for (const char *word : {"getnotes", "putnote", "deletenote", "deleteallnotes", "register",
                             "deleteallloadednotes", "newpassword", "newcontact", "changenote", "synchronize",
                             "refreshnote", "putsms", "changethemegroup"})
        p.requestVersions.insert(QString::fromLatin1(word), version);
    for (const char *word : {"register", "login", "newpassword", "newcontact", "notecount", "note",
                             "syncnotecount", "syncnote", "refreshnote", "putnote", "putsms", "changenote",
                             "changethemegroup", "deletenote", "deleteallnotes", "deleteallloadednotes"})
        p.replyKeys.insert(QString::fromLatin1(word) + QStringLiteral(":3.1"), QString::fromLatin1(word));
    // Must equal the login entry made in replyKeys above and match the version written into
    // loginPayload; a new protocol version has to be changed in all three.
    p.loginKey = QStringLiteral("login:3.1");
    p.creditsKey.clear();
    p.changeNoteFields = 7;
    p.syncComparesChecksum = true;
    p.refreshOffsetAtMoment = true;
    p.quitKeepsRunner = true;
    // These limits are counted in ticks, not milliseconds. At the rate by which gServer counts 300
    // ticks as 5 seconds, 60 to the second, 480 ticks are 8 seconds, 600 are 10, 240 are 4 and 360
    // are 6.
    p.connectTicks = 480;
    p.loginTicks = 600;
    p.replyTicks = 600;
    p.markTicks = 240;
    p.idleTicks = 360;
    p.disconnectTicks = 300;
    p.stepMilliseconds = 20;
    return p;
}

// Both pointers are QPointers, which turn null when their object is deleted. A timer that went
// away with its parent engine is therefore seen as absent and not deleted twice.
struct State
{
    QPointer<cServerEngine> engine;
    QPointer<QTimer> getNotes;
    int getNotesDelay = 5000;
    bool soundNewNotes = false;
};

// A function-local static is built at its first use, so the state is ready even for a caller that
// runs while other static objects are still being set up.
State &state()
{
    static State s;
    return s;
}

} // namespace

// Creates the engine at the first call and returns the same one afterwards; should it have been
// destroyed, the next call builds another. QCoreApplication::instance() is null until the
// application object exists, so the first call belongs after that point.
cServerEngine *gQLSServerEngine()
{
    if (!state().engine)
        state().engine = new cServerEngine(subServerProfile(), QCoreApplication::instance());
    return state().engine;
}

// Storing these functions creates no engine, since each one looks it up when it is called. The two
// check points differ in their argument: the automatic one passes false, the user's passes true.
void gQLSServerConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.gQLSServerInit = [] {
        gQLSServerInit();
    };
    points.gQLSServerQuit = [] {
        gQLSServerQuit();
    };
    points.gQLSServerCheck = [] {
        gQLSServerCheck(false);
    };
    points.gQLSServerUserCheck = [] {
        gQLSServerCheck(true);
    };
    points.gQLSServerCommunicatorRunning = [] {
        return gQLSServerCommunicatorRunning();
    };
    points.gQLSServerStopRun = [](std::function<void()> ended) {
        // The callback is moved into the engine, which from then on holds it; this function does
        // not call it itself.
        gQLSServerEngine()->stopRun(std::move(ended));
    };
    points.gQLSSInit = [] {
        gQLSS::gQLSSInit();
    };
    points.gQLSSBrowse = [] {
        gQLSS::gQLSSBrowse();
    };
    points.gQLSSGetAddress = [] {
        return gQLSS::gQLSSGetAddress();
    };
}

// ---- start, stop and prompts ----

namespace {

// The note manager and the note windows reach this client through NoteServers, filled as the
// program is loaded.
[[maybe_unused]] const bool kNoteServerCalls = [] {
    // This runs during static initialisation, as the initialiser of a constant whose value nobody
    // reads. It may only store functions: the application object need not exist yet, so an engine
    // must not be made here. The argument packs take their types from the signatures in
    // NoteServers::Client, so a changed signature there shows up as a compile error here.
    NoteServers::Client &calls = NoteServers::subServer();
    calls.commandPut = [](auto &&...args) {
        return gQLSServerCommandPut(args...);
    };
    calls.deleteNote = [](auto &&...args) {
        return gQLSServerDeleteNote(args...);
    };
    calls.soundNewNotes = [](auto &&...args) {
        return gQLSServerSoundNewNotes(args...);
    };
    calls.cryptEncode = [](auto &&...args) {
        return gQLSServerCryptEncode(args...);
    };
    calls.cryptDecode = [](auto &&...args) {
        return gQLSServerCryptDecode(args...);
    };
    return true;
}();

} // namespace

void gQLSServerInit()
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerInit"), [] {
        const cPreferences &prefs = gPreferences::gPref();
        QStringList startup;
        // The startup list stays empty without an account, yet init is called all the same.
        // "synchronizedeleted" is added only behind "synchronize", never alone.
        if (gQLSServerHasAccount() && prefs.SynchronizeStartup) {
            startup << QStringLiteral("synchronize");
            if (prefs.SynchronizeDeletedStartup)
                startup << QStringLiteral("synchronizedeleted");
        }
        gQLSServerEngine()->init(startup);
    });
}

void gQLSServerQuit()
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerQuit"), [] {
        // The engine's profile reads address and port from gQLSS, so the engine quits first and
        // the discovery is stopped after it.
        gQLSServerEngine()->quit();
        gQLSS::gQLSSStopBrowse();
    });
}

void gQLSServerCheck(bool userAsked)
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerCheck"), [userAsked] {
        // The engine is told of the user's wish before getnotes is queued, so that the run for
        // this command already knows of it. Without an account the wish is noted but nothing is
        // queued.
        if (userAsked)
            gQLSServerEngine()->userAsked();
        if (gQLSServerHasAccount()) {
            gPreferences::gPrefSetAllNotesAgain(QStringLiteral("N"));
            gQLSServerCommandPut(QStringLiteral("getnotes"), QString());
        }
    });
}

void gQLSServerDeleteAllNotes()
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerDeleteAllNotes"), [] {
        gQLSServerCommandPut(QStringLiteral("deleteallnotes"), QString());
        zOrovGlobals::zOrovDeleteAll();
    });
}

void gQLSServerDeleteNote(const QString &id)
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerDeleteNote"), [&id] {
        // The server's deletion is queued while the note is still held here, because the origin
        // test needs it. The test is made again for the last call, as its argument, before the
        // note goes. A note of another origin queues nothing and starts no timer, but is still
        // deleted locally.
        if (zOrovGlobals::zOrovIsSubServerNote(id)) {
            gQLSServerCommandPut(QStringLiteral("deletenote"), id);
            gQLSServerGetNotesCreate();
        }
        // The note that came from this server, where it holds one: another server's note may bear
        // the identifier.
        zOrovGlobals::zOrovDeleteOne(
            id, true, zOrovGlobals::zOrovIsSubServerNote(id) ? QStringLiteral("L") : QString());
    });
}

// Each call starts the wait afresh. With the usual 5000 ms, deletions at 0, 2 and 4 seconds lead
// to one getnotes at 9 seconds, not three. The timer is a child of the engine and goes with it.
// The account is tested when the timer fires, since it may have been removed during the wait; the
// time of the last check is recorded either way.
void gQLSServerGetNotesCreate()
{
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerGetNotesCreate"), [] {
        delete state().getNotes.data(); // a dropped timer never fires
        auto *timer = new QTimer(gQLSServerEngine());
        timer->setSingleShot(true);
        timer->setInterval(state().getNotesDelay);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            gApp::gAppGuard(QStringLiteral("cQLSSGetNotes/E/Action"), [] {
                if (gQLSServerHasAccount())
                    gQLSServerCommandPut(QStringLiteral("getnotes"), QString());
                // The sub-server's next automatic check waits a full interval; the online server's
                // does not, for nothing was asked of it.
                if (cBackgroundJob *job = gBackgroundJob::BackgroundJob())
                    job->setPastSubServerCheck(gBackgroundJob::now());
            });
        });
        state().getNotes = timer;
        timer->start();
    });
}

// The delay is read when a timer is created, so one that is already pending keeps its old
// interval.
void gQLSServerSetGetNotesDelay(int milliseconds)
{
    state().getNotesDelay = milliseconds;
}

// ---- queue ----

bool gQLSServerHasAccount()
{
    // The user name alone decides. The profile's gate, the startup list, the checks and the
    // delayed getnotes all rest on this test.
    return !gPreferences::gPref().SubServerUserName.isEmpty();
}

// The way into the queue for every command of this file. Several callers ignore the returned
// ticket because they do not wait for an answer.
qint64 gQLSServerCommandPut(const QString &command, const QString &value)
{
    return gQLSServerEngine()->put(command, value);
}

void gQLSServerRun()
{
    gQLSServerEngine()->run();
}

int gQLSServerCommandCount()
{
    return gQLSServerEngine()->commandCount();
}

QStringList gQLSServerStackCommand()
{
    return gQLSServerEngine()->stackCommand();
}

QStringList gQLSServerStackCommandValue()
{
    return gQLSServerEngine()->stackCommandValue();
}

void gQLSServerStackClear()
{
    gQLSServerEngine()->stackClear();
}

// ---- state ----

int gQLSServerError()
{
    return gQLSServerEngine()->error();
}

void gQLSServerSetError(int code)
{
    gQLSServerEngine()->setError(code);
}

bool gQLSServerRegistering()
{
    return gQLSServerEngine()->registering();
}

void gQLSServerSetRegistering(bool on)
{
    gQLSServerEngine()->setRegistering(on);
}

bool gQLSServerCommunicatorRunning()
{
    return gQLSServerEngine()->running();
}

// Makes one getter for each success flag: OKLogin becomes gQLSServerOKLogin(), which returns
// flag(cServerEngine::OKLogin). The name given must therefore be a member of cServerEngine and,
// with the prefix, match a declaration in the header.
#define QUILLET_SUBSERVER_FLAG(name)                                                                         \
    bool gQLSServer##name()                                                                                  \
    {                                                                                                        \
        return gQLSServerEngine()->flag(cServerEngine::name);                                                \
    }
QUILLET_SUBSERVER_FLAG(OKLogin)
QUILLET_SUBSERVER_FLAG(OKRegister)
QUILLET_SUBSERVER_FLAG(OKNewPassword)
QUILLET_SUBSERVER_FLAG(OKNewContact)
QUILLET_SUBSERVER_FLAG(OKPutNote)
QUILLET_SUBSERVER_FLAG(OKChangeNote)
QUILLET_SUBSERVER_FLAG(OKChangeThemeGroup)
QUILLET_SUBSERVER_FLAG(OKRefreshNote)
QUILLET_SUBSERVER_FLAG(OKDeleteNote)
QUILLET_SUBSERVER_FLAG(OKDeleteAllNotes)
QUILLET_SUBSERVER_FLAG(OKDeleteAllLoadedNotes)
#undef QUILLET_SUBSERVER_FLAG

// ---- texts ----

QString gQLSServerErrorText(int code)
{
    return ServerErrors::text(code);
}

void gQLSServerErrorDialog(const QString &title, const QString &text)
{
    // The code shown is the engine's error at the time of the call, so a dialog opened after a
    // later run reports that run's code. The prefix is the one titlePrefix gives.
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerErrorDialog"), [&] {
        ServerErrors::dialog(title, text, gQLSServerError(),
                             gPreferences::gPref().SubServerName + QStringLiteral(": "));
    });
}

// ---- note texts ----

QString gQLSServerCryptEncode(const QString &text, const QString &recipient)
{
    QString out;
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerCryptEncode"), [&] {
        // The account name of the sub-server goes into the call, as it does for decoding; using
        // the online account's name in one of the two would break the pair.
        out = ServerCrypt::encode(text, recipient, gPreferences::gPref().SubServerUserName);
    });
    return out;
}

QString gQLSServerCryptDecode(const QString &wire, const QString &sender, bool *ok)
{
    QString out;
    // Text and result start out as empty and false and keep those values unless the decoding
    // overwrites them. The pointer may be null, so it is tested before this write.
    if (ok)
        *ok = false;
    gApp::gAppGuard(QStringLiteral("gQLSSServer/M/gQLSServerCryptDecode"), [&] {
        out = ServerCrypt::decode(wire, sender, gPreferences::gPref().SubServerUserName, ok);
    });
    return out;
}

// ---- field checks: the online client's, under this client's names ----

bool gQLSServerNotAllowedChar(const QString &key)
{
    // These three checks forward to gServer, so a changed character rule there applies to both
    // kinds of account.
    return gServer::iServerNotAllowedChar(key);
}

bool gQLSServerNotAllowedInUserName(const QString &key)
{
    return gServer::iServerNotAllowedInUserName(key);
}

QString gQLSServerNotAllowedInUserNameFilter(const QString &text)
{
    return gServer::iServerNotAllowedInUserNameFilter(text);
}

bool gQLSServerSoundNewNotes()
{
    return gQLSServerEngine()->soundNewNotes();
}

} // namespace gQLSSServer

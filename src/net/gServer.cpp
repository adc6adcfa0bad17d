/*
 * Runs the online server account on a cServerEngine: onlineProfile supplies the protocol tables
 * and the functions that read preferences and the server's address, and nearly every other
 * function forwards to the engine made from it. Commands are queued through iServerCommandPut, and
 * the address comes from the info loader of the background job, which is created when a check or
 * an address reload finds none. When a run ends with a refused password, a digest of the login is
 * kept, and automatic checks pause until the stored login differs. Calls from note windows arrive
 * through NoteServers, filled at load time; the connection points need iServerConnectPoints to be
 * called first.
 */
#include "net/gServer.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "net/ServerCrypt.h"
#include "net/ServerErrors.h"
#include "net/cQLSInfoLoader.h"
#include "net/cServerEngine.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/NoteServers.h"
#include "shell/cBackgroundJob.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>

namespace gServer {

namespace {

// Parts the fields of the login and of the digest made from them. Login fields are stripped of
// this character before they are joined.
const QChar kSep(4);

// The server's answers to a login whose password it does not take.
bool passwordRefused(int code)
{
    // Two codes count, one from a login and one from a password change. Any other failure, such as
    // a server out of reach, says nothing about the password and must not pause the checks.
    return code == ServerErrors::kLoginWrongPassword || code == ServerErrors::kNewPasswordWrongPassword;
}

// What the server refused: account and password, kept only as a digest and only in memory.
QByteArray loginFingerprint()
{
    const cPreferences &prefs = gPreferences::gPref();
    // The separator keeps the borders between fields in the digest: "ab" with "c" and "a" with
    // "bc" would otherwise hash alike. The network ID is trimmed as it is in loginPayload, so
    // spaces added around it, which change nothing for the server, do not count as a new login.
    return QCryptographicHash::hash(
        QStringList{prefs.NetworkID.trimmed(), prefs.UserName, prefs.Password}.join(kSep).toUtf8(),
        QCryptographicHash::Sha256);
}

// The functions in the profile look up preferences and loader at each call, so a change of account
// or address needs no new engine. Fields not set here keep the defaults of ServerProfile, among
// them the limits the sub-server's profile sets for itself.
ServerProfile onlineProfile()
{
    ServerProfile p;
    p.module = QStringLiteral("gServer");
    p.runner = QStringLiteral("cServerCommunicator");
    p.connector = QStringLiteral("cServerConnector");
    p.origin = QStringLiteral("S");
    p.transport = gContacts::Transport::Server;
    p.gate = [] {
        return iServerHasAccount();
    };
    p.ownName = [] {
        return gPreferences::gPref().UserName;
    };
    p.addressKnown = [] {
        return iServerConnectionIsOpen();
    };
    p.address = [] {
        const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
        return loader ? loader->IPAddress() : QString();
    };
    // A port of 0, from a missing loader or from one that reports none, falls back to the port in
    // the preferences. With 0 from the loader and 5000 in the preferences the result is 5000; with
    // 6000 from the loader the preference is ignored.
    p.port = [] {
        const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
        const int port = loader ? loader->IPPort() : 0;
        return port != 0 ? port : int(gPreferences::gPref().QLSServerPort);
    };
    // The loader is fetched again after QLSInfoLoaderInit, as it may still be absent. In that case
    // the result is false and the callback is dropped uncalled, so the caller must not wait for
    // it. The sub-server's profile sets no such function.
    p.reloadAddress = [](std::function<void()> done) {
        if (!gBackgroundJob::QLSInfoLoader())
            gBackgroundJob::QLSInfoLoaderInit();
        ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
        return loader && loader->reload(std::move(done));
    };
    p.noConnectionMessage = [] {
        const bool ppp = gPreferences::gPref().PPPConnection;
        iServerErrorDialog(
            gApp::gAppLocalizeGet(ppp ? QStringLiteral("PPP Connect") : QStringLiteral("Internet Connect")),
            gApp::gAppLocalizeGet(
                ppp ? QStringLiteral("There is no valid PPP connection to check QuilletServer. "
                                     "You have make a connection manually.")
                    : QStringLiteral("There is no valid internetconnection to check "
                                     "QuilletServer.")));
    };
    p.passwordMissing = [] {
        return gPreferences::gPref().Password.isEmpty();
    };
    p.noPasswordMessage = [] {
        iServerErrorDialog(
            gApp::gAppLocalizeGet(QStringLiteral("Password not kept")),
            gApp::gAppLocalizeGet(QStringLiteral(
                "The password of your QuilletServer account was not kept (the system keyring did "
                "not store it), so Quillet did not log in. Type it again on the QuilletServer page "
                "of the server settings.")));
        // The page is opened after the dialog, and only if the connection point has been filled.
        if (const auto &show = ConnectionPoints::points().showServerConfigPage)
            show(QStringLiteral("QuilletServer"));
    };
    // Builds "login:3.0=" followed by the Base64 of eight fields joined with kSep. The fields are
    // told apart by position, so one that has no value must still be sent in its place. This list
    // is longer than the sub-server's and not interchangeable with it.
    p.loginPayload = [](int secondsFromGMT) -> QByteArray {
        const cPreferences &prefs = gPreferences::gPref();
        QString language = gApp::gAppLocalizeGet(QStringLiteral("Language"));
        // Getting the key itself back means that no translation names a language, and "XX" takes
        // its place. With program version 2.0 the sixth field is then "2.0XX3500".
        if (language == QLatin1String("Language"))
            language = QStringLiteral("XX");
        const QStringList fields = {prefs.NetworkID.trimmed(),
                                    prefs.UserName,
                                    prefs.Password,
                                    QString::number(prefs.SaveOnServerDays),
                                    QString::number(secondsFromGMT),
                                    QCoreApplication::applicationVersion() + language +
                                        QStringLiteral("3500"),
                                    QString(),
                                    gXml::gBoolean2YN(prefs.AllowReceiveConfirmation)};
        QStringList cleaned;
        // Each field is cleaned on its own before the join; afterwards a separator inside a value
        // could not be told from a real one.
        for (const QString &field : fields)
            cleaned << cServerEngine::cleanValue(field).remove(kSep);
        return QByteArray("login:3.0=") + cleaned.join(kSep).toUtf8().toBase64();
    };
    p.titlePrefix = [] {
        return QString();
    };
    // Tests the same codes as the runFinished handler in iServerEngine. The user is thus told that
    // automatic checks have stopped in just those cases in which the handler records the refusal.
    p.loginFailureNote = [](int code) {
        return passwordRefused(code) ? gApp::gAppLocalizeGet(QStringLiteral(
                                           "Quillet no longer checks QuilletServer automatically. "
                                           "It checks again once the password is changed on the "
                                           "QuilletServer page of the server settings."))
                                     : QString();
    };
    // Unlike the sub-server's commands, these carry versions of their own: putnote goes out as
    // 3.0, newpassword as 1.7 and deletenote as 1.
    p.requestVersions = {
        {QStringLiteral("getnotes"), QStringLiteral("3.0")},
        {QStringLiteral("putnote"), QStringLiteral("3.0")},
        {QStringLiteral("deletenote"), QStringLiteral("1")},
        {QStringLiteral("deleteallnotes"), QStringLiteral("1")},
        {QStringLiteral("register"), QStringLiteral("1")},
        {QStringLiteral("deleteallloadednotes"), QStringLiteral("1")},
        {QStringLiteral("newpassword"), QStringLiteral("1.7")},
        {QStringLiteral("newcontact"), QStringLiteral("1")},
        {QStringLiteral("changenote"), QStringLiteral("3.0")},
        {QStringLiteral("synchronize"), QStringLiteral("3.0")},
        {QStringLiteral("refreshnote"), QStringLiteral("3.0")},
        {QStringLiteral("putsms"), QStringLiteral("1.6")},
        {QStringLiteral("changethemegroup"), QStringLiteral("1.6")},
        {QStringLiteral("activatesmsvoucher"), QStringLiteral("1.6")},
    };
    // Maps word and version of a reply to the bare word. Where a request has a reply of the same
    // name, both tables hold the same version, as with newpassword 1.7, so a new version must be
    // entered in both. getnotes and synchronize have no reply key of their own name.
    p.replyKeys = {
        {QStringLiteral("register:1"), QStringLiteral("register")},
        {QStringLiteral("login:3.0"), QStringLiteral("login")},
        {QStringLiteral("smscredits:1.6"), QStringLiteral("smscredits")},
        {QStringLiteral("activatesmsvoucher:1.6"), QStringLiteral("activatesmsvoucher")},
        {QStringLiteral("newpassword:1.7"), QStringLiteral("newpassword")},
        {QStringLiteral("newcontact:1"), QStringLiteral("newcontact")},
        {QStringLiteral("notecount:1"), QStringLiteral("notecount")},
        {QStringLiteral("note:3.0"), QStringLiteral("note")},
        {QStringLiteral("syncnotecount:3.0"), QStringLiteral("syncnotecount")},
        {QStringLiteral("syncnote:3.0"), QStringLiteral("syncnote")},
        {QStringLiteral("refreshnote:3.0"), QStringLiteral("refreshnote")},
        {QStringLiteral("putnote:3.0"), QStringLiteral("putnote")},
        {QStringLiteral("putsms:1.6"), QStringLiteral("putsms")},
        {QStringLiteral("changenote:3.0"), QStringLiteral("changenote")},
        {QStringLiteral("changethemegroup:1.6"), QStringLiteral("changethemegroup")},
        {QStringLiteral("deletenote:1"), QStringLiteral("deletenote")},
        {QStringLiteral("deleteallnotes:1"), QStringLiteral("deleteallnotes")},
        {QStringLiteral("deleteallloadednotes:1"), QStringLiteral("deleteallloadednotes")},
    };
    // Must be spelt like the login entry in replyKeys and agree with the version that loginPayload
    // writes.
    p.loginKey = QStringLiteral("login:3.0");
    p.creditsKey = QStringLiteral("smscredits:1.6");
    p.changeNoteFields = 6;
    return p;
}

struct State
{
    QPointer<cServerEngine> engine;
    QPointer<QTimer> getNotes;
    // Set when the server refused the stored password: automatic checks would only log in with it
    // again and again, so they wait until the account or password differs.
    QByteArray refusedLogin;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

// Builds the engine at the first call and connects the handler in the same block, so each engine
// gets it exactly once. After an engine has been destroyed its QPointer is null, and the next call
// builds and connects a new one.
cServerEngine *iServerEngine()
{
    if (!state().engine) {
        auto *engine = new cServerEngine(onlineProfile(), QCoreApplication::instance());
        state().engine = engine;
        // A successful login forgets an earlier refusal, and a refused password records the
        // current login. Any other outcome leaves the record alone, so a lost connection does not
        // lift the pause. The engine is also the context object, which ends the connection along
        // with it.
        QObject::connect(engine, &cServerEngine::runFinished, engine, [engine] {
            if (engine->flag(cServerEngine::OKLogin))
                state().refusedLogin.clear();
            else if (passwordRefused(engine->error()))
                state().refusedLogin = loginFingerprint();
        });
    }
    return state().engine;
}

// Stores functions that look up the engine when called, so no engine is made here. The automatic
// check passes false and thereby respects the pause; the user's check passes true and goes past
// it.
void iServerConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.makeInfoLoader = [] {
        return std::make_unique<cQLSInfoLoader>();
    };
    points.iServerInit = [] {
        iServerInit();
    };
    points.iServerQuit = [] {
        iServerQuit();
    };
    points.iServerCheck = [] {
        iServerCheck(false);
    };
    points.iServerUserCheck = [] {
        iServerCheck(true);
    };
    points.iServerSynchronize = [] {
        iServerSynchronize();
    };
    points.iServerCommunicatorRunning = [] {
        return iServerCommunicatorRunning();
    };
    points.iServerStopRun = [](std::function<void()> ended) {
        iServerStopRun(std::move(ended));
    };
}

// ---- start, stop and prompts ----

namespace {

// The note manager and the note windows reach this client through NoteServers, filled as the
// program is loaded.
[[maybe_unused]] const bool kNoteServerCalls = [] {
    // Runs during static initialisation, when the application object need not exist; that is why
    // it stores functions and calls none of them. The functions are found through their
    // declarations in the header, as their bodies come further down.
    NoteServers::Client &calls = NoteServers::online();
    calls.commandPut = [](auto &&...args) {
        return iServerCommandPut(args...);
    };
    calls.deleteNote = [](auto &&...args) {
        return iServerDeleteNote(args...);
    };
    calls.soundNewNotes = [](auto &&...args) {
        return iServerSoundNewNotes(args...);
    };
    calls.cryptEncode = [](auto &&...args) {
        return iServerCryptEncode(args...);
    };
    calls.cryptDecode = [](auto &&...args) {
        return iServerCryptDecode(args...);
    };
    return true;
}();

} // namespace

void iServerInit()
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerInit"), [] {
        const cPreferences &prefs = gPreferences::gPref();
        QStringList startup;
        // Both startup commands need an account and the SynchronizeStartup setting;
        // SynchronizeDeletedStartup has no effect by itself. The engine is initialised even when
        // the list is empty.
        if (iServerHasAccount() && prefs.SynchronizeStartup) {
            startup << QStringLiteral("synchronize");
            if (prefs.SynchronizeDeletedStartup)
                startup << QStringLiteral("synchronizedeleted");
        }
        iServerEngine()->init(startup);
    });
}

void iServerQuit()
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerQuit"), [] { iServerEngine()->quit(); });
}

// The loader is created if needed and armed before the account is tested, so this happens even
// when no getnotes follows. A user's check skips the pause test altogether, because the condition
// stops at userAsked; the refusal record then stays until a login succeeds or the login data
// differ.
void iServerCheck(bool userAsked)
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerCheck"), [userAsked] {
        if (userAsked)
            iServerEngine()->userAsked();
        if (!gBackgroundJob::QLSInfoLoader())
            gBackgroundJob::QLSInfoLoaderInit();
        if (ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader())
            loader->arm(10);
        if (iServerHasAccount() && (userAsked || !iServerAutomaticChecksPaused())) {
            gPreferences::gPrefSetAllNotesAgain(QStringLiteral("N"));
            iServerCommandPut(QStringLiteral("getnotes"), QString());
        }
    });
}

// Answers whether the stored login is the one the server refused, and is not a pure query: finding
// a changed login, it clears the record. After a refusal of password "a" it returns true; once "b"
// is stored, it returns false and forgets "a". Going back to "a" then causes one more login
// attempt before checks pause again.
bool iServerAutomaticChecksPaused()
{
    State &s = state();
    if (s.refusedLogin.isEmpty())
        return false;
    if (s.refusedLogin == loginFingerprint())
        return true;
    // Changed since: the next login may work, and a refusal of the new password is news.
    s.refusedLogin.clear();
    // Uses the stored pointer and not iServerEngine(), so that asking about the pause does not
    // create an engine.
    if (s.engine)
        s.engine->userAsked();
    return false;
}

void iServerSynchronize()
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerSynchronize"), [] {
        // The pause for a refused password is not consulted here; having an account is enough.
        if (iServerHasAccount())
            iServerCommandPut(QStringLiteral("synchronize"), QString());
    });
}

void iServerDeleteAllNotes()
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerDeleteAllNotes"), [] {
        iServerCommandPut(QStringLiteral("deleteallnotes"), QString());
        zOrovGlobals::zOrovDeleteAll();
    });
}

void iServerDeleteNote(const QString &id)
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerDeleteNote"), [&id] {
        // The deletion is queued before the local copy goes, since the origin test needs the note
        // to be held still. For a note of another origin nothing is sent and the origin passed on
        // is empty, but the note is still deleted here.
        if (zOrovGlobals::zOrovIsServerNote(id)) {
            iServerCommandPut(QStringLiteral("deletenote"), id);
            iServerGetNotesCreate();
        }
        // The note that came from this server, where it holds one: another server's note may bear
        // the identifier.
        zOrovGlobals::zOrovDeleteOne(id, true,
                                     zOrovGlobals::zOrovIsServerNote(id) ? QStringLiteral("S") : QString());
    });
}

// Replaces a pending timer, so a series of deletions ends in one getnotes counted from the last.
// 300 ticks make 5000 ms at about 16.67 ms a tick; with a tick of 0.001 ms the product 0.3 rounds
// to 0 and is raised to 1 ms.
void iServerGetNotesCreate()
{
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerGetNotesCreate"), [] {
        delete state().getNotes.data(); // a dropped timer never fires
        auto *timer = new QTimer(iServerEngine());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire a quarter second early
        // 5 seconds, in the engine's ticks so that tests may shorten it with the other limits.
        timer->setInterval(qMax(1, qRound(300 * iServerEngine()->tickMilliseconds())));
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            gApp::gAppGuard(QStringLiteral("cServerGetNotes/E/Action"), [] {
                // Account and pause are tested when the timer fires, not when it is started, for
                // either may change in between. The time of the last check is recorded even if
                // nothing was queued.
                if (iServerHasAccount() && !iServerAutomaticChecksPaused())
                    iServerCommandPut(QStringLiteral("getnotes"), QString());
                // This server's next automatic check waits a full interval; the sub-server's does not.
                if (cBackgroundJob *job = gBackgroundJob::BackgroundJob())
                    job->PastAutoNoteCheck = gBackgroundJob::now();
            });
        });
        state().getNotes = timer;
        timer->start();
    });
}

// ---- queue ----

bool iServerHasAccount()
{
    // The profile's gate, the startup list, the checks and the delayed getnotes share this one
    // test, so a new condition for having an account belongs in gPrefHasAccount.
    return gPreferences::gPrefHasAccount();
}

qint64 iServerCommandPut(const QString &command, const QString &value)
{
    return iServerEngine()->put(command, value);
}

// Takes the ticket that iServerCommandPut returned for the command; the result is the engine's
// answer.
bool iServerCancel(qint64 ticket)
{
    return iServerEngine()->cancel(ticket);
}

void iServerRun()
{
    iServerEngine()->run();
}

int iServerCommandCount()
{
    return iServerEngine()->commandCount();
}

QStringList iServerStackCommand()
{
    return iServerEngine()->stackCommand();
}

QStringList iServerStackCommandValue()
{
    return iServerEngine()->stackCommandValue();
}

void iServerStackClear()
{
    iServerEngine()->stackClear();
}

// Reports what the loader knows and opens nothing. Without a loader the answer is false, and none
// is created. The engine reads this as addressKnown.
bool iServerConnectionIsOpen()
{
    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
    return loader && loader->IPOK();
}

// ---- state ----

int iServerError()
{
    return iServerEngine()->error();
}

namespace {
// Lives in memory only and starts as false with each start of the program. It is held beside the
// engine, so reading or setting it does not create one.
bool s_localNetworkThisRun = false;
} // namespace

bool iServerLocalNetworkThisRun()
{
    return s_localNetworkThisRun;
}

void iServerSetLocalNetworkThisRun(bool on)
{
    s_localNetworkThisRun = on;
}

bool iServerRegistering()
{
    return iServerEngine()->registering();
}

void iServerSetRegistering(bool on)
{
    iServerEngine()->setRegistering(on);
}

bool iServerCommunicatorRunning()
{
    return iServerEngine()->running();
}

void iServerStopRun(std::function<void()> ended)
{
    iServerEngine()->stopRun(std::move(ended));
}

QString iServerCommand()
{
    return iServerEngine()->command();
}

int SecondsFromGMT()
{
    return iServerEngine()->secondsFromGMT();
}

// Makes a getter for each success flag: OKPutNote becomes iServerOKPutNote(). The argument has to
// name a member of cServerEngine. Two flags here, OKPutSMS and OKActivateSMSVoucher, have no
// getter in the sub-server's client.
#define QUILLET_SERVER_FLAG(name)                                                                            \
    bool iServer##name()                                                                                     \
    {                                                                                                        \
        return iServerEngine()->flag(cServerEngine::name);                                                   \
    }
QUILLET_SERVER_FLAG(OKLogin)
QUILLET_SERVER_FLAG(OKRegister)
QUILLET_SERVER_FLAG(OKNewPassword)
QUILLET_SERVER_FLAG(OKNewContact)
QUILLET_SERVER_FLAG(OKPutNote)
QUILLET_SERVER_FLAG(OKPutSMS)
QUILLET_SERVER_FLAG(OKChangeNote)
QUILLET_SERVER_FLAG(OKChangeThemeGroup)
QUILLET_SERVER_FLAG(OKRefreshNote)
QUILLET_SERVER_FLAG(OKDeleteNote)
QUILLET_SERVER_FLAG(OKDeleteAllNotes)
QUILLET_SERVER_FLAG(OKDeleteAllLoadedNotes)
QUILLET_SERVER_FLAG(OKActivateSMSVoucher)
#undef QUILLET_SERVER_FLAG

// ---- texts ----

QString iServerErrorText(int code)
{
    return ServerErrors::text(code);
}

// Builds the message from the engine's last connect failure. Host "h", port 80 and reason "timed
// out" give "QuilletServer could not be reached at h, port 80: timed out.", followed by the source
// of the address if the loader knows one, and the advice to try again. The text is empty if no
// failure with a host is on record.
QString iServerUnreachableText()
{
    // Reads the pointer directly: with no engine there has been no attempt to report, and none
    // should be built to find that out.
    const cServerEngine *engine = state().engine;
    if (!engine || engine->connectFailure().host.isEmpty())
        return {};
    const cServerEngine::ConnectFailure &failed = engine->connectFailure();
    QString text = gApp::fillIn(
        gApp::gAppLocalizeGet(QStringLiteral("QuilletServer could not be reached at ^0, port ^1: ^2.")),
        {failed.host, QString::number(failed.port), failed.reason});
    const ConnectionPoints::InfoLoader *loader = gBackgroundJob::QLSInfoLoader();
    const QString source = loader ? loader->IPSource() : QString();
    if (!source.isEmpty())
        text += QLatin1Char(' ') +
                gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("The address came from ^0.")), {source});
    return text + QLatin1Char(' ') +
           gApp::gAppLocalizeGet(
               QStringLiteral("Check the internet connection and try again: Quillet asks for "
                              "the server's address anew at the next try."));
}

void iServerErrorDialog(const QString &title, const QString &text)
{
    // Shows the engine's error code as it stands when the dialog is opened. No title prefix is
    // passed, whereas the sub-server's dialog adds its name.
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerErrorDialog"),
                    [&] { ServerErrors::dialog(title, text, iServerError()); });
}

// ---- note texts ----

QString iServerCryptEncode(const QString &text, const QString &recipient)
{
    QString out;
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerCryptEncode"),
                    [&] { out = ServerCrypt::encode(text, recipient, gPreferences::gPref().UserName); });
    return out;
}

QString iServerCryptDecode(const QString &wire, const QString &sender, bool *ok)
{
    QString out;
    // Sets the failure value first, so ok is true afterwards only if the decoding says so. Callers
    // that do not need the result may pass null.
    if (ok)
        *ok = false;
    gApp::gAppGuard(QStringLiteral("gServer/M/iServerCryptDecode"),
                    [&] { out = ServerCrypt::decode(wire, sender, gPreferences::gPref().UserName, ok); });
    return out;
}

// ---- import ----

void iServerOpenWindow(const QString &record)
{
    iServerEngine()->iServerOpenWindow(record);
}

void iServerSyncNote(const QString &entry)
{
    iServerEngine()->iServerSyncNote(entry);
}

QString iServerCompleteRefreshNote(const QString &record)
{
    // The engine's function is static and cannot know the offset from GMT, so it is handed in.
    // Fetching the offset goes through iServerEngine() and may create the engine.
    return cServerEngine::iServerCompleteRefreshNote(record, SecondsFromGMT());
}

// ---- field checks ----

namespace {
ushort keyCode(const QString &key)
{
    // Returns 0 for an empty text and for more than one UTF-16 unit, which includes a single
    // character outside the basic plane. The range checks that use it start at 1 or higher, so 0
    // is never refused.
    return key.size() == 1 ? key.front().unicode() : 0;
}
} // namespace

bool iServerNotAllowedChar(const QString &key)
{
    const ushort code = keyCode(key);
    // Code 4 is kSep, the separator of the login fields. A key without exactly one character has
    // code 0 and passes.
    return code >= 2 && code <= 4;
}

bool iServerNotAllowedInUserName(const QString &key)
{
    if (key.size() != 1)
        return false;
    const ushort c = keyCode(key);
    // Digits (48 to 57) and the letters A to Z and a to z lie in the gaps between the ranges. So
    // do backspace (8), tab (9) and return (13). "_" is 95 and refused, "7" is 55 and accepted,
    // and "é" at 233 is refused by the last test.
    return (c >= 1 && c <= 7) || c == 10 || (c >= 14 && c <= 27) || (c >= 32 && c <= 47) ||
           (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) || c > 127;
}

bool iServerNotAllowedInEncryptKey(const QString &key)
{
    const ushort c = keyCode(key);
    // Wider than the user name rule: space, punctuation and accented letters are accepted here.
    // Return (13) is refused, while backspace (8) and tab (9) pass.
    return (c >= 1 && c <= 7) || (c >= 10 && c <= 27) || c == 127;
}

// Works on a whole text and drops the unwanted characters without reporting them: "Ann Lee-2"
// becomes "AnnLee2", because space is 32 and "-" is 45. The order of the remaining characters is
// kept, and a text made of removed characters alone comes back empty.
QString iServerNotAllowedInUserNameFilter(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        const bool removed =
            c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 255);
        if (!removed)
            out.append(ch);
    }
    return out;
}

bool iServerSoundNewNotes()
{
    return iServerEngine()->soundNewNotes();
}

} // namespace gServer

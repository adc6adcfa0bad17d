// The application-wide services: shared flags, texts, help, the send-window and account openers.
#include "shell/gApp.h"
#include "common/LogCategories.h"

#include "common/gAlert.h"
#include "shell/ConnectionPoints.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace gApp {

namespace {

// The callbacks start out empty, which stands for "not registered yet"; the code that runs them
// tests for that first, since calling an empty std::function throws.
struct State
{
    bool didSignup = false;
    bool newVersionShowing = false;
    QString listIPused;
    std::function<void()> localizeMenu;
    SendWindowOpener sendWindowOpener;
    std::function<void()> sendApplicationOpener;
};

// As a function-local static the object is built on first use, so a setter called early in
// start-up already finds it complete.
State &state()
{
    static State s;
    return s;
}

} // namespace

bool gAppDidSignup()
{
    return state().didSignup;
}
void gAppSetDidSignup(bool on)
{
    state().didSignup = on;
}
bool gAppNewVersionShowing()
{
    return state().newVersionShowing;
}
void gAppSetNewVersionShowing(bool on)
{
    state().newVersionShowing = on;
}
QString gAppListIPused()
{
    return state().listIPused;
}
void gAppSetListIPused(const QString &address)
{
    state().listIPused = address;
}

// The tables come first, so that a menu callback that looks texts up gets the newly loaded ones.
void gAppLocalize()
{
    gAppLoadStringTables();
    gAppLocalizeMenu();
}

void gAppSetLocalizeMenu(std::function<void()> localizeMenu)
{
    state().localizeMenu = std::move(localizeMenu);
}

void gAppLocalizeMenu()
{
    // Until a callback is registered this does nothing, which lets gAppLocalize run before the
    // menu bar exists.
    if (state().localizeMenu)
        state().localizeMenu();
}

// Tries a fresh copy in the cache folder, then the installed file, and returns an empty string
// when neither can be had. Each call writes the copy anew.
QString gAppHelpFile()
{
    // The help document is compiled in; the viewer needs a real file, so it is copied out.
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString target = cacheFolder + QStringLiteral("/help.pdf");
    QFile resource(QStringLiteral(":/Resources/help.pdf"));
    if (resource.exists() && QDir().mkpath(cacheFolder)) {
        // QFile::copy never overwrites, so the copy left by an earlier call has to go first or
        // this one would fail.
        QFile::remove(target);
        // A failed copy doesn't end the search; control falls through to the installed file.
        if (resource.copy(target))
            return target;
    }
    // Second place: the program's installed data folder. Only ever inside the install prefix,
    // never a folder beside the program that anyone could write to.
    const QString installed = QStringLiteral(QUILLET_INSTALL_DATADIR "/Bundle/Resources/help.pdf");
    return QFileInfo::exists(installed) ? installed : QString();
}

bool gAppOpenHelp()
{
    const QString path = gAppHelpFile();
    // An empty path stops here and never reaches the desktop. True means that the desktop took the
    // request, not that the document is on screen.
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void gAppShowHelp()
{
    if (gAppOpenHelp())
        return;
    // The path is fetched again to tell the two failures apart: empty means there is no document,
    // anything else that it exists but could not be opened.
    const QString path = gAppHelpFile();
    gAlert::message(
        gAlert::Icon::Warning, gAppLocalizeGet("The help could not be opened."),
        path.isEmpty()
            ? gAppLocalizeGet("The help document is missing from this installation.")
            : gAppLocalizeGet("No program to show PDF documents was found. The help is the file:") +
                  QLatin1Char('\n') + path);
}

void gAppSendNewNote(const QString &selection, const QString &channel, const QString &text,
                     const QString &noteID, int kind)
{
    if (!state().sendWindowOpener) {
        gAppLogInfo(lcApp(), QStringLiteral("The send window is not available."));
        return;
    }
    state().sendWindowOpener(selection, channel, text, noteID, kind);
}

void gAppSetSendWindowOpener(SendWindowOpener opener)
{
    // A new opener replaces the old one, and an empty one makes gAppSendWindowAvailable false
    // again.
    state().sendWindowOpener = std::move(opener);
}

bool gAppSendWindowAvailable()
{
    return bool(state().sendWindowOpener);
}

bool gAppSendApplicationAvailable()
{
    return bool(state().sendApplicationOpener);
}

void gAppSendApplication()
{
    if (!state().sendApplicationOpener) {
        gAppLogInfo(lcApp(), QStringLiteral("The server settings window is not available."));
        return;
    }
    state().sendApplicationOpener();
}

// One connected check point is enough. Accounts are not looked at here, so this can be true while
// gAppCheckServer only shows its message about missing accounts.
bool gAppCheckServerAvailable()
{
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    return bool(p.iServerCheck) || bool(p.gQLSServerCheck);
}

void gAppCheckServer()
{
    // The message needs both accounts to be missing; with either one set, the check points of both
    // servers are run.
    if (!gPreferences::gPrefHasAccount() && gPreferences::gPref().SubServerUserName.isEmpty()) {
        gAlert::message(
            gAlert::Icon::Information, gAppLocalizeGet(QStringLiteral("Check server")),
            gAppLocalizeGet(QStringLiteral(
                "There is no account set up for QuilletServer nor for QuilletSubServer, so there is "
                "no server to check. Set one up with Options > Server...")));
        return;
    }
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    // An empty point is skipped, so a server client that is not connected doesn't keep the other
    // from being checked.
    const auto run = [](const std::function<void()> &point) {
        if (point)
            point();
    };
    // The online server first, then the sub-server.
    run(p.iServerUserCheck ? p.iServerUserCheck : p.iServerCheck);
    // The user check is preferred and the plain check is the fallback. With only gQLSServerCheck
    // connected, the line above passes an empty function and does nothing, and this one runs
    // gQLSServerCheck.
    run(p.gQLSServerUserCheck ? p.gQLSServerUserCheck : p.gQLSServerCheck);
}

void gAppSetSendApplicationOpener(std::function<void()> opener)
{
    state().sendApplicationOpener = std::move(opener);
}

// The parent owns the action; without a parent, the caller has to delete it.
QAction *gAppNewMenuItem(const QString &text, const QString &tag, QObject *parent)
{
    auto *item = new QAction(text, parent);
    item->setData(tag);
    return item;
}

void gAppNotifyAlive(const QString &) {}
void gAppNotifyKill() {}
// No events are processed, so a caller can't count on pending ones having been handled when this
// returns.
void gAppDoEvents(int) {}
void gAppFinderSelectionCheckerStart()
{
    // There is no file-manager selection to watch here; the switch and its interval are still set
    // as they always were, so the preferences file keeps its meaning.
    gPreferences::gPref().FinderSelectionChecker = false;
    gPreferences::gPref().FinderSelectionCheckerMSeconds = 5000;
}
void gAppFinderSelectionCheckerStop() {}

namespace {
// Handing out a reference lets the setter assign through it and gAppIsOSX1039 read the same
// object.
std::function<bool()> &systemCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

bool gAppIsOSX1039()
{
    // Every system Qt runs on is supported; only a test makes this false.
    return systemCheck() ? systemCheck()() : true;
}

void gAppSetIsOSX1039(std::function<bool()> check)
{
    systemCheck() = std::move(check);
}
bool gAppIsOSX104()
{
    return true;
}
// This and the next test are constantly false, so a caller that branches on them takes its other
// path.
bool gAppMacRunsTiger()
{
    return false;
}
bool gAppMacRunsLeopard()
{
    return false;
}

} // namespace gApp

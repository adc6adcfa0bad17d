// The commands of the menu bar that belong to no particular window.
#include "app/App.h"
#include "common/LogCategories.h"

#include "common/gAlert.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// Runs a connected point; an empty one does nothing (its item is disabled meanwhile).
void call(const std::function<void()> &point, const char *what)
{
    // Calling an empty std::function would throw std::bad_function_call, so the point is tested
    // first. The text in what serves only to name the absent part in the log.
    if (point)
        point();
    else
        gApp::gAppLogInfo(lcApp(), QStringLiteral("Not available yet: ") + QLatin1String(what));
}

} // namespace

// Like the other window commands here, it looks up its connection point when the item is chosen,
// not when the menus are bound, so whatever is connected by then is what runs.
bool App::_menuAbout_Action()
{
    call(ConnectionPoints::points().showAbout, "about box");
    return false;
}

bool App::_menuPrefs_Action()
{
    call(ConnectionPoints::points().showPreferences, "preferences window");
    return false;
}

bool App::_miNewNote_Action()
{
    gApp::gAppSendNewNote(QString(), QString(), QString(), QString(), 0);
    return false;
}

bool App::_miCheck_Action()
{
    gApp::gAppCheckServer();
    return false;
}

bool App::_miLinksWebsite_Action()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kWebsiteAddress)));
    return false;
}

bool App::_miSynchronize_Action()
{
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = gApp::gAppLocalizeGet(QStringLiteral("Synchronize with QuilletServer"));
    request.explanation =
        gApp::gAppLocalizeGet(QStringLiteral("Doing this will update all server-based notes currently on the "
                                             "desktop. All Local or Bonjour notes will be "
                                             "untouched."));
    // The order of the buttons matters: show answers with an index into this list, so 0 is
    // Synchronize and 1 is Cancel. Reordering them means changing cancelButton and the comparison
    // below as well.
    request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("Synchronize")),
                       gApp::gAppLocalizeGet(QStringLiteral("Cancel"))};
    request.cancelButton = 1;
    // Only index 0 starts the exchange; with any other answer the notes stay as they are. If no
    // server client is connected, a confirmed request ends as a log line in call.
    if (gAlert::show(request) == 0)
        call(ConnectionPoints::points().iServerSynchronize, "online server client");
    return false;
}

bool App::_miNewFile_Action()
{
    gApp::gAppNewNoteFile();
    return false;
}

bool App::_miOpenFile_Action()
{
    gApp::gAppOpenNoteFile();
    return false;
}

bool App::_miArchivedNotes_Action()
{
    call(ConnectionPoints::points().showArchive, "archive window");
    return false;
}

bool App::_miiPodSynch_Action()
{
    call(ConnectionPoints::points().showiPodSync, "music player sync window");
    return false;
}

bool App::_miOptions_Action()
{
    call(ConnectionPoints::points().showOptions, "options window");
    return false;
}

bool App::_miSearchSearch_Action()
{
    call(ConnectionPoints::points().showSearch, "find window");
    return false;
}

bool App::_miServerConfig_Action()
{
    call(ConnectionPoints::points().showServerConfig, "server settings window");
    return false;
}

bool App::_miSMSGateway_Action()
{
    call(ConnectionPoints::points().showSMSGateway, "SMS settings window");
    return false;
}

bool App::_miPageSetup_Action()
{
    call(ConnectionPoints::points().pageSetup, "page set-up");
    return false;
}

bool App::_menuHelp_Action()
{
    gApp::gAppShowHelp();
    return false;
}

bool App::_miLinksMail_Action()
{
    // The mailto: scheme makes the desktop open the user's mail program for the address instead of
    // a web browser.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kMailAddress)));
    return false;
}

bool App::_miiPhoneSynch_Action()
{
    call(ConnectionPoints::points().showiPhoneSync, "phone sync window");
    return true;
}

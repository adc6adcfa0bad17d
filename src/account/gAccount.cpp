/*
 * Fills the application's connection points with functions that open, address or close the account
 * windows. They capture nothing and look their window up at each call, so no pointer is kept to a
 * window that has closed since. The sign-up opener is registered separately, through gApp, and
 * puts the account form over the settings window.
 */
#include "account/gAccount.h"

#include "account/wApplyValid.h"
#include "account/wServerAccount.h"
#include "account/wServerConfig.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

namespace gAccount {

void gAccountConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showServerConfig = [] {
        wServerConfig::wServerConfigAccessor();
    };
    points.showServerConfigPage = [](const QString &page) {
        if (wServerConfig *window = wServerConfig::wServerConfigAccessor())
            window->doToolbarAction(page);
    };
    points.serverConfigNotesFileChanged = [] {
        // This goes through openInstance() and not the accessor: with no window there, null comes
        // back and there is nothing to update.
        if (wServerConfig *window = wServerConfig::openInstance())
            window->doNotesFileChanged();
    };
    points.serverConfigSignupFollowUp = [] {
        if (wServerConfig *window = wServerConfig::openInstance())
            window->doShowCheckSettings();
    };
    points.showServerAccount = [](QWidget *opener) {
        wServerAccount::showOn(opener);
    };
    points.closeServerAccount = [] {
        wServerAccount::closeForm();
    };
    points.showApplyValid = [](QWidget *parent) {
        wApplyValid::showOn(parent, nullptr);
    };
    // "Signup...": the settings window on its account page, then the form over it.
    gApp::gAppSetSendApplicationOpener([] {
        wServerConfig *window = wServerConfig::wServerConfigAccessor();
        window->showAccountPage();
        wServerAccount::showOn(window);
    });
}

} // namespace gAccount

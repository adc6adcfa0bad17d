#include "account/gAccount.h"

#include "account/wApplyValid.h"
#include "account/wServerAccount.h"
#include "account/wServerConfig.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

namespace gAccount {

void gAccountConnectPoints()
{
    ConnectionPoints::Points &p = ConnectionPoints::points();
    p.showServerConfig = [] {
        wServerConfig::wServerConfigAccessor();
    };
    p.showServerConfigPage = [](const QString &page) {
        if (wServerConfig *window = wServerConfig::wServerConfigAccessor())
            window->doToolbarAction(page);
    };
    p.serverConfigNotesFileChanged = [] {
        if (wServerConfig *window = wServerConfig::openWindow())
            window->doNotesFileChanged();
    };
    p.serverConfigSignupFollowUp = [] {
        if (wServerConfig *window = wServerConfig::openWindow())
            window->doShowCheckSettings();
    };
    p.showServerAccount = [](QWidget *opener) {
        wServerAccount::showOn(opener);
    };
    p.closeServerAccount = [] {
        wServerAccount::closeForm();
    };
    p.showApplyValid = [](QWidget *parent) {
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

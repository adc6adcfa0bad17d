// What the shell reads of the preferences record and of the open-window registry.
#include "app/App.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"

bool App::isRegisteredWindowOpen(const QString &name)
{
    return gWindow::gWinInfoIsWindowOpen(name);
}

void App::readAccount(bool &hasAccount, QString &userName)
{
    hasAccount = gPreferences::gPrefHasAccount();
    userName = gPreferences::gPref().UserName;
}

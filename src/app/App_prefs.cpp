// What the shell reads of the preferences record and of the open-window registry.
#include "app/App.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

bool App::isRegisteredWindowOpen(const QString &name)
{
    Q_UNUSED(name)
    return false;
}

void App::readAccount(bool &hasAccount, QString &userName)
{
    hasAccount = gPreferences::gPrefHasAccount();
    userName = gPreferences::gPref().UserName;
}

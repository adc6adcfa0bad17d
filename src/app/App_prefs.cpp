// What the shell reads of the preferences record and of the open-window registry.
#include "app/App.h"

bool App::isRegisteredWindowOpen(const QString &name)
{
    Q_UNUSED(name)
    return false;
}

void App::readAccount(bool &hasAccount, QString &userName)
{
    hasAccount = false;
    userName.clear();
}

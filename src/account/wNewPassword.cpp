#include "account/wNewPassword.h"

#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/gServer.h"

#include <QLineEdit>
#include <QPointer>

using namespace gAccountDialogs;

void wNewPassword::showOn(wServerConfig *config)
{
    showSingle([config] { return new wNewPassword(config); }, &wNewPassword::efOld);
}

wNewPassword::wNewPassword(wServerConfig *config)
    : cPasswordChange(config, QStringLiteral("wNewPassword"), gServer::iServerEngine())
{
    // New passwords keep to the sign-up alphabet, so every later login can send them.
    keepNewPasswordPair(gServer::iServerNotAllowedInUserName, gServer::iServerNotAllowedInUserNameFilter);
}

void wNewPassword::okPressed()
{
    if (!accountOrAlert(this))
        return;
    waitOn(gServer::iServerCommandPut(QStringLiteral("newpassword"),
                                      joinFields({efOld->text(), efNew1->text()})));
}

void wNewPassword::succeeded()
{
    // Stored and saved at once: the next login already uses it.
    if (m_config) {
        m_config->efPassword->setText(efNew1->text());
        m_config->efPassword->setFocus();
    }
    gPreferences::gPref().Password = efNew1->text();
    gPreferences::gPrefSave();
    finish();
}

void wNewPassword::tellFailure(int code)
{
    failureAlert(code);
}

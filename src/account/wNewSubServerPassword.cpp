/*
 * Runs the dialog that changes the password of the sub-server account. okPressed() queues the
 * current and the new password and gives the result to waitOn(); succeeded() puts the new one on
 * the settings page and into the saved preferences, and tellFailure() shows why it failed.
 */
#include "account/wNewSubServerPassword.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/gQLSSServer.h"

#include <QLineEdit>
#include <QSignalBlocker>

using gApp::loc;
using namespace gAccountDialogs;

void wNewSubServerPassword::showOn(wServerConfig *config)
{
    showSingle([config] { return new wNewSubServerPassword(config); }, &wNewSubServerPassword::efOld);
}

wNewSubServerPassword::wNewSubServerPassword(wServerConfig *config)
    : cPasswordChange(config, QStringLiteral("wNewSubServerPassword"), gQLSSServer::gQLSServerEngine())
{
    // New passwords keep to the alphabet the settings page keeps, so every later login sends them.
    keepNewPasswordPair(gQLSSServer::gQLSServerNotAllowedInUserName,
                        gQLSSServer::gQLSServerNotAllowedInUserNameFilter);
}

void wNewSubServerPassword::okPressed()
{
    if (gPreferences::gPref().SubServerUserName.isEmpty())
        return;
    // The command carries efNew1 while succeeded() stores efNew2, so the two must be equal before
    // OK gets here.
    waitOn(gQLSSServer::gQLSServerCommandPut(QStringLiteral("newpassword"),
                                             joinFields({efOld->text(), efNew1->text()})));
}

void wNewSubServerPassword::succeeded()
{
    if (m_config) {
        // Blocks until the end of this if block, so the page does not take the new text for an
        // edit by the user.
        const QSignalBlocker quiet(m_config->efQLSSPassword);
        m_config->efQLSSPassword->setText(efNew2->text());
        m_config->efQLSSPassword->setFocus();
        m_config->update();
    }
    // Saved at once: the next login already needs it.
    gPreferences::gPref().SubServerPassword = efNew2->text();
    // Must follow the assignment, or the old password would be written.
    gPreferences::gPrefSave();
    finish();
}

void wNewSubServerPassword::tellFailure(int code)
{
    caution(gPreferences::gPref().SubServerName + QStringLiteral(": ") + loc("Server connection error"),
            cTicketWait::failureText(code));
}

/*
 * Runs the dialog that changes the contact name and e-mail address of the sub-server account. The
 * constructor copies both values from the settings page and keeps them locked until efPassword
 * holds the stored password. okPressed() then queues the command and passes the result to
 * waitOn(); succeeded() carries the new values to the page and the preferences, and tellFailure()
 * shows the reason for a failure.
 */
#include "account/wNewSubServerContact.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/gQLSSServer.h"
#include "shell/gInternet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using gApp::loc;
using namespace gAccountDialogs;

void wNewSubServerContact::showOn(wServerConfig *config)
{
    showSingle([config] { return new wNewSubServerContact(config); }, &wNewSubServerContact::efPassword);
}

wNewSubServerContact::wNewSubServerContact(wServerConfig *config)
    : cContactChange(config, QStringLiteral("wNewSubServerContact"), gQLSSServer::gQLSServerEngine())
{
    if (m_config) {
        // Filled before the connections below are made, so copying the old values runs no handler
        // and does not switch OK on.
        efName->setText(m_config->efQLSSName->text());
        efEmailaddress->setText(m_config->efQLSSEmailaddress->text());
    }
    efName->setEnabled(false);
    efEmailaddress->setEnabled(false);

    connect(efPassword, &QLineEdit::textChanged, this, [this] { efPassword_TextChange(); });
    // The field changed last decides.
    connect(efName, &QLineEdit::textChanged, this, [this] { pbOK->setEnabled(!efName->text().isEmpty()); });
    connect(efEmailaddress, &QLineEdit::textChanged, this,
            [this] { pbOK->setEnabled(gInternet::gNetworkValidateEmailAddress(efEmailaddress->text())); });
}

void wNewSubServerContact::efPassword_TextChange()
{
    // The stored password, typed again exactly.
    const bool match = efPassword->text() == gPreferences::gPref().SubServerPassword;
    efName->setEnabled(match);
    efEmailaddress->setEnabled(match);
    // OK follows the password here without a look at the two fields, which is why okPressed()
    // tests both for empty text itself.
    pbOK->setEnabled(match);
}

void wNewSubServerContact::okPressed()
{
    if (gPreferences::gPref().SubServerUserName.isEmpty())
        return;
    if (efName->text().isEmpty() || efEmailaddress->text().isEmpty())
        return;
    waitOn(gQLSSServer::gQLSServerCommandPut(QStringLiteral("newcontact"),
                                             joinFields({efName->text(), efEmailaddress->text()})));
}

void wNewSubServerContact::succeeded()
{
    // Into the page without running its handlers, and into the preferences (saved when the
    // settings window closes).
    if (m_config) {
        // The blocker lives for one pass of the loop, so a field can signal again as soon as its
        // text is set.
        for (const auto &[to, from] : {std::pair{m_config->efQLSSName, efName},
                                       std::pair{m_config->efQLSSEmailaddress, efEmailaddress}}) {
            const QSignalBlocker quiet(to);
            to->setText(from->text());
        }
        m_config->update();
    }
    cPreferences &pref = gPreferences::gPref();
    // Done with or without a settings page, since the preferences hold the values that last.
    pref.SubServerContactInfo = efName->text();
    pref.SubServerEmailAddress = efEmailaddress->text();
    finish();
}

void wNewSubServerContact::tellFailure(int code)
{
    caution(gPreferences::gPref().SubServerName + QStringLiteral(": ") + loc("Server connection error"),
            cTicketWait::failureText(code));
}

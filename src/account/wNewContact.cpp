/*
 * Changes the name and e-mail address of the online account. Typing the stored password unlocks
 * both fields, and OK also needs a valid address. okPressed queues the command and gives the
 * result to waitOn; succeeded writes the new values to the settings window and the preferences,
 * while tellFailure shows the error.
 */
#include "account/wNewContact.h"

#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/gServer.h"
#include "shell/gInternet.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace gAccountDialogs;

void wNewContact::showOn(wServerConfig *config)
{
    showSingle([config] { return new wNewContact(config); }, &wNewContact::efPassword);
}

wNewContact::wNewContact(wServerConfig *config)
    : cContactChange(config, QStringLiteral("wNewContact"), gServer::iServerEngine())
{
    // The texts go in before the signals are connected below. Connected earlier, a valid address
    // would already enable OK with no password typed.
    if (config) {
        efName->setText(config->efName->text());
        efEmailaddress->setText(config->efEmailaddress->text());
    }
    efName->setEnabled(false);
    efEmailaddress->setEnabled(false);

    connect(efPassword, &QLineEdit::textChanged, this, [this] { efPassword_TextChange(); });
    connect(efName, &QLineEdit::textChanged, this,
            [this] { efEmailaddress->setEnabled(!efName->text().isEmpty()); });
    connect(efEmailaddress, &QLineEdit::textChanged, this,
            [this] { pbOK->setEnabled(gInternet::gNetworkValidateEmailAddress(efEmailaddress->text())); });
}

void wNewContact::efPassword_TextChange()
{
    // The stored password, typed exactly, unlocks the contact fields.
    const QString stored = gPreferences::gPref().Password;
    // An empty stored password never matches, so an empty field unlocks nothing. The test runs at
    // each change: one more character after a match locks the fields again.
    const bool match = !stored.isEmpty() && efPassword->text() == stored;
    efName->setEnabled(match);
    efEmailaddress->setEnabled(match);
    pbOK->setEnabled(match && gInternet::gNetworkValidateEmailAddress(efEmailaddress->text()));
}

void wNewContact::okPressed()
{
    if (!accountOrAlert(this))
        return;
    waitOn(gServer::iServerCommandPut(QStringLiteral("newcontact"),
                                      joinFields({efName->text(), efEmailaddress->text()})));
}

void wNewContact::succeeded()
{
    // Without a settings window the preferences are still saved.
    if (m_config) {
        m_config->efName->setText(efName->text());
        m_config->efEmailaddress->setText(efEmailaddress->text());
    }
    cPreferences &pref = gPreferences::gPref();
    pref.Name = efName->text();
    pref.Emailaddress = efEmailaddress->text();
    gPreferences::gPrefSave();
    finish();
}

void wNewContact::tellFailure(int code)
{
    failureAlert(code);
}

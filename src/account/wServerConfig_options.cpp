// The connection options page: checks, sound, encryption and keeping notes on the server.
#include "account/wServerConfig.h"

#include "account/wEncryptionHelp.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gXml.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

// Runs the connection options page. Its handlers correct their own field where needed, enable or
// disable the fields that depend on a choice, and store the result through DoValue2Global.
// doShowCheckSettings goes the other way, from the preferences to the controls. The check buttons
// are set under signal blockers, so that setting them does not start their own handlers.
void wServerConfig::pmNotifySound_Open()
{
    gSND::GetSystemSounds(pmNotifySound);
    // The entry goes in front and the separator takes index 1, so the sounds begin at index 2.
    pmNotifySound->insertItem(0, gApp::gAppLocalizeGet(QStringLiteral("Not in use")));
    pmNotifySound->insertSeparator(1);
}

void wServerConfig::setCheckEnabled(bool on)
{
    stCheckAuto[0]->setEnabled(on);
    stCheckAuto[1]->setEnabled(on);
    efCheckMinutes->setEnabled(on);
}

void wServerConfig::setDaysEnabled(bool on)
{
    stServerDays[0]->setEnabled(on);
    stServerDays[1]->setEnabled(on);
    efServerDays->setEnabled(on);
}

void wServerConfig::applyEnablingRules()
{
    setCheckEnabled(rbCheckAuto->isChecked());
    setDaysEnabled(rbServerSave->isChecked());
    efEncryptkey->setEnabled(cbEncrypt->isChecked());
}

void wServerConfig::rbCheckManual_Action()
{
    setCheckEnabled(false);
    DoValue2Global();
}

void wServerConfig::rbCheckAuto_Action()
{
    // Automatic checks need a user name and a password on the account page.
    const bool both = !efUserName->text().isEmpty() && !efPassword->text().isEmpty();
    if (!both) {
        // Blocking the signals does not stop the button group: rbCheckAuto is still cleared, and
        // manual checking is what gets stored.
        const QSignalBlocker blocker(rbCheckManual);
        rbCheckManual->setChecked(true);
    }
    setCheckEnabled(both);
    DoValue2Global();
}

void wServerConfig::efCheckMinutes_LostFocus()
{
    // 0 or 1 becomes 2, while 5 stays.
    if (gXml::gXmlToInteger(efCheckMinutes->text()) < 2)
        efCheckMinutes->setText(QStringLiteral("2"));
    DoValue2Global();
}

void wServerConfig::pmNotifySound_Change()
{
    // Changes of the list before the window is ready must neither be stored nor play a sound.
    if (!m_initOK)
        return;
    DoValue2Global();
    gSND::PlaySystemSound(pmNotifySound->currentText());
}

void wServerConfig::cbEncrypt_Action()
{
    DoValue2Global();
    efEncryptkey->setEnabled(cbEncrypt->isChecked());
}

void wServerConfig::efEncryptkey_LostFocus()
{
    const QString trimmed = efEncryptkey->text().trimmed();
    if (trimmed != efEncryptkey->text())
        efEncryptkey->setText(trimmed);
    // A key of blanks only is trimmed to nothing and switches encryption off, before the transfer,
    // so both are stored together.
    if (trimmed.isEmpty())
        cbEncrypt->setChecked(false);
    DoValue2Global();
}

void wServerConfig::bbAboutEncryption_Action()
{
    wEncryptionHelp::showOn(this);
}

void wServerConfig::rbServerDelete_Action()
{
    setDaysEnabled(false);
    DoValue2Global();
}

void wServerConfig::rbServerSave_Action()
{
    setDaysEnabled(true);
    DoValue2Global();
}

void wServerConfig::efServerDays_LostFocus()
{
    // 200 becomes 180, while 30 stays.
    if (gXml::gXmlToInteger(efServerDays->text()) > 180)
        efServerDays->setText(QStringLiteral("180"));
    DoValue2Global();
}

void wServerConfig::doShowCheckSettings()
{
    const cPreferences &pref = gPreferences::gPref();
    {
        const QSignalBlocker a(rbCheckManual);
        const QSignalBlocker b(rbCheckAuto);
        const QSignalBlocker c(efCheckMinutes);
        // If manual is checked and the preferences say automatic, this call has no effect;
        // checking rbCheckAuto next clears it.
        rbCheckManual->setChecked(pref.CheckServerManual);
        rbCheckAuto->setChecked(pref.CheckServerAuto);
        efCheckMinutes->setText(gXml::gXmlFromInteger(pref.CheckServerAutoMinute));
    }
    setCheckEnabled(rbCheckAuto->isChecked());
}

void wServerConfig::doNotesFileChanged()
{
    {
        const QSignalBlocker a(rbCheckManual);
        const QSignalBlocker b(rbCheckAuto);
        rbCheckManual->setChecked(true);
        rbCheckAuto->setChecked(false);
    }
    setCheckEnabled(false);
    // Unlike doShowCheckSettings, this stores the change.
    DoValue2Global();
}

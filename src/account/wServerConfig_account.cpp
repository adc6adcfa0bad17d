// The online account page: the padlock, sign-up, password and contact changes, removal, and the
// two call-backs of the sign-up dialogs.
#include "account/wServerConfig.h"

#include "account/cLockCanvas.h"
#include "account/wApplyValid.h"
#include "account/wNewContact.h"
#include "account/wNewPassword.h"
#include "account/wServerAccount.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Handles the account page. Field handlers clean their text first and then call DoValue2Global, so
// the preferences get the cleaned value; after a sign-up the data goes the other way, from the
// preferences into the fields. m_locked decides whether the fields and the three account buttons
// can be used, and DoPadLock applies it to the controls. Removing the account empties both sides
// and closes the window.
void rebuildStatusItem()
{
    if (!gPreferences::gPref().MenubarIconShow)
        return;
    CocoaStatusGlobals::CocoaStatusMenuDie();
    CocoaStatusGlobals::CocoaStatusMenuArise();
    CocoaStatusGlobals::CocoaStatusMenuFill();
}

// A field behind the closed padlock is read-only and looks it, in the colours of a field that cannot
// be used, and takes no keyboard focus (typing there would be lost).
void showLocked(QLineEdit *field, bool locked)
{
    field->setReadOnly(locked);
    field->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    // The new focus policy only stops later focus changes; a field that already has the focus
    // would keep it.
    if (locked && field->hasFocus())
        field->clearFocus();
    // Starting from the parent's palette drops the colours of an earlier lock; the field's own
    // palette would carry them into the unlocked state.
    QPalette palette =
        field->parentWidget() ? field->parentWidget()->palette() : QApplication::palette(field);
    if (locked) {
        // The style's own colours: the page's surface is a picture, no colour.
        const QPalette style = QApplication::palette(field);
        // A read-only field is still enabled, so it is drawn with the Active and Inactive groups;
        // these borrow the Disabled colours.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Base, style.color(QPalette::Disabled, QPalette::Base));
            palette.setColor(group, QPalette::Text, style.color(QPalette::Disabled, QPalette::Text));
        }
    }
    field->setPalette(palette);
}

} // namespace

// Callers set m_locked first, as changing the flag alone alters no control. The sign-up button
// bbQLS is left out on purpose of the list below: its state does not depend on the padlock.
void wServerConfig::DoPadLock()
{
    for (QLineEdit *f : {efNetworkID, efUserName, efName, efEmailaddress, efPassword})
        showLocked(f, m_locked);
    for (QPushButton *b : {bbNewPassword, bbNewContact, bbDestroyID})
        b->setEnabled(!m_locked);
    cvLock->setLocked(m_locked);
    if (!m_locked)
        efNetworkID->setFocus(Qt::OtherFocusReason);
}

void wServerConfig::cvLock_MouseUp()
{
    // clearFocus delivers the focus-out event at once, so a field being edited sees it while
    // m_locked still has its old value.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_locked = !m_locked;
    DoPadLock();
}

void wServerConfig::efNetworkID_LostFocus()
{
    // The number is written back in plain decimal. QString::number gives at least one digit, so an
    // emptied field does not stay empty.
    const QString normal = QString::number(gXml::gXmlToInteger(efNetworkID->text()));
    if (normal != efNetworkID->text())
        efNetworkID->setText(normal);
    // Compared before the transfer, which overwrites the stored id; afterwards no difference could
    // be found.
    const bool differed = normal.compare(gPreferences::gPref().NetworkID, Qt::CaseInsensitive) != 0;
    DoValue2Global();
    if (differed) {
        rebuildStatusItem();
        Shell::instance()->doSetMenus();
    }
}

void wServerConfig::efUserName_LostFocus()
{
    const QString filtered = gServer::iServerNotAllowedInUserNameFilter(efUserName->text());
    if (filtered != efUserName->text())
        efUserName->setText(filtered);
    DoValue2Global();
    Shell::instance()->doSetMenus();
}

void wServerConfig::efPassword_LostFocus()
{
    // The same filter as for the user name, but without a menu update afterwards.
    const QString filtered = gServer::iServerNotAllowedInUserNameFilter(efPassword->text());
    if (filtered != efPassword->text())
        efPassword->setText(filtered);
    DoValue2Global();
}

void wServerConfig::bbQLS_Action()
{
    wServerAccount::showOn(this);
}

void wServerConfig::bbNewPassword_Action()
{
    // The padlock closes before the dialog appears, so the account fields cannot be edited until
    // it is opened again. The contact dialog leaves the lock as it is.
    m_locked = true;
    DoPadLock();
    wNewPassword::showOn(this);
}

void wServerConfig::bbNewContact_Action()
{
    wNewContact::showOn(this);
}

void wServerConfig::bbDestroyID_Action()
{
    gAlert::Request ask;
    ask.icon = gAlert::Icon::Warning;
    ask.message = QStringLiteral("Destroy QuilletServer account");
    ask.explanation = QStringLiteral("Doing this you can signup again using the option in the main menu. All "
                                     "information on QuilletServer will be inaccessible.");
    ask.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    ask.cancelButton = 1;
    ask.parent = this;
    // Only 0, the position of "OK" in the button list, goes on.
    if (gAlert::show(ask) != 0)
        return;
    gServer::iServerQuit();
    cPreferences &pref = gPreferences::gPref();
    // The text is put together while the preferences still hold the account; after the clearing
    // below it would show empty values.
    const QString note = QStringLiteral("You have destroyed your QuilletServer account.\n\nNetworkID=") +
                         pref.NetworkID + QStringLiteral("\nUsername=") + pref.UserName +
                         QStringLiteral("\nName=") + pref.Name + QStringLiteral("\nEmailaddress=") +
                         pref.Emailaddress;
    zOrovGlobals::zOrovCreateDesktopNote(0, note, QString(), QString());
    // Stores the window's values before the account is cleared; called later, it could put the old
    // field texts back.
    DoValue2Global();
    pref.NetworkID.clear();
    pref.UserName.clear();
    pref.Password.clear();
    pref.Name.clear();
    pref.Emailaddress.clear();
    // The client starts again without an account, so a new sign-up in this run can be sent.
    gServer::iServerInit();
    // The close must not write the old texts back over the cleared account.
    m_initOK = false;
    for (QLineEdit *f : {efNetworkID, efUserName, efPassword, efName, efEmailaddress})
        f->clear();
    close();
    Shell::instance()->doSetMenus();
}

void wServerConfig::doAfterSignUp()
{
    const cPreferences &pref = gPreferences::gPref();
    efNetworkID->setText(pref.NetworkID);
    efUserName->setText(pref.UserName);
    efPassword->setText(pref.Password);
    efName->setText(pref.Name);
    efEmailaddress->setText(pref.Emailaddress);
    // Automatic checks are switched on only when the sign-up left an account in the preferences.
    if (gPreferences::gPrefHasAccount()) {
        rbCheckAuto->setChecked(true);
        gApp::gAppSetDidSignup(true);
    }
    update();
    bbQLS->setEnabled(false);
    wServerAccount::closeForm();
    wApplyValid::showOn(this, this);
}

void wServerConfig::doAfterValidation()
{
    const cPreferences &pref = gPreferences::gPref();
    efNetworkID->setText(pref.NetworkID);
    // The two buttons exclude each other, so checking one is enough. If neither preference is set,
    // setChecked(false) cannot clear a checked button of an exclusive group and the choice stays.
    if (pref.CheckServerAuto)
        rbCheckAuto->setChecked(true);
    else
        rbCheckManual->setChecked(pref.CheckServerManual);
    update();
}

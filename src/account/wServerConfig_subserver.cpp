// The sub-server account page: the server chosen among those found on the local network, and the
// account on it. The three account buttons open the sub-server account dialogs.
#include "account/wServerConfig.h"

#include "account/wNewSubServerAccount.h"
#include "account/wNewSubServerContact.h"
#include "account/wNewSubServerPassword.h"
#include "net/gQLSS.h"
#include "net/gServer.h"
#include "shell/Shell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

bool wServerConfig::subServerDialogsAvailable()
{
    return true;
}

void wServerConfig::pmQLSS_Open()
{
    pmQLSS->clear();
    pmQLSS->setEnabled(true);
    // Servers this browse finds reach the pop-up at the next opening.
    gQLSS::gQLSSBrowse();
    gQLSS::gQLSSFillPopup(pmQLSS);
    pmQLSS_Change();
}

void wServerConfig::pmQLSS_Change()
{
    if (m_initOK)
        DoValue2Global();
    // Each account button talks to the chosen sub-server: with none chosen there is nobody to ask,
    // and a request would only end in a connection error.
    const bool chosen = subServerDialogsAvailable() && !pmQLSS->currentText().isEmpty();
    for (QPushButton *button : {bbQLSSCreateNewAccount, bbQLSSNewPassword, bbQLSSNewContact})
        button->setEnabled(chosen);
}

void wServerConfig::efQLSSUserName_LostFocus()
{
    efQLSSUserName->setText(gServer::iServerNotAllowedInUserNameFilter(efQLSSUserName->text()));
    DoValue2Global();
    Shell::instance()->doSetMenus();
}

void wServerConfig::efQLSSPassword_LostFocus()
{
    efQLSSPassword->setText(gServer::iServerNotAllowedInUserNameFilter(efQLSSPassword->text()));
    DoValue2Global();
}

void wServerConfig::bbQLSSCreateNewAccount_Action()
{
    wNewSubServerAccount::showOn(this);
}

void wServerConfig::bbQLSSNewPassword_Action()
{
    wNewSubServerPassword::showOn(this);
}

void wServerConfig::bbQLSSNewContact_Action()
{
    wNewSubServerContact::showOn(this);
}

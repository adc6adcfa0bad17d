#include "account/wNewContact.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "app/gInternet.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace gAccountDialogs;

namespace {

QPointer<wNewContact> &theDialog()
{
    static QPointer<wNewContact> dialog;
    return dialog;
}

void guard(const char *tag, const std::function<void()> &fn)
{
    gApp::gAppGuard(QStringLiteral("wNewContact/E/") + QLatin1String(tag), fn);
}

} // namespace

wNewContact *wNewContact::openDialog()
{
    return theDialog();
}

void wNewContact::showOn(wServerConfig *config)
{
    showSingle(theDialog(), [config] { return new wNewContact(config); }, &wNewContact::efPassword);
}

wNewContact::wNewContact(wServerConfig *config)
    : cAccountDialog(config, QStringLiteral("wNewContact"), 430, 163)
    , m_config(config)
{
    efPassword = field(this, "efPassword", 175, 14, 120, true);
    efName = field(this, "efName", 175, 44, 240, false);
    efEmailaddress = field(this, "efEmailaddress", 175, 74, 240, false);
    pbCancel = button(this, "pbCancel", "Cancel", 203);
    pbOK = button(this, "pbOK", "OK", 315);
    st[0] = label(this, 0, "Password", 14);
    st[1] = label(this, 1, "Name", 44);
    st[2] = label(this, 2, "Emailaddress", 74);
    caNetwork = new cProgressWheel(this);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->setGeometry(20, 126, 16, 16);
    caNetwork->hide();
    tmChange = new cTicketWait(gServer::iServerEngine(), kPeriodMs, this);
    tmChange->setObjectName(QStringLiteral("tmChange"));
    if (config) {
        efName->setText(config->efName->text());
        efEmailaddress->setText(config->efEmailaddress->text());
    }
    efName->setEnabled(false);
    efEmailaddress->setEnabled(false);
    pbOK->setEnabled(false);

    connect(efPassword, &QLineEdit::textChanged, this, [this] { efPassword_TextChange(); });
    connect(efName, &QLineEdit::textChanged, this, [this] { efEmailaddress->setEnabled(!efName->text().isEmpty()); });
    connect(efEmailaddress, &QLineEdit::textChanged, this,
            [this] { pbOK->setEnabled(gInternet::gNetworkValidateEmailAddress(efEmailaddress->text())); });
    connect(pbOK, &QPushButton::clicked, this, [this] { guard("pbOK_Action", [this] { pbOK_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(tmChange, &cTicketWait::answered, this,
            [this](bool ok, int code) { guard("tmChange_Action", [&] { answered(ok, code); }); });
}

void wNewContact::efPassword_TextChange()
{
    // The stored password, typed exactly, unlocks the contact fields.
    const QString stored = gPreferences::gPref().Password;
    const bool match = !stored.isEmpty() && efPassword->text() == stored;
    efName->setEnabled(match);
    efEmailaddress->setEnabled(match);
    pbOK->setEnabled(match && gInternet::gNetworkValidateEmailAddress(efEmailaddress->text()));
}

void wNewContact::pbOK_Action()
{
    if (!accountOrAlert(this))
        return;
    const QString value = efName->text() + QChar(4) + efEmailaddress->text();
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("newcontact"), value);
    caNetwork->show();
    for (QWidget *w : std::initializer_list<QWidget *>{efPassword, efName, efEmailaddress, pbOK, pbCancel})
        w->setEnabled(false);
    tmChange->start(ticket);
}

void wNewContact::answered(bool ok, int code)
{
    if (ok) {
        if (m_config) {
            m_config->efName->setText(efName->text());
            m_config->efEmailaddress->setText(efEmailaddress->text());
        }
        cPreferences &pref = gPreferences::gPref();
        pref.Name = efName->text();
        pref.Emailaddress = efEmailaddress->text();
        gPreferences::gPrefSave();
        finish();
        return;
    }
    caNetwork->hide();
    QPointer<wNewContact> self(this);
    failureAlert(code);
    if (!self)
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{pbOK, pbCancel, efPassword, efName, efEmailaddress})
        w->setEnabled(true);
}

void wNewContact::escapePressed()
{
    if (!tmChange->waiting())
        finish();
}

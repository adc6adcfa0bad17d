#include "account/wNewSubServerContact.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "app/gInternet.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/gQLSSServer.h"
#include "send/cProgressWheel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace gAccountDialogs;

namespace {

QPointer<wNewSubServerContact> &theDialog()
{
    static QPointer<wNewSubServerContact> dialog;
    return dialog;
}

} // namespace

wNewSubServerContact *wNewSubServerContact::openDialog()
{
    return theDialog();
}

void wNewSubServerContact::showOn(wServerConfig *config)
{
    showSingle(theDialog(), [config] { return new wNewSubServerContact(config); }, &wNewSubServerContact::efPassword);
}

wNewSubServerContact::wNewSubServerContact(wServerConfig *config)
    : cAccountDialog(config, QStringLiteral("wNewSubServerContact"), 430, 163)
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
    tmChange = new cTicketWait(gQLSSServer::gQLSServerEngine(), kPeriodMs, this);
    tmChange->setObjectName(QStringLiteral("tmChange"));

    if (m_config) {
        efName->setText(m_config->efQLSSName->text());
        efEmailaddress->setText(m_config->efQLSSEmailaddress->text());
    }
    efName->setEnabled(false);
    efEmailaddress->setEnabled(false);
    pbOK->setEnabled(false);

    connect(efPassword, &QLineEdit::textChanged, this, [this] { efPassword_TextChange(); });
    // The field changed last decides.
    connect(efName, &QLineEdit::textChanged, this, [this] { pbOK->setEnabled(!efName->text().isEmpty()); });
    connect(efEmailaddress, &QLineEdit::textChanged, this,
            [this] { pbOK->setEnabled(gInternet::gNetworkValidateEmailAddress(efEmailaddress->text())); });
    connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(tmChange, &cTicketWait::answered, this, [this](bool ok, int code) { answered(ok, code); });
}

void wNewSubServerContact::efPassword_TextChange()
{
    // The stored password, typed again exactly.
    const bool match = efPassword->text() == gPreferences::gPref().SubServerPassword;
    efName->setEnabled(match);
    efEmailaddress->setEnabled(match);
    pbOK->setEnabled(match);
}

void wNewSubServerContact::pbOK_Action()
{
    if (gPreferences::gPref().SubServerUserName.isEmpty())
        return;
    if (efName->text().isEmpty() || efEmailaddress->text().isEmpty())
        return;
    const qint64 ticket = gQLSSServer::gQLSServerCommandPut(QStringLiteral("newcontact"),
                                                            joinFields({efName->text(), efEmailaddress->text()}));
    caNetwork->show();
    setControlsEnabled(false);
    tmChange->start(ticket);
}

void wNewSubServerContact::setControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{efPassword, efName, efEmailaddress, pbOK, pbCancel})
        w->setEnabled(on);
}

void wNewSubServerContact::answered(bool ok, int code)
{
    if (ok) {
        // Into the page without running its handlers, and into the preferences (saved when the
        // settings window closes).
        if (m_config) {
            for (const auto &[to, from] : {std::pair{m_config->efQLSSName, efName},
                                           std::pair{m_config->efQLSSEmailaddress, efEmailaddress}}) {
                const QSignalBlocker quiet(to);
                to->setText(from->text());
            }
            m_config->update();
        }
        cPreferences &pref = gPreferences::gPref();
        pref.SubServerContactInfo = efName->text();
        pref.SubServerEmailAddress = efEmailaddress->text();
        finish();
        return;
    }
    caNetwork->hide();
    QPointer<wNewSubServerContact> self(this);
    caution(gPreferences::gPref().SubServerName + QStringLiteral(": ") + loc("Server connection error"),
            cTicketWait::failureText(code));
    if (self)
        setControlsEnabled(true);
}

void wNewSubServerContact::escapePressed()
{
    if (pbCancel->isEnabled())
        finish();
}

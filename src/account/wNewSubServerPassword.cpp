#include "account/wNewSubServerPassword.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace gAccountDialogs;

namespace {

QPointer<wNewSubServerPassword> &theDialog()
{
    static QPointer<wNewSubServerPassword> dialog;
    return dialog;
}

bool inAlphabet(const QLineEdit *f)
{
    return gQLSSServer::gQLSServerNotAllowedInUserNameFilter(f->text()) == f->text();
}

} // namespace

wNewSubServerPassword *wNewSubServerPassword::openDialog()
{
    return theDialog();
}

void wNewSubServerPassword::showOn(wServerConfig *config)
{
    showSingle(theDialog(), [config] { return new wNewSubServerPassword(config); }, &wNewSubServerPassword::efOld);
}

wNewSubServerPassword::wNewSubServerPassword(wServerConfig *config)
    : cAccountDialog(config, QStringLiteral("wNewSubServerPassword"), 315, 163)
    , m_config(config)
{
    efOld = field(this, "efOld", 175, 14, 120, true);
    efNew1 = field(this, "efNew1", 175, 44, 120, true);
    efNew2 = field(this, "efNew2", 175, 74, 120, true);
    pbCancel = button(this, "pbCancel", "Cancel", 83);
    pbOK = button(this, "pbOK", "OK", 195);
    st[0] = label(this, 0, "Current password", 14);
    st[1] = label(this, 1, "New password", 44);
    st[2] = label(this, 2, "New password", 74);
    caNetwork = new cProgressWheel(this);
    caNetwork->setObjectName(QStringLiteral("caNetwork"));
    caNetwork->setGeometry(20, 126, 16, 16);
    caNetwork->hide();
    tmChange = new cTicketWait(gQLSSServer::gQLSServerEngine(), kPeriodMs, this);
    tmChange->setObjectName(QStringLiteral("tmChange"));
    efNew2->setEnabled(false);
    pbOK->setEnabled(false);

    // New passwords keep to the alphabet the settings page keeps, so every later login sends them.
    for (QLineEdit *f : {efNew1, efNew2}) {
        filterKeys(f, gQLSSServer::gQLSServerNotAllowedInUserName);
        onFocusLost(f, [this, f] {
            if (finishing() || m_inLostFocus)
                return;
            const QString clean = gQLSSServer::gQLSServerNotAllowedInUserNameFilter(f->text());
            if (clean != f->text())
                f->setText(clean);
            if (f == efNew2)
                efNew2_LostFocus();
        });
    }
    connect(efNew1, &QLineEdit::textChanged, this, [this] {
        efNew2->setEnabled(!efNew1->text().isEmpty());
        doOKEnabling();
    });
    connect(efNew2, &QLineEdit::textChanged, this, [this] { doOKEnabling(); });
    connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(tmChange, &cTicketWait::answered, this, [this](bool ok, int code) { answered(ok, code); });
}

void wNewSubServerPassword::doOKEnabling()
{
    // Exactly equal, and nothing pasted outside the alphabet.
    pbOK->setEnabled(!efNew1->text().isEmpty() && efNew1->text() == efNew2->text() && inAlphabet(efNew1));
}

void wNewSubServerPassword::efNew2_LostFocus()
{
    if (efNew1->text() == efNew2->text()) {
        doOKEnabling();
        return;
    }
    m_inLostFocus = true;
    App::instance()->ErrorText = QStringLiteral("You have to enter the new password twice the same way. Try again!");
    efNew1->clear();
    efNew2->clear();
    efNew2->setEnabled(false);
    pbOK->setEnabled(false);
    efNew1->setFocus();
    m_inLostFocus = false;
    // Shown after the focus change has finished.
    QMetaObject::invokeMethod(
        this, [] { gServer::iServerErrorDialog(QString(), QString()); }, Qt::QueuedConnection);
}

void wNewSubServerPassword::pbOK_Action()
{
    if (gPreferences::gPref().SubServerUserName.isEmpty())
        return;
    const qint64 ticket = gQLSSServer::gQLSServerCommandPut(QStringLiteral("newpassword"),
                                                            joinFields({efOld->text(), efNew1->text()}));
    caNetwork->show();
    setControlsEnabled(false);
    tmChange->start(ticket);
}

void wNewSubServerPassword::setControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{efOld, efNew1, efNew2, pbOK, pbCancel})
        w->setEnabled(on);
}

void wNewSubServerPassword::answered(bool ok, int code)
{
    if (ok) {
        if (m_config) {
            const QSignalBlocker quiet(m_config->efQLSSPassword);
            m_config->efQLSSPassword->setText(efNew2->text());
            m_config->efQLSSPassword->setFocus();
            m_config->update();
        }
        // Saved at once: the next login already needs it.
        gPreferences::gPref().SubServerPassword = efNew2->text();
        gPreferences::gPrefSave();
        finish();
        return;
    }
    caNetwork->hide();
    QPointer<wNewSubServerPassword> self(this);
    caution(gPreferences::gPref().SubServerName + QStringLiteral(": ") + loc("Server connection error"),
            cTicketWait::failureText(code));
    if (self)
        setControlsEnabled(true);
}

void wNewSubServerPassword::escapePressed()
{
    if (pbCancel->isEnabled())
        finish();
}

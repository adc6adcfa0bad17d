#include "account/wNewPassword.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace gAccountDialogs;

namespace {

QPointer<wNewPassword> &theDialog()
{
    static QPointer<wNewPassword> dialog;
    return dialog;
}

void guard(const char *tag, const std::function<void()> &fn)
{
    gApp::gAppGuard(QStringLiteral("wNewPassword/E/") + QLatin1String(tag), fn);
}

} // namespace

wNewPassword *wNewPassword::openDialog()
{
    return theDialog();
}

void wNewPassword::showOn(wServerConfig *config)
{
    showSingle(theDialog(), [config] { return new wNewPassword(config); }, &wNewPassword::efOld);
}

wNewPassword::wNewPassword(wServerConfig *config)
    : cAccountDialog(config, QStringLiteral("wNewPassword"), 315, 163)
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
    tmChange = new cTicketWait(gServer::iServerEngine(), kPeriodMs, this);
    tmChange->setObjectName(QStringLiteral("tmChange"));
    efNew2->setEnabled(false);
    pbOK->setEnabled(false);
    for (QLineEdit *f : {efNew1, efNew2})
        f->installEventFilter(this);

    connect(efNew1, &QLineEdit::textChanged, this, [this] { efNew2->setEnabled(!efNew1->text().isEmpty()); });
    // Passwords compare exactly.
    connect(efNew2, &QLineEdit::textChanged, this, [this] { pbOK->setEnabled(efNew1->text() == efNew2->text()); });
    connect(pbOK, &QPushButton::clicked, this, [this] { guard("pbOK_Action", [this] { pbOK_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(tmChange, &cTicketWait::answered, this,
            [this](bool ok, int code) { guard("tmChange_Action", [&] { answered(ok, code); }); });
}

bool wNewPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // New passwords keep to the sign-up alphabet, so every later login can send them.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier) &&
            gServer::iServerNotAllowedInUserName(key->text()))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool byUser = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        auto *f = static_cast<QLineEdit *>(watched);
        if (byUser && !finishing() && !m_inLostFocus) {
            const QString filtered = gServer::iServerNotAllowedInUserNameFilter(f->text());
            if (filtered != f->text())
                f->setText(filtered);
            if (f == efNew2)
                guard("efNew2_LostFocus", [this] { efNew2_LostFocus(); });
        }
    }
    return cAccountDialog::eventFilter(watched, event);
}

void wNewPassword::efNew2_LostFocus()
{
    if (efNew1->text() == efNew2->text()) {
        pbOK->setEnabled(true);
        return;
    }
    m_inLostFocus = true;
    App::instance()->ErrorText = QStringLiteral("You have to enter the new password twice the same way. Try again!");
    QPointer<wNewPassword> self(this);
    gServer::iServerErrorDialog(QString(), QString());
    if (!self)
        return;
    m_inLostFocus = false;
    efNew1->clear();
    efNew1->setFocus();
    efNew2->clear();
    efNew2->setEnabled(false);
    pbOK->setEnabled(false);
}

void wNewPassword::pbOK_Action()
{
    if (!accountOrAlert(this))
        return;
    const QString value = efOld->text() + QChar(4) + efNew1->text();
    const qint64 ticket = gServer::iServerCommandPut(QStringLiteral("newpassword"), value);
    caNetwork->show();
    setControlsEnabled(false);
    tmChange->start(ticket);
}

void wNewPassword::setControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{efOld, efNew1, efNew2, pbOK, pbCancel})
        w->setEnabled(on);
}

void wNewPassword::answered(bool ok, int code)
{
    if (ok) {
        // Stored and saved at once: the next login already uses it.
        cPreferences &pref = gPreferences::gPref();
        if (m_config) {
            m_config->efPassword->setText(efNew1->text());
            m_config->efPassword->setFocus();
        }
        pref.Password = efNew1->text();
        gPreferences::gPrefSave();
        finish();
        return;
    }
    caNetwork->hide();
    QPointer<wNewPassword> self(this);
    failureAlert(code);
    if (self)
        setControlsEnabled(true);
}

void wNewPassword::escapePressed()
{
    if (!tmChange->waiting())
        finish();
}

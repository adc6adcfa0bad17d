/*
 * Lays out three fields, two buttons and a hidden wheel, and takes one change request at a time
 * from OK to its answer. OK runs okPressed() of the subclass under the guard; a ticket given to
 * waitOn() locks the controls until tmChange reports, and answered() then passes on to succeeded()
 * or tellFailure(). The new-password checks work on fields 1 and 2 and need keepNewPasswordPair()
 * first, since it sets the filter they call.
 */
#include "account/cChangeDialog.h"

#include "account/cTicketWait.h"
#include "account/gAccountDialogs.h"
#include "account/wServerConfig.h"
#include "common/gAppBase.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "net/gServer.h"
#include "send/cProgressWheel.h"
#include "shell/Shell.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace gAccountDialogs;

cChangeDialog::cChangeDialog(wServerConfig *config, const QString &name, int width, int height,
                             const std::array<Field, 3> &fields, cServerEngine *engine)
    : cAccountDialog(config, name, width, height), m_config(config)
{
    // Rows stand 30 pixels apart from 14 down, at 14, 44 and 74; the labels below use the same
    // formula to stay level with their fields.
    for (size_t i = 0; i < fields.size(); ++i)
        m_fields[i] = field(this, fields[i].name, 175, 14 + 30 * int(i), fields[i].width, fields[i].masked);
    pbCancel = button(this, "pbCancel", "Cancel", width - 232, height - 40);
    pbOK = button(this, "pbOK", "OK", width - 120, height - 40);
    for (size_t i = 0; i < fields.size(); ++i)
        st[i] = label(this, int(i), fields[i].label, 14 + 30 * int(i));
    caNetwork =
        gWindow::place(new cProgressWheel(this), QStringLiteral("caNetwork"), QRect(20, height - 37, 16, 16));
    caNetwork->hide();
    tmChange = new cTicketWait(engine, kPeriodMs, this);
    tmChange->setObjectName(QStringLiteral("tmChange"));
    pbOK->setEnabled(false);

    connect(pbOK, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(objectName() + QStringLiteral("/E/pbOK_Action"), [this] { okPressed(); });
    });
    connect(pbCancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(tmChange, &cTicketWait::answered, this, [this](bool ok, int code) {
        gApp::gAppGuard(objectName() + QStringLiteral("/E/tmChange_Action"), [&] { answered(ok, code); });
    });
}

void cChangeDialog::keepNewPasswordPair(Refuse refuse, Filter filter)
{
    m_filter = filter;
    QLineEdit *first = m_fields[1];
    QLineEdit *second = m_fields[2];
    second->setEnabled(false);
    for (QLineEdit *f : {first, second}) {
        filterKeys(f, refuse);
        onFocusLost(f, [this, f, second] {
            // Closing the dialog and the refocusing in newPasswordLeft() also take the focus from
            // a field; neither counts as the user leaving it.
            if (finishing() || m_inLostFocus)
                return;
            const QString clean = m_filter(f->text());
            // Written back only when it differs, because setText() drops the undo history and
            // moves the cursor to the end.
            if (clean != f->text())
                f->setText(clean);
            if (f == second)
                newPasswordLeft();
        });
    }
    connect(first, &QLineEdit::textChanged, this, [this, first, second] {
        second->setEnabled(!first->text().isEmpty());
        newPasswordOKEnabling();
    });
    connect(second, &QLineEdit::textChanged, this, [this] { newPasswordOKEnabling(); });
}

void cChangeDialog::newPasswordOKEnabling()
{
    // Exactly equal, and nothing pasted outside the alphabet.
    const QString text = m_fields[1]->text();
    pbOK->setEnabled(!text.isEmpty() && text == m_fields[2]->text() && m_filter(text) == text);
}

// Two empty fields count as equal, so leaving them brings no message; OK stays off through the
// test for emptiness.
void cChangeDialog::newPasswordLeft()
{
    QLineEdit *first = m_fields[1];
    QLineEdit *second = m_fields[2];
    if (first->text() == second->text()) {
        newPasswordOKEnabling();
        return;
    }
    m_inLostFocus = true;
    Shell::instance()->ErrorText =
        QStringLiteral("You have to enter the new password twice the same way. Try again!");
    first->clear();
    second->clear();
    second->setEnabled(false);
    pbOK->setEnabled(false);
    first->setFocus();
    m_inLostFocus = false;
    // Shown after the focus change has finished.
    QMetaObject::invokeMethod(
        this, [] { gServer::iServerErrorDialog(QString(), QString()); }, Qt::QueuedConnection);
}

// A ticket of 0 may come in too: tmChange answers it as a failure at its first tick, so the
// controls return by the usual path.
void cChangeDialog::waitOn(qint64 ticket)
{
    caNetwork->show();
    setControlsEnabled(false);
    tmChange->start(ticket);
}

void cChangeDialog::setControlsEnabled(bool on)
{
    // The fields go before OK: switching off the one with the focus can run its focus-lost
    // handler, which may enable OK again. Setting pbOK afterwards has the last word.
    for (QWidget *w : m_fields)
        w->setEnabled(on);
    pbOK->setEnabled(on);
    pbCancel->setEnabled(on);
}

void cChangeDialog::answered(bool ok, int code)
{
    // Success leaves the wheel turning and the controls off; what happens to the dialog is up to
    // succeeded().
    if (ok) {
        succeeded();
        return;
    }
    caNetwork->hide();
    // Telling the failure may let events run, and the dialog deletes itself on close, so its
    // members are touched afterwards only if it still exists.
    QPointer<cChangeDialog> self(this);
    tellFailure(code);
    if (self)
        setControlsEnabled(true);
}

void cChangeDialog::escapePressed()
{
    if (!tmChange->waiting())
        finish();
}

cContactChange::cContactChange(wServerConfig *config, const QString &name, cServerEngine *engine)
    : cChangeDialog(config, name, 430, 163,
                    {{{"efPassword", "Password", 120, true},
                      {"efName", "Name", 240, false},
                      {"efEmailaddress", "Emailaddress", 240, false}}},
                    engine)
{
    efPassword = fieldAt(0);
    efName = fieldAt(1);
    efEmailaddress = fieldAt(2);
}

cPasswordChange::cPasswordChange(wServerConfig *config, const QString &name, cServerEngine *engine)
    : cChangeDialog(config, name, 315, 187,
                    {{{"efOld", "Current password", 120, true},
                      {"efNew1", "New password", 120, true},
                      {"efNew2", "New password", 120, true}}},
                    engine)
{
    // The two new-password rows must keep positions 1 and 2, where keepNewPasswordPair() looks for
    // them.
    efOld = fieldAt(0);
    efNew1 = fieldAt(1);
    efNew2 = fieldAt(2);
    // The last field ends at 94 (74 + 20) and the buttons start at 147 (187 - 40), so the rule
    // fits between them, from 102 to 130.
    stRule =
        new cInfoLabel(this, QStringLiteral("stRule"),
                       gApp::loc(QStringLiteral("Letters and digits only; other characters are left out.")),
                       11, false, QColor(0, 0, 0), QRect(20, 102, 275, 28), true);
    stRule->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

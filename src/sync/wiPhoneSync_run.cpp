// The copy run of the phone sync window: log on, fetch the phone's Notes database, write the notes of
#include "common/LogCategories.h"
// the marked categories into it, put it back, switch the fonts and log off. The session's progress
// is polled every 234 ms; each step marks its status as taken before it acts.
#include "sync/wiPhoneSync.h"

#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"
#include "sync/ciPhoneShell.h"
#include "sync/giPhone.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

void wiPhoneSync::setFieldsEnabled(bool enabled)
{
    efIP->setEnabled(enabled);
    efUser->setEnabled(enabled);
    efPassword->setEnabled(enabled);
}

void wiPhoneSync::bbCopy_Action()
{
    if (m_running)
        return;
    ciPhoneShell *shell = session();
    if (!shell)
        return;
    stStatus->clear();
    // The inputs reach sftp as one argument each; anything that could act as an option or a
    // terminal command is refused here.
    if (!giPhone::iPhoneAddressValid(efIP->text()) || !giPhone::iPhoneUserValid(efUser->text()) ||
        !giPhone::iPhonePasswordValid(efPassword->text())) {
        stStatus->setText(gApp::gAppLocalizeGet("Address or user name not usable!"));
        return;
    }
    m_running = true;
    setFieldsEnabled(false);
    bbCopy->setEnabled(false);
    pbarTransfer->setRange(0, 0);
    pbarTransfer->show();
    shell->user = efUser->text();
    shell->password = efPassword->text();
    shell->ip = efIP->text();
    shell->font2use = rbArial->isChecked() ? QStringLiteral("Arial") : QStringLiteral("MarkerFelt");
    shell->Run();
    tmTransfer->start();
}

void wiPhoneSync::gather()
{
    zOrovGlobals::zOrovDimOverlayOff(false);
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    pbarTransfer->setRange(0, std::max<int>(int(windows.size()) - 1, 0));
    int i = 0;
    for (const QPointer<NoteWindowBase> &window : windows) {
        pbarTransfer->setValue(i++);
        // Every note takes part, also those the show filter hides.
        if (!window || !window->Note)
            continue;
        if (!CategoriesGlobals::CategoriesGetSync(window->Note->Category))
            continue;
        if (!giPhone::iPhoneCreateNewNote(*window->Note)) {
            giPhone::iPhoneAbortDB();
            return;
        }
    }
    pbarTransfer->setRange(0, 0);
}

void wiPhoneSync::tmTransfer_Action()
{
    ciPhoneShell *shell = session();
    if (!shell) {
        tmTransfer->stop();
        return;
    }

    // A. The phone's database is here.
    if (shell->status_getnotefile == 2) {
        stStatus->clear();
        shell->status_getnotefile = 3;
        if (!giPhone::iPhoneOpenDB()) {
            gApp::gAppLogInfo(lcSync(), QStringLiteral("Phone sync: ") + giPhone::iPhoneDBError());
            shell->Logoff();
            m_endStatus = gApp::gAppLocalizeGet("Notes database not usable!");
            m_loggingOffAfterFailure = true;
            return;
        }
        gather();
        if (!giPhone::iPhoneDBIsOpen() || !giPhone::iPhoneCloseDB()) {
            gApp::gAppLogInfo(lcSync(), QStringLiteral("Phone sync: ") + giPhone::iPhoneDBError());
            giPhone::iPhoneAbortDB();
            shell->Logoff();
            m_endStatus = gApp::gAppLocalizeGet("Notes database not usable!");
            m_loggingOffAfterFailure = true;
            return;
        }
        shell->cmd_PutNoteFile();
    }

    // B. The database is back on the phone: log off.
    if (shell->status_putnotefile == 2) {
        shell->status_putnotefile = 3;
        m_endStatus.clear();
        shell->Logoff();
    }
    if ((shell->status_putnotefile == 3 || m_loggingOffAfterFailure) && shell->status_logoff == 1) {
        endRun(m_endStatus, efIP);
        return;
    }

    // C. The phone refused the password.
    if (shell->status_permissiondenied == 1) {
        endRun(QStringLiteral("Permission denied!"), efPassword);
        return;
    }

    // D. The session ended on its own: say why.
    if (shell->status_ended != ciPhoneShell::Ended::None) {
        const ciPhoneShell::Ended reason = shell->status_ended;
        endRun(ciPhoneShell::endedText(reason), efIP);
        if (reason == ciPhoneShell::Ended::HostKey) {
            const QString file = giPhone::iPhoneKnownHostsFile();
            gAlert::message(
                gAlert::Icon::Critical, gApp::gAppLocalizeGet("Host key changed!"),
                gApp::gAppLocalizeGet("The phone answered with another key than the one remembered in:") +
                    QLatin1Char('\n') + file + QLatin1Char('\n') +
                    gApp::gAppLocalizeGet("If the phone was set up anew, remove its old key with:") +
                    QLatin1Char('\n') + QStringLiteral("ssh-keygen -f \"") + file + QStringLiteral("\" -R ") +
                    efIP->text(),
                this);
        }
    }
}

void wiPhoneSync::endRun(const QString &status, QWidget *focus)
{
    tmTransfer->stop();
    pbarTransfer->hide();
    pbarTransfer->setRange(0, 100);
    setFieldsEnabled(true);
    stStatus->setText(status);
    focus->setFocus();
    m_running = false;
    m_loggingOffAfterFailure = false;
    m_endStatus.clear();
    iPhoneShellCreate();
    updateCopyEnabled();
    emit runEnded();
    if (m_closeAfterPut) {
        m_closeAfterPut = false;
        close();
    }
}

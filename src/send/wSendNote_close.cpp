// The send window: closing it, and the questions before a typed note is lost.
#include "send/wSendNote.h"

#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "send/cSendRun.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

// Decides whether a send window may go away, and takes it out of service when it does. One test,
// whether the note holds text the user typed, feeds both questions: closeAsked() asks about this
// window and then sends, closes or keeps it, while askBeforeQuit() asks once for the open windows
// together. A window can vanish while its alert stands, so both hold windows through QPointer and
// check again after the answer. doClose() stops the timers and lets go of the run; Event_Close()
// runs it again before the window's bookkeeping.
bool wSendNote::holdsTypedText() const
{
    // The text the window opened with (a forwarded or quoted note) is nobody's typing until the
    // user changes it.
    const QString message = efNote->toPlainText();
    // Spaces and line breaks alone count as empty. If the window opened with "> Hi", leaving it
    // gives false, "> Hi, yes" gives true, and deleting it all gives false.
    return !message.trimmed().isEmpty() && message != m_openedText;
}

wSendNote::CloseAnswer wSendNote::askBeforeClose()
{
    if (!holdsTypedText())
        return CloseAnswer::Close;
    gAlert::Request request;
    request.icon = gAlert::Icon::Question;
    request.message = gApp::gAppLocalizeGet(QStringLiteral("Send this note before closing the window?"));
    request.explanation =
        gApp::gAppLocalizeGet(QStringLiteral("If you discard it, the text you typed is lost."));
    request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("Send")),
                       gApp::gAppLocalizeGet(QStringLiteral("Discard")),
                       gApp::gAppLocalizeGet(QStringLiteral("Cancel"))};
    request.cancelButton = 2;
    request.parent = this;
    const QPointer<wSendNote> self(this);
    m_askingClose = true;
    const int answer = gAlert::show(request);
    // No member, m_askingClose included, may be touched before this test.
    if (!self)
        return CloseAnswer::Keep;
    m_askingClose = false;
    switch (answer) {
    case 0: return CloseAnswer::Send;
    case 1: return CloseAnswer::Close;
    // Cancel is index 2; any answer other than 0 or 1 lands here too and keeps the window with its
    // text.
    default: return CloseAnswer::Keep;
    }
}

// Returns false only when the user keeps the window. True also covers a window already gone and a
// note passed to doSend(), so it does not tell whether the window still exists.
bool wSendNote::closeAsked()
{
    const QPointer<wSendNote> self(this);
    const CloseAnswer answer = askBeforeClose();
    if (!self)
        return true;
    if (answer == CloseAnswer::Send) {
        // The window closes after the send, unless the preferences keep it open.
        doSend();
        return true;
    }
    if (answer == CloseAnswer::Keep)
        return false;
    doClose();
    close();
    return true;
}

bool wSendNote::askBeforeQuit()
{
    // A second quit while the question stands (the tray's menu) changes nothing.
    static bool asking = false;
    if (asking)
        return false;
    QList<QPointer<wSendNote>> typed;
    for (wSendNote *w : openWindows()) {
        if (w->holdsTypedText())
            typed.append(w);
    }
    if (typed.isEmpty())
        return true;
    const qsizetype count = typed.size();
    gAlert::Request request;
    request.icon = gAlert::Icon::Question;
    request.message = count == 1
                          ? gApp::gAppLocalizeGet(QStringLiteral("Quit and lose the note you have not sent?"))
                          : gApp::fillIn(gApp::gAppLocalizeGet(
                                             QStringLiteral("Quit and lose the ^0 notes you have not sent?")),
                                         {QString::number(count)});
    request.explanation =
        count == 1
            ? gApp::gAppLocalizeGet(QStringLiteral("Its send window still holds the text you typed."))
            : gApp::gAppLocalizeGet(QStringLiteral("Their send windows still hold the texts you typed."));
    request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("Go Back")),
                       gApp::gAppLocalizeGet(QStringLiteral("Quit Anyway"))};
    request.cancelButton = 0;
    request.parent = typed.constFirst();
    // Resets the flag on both ways out below; left set, one Go Back would block every later quit.
    const QScopedValueRollback<bool> standing(asking, true);
    if (gAlert::show(request) == 1)
        return true;
    for (const QPointer<wSendNote> &w : std::as_const(typed)) {
        if (w && !w->m_closed) {
            w->show();
            w->raise();
            w->activateWindow();
            break;
        }
    }
    return false;
}

bool wSendNote::_miCloseWindow_Action()
{
    closeAsked();
    return true;
}

void wSendNote::Event_Close()
{
    doClose();
    gPreferences::gPrefSave();
    gWindow::gWinCoordSet(QStringLiteral("sendnote"), this);
    // Clearing the flag keeps a repeated close event from lowering the shared counter twice for
    // one window.
    if (m_counted) {
        m_counted = false;
        gWindow::gPrefSetStaggerCounter(std::max(0, gWindow::gPrefStaggerCounter() - 1));
    }
    gWindow::gWinInfoRemove(QStringLiteral("wSendNote"));
    Shell::instance()->doWindowsMenuRemove(this);
}

void wSendNote::doClose()
{
    for (QTimer *t : {tmBonjourBrowse, tmCursorInNote, tmRefresh, tmSendBonjour, tmSendBonjourGroup,
                      tmSendNOTESMTP, tmSendNOTESMTPSSL, tmSendReady, tmSendServer, tmSendSMS, tmSendSMSSMTP,
                      tmSendSMSXML, tmSendSubServer, tmSubServerUserlistUpdate})
        t->stop();
    // The window's own transfers (SMTP, HTTP) stop; what was handed to a transport stays watched
    // by the run, which still reports it.
    if (m_run) {
        // Disconnected first, so nothing the run emits from windowClosed() reaches this window.
        // The null pointer then makes a second doClose() skip this block.
        disconnect(m_run, nullptr, this, nullptr);
        m_run->windowClosed();
        m_run = nullptr;
    }
}

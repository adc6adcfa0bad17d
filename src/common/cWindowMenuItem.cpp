/*
 * Ties a menu action to a window through a guarded pointer, so an entry that outlives its window
 * does nothing when chosen. Triggering it runs Event_Action under gAppGuard, so no exception
 * escapes into Qt's event loop.
 */
#include "common/cWindowMenuItem.h"

#include "common/gAppBase.h"

#include <QWidget>

cWindowMenuItem::cWindowMenuItem(QWidget *window, QObject *parent) : QAction(parent), mWnd(window)
{
    if (window)
        setText(window->windowTitle());
    connect(this, &QAction::triggered, this, [this] {
        gApp::gAppGuard(QStringLiteral("cWindowMenuItem/E/Action"), [this] { Event_Action(); });
    });
}

bool &cWindowMenuItem::ActivationViaMenu()
{
    static bool on = false;
    return on;
}

bool cWindowMenuItem::IsWindow(const QWidget *window) const
{
    return window && mWnd == window;
}

bool cWindowMenuItem::Event_Action()
{
    if (!mWnd)
        return false;
    // Note windows title themselves with the word "Note" and a comma.
    const QString firstField = mWnd->windowTitle().section(QLatin1Char(','), 0, 0);
    // Raised before activateWindow, so the flag is already set when the note's activation reads
    // it.
    if (firstField.compare(gApp::gAppLocalizeGet(QStringLiteral("Note")), Qt::CaseInsensitive) == 0)
        ActivationViaMenu() = true;
    mWnd->show();
    mWnd->raise();
    mWnd->activateWindow();
    return false;
}

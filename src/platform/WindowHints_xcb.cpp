/*
 * Sets the skip-taskbar and skip-pager states on a window by writing its _NET_WM_STATE property
 * over Qt's own X11 connection. Without such a connection, as on another platform, it returns with
 * nothing done.
 */
#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace WindowHints {

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The reply is allocated by xcb and the caller's to free; freeing null is harmless.
    free(reply);
    return value;
}

} // namespace

void setSkipTaskbar(QWidget *window)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    // winId() creates the native window when there is none yet, so the property can be set before
    // the first show.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;
    // Before the window is mapped the state is a property; Qt keeps what it finds there.
    const xcb_atom_t hints[] = {skipTaskbar, skipPager};
    // Appending keeps the states already in the property.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 2, hints);
    xcb_flush(connection);
}

} // namespace WindowHints

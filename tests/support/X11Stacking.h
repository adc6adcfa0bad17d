#pragma once

// What the tests on an X server with a window manager ask of the X server directly.
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QList>
#include <QWidget>

#include <cstdlib>

#include <poll.h>

namespace QuilletTest {

inline xcb_connection_t *x11Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

inline xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Asks the window manager, after everything this program asked of the X server so far, for the
// frame of a window it does not manage. It handles its requests in turn, so once the answer is
// there, every map it was asked for before was handled, its placement of the window included.
// On a connection of the test's own, the answer is waited for there (waitForAnswer), which runs
// none of the program's event loop.
class WindowManagerSync
{
public:
    explicit WindowManagerSync(xcb_connection_t *own = nullptr) : m_c(own ? own : x11Connection())
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_probe = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, own ? XCB_CW_EVENT_MASK : 0,
                          own ? &events : nullptr);
        m_request = atom(m_c, "_NET_REQUEST_FRAME_EXTENTS");
        m_extents = atom(m_c, "_NET_FRAME_EXTENTS");
    }
    ~WindowManagerSync() { xcb_destroy_window(m_c, m_probe); }
    Q_DISABLE_COPY_MOVE(WindowManagerSync)

    void ask()
    {
        xcb_delete_property(m_c, m_probe, m_extents);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_probe;
        message.type = m_request;
        xcb_send_event(m_c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
    }
    bool answered() const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_probe, m_extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        const bool there = reply && reply->value_len == 4;
        std::free(reply);
        return there;
    }
    // Whether the answer to the last ask came within the time (on a connection of the test's own).
    bool waitForAnswer(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
                const bool answer = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                                    property->window == m_probe && property->atom == m_extents &&
                                    property->state == XCB_PROPERTY_NEW_VALUE;
                std::free(event);
                if (answer)
                    return true;
            }
            pollfd readable{xcb_get_file_descriptor(m_c), POLLIN, 0};
            if (poll(&readable, 1, int(deadline.remainingTime())) < 0 || xcb_connection_has_error(m_c))
                return false;
        }
        return false;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_probe = XCB_WINDOW_NONE;
    xcb_atom_t m_request = XCB_ATOM_NONE;
    xcb_atom_t m_extents = XCB_ATOM_NONE;
};

// The top-level windows of the X server's root window, bottom first, as the X server stacks them:
// with a window manager its frames, each holding the client window it frames.
inline QList<xcb_window_t> stackedOnRoot()
{
    xcb_connection_t *c = x11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<xcb_window_t> stacked;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return stacked;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        stacked << children[i];
    std::free(tree);
    return stacked;
}

// The window of the root that holds the widget's window: its frame under a window manager, else
// its own window.
inline xcb_window_t topOnRoot(const QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t at = xcb_window_t(window->winId());
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root)
            return at;
        at = parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace QuilletTest

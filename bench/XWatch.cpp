/*
 * Follows the windows of an X display as a client of its own and answers questions about them. The
 * constructor asks the server for events on the root window, and pump reads those that have come
 * and updates a table of windows and a set of frames. The counts by width read that table, so they
 * are only as fresh as the last pump. The selection and focus questions go to the server when
 * asked, though the focus answer still ends in the table. Two free functions serve the client
 * being measured: its processor time and its environment.
 */
#include "XWatch.h"

#include <QFile>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

#include <poll.h>
#include <unistd.h>

XWatch::XWatch(const QByteArray &display)
{
    m_c = xcb_connect(display.constData(), nullptr);
    // A failed connection leaves the rest of the setup undone; the object still has to be
    // disconnected, which the destructor does.
    if (xcb_connection_has_error(m_c))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_root = screen->root;
    m_screenWidth = screen->width_in_pixels;
    m_screenHeight = screen->height_in_pixels;
    // The first flag reports the creation, moves, mapping and end of the root's direct children,
    // the second changes to the root's own properties.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_ACTIVE_WINDOW";
    // The 0 has the server make the atom if nobody has used the name yet, so the watch can start
    // before any window manager sets the property.
    if (auto *atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr)) {
        m_activeAtom = atom->atom;
        std::free(atom);
    }
    xcb_flush(m_c);
}

XWatch::~XWatch()
{
    xcb_disconnect(m_c);
}

bool XWatch::ownerOf(const char *selection)
{
    auto *atom =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(selection)), selection), nullptr);
    if (!atom)
        return false;
    auto *owner = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

// Waits up to ms for the connection to have something to read, then handles every queued event
// without waiting again.
void XWatch::pump(int ms)
{
    pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
    ::poll(&fd, 1, ms);
    std::vector<xcb_window_t> reparented;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
        // The top bit marks an event sent by another client; without it both kinds reach the same
        // case. Errors have type 0 and fall to the default, for instance when a window was gone
        // before its events could be asked for.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            // The next client often gets the identifiers of the one before: a window made
            // under an identifier already listed is a new window, watched from its start.
            if (e->parent == m_root) {
                m_windows[e->window] = {e->width, false, e->x, e->y, e->height};
                // A frame that had this identifier before must not keep the new window out of the
                // counts.
                m_frames.erase(e->window);
                // The root's events stop covering a window once a window manager moves it into a
                // frame, so its events are asked for on the window itself. Until then some arrive
                // twice, which changes nothing: the cases for a listed window set or erase values.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(m_c, e->window, XCB_CW_EVENT_MASK, &mask);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (auto it = m_windows.find(e->window); it != m_windows.end()) {
                it->second.width = e->width;
                it->second.x = e->x;
                it->second.y = e->y;
                it->second.height = e->height;
            }
            break;
        }
        case XCB_MAP_NOTIFY:
            if (auto it = m_windows.find(reinterpret_cast<xcb_map_notify_event_t *>(event)->window);
                it != m_windows.end())
                it->second.mapped = true;
            break;
        case XCB_UNMAP_NOTIFY:
            if (auto it = m_windows.find(reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window);
                it != m_windows.end())
                it->second.mapped = false;
            break;
        case XCB_REPARENT_NOTIFY: {
            auto *e = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
            if (e->parent != m_root) {
                // A frame is itself a child of the root and so is in the table too; marking it
                // keeps one framed client from counting as two windows.
                m_frames.insert(e->parent);
                reparented.push_back(e->window);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // Counts each write of the property, even one that leaves the same window active.
            if (e->window == m_root && e->atom == m_activeAtom && m_activeAtom != XCB_ATOM_NONE)
                ++m_activeChanges;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window;
            m_windows.erase(window);
            m_frames.erase(window);
            break;
        }
        default: break;
        }
        std::free(event);
    }
    // A client reparented before its own events were asked for may have been mapped unseen.
    for (xcb_window_t window : reparented) {
        auto *attributes =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr);
        // A window already destroyed has no attributes or no entry, and is skipped. One that is
        // mapped inside a frame not yet mapped counts as mapped.
        if (auto it = m_windows.find(window); attributes && it != m_windows.end())
            it->second.mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
    }
    xcb_flush(m_c);
}

int XWatch::mappedOfOneWidth() const
{
    std::map<int, int> byWidth;
    int most = 0;
    for (const auto &entry : m_windows) {
        // Each window raises the count of its width, and the highest count reached is the answer:
        // widths 250, 250, 250 and 40 give 3.
        if (shows(entry.second) && !m_frames.count(entry.first))
            most = std::max(most, ++byWidth[entry.second.width]);
    }
    return most;
}

int XWatch::mappedOfWidth(int width) const
{
    int n = 0;
    for (const auto &entry : m_windows)
        n += shows(entry.second) && entry.second.width == width && !m_frames.count(entry.first) ? 1 : 0;
    return n;
}

bool XWatch::focusOnMappedOfWidth(int width)
{
    auto *focus = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
    xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    // A client may focus a window inside its top-level one: climb to the window the watch knows.
    for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != m_root; ++depth) {
        if (const auto it = m_windows.find(window); it != m_windows.end() && !m_frames.count(window))
            return shows(it->second) && it->second.width == width;
        auto *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, window), nullptr);
        window = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
    }
    return false;
}

bool XWatch::shows(const Window &w) const
{
    // At least one pixel must lie on the screen: a window 200 wide at x -200 ends at 0 and doesn't
    // show, at -199 it does. The screen's size is the one read at connection.
    return w.mapped && w.x + w.width > 0 && w.y + w.height > 0 && w.x < m_screenWidth && w.y < m_screenHeight;
}

double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The program's name stands in parentheses and may hold spaces or parentheses itself, so the
    // split starts after the last closing one.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line; the list starts at field 3.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    // User and system time together, in clock ticks: at 100 ticks a second, 250 ticks are 2500 ms,
    // and steps under 10 ms can't be seen.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QProcessEnvironment xClientEnvironment(const QByteArray &display)
{
    // Starts from this process's environment, so folders redirected earlier with qputenv reach the
    // client as well.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Together with the platform set above, this keeps the client on the given X display even when
    // run from a Wayland session.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // An address under a path not meant to exist keeps the client off the user's session bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/bench-bus"));
    return env;
}

#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <map>
#include <set>
#include <vector>

// What the X server shows, watched from a connection of the benchmark's own: the client windows that
// are mapped, by width. Clients are watched themselves as well as through the root, so a window
// manager that puts them into frames of its own does not hide their maps; the frames are not
// counted. Only the server's structure events are read, the window tree is never polled.
class XWatch
{
public:
    explicit XWatch(const QByteArray &display);
    ~XWatch();
    XWatch(const XWatch &) = delete;
    XWatch &operator=(const XWatch &) = delete;

    bool ok() const { return !xcb_connection_has_error(m_c); }
    // Whether a client owns the selection (a window manager "WM_S0", a tray, a compositor).
    bool ownerOf(const char *selection);
    // Reads what arrived, waiting at most `ms` for the first event.
    void pump(int ms);
    // The most mapped client windows that share one width (notes that size themselves).
    int mappedOfOneWidth() const;
    int mappedOfWidth(int width) const;
    // Whether the keyboard focus is on a mapped client window of that width (or inside one): a key
    // typed now reaches a window that shows.
    bool focusOnMappedOfWidth(int width);
    // How often the window manager named another active window (_NET_ACTIVE_WINDOW on the root)
    // since the watch began: each change of focus costs the X server and the client work.
    int activeWindowChanges() const { return m_activeChanges; }

private:
    struct Window
    {
        int width = 0;
        bool mapped = false;
        int x = 0, y = 0, height = 0; // relative to the parent: the root, or a window manager's frame
    };
    // Mapped, and (on a bare server, where the root is the parent) inside the screen: a window
    // waiting above the screen for its place is not visible yet.
    bool shows(const Window &w) const;

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::map<xcb_window_t, Window> m_windows;
    std::set<xcb_window_t> m_frames;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    int m_activeChanges = 0;
};

// A display (or a client of it) is quiet once it used under 2% of a core for a whole second.
constexpr qint64 kQuietWindowMs = 1000;
constexpr double kQuietCpuMs = 20;

// A process's CPU time (user and system) in milliseconds, -1 when it cannot be read.
double cpuMs(qint64 pid);

// The environment of a side the benchmark starts: a client of that X display, with no session bus
// (it reaches no other program, and no running copy takes its start over).
QProcessEnvironment xClientEnvironment(const QByteArray &display);

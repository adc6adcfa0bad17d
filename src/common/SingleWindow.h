#pragma once

#include <QPointer>

// The base of a window of which at most one is open: it holds the one open window and does the
// make-it-or-find-it chore. A window `wName : public QWidget, public SingleWindow<wName>` gets
// `wName::openInstance()` (the open one, or null; never makes one) and defines its own
// `wName::instance()` through `openOrMake`; how it is shown (show, open as a sheet, which field takes
// the focus) stays in the window. The slot empties by itself when the window is deleted.
template <class Window> class SingleWindow
{
public:
    // The open window, or null.
    static Window *openInstance() { return slot().data(); }

    // The open window; else `make()` builds one, which is kept before `opened` runs on it, so its
    // Open steps already find it as the open one.
    template <class Make> static Window *openOrMake(Make make)
    {
        return openOrMake(make, [](Window *) {});
    }
    template <class Make, class Opened> static Window *openOrMake(Make make, Opened opened)
    {
        if (Window *open = openInstance())
            return open;
        Window *made = make();
        slot() = made;
        opened(made);
        return made;
    }

    // Brings the open window to the front and returns it; null when none is open.
    static Window *raiseOpen()
    {
        Window *open = openInstance();
        if (open)
            open->raise();
        return open;
    }

    // Shows the window, in front and active.
    static Window *toFront(Window *window)
    {
        window->show();
        window->raise();
        window->activateWindow();
        return window;
    }

    // Lets go of the open window before it is gone, so it is no longer found while it closes.
    static void forget() { slot().clear(); }

protected:
    SingleWindow() = default;

private:
    // One slot per window class in the program (an inline function's static).
    static QPointer<Window> &slot()
    {
        static QPointer<Window> open;
        return open;
    }
};

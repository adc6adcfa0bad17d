#pragma once

class QColor;
class QImage;
class QWidget;

// What the note windows need of the window system beyond Qt: whether per-pixel transparency
// reaches the screen, and keeping the many small note windows out of task bars and pagers.
namespace NoteWindowSystem {

// True when a compositing manager runs, so the clear parts of a translucent window show what lies
// beneath. Systems without this test count as composited.
bool compositorRunning();

// Before the application object exists: a Wayland session that also offers X11 runs the program on
// X11, because Wayland lets no program place its windows and notes live by their places. An
// explicit QT_QPA_PLATFORM is left alone.
void choosePlatform();

// Asks the window manager to list the window in no task bar and no pager. Does nothing where the
// window system has no such request (said once in the trace log).
void keepOffTaskbar(QWidget *window);

// Until the window's first paint the window system fills it (within its shape) with colour instead
// of leaving what lay beneath, for a window whose first paint waits; from the first paint on it
// fills nothing, as before. Call before the window is shown. Nothing where the window system has
// no such fill.
void fillUntilPainted(QWidget *window, const QColor &colour);

// Until the window's first paint the window system shows the picture in it (the window's own look,
// drawn beforehand), so that a window whose paint comes late never shows empty or black under a
// compositor; from the first paint on it fills nothing. For a window drawn with per-pixel alpha (not
// cut to a shape); call before the window is shown. Nothing where the window system has no such fill.
void showUntilPainted(QWidget *window, const QImage &picture);
// True where showUntilPainted shows the picture (an X11 display): elsewhere a window's look drawn
// ahead of its first paint would be drawn for nothing.
bool showsUntilPainted();

// True where the program itself decides where a new window stands in the stack: an X11 display
// without a window manager. A window manager places each window it maps as it sees fit.
bool stackingIsOwn();

// At the window's next showing, just before it is mapped, puts it right under `above` (a shown
// window). Mapped under the windows already there, a window costs the X server its own visible part
// only; mapped on top of many overlapping shaped windows, it costs the visible parts of all of them
// again. Nothing where the window system has no such request, or when `above` is not shown.
void mapUnder(QWidget *window, const QWidget *above);

} // namespace NoteWindowSystem

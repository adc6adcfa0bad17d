#pragma once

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

} // namespace NoteWindowSystem

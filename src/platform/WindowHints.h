#pragma once

class QWidget;

// Hints to the window manager that Qt has no words for.
namespace WindowHints {

// Keeps the window out of the task bar and pager. Call before the window is first shown; where the
// system has no such hint nothing happens.
void setSkipTaskbar(QWidget *window);

} // namespace WindowHints

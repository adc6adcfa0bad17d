#pragma once

#include <QString>

class QWidget;

// What a send run needs of the window that started it: its messages and its status line. The send
// window implements it; the run knows nothing else of that window, and runs without one too.
class cSendRunHost
{
public:
    virtual ~cSendRunHost() = default;
    // The window; the run outlives it and stops using the host once it is gone.
    virtual QWidget *hostWindow() = 0;
    // Tells a recipient not reached, or another message of the run.
    virtual void doShowMessageDialog(const QString &message, const QString &explanation) = 0;
    // Names the stage of the delivery under way in the status line (localised: "Connecting", ...).
    virtual void showSendStage(const QString &stage) = 0;
};

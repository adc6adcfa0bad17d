#pragma once

#include <QPointer>
#include <QTimer>

class cAnimationCanvas;

// The clock of one animation view: a repeating timer, child of its view, that asks the view for its
// next step on every tick. It dies with its view, so no tick reaches a destroyed view.
class cAnimationTimer final : public QTimer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAnimationTimer)

public:
    cAnimationTimer(cAnimationCanvas *owner, int period);

protected:
    QPointer<cAnimationCanvas> Owner;

private:
    void Action();
};

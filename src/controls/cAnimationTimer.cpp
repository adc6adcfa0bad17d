/*
 * Starts a repeating timer at construction and calls the owner's Repaint on each timeout while the
 * owner still exists.
 */
#include "controls/cAnimationTimer.h"

#include "controls/cAnimationCanvas.h"

cAnimationTimer::cAnimationTimer(cAnimationCanvas *owner, int period) : QTimer(owner), Owner(owner)
{
    setInterval(period);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &cAnimationTimer::Action);
    start();
}

void cAnimationTimer::Action()
{
    if (Owner)
        Owner->Repaint();
}

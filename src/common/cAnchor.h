#pragma once

#include <QList>
#include <QRect>

class QWidget;

// A control placed at its parent's design size, with the edges that hold to the parent's same
// edges as the parent grows: a control held on both sides of an axis stretches along it, one held
// on the far side (right, bottom) only moves, one held on the near side stays.
struct cAnchor
{
    QWidget *widget = nullptr;
    QRect place; // in the parent, at the parent's design size
    bool left = true, top = true, right = false, bottom = false;

    // r with its held edges moved by the parent's growth dx, dy (negative when it shrank).
    QRect moved(QRect r, int dx, int dy) const;
};

// Places every anchored control for a parent that has grown by dx, dy from its design size.
void cAnchorLayout(const QList<cAnchor> &anchors, int dx, int dy);

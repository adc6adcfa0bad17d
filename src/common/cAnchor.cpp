/*
 * Moves and stretches controls by their parent's growth, starting from the design place every
 * time, so repeated resizes add up no drift.
 */
#include "common/cAnchor.h"

#include <QWidget>

QRect cAnchor::moved(QRect r, int dx, int dy) const
{
    if (left && right)
        r.setWidth(r.width() + dx);
    else if (right)
        r.moveLeft(r.left() + dx);
    if (top && bottom)
        r.setHeight(r.height() + dy);
    else if (bottom)
        r.moveTop(r.top() + dy);
    return r;
}

void cAnchorLayout(const QList<cAnchor> &anchors, int dx, int dy)
{
    for (const cAnchor &a : anchors)
        a.widget->setGeometry(a.moved(a.place, dx, dy));
}

/*
 * Watches its window through an event filter and moves itself back to the corner after each resize
 * or show.
 */
#include "controls/cMyGrowIcon.h"

#include <QEvent>

cMyGrowIcon::cMyGrowIcon(QWidget *window) : QSizeGrip(window), m_window(window)
{
    setObjectName(QStringLiteral("gicon"));
    if (window)
        window->installEventFilter(this);
    place();
    show();
}

void cMyGrowIcon::place()
{
    if (!m_window)
        return;
    resize(sizeHint());
    // A 16 by 16 grip in a 400 by 300 window lands at (384, 284).
    move(m_window->width() - width(), m_window->height() - height());
    raise();
}

bool cMyGrowIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QSizeGrip::eventFilter(watched, event);
}

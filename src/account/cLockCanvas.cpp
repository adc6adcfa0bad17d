/*
 * Paints one of two padlock pictures according to m_locked and turns a left press and its release
 * into clicked(). A click does not change the picture by itself; that takes a call of setLocked().
 */
#include "account/cLockCanvas.h"

#include "common/gGraph.h"

#include <QMouseEvent>
#include <QPainter>

cLockCanvas::cLockCanvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void cLockCanvas::setLocked(bool locked)
{
    m_locked = locked;
    update();
}

void cLockCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0,
                gGraph::gGraphBundlePNG2Picture(m_locked ? QStringLiteral("tbiconbiglockclosed.png")
                                                         : QStringLiteral("tbiconbiglockopened.png"),
                                                0));
}

void cLockCanvas::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the mark, so a right press during a held left one cancels the
    // click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void cLockCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts wherever the pointer is: the press started on the padlock.
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        emit clicked();
    }
    event->accept();
}

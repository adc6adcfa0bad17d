/*
 * Draws one bundle image at the widget's origin and turns a left press into the MouseDown signal,
 * leaving every other button to QWidget.
 */
#include "send/cPictureCanvas.h"

#include "common/gGraph.h"

#include <QMouseEvent>
#include <QPainter>

cPictureCanvas::cPictureCanvas(const QString &picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    // Pressing the canvas leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void cPictureCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(m_picture, 0));
}

void cPictureCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit MouseDown(event->position().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The translucent outline shown while a note is resized.
#include "notes/window/cDragOverlay.h"

#include "notes/window/cOverlayWindow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

// Draws the resize outline from public fields that the caller fills in. DoDraw turns those fields
// into a picture and hands it to the overlay window, so a changed field shows only after another
// DoDraw. Show and Hide act on the window alone and leave Visible to the caller.
cDragOverlay::cDragOverlay() : m_window(new cOverlayWindow(QRect(0, 0, 1, 1)))
{
    m_window->setObjectName(QStringLiteral("gDragOverlay"));
}

cDragOverlay::~cDragOverlay()
{
    // The window has no parent to delete it. If it is already gone, the QPointer is null and the
    // delete does nothing.
    delete m_window.data();
}

QImage cDragOverlay::outlinePicture(int width, int height, const QColor &color, bool roundEdge)
{
    // An image with a zero side would be null and could not be painted on.
    QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QColor fill = color;
    fill.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (roundEdge) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(QRectF(0, 0, width, height), 10, 10);
    } else {
        painter.drawRect(QRect(0, 0, width, height));
    }
    return picture;
}

void cDragOverlay::DoDraw()
{
    if (!m_window)
        return;
    const int width = std::max(PointWidth, 1);
    const int height = std::max(PointHeight, 1);
    m_window->setGeometry(PointLeft, PointTop, width, height);
    // Without a compositor the area could not be translucent: a 2-pixel frame shows the size.
    const QRegion frame = QRegion(0, 0, width, height) - QRegion(2, 2, width - 4, height - 4);
    m_window->setPicture(outlinePicture(width, height, FillColor, RoundEdge), frame);
}

void cDragOverlay::DoClear()
{
    if (!m_window)
        return;
    m_window->setPicture(QImage());
}

void cDragOverlay::Show()
{
    if (!m_window)
        return;
    m_window->showOverlay();
}

void cDragOverlay::Hide()
{
    if (!m_window)
        return;
    m_window->hideOverlay();
    // After this the window holds no picture, so DoDraw must come before the next Show.
    DoClear();
}

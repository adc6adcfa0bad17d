/*
 * Lets the user drag out a rectangle on a veiled screen and reports it in global coordinates.
 * Showing the overlay grabs the mouse; press, move and release then update a start point and a
 * current point local to the widget. Each change renders a complete picture that paintEvent just
 * copies. Release closes the overlay, marks the coordinates ready and emits ready.
 */
#include "options/cTrackOverlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

cTrackOverlay::cTrackOverlay(const QRect &screen, bool composited, const QImage &screenGrab, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint),
      m_origin(screen.topLeft()), m_composited(composited), m_grab(screenGrab)
{
    setObjectName(QStringLiteral("cTrackOverlay"));
    // With compositing the desktop shows through the translucent window; without it, the grabbed
    // screen image is drawn as the backdrop.
    setAttribute(Qt::WA_TranslucentBackground, composited);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The object outlives close, so its coordinates can still be read after the drag.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::CrossCursor);
    setGeometry(screen);
    m_picture = picture(size(), QRect(), m_composited, m_grab);
}

cTrackOverlay::~cTrackOverlay() = default;

QImage cTrackOverlay::picture(const QSize &size, const QRect &signedArea, bool composited,
                              const QImage &screenGrab)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (!composited && !screenGrab.isNull())
        p.drawImage(0, 0, screenGrab);
    // The veil: grey 0.2 at alpha 0.2.
    p.fillRect(image.rect(), QColor(51, 51, 51, 51));
    // The size is signed, and both sides must exceed 20: a drag from (100,100) to (130,125) gives
    // 30 by 25 and is outlined, while one to (80,125) gives width -20 and shows the veil alone.
    if (signedArea.width() > 20 && signedArea.height() > 20) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(signedArea), 10, 10);
        p.fillPath(outline, QColor(255, 255, 255, 77));
        p.strokePath(outline, QPen(QColor(255, 255, 255), 2));
    }
    return image;
}

void cTrackOverlay::DoDraw()
{
    coordLeft = px + m_origin.x();
    coordTop = py + m_origin.y();
    // Width and height stay signed during the drag, negative when the pointer is left of or above
    // the start; MouseUp stores the normalised values.
    coordWidth = rx - px;
    coordHeight = ry - py;
    m_picture = picture(size(), QRect(px, py, rx - px, ry - py), m_composited, m_grab);
    update();
}

void cTrackOverlay::DoClear()
{
    m_picture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(Qt::transparent);
    update();
}

void cTrackOverlay::MouseDown(const QPoint &position)
{
    // Both points start at the press, so the area begins at zero size.
    px = rx = position.x();
    py = ry = position.y();
    m_pressed = true;
    DoDraw();
}

void cTrackOverlay::MouseDragged(const QPoint &position)
{
    if (!m_pressed)
        return;
    rx = position.x();
    ry = position.y();
    DoDraw();
}

void cTrackOverlay::MouseUp(const QPoint &position)
{
    // A release without a preceding left press is ignored and leaves the overlay open.
    if (!m_pressed)
        return;
    m_pressed = false;
    rx = position.x();
    ry = position.y();
    DoClear();
    // Normalises a drag in any direction: with the origin at (1920,0), a press at (300,200) and
    // release at (100,260) give left 2020, top 200, width 200, height 60.
    coordLeft = std::min(px, rx) + m_origin.x();
    coordTop = std::min(py, ry) + m_origin.y();
    coordWidth = std::abs(rx - px);
    coordHeight = std::abs(ry - py);
    releaseMouse();
    close();
    // Set after all four coordinates and before the signal, so a receiver finds a complete result.
    coordReady = true;
    emit ready();
}

void cTrackOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces pixels together with their alpha; blending would leave old content
    // under the translucent veil and make DoClear's transparent picture erase nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_picture);
}

void cTrackOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    coordReady = false;
    // The grab brings mouse events here even when the pointer is outside the overlay, until
    // MouseUp releases it.
    grabMouse(Qt::CrossCursor);
    DoDraw();
}

void cTrackOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        MouseDown(event->position().toPoint());
}

void cTrackOverlay::mouseMoveEvent(QMouseEvent *event)
{
    MouseDragged(event->position().toPoint());
}

void cTrackOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        MouseUp(event->position().toPoint());
}

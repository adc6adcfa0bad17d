#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// The window on which the user drags out a layer's area: it covers the main screen under a faint
// dark veil, takes the mouse, and shows the area being dragged as a light rounded rectangle. It
// publishes the area in desktop coordinates; at the release it publishes the normalised area,
// closes and raises coordReady. One press, drag and release per overlay.
class cTrackOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cTrackOverlay)

public:
    // Covers the screen rectangle (desktop coordinates). Without a compositor it paints the grab
    // of the screen it was given under its veil.
    cTrackOverlay(const QRect &screen, bool composited, const QImage &screenGrab, QWidget *parent = nullptr);
    ~cTrackOverlay() override;

    // Positions relative to the overlay; the coord values add the screen's origin.
    int px = 0;
    int py = 0;
    int rx = 0;
    int ry = 0;
    int coordLeft = 0;
    int coordTop = 0;
    int coordWidth = 0;
    int coordHeight = 0;
    bool coordReady = false;

    void DoDraw();
    void DoClear();
    // The events, callable as the toolkit would deliver them (positions relative to the overlay).
    void MouseDown(const QPoint &position);
    void MouseDragged(const QPoint &position);
    void MouseUp(const QPoint &position);

    // The overlay's picture for a signed area (relative to the overlay), veil and shape.
    static QImage picture(const QSize &size, const QRect &signedArea, bool composited,
                          const QImage &screenGrab);

signals:
    void ready();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_origin;
    bool m_composited = true;
    bool m_pressed = false;
    QImage m_grab;
    QImage m_picture;
};

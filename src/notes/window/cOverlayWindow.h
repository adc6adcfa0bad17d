// A floating, click-through picture over the desktop.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>

// A floating picture over the desktop: frameless, above other windows, never focused or activated,
// letting every click through, with a translucent background. It hides while the program is not
// the active one and comes back when it is again. Where no compositor blends translucent windows,
// the window is cut to the pixels given as its shape.
class cOverlayWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cOverlayWindow)

public:
    // geometry in global coordinates.
    explicit cOverlayWindow(const QRect &geometry);
    ~cOverlayWindow() override;

    // The picture (premultiplied ARGB, the window's size) and, for screens without a compositor, the
    // shape the window is cut to (empty: every pixel that is at least half opaque).
    void setPicture(const QImage &picture, const QRegion &shapeWithoutCompositor = QRegion());
    QImage picture() const { return m_picture; }

    // Shows the overlay; it hides while the program is inactive and returns with it.
    void showOverlay();
    void hideOverlay();
    bool wanted() const { return m_wanted; }

    // Whether translucent windows are blended (the window system's answer unless a check is set);
    // asked once per overlay, when it is made.
    static void setCompositorCheck(std::function<bool()> check);
    static bool compositorRunning();
    // The pixels of a picture that are at least half opaque.
    static QRegion opaqueRegion(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyShape();

    QImage m_picture;
    QRegion m_shape;
    bool m_wanted = false;
    bool m_composited = true;
};

// A floating, click-through picture over the desktop.
#include "notes/window/cOverlayWindow.h"

#include "platform/NoteWindowSystem.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>

namespace {

std::function<bool()> &compositorCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

// A tool-tip window: above the others, outside the window manager's focus and task bar, and never
// activated when shown.
cOverlayWindow::cOverlayWindow(const QRect &geometry)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(geometry);
    m_composited = compositorRunning();
    // HideOnSuspend: out of sight while another program is in front.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            hide();
        else if (m_wanted)
            show();
    });
}

cOverlayWindow::~cOverlayWindow() = default;

void cOverlayWindow::setCompositorCheck(std::function<bool()> check)
{
    compositorCheck() = std::move(check);
}

bool cOverlayWindow::compositorRunning()
{
    return compositorCheck() ? compositorCheck()() : NoteWindowSystem::compositorRunning();
}

QRegion cOverlayWindow::opaqueRegion(const QImage &picture)
{
    if (picture.isNull())
        return {};
    // Set where the picture is at least half opaque.
    return QRegion(QBitmap::fromImage(picture.createAlphaMask()));
}

void cOverlayWindow::setPicture(const QImage &picture, const QRegion &shapeWithoutCompositor)
{
    m_picture = picture;
    if (!m_composited)
        m_shape = shapeWithoutCompositor.isEmpty() ? opaqueRegion(picture) : shapeWithoutCompositor;
    applyShape();
    update();
}

void cOverlayWindow::applyShape()
{
    // With a compositor the transparent pixels let the desktop through by themselves; without one
    // the window is cut to its shape, so it never covers what lies around the drawing.
    if (m_composited) {
        clearMask();
        return;
    }
    QRegion shape = m_shape;
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1); // an empty mask would show the whole window
    setMask(shape);
}

void cOverlayWindow::showOverlay()
{
    // Shown now; hidden when the program stops being the active one (applicationStateChanged).
    m_wanted = true;
    show();
}

void cOverlayWindow::hideOverlay()
{
    m_wanted = false;
    hide();
}

void cOverlayWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

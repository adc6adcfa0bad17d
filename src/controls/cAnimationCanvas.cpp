/*
 * Plays an animation by copying one frame at a time from a vertical strip into Frame and painting
 * it while m_backdrop is set. Run() loads the strip and starts a ticker, whose calls to Repaint()
 * advance the picture until Stop() or the closing of the window ends it.
 */
#include "controls/cAnimationCanvas.h"

#include "common/gGraph.h"
#include "controls/cAnimationTimer.h"

#include <QEvent>
#include <QPainter>

cAnimationCanvas::cAnimationCanvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

cAnimationCanvas::~cAnimationCanvas() = default;

void cAnimationCanvas::Run(int left, int top, int width, int height, bool looping, int delay,
                           const QString &pictureName)
{
    Running = true;
    setGeometry(left, top, width, height);
    // Nothing is painted until the first tick sets the flag again.
    m_backdrop = false;
    update();
    Looping = looping;
    Delay = delay;
    Toggle = 0;
    Frame = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    Frame.fill(Qt::transparent);
    FrameNumber = 0;
    FramesPict = gGraph::gGraphBundlePNG2Picture(pictureName, 0);
    // Blinking needs the first frame only, so it is copied once; looping copies a frame at each
    // tick.
    if (!Looping)
        copyFrame(0);
    StartAnimation(Delay);
    show();
}

void cAnimationCanvas::dropTicker()
{
    if (Ticker) {
        Ticker->stop();
        // Cut loose from the canvas and deleted later, so a stop that comes from within the
        // ticker's own call does not destroy it midway.
        Ticker->setParent(nullptr);
        Ticker->deleteLater();
    }
    Ticker = nullptr;
}

void cAnimationCanvas::StartAnimation(int delay)
{
    dropTicker();
    Ticker = new cAnimationTimer(this, delay);
}

void cAnimationCanvas::Stop()
{
    dropTicker();
    m_backdrop = false;
    Frame = QImage();
    FramesPict = QImage();
    hide();
    Running = false;
}

void cAnimationCanvas::copyFrame(int index)
{
    if (Frame.isNull())
        return;
    const int w = Frame.width();
    const int h = Frame.height();
    Frame.fill(Qt::transparent);
    // Only the part of the frame that lies inside the strip is read; a partial last frame is clipped.
    const QRect source = QRect(0, index * h, w, h).intersected(FramesPict.rect());
    if (source.isEmpty())
        return;
    QPainter painter(&Frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), FramesPict, source);
}

void cAnimationCanvas::Repaint()
{
    if (Frame.isNull())
        return;
    if (Looping) {
        copyFrame(FrameNumber);
        m_backdrop = true;
        ++FrameNumber;
        // Wrap also when the strip's height is not a whole number of frames.
        if (FrameNumber * Frame.height() >= FramesPict.height())
            FrameNumber = 0;
    } else if (Toggle == 0) {
        m_backdrop = true;
        Toggle = 1;
    } else {
        m_backdrop = false;
        Toggle = 0;
    }
    update();
}

QImage cAnimationCanvas::shownFrame() const
{
    return m_backdrop ? Frame : QImage();
}

void cAnimationCanvas::paintEvent(QPaintEvent *)
{
    if (!m_backdrop || Frame.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, Frame);
}

void cAnimationCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Closing the window ends the run.
    QWidget *top = window();
    // The canvas may have moved to another window since the last show, so the filter moves along.
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
}

bool cAnimationCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Close && Running)
        Stop();
    // The close event is passed on, so the window still closes.
    return QWidget::eventFilter(watched, event);
}

// The highlight around the active note and the poof of a deleted one. Each is an overlay window of
// its own; nothing here waits: the fade and the poof run on timers.
#include "notes/manager/zOrovGlobals.h"

#include "common/BundleResources.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/cOverlayWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace zOrovGlobals {
namespace {

constexpr int kHighlightMs = 3000;
constexpr int kFadeStepMs = 15;
constexpr int kFirstGrey = 66;
constexpr int kFadeFrom = 70;
constexpr int kFadeTo = 250;
constexpr int kPoofFrameMs = 83; // 5 ticks of 1/60 s
constexpr int kPoofFrames = 5;
constexpr int kPoofSize = 128;

// Held through guarded pointers: the objects belong to the running application (timers are its
// children), so nothing is left for the program's exit to delete after the application has gone.
struct Highlight
{
    QPointer<cOverlayWindow> zOrovDimOverlay;
    QPointer<QTimer> zOrovDimOverlayTimer;
    QString zOrovDimOverlayInfo;
    QPointer<QTimer> fade; // runs while the frame fades out
    int fadeGrey = kFadeFrom;
    QPointer<QWidget> window; // the highlighted note window
    QElapsedTimer shownAt;
    std::function<void(int)> fadeHook;
    std::function<void(int, const QImage &)> poofHook;
};

Highlight &highlight()
{
    static Highlight h;
    return h;
}

bool squareFrame(const QString &stickytype)
{
    for (const char *type : {"Stripes", "Paper", "List"}) {
        if (stickytype.compare(QLatin1String(type), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The timer may be the caller: it goes once its signal has returned.
void dropTimer()
{
    Highlight &h = highlight();
    if (QTimer *timer = h.zOrovDimOverlayTimer.data()) {
        h.zOrovDimOverlayTimer = nullptr;
        timer->stop();
        timer->deleteLater();
    }
}

void closeOverlay()
{
    Highlight &h = highlight();
    // The fade timer may be the caller: let it go once its signal has returned.
    if (QTimer *fade = h.fade.data()) {
        h.fade = nullptr;
        fade->stop();
        fade->deleteLater();
    }
    delete h.zOrovDimOverlay.data();
    h.zOrovDimOverlay = nullptr;
    h.window = nullptr;
}

void drawFrame(int grey)
{
    Highlight &h = highlight();
    if (!h.zOrovDimOverlay)
        return;
    const QStringList info = h.zOrovDimOverlayInfo.split(QLatin1Char(','));
    const int width = info.value(3).toInt();
    const int height = info.value(4).toInt();
    h.zOrovDimOverlay->setPicture(zOrovDimOverlayFrame(info.value(0), width + 6, height + 6, grey));
}

void fadeStep()
{
    Highlight &h = highlight();
    // After the last of the 37 steps (grey 70, 75, ..., 250) the frame closes.
    if (!h.zOrovDimOverlay || h.fadeGrey > kFadeTo) {
        closeOverlay();
        return;
    }
    drawFrame(h.fadeGrey);
    if (h.fadeHook)
        h.fadeHook(h.fadeGrey);
    h.fadeGrey += 5;
}

// The fade-out of the overlay: lighter every step until it closes.
void zOrovDimOverlayFade()
{
    Highlight &h = highlight();
    h.fadeGrey = kFadeFrom;
    h.fade = new QTimer(QCoreApplication::instance());
    QObject::connect(h.fade.data(), &QTimer::timeout, [] { fadeStep(); });
    fadeStep();
    if (h.fade)
        h.fade->start(kFadeStepMs);
}

} // namespace

QImage zOrovDimOverlayFrame(const QString &stickytype, int width, int height, int grey)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The mask: white lets nothing through, grey g lets (255 - g) / 255 of the colour through.
    QImage mask(width, height, QImage::Format_Grayscale8);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        const QColor g(grey, grey, grey);
        if (squareFrame(stickytype)) {
            p.fillRect(QRect(0, 0, width, height), g);
            p.fillRect(QRect(2, 2, width - 4, height - 4), Qt::white);
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(g);
            p.drawRoundedRect(QRectF(0, 0, width, height), 15, 15);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), 13.5, 13.5);
        }
    }
    mask.invertPixels();
    QImage frame(width, height, QImage::Format_ARGB32);
    frame.fill(squareFrame(stickytype) ? Qt::black : Qt::white);
    frame.setAlphaChannel(mask);
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void zOrovDimOverlayOn(NoteWindowBase *window)
{
    Highlight &h = highlight();
    dropTimer();
    if (!window)
        return;
    const QRect frame = window->geometry();
    h.zOrovDimOverlayInfo = window->stickytype() + QLatin1Char(',') + QString::number(frame.left()) +
                            QLatin1Char(',') + QString::number(frame.top()) + QLatin1Char(',') +
                            QString::number(frame.width()) + QLatin1Char(',') +
                            QString::number(frame.height());
    closeOverlay(); // an earlier frame goes at once, fading or not
    h.zOrovDimOverlay = new cOverlayWindow(frame.adjusted(-3, -3, 3, 3));
    h.zOrovDimOverlay->setObjectName(QStringLiteral("zOrovDimOverlay"));
    h.window = window;
    h.shownAt.start();
    drawFrame(kFirstGrey);
    h.zOrovDimOverlay->showOverlay();
    h.zOrovDimOverlayTimer = new QTimer(QCoreApplication::instance());
    h.zOrovDimOverlayTimer->setSingleShot(true);
    QObject::connect(h.zOrovDimOverlayTimer.data(), &QTimer::timeout, [] { zOrovDimOverlayOff(true); });
    h.zOrovDimOverlayTimer->start(kHighlightMs);
}

void zOrovDimOverlayOff(bool fade)
{
    Highlight &h = highlight();
    dropTimer();
    if (!h.zOrovDimOverlay)
        return;
    if (!fade) {
        closeOverlay();
        return;
    }
    if (h.fade)
        return; // already fading
    zOrovDimOverlayFade();
}

QWidget *zOrovDimOverlayWindow()
{
    return highlight().zOrovDimOverlay.data();
}

QString zOrovDimOverlayInfo()
{
    return highlight().zOrovDimOverlayInfo;
}

bool zOrovDimOverlayJustShown(const QWidget *window, int milliseconds)
{
    const Highlight &h = highlight();
    return window && h.zOrovDimOverlay && h.window == window && h.shownAt.isValid() &&
           h.shownAt.elapsed() < milliseconds;
}

void zOrovSetDimFadeHook(std::function<void(int)> hook)
{
    highlight().fadeHook = std::move(hook);
}

void zOrovPoof(int x, int y, const std::function<void()> &done)
{
    const QImage strip = BundleResources::picture(QStringLiteral("poof.png"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto *overlay = new cOverlayWindow(QRect(x, y, kPoofSize, kPoofSize));
    overlay->setObjectName(QStringLiteral("zOrovPoof"));
    auto *ticker = new QTimer(overlay);
    auto frame = std::make_shared<int>(0);
    const auto show = [overlay, strip, frame] {
        const QImage picture = strip.copy(0, kPoofSize * *frame, kPoofSize, kPoofSize);
        overlay->setPicture(picture);
        if (highlight().poofHook)
            highlight().poofHook(*frame, picture);
    };
    QObject::connect(ticker, &QTimer::timeout, overlay, [overlay, ticker, frame, show, done] {
        if (++*frame >= kPoofFrames) {
            ticker->stop();
            overlay->hideOverlay();
            overlay->deleteLater();
            if (done)
                done();
            return;
        }
        show();
    });
    show();
    overlay->showOverlay();
    ticker->start(kPoofFrameMs);
}

void zOrovSetPoofHook(std::function<void(int, const QImage &)> hook)
{
    highlight().poofHook = std::move(hook);
}

} // namespace zOrovGlobals

// The pictures of the upgrade notice and of the welcome and information windows: the program icon
// in two sizes, the welcome window's three band icons and the maker's mark.
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace {

QImage canvas(int size, const std::function<void(QPainter &)> &draw)
{
    QImage image = newArgbImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

void drawProgramIcons(ArtContext &context)
{
    context.savePng(QStringLiteral("quillet64.png"), programIconImage(64));
    // A faint watermark the windows draw into their backdrop and cut at their edges.
    QImage faint = newArgbImage(512, 512);
    {
        QPainter p(&faint);
        p.setOpacity(0.15);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, 512, 512), programIconImage(512));
    }
    context.savePng(QStringLiteral("quillet512-15.png"), faint);
}

// A house: the settings of this computer.
QImage home()
{
    return canvas(32, [](QPainter &p) {
        QPainterPath roof;
        roof.moveTo(3, 16);
        roof.lineTo(16, 4);
        roof.lineTo(29, 16);
        roof.closeSubpath();
        p.setPen(QPen(QColor(120, 30, 20), 1.2));
        QLinearGradient red(QPointF(0, 4), QPointF(0, 16));
        red.setColorAt(0, QColor(232, 90, 70));
        red.setColorAt(1, QColor(180, 40, 30));
        p.setBrush(red);
        p.drawPath(roof);
        QLinearGradient wall(QPointF(0, 15), QPointF(0, 29));
        wall.setColorAt(0, QColor(252, 246, 228));
        wall.setColorAt(1, QColor(222, 210, 180));
        p.setPen(QPen(QColor(120, 100, 70), 1));
        p.setBrush(wall);
        p.drawRect(QRectF(7.5, 15.5, 17, 13));
        p.setBrush(QColor(120, 80, 40));
        p.drawRect(QRectF(13.5, 20.5, 5, 8));
        p.setBrush(QColor(150, 200, 240));
        p.drawRect(QRectF(9.5, 18.5, 3, 3));
        p.drawRect(QRectF(20, 18.5, 3, 3));
    });
}

// A globe, the online server.
QImage internet()
{
    return canvas(32, [](QPainter &p) {
        QRadialGradient sea(QPointF(12, 10), 20);
        sea.setColorAt(0, QColor(130, 200, 255));
        sea.setColorAt(1, QColor(24, 96, 196));
        p.setBrush(sea);
        p.setPen(QPen(QColor(16, 70, 150), 1.2));
        p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(230, 245, 255, 210), 1.2));
        p.drawEllipse(QRectF(10, 2.5, 12, 27));
        p.drawLine(QPointF(2.5, 16), QPointF(29.5, 16));
        p.drawLine(QPointF(5, 9), QPointF(27, 9));
        p.drawLine(QPointF(5, 23), QPointF(27, 23));
        p.drawLine(QPointF(16, 2.5), QPointF(16, 29.5));
    });
}

// The maker's mark: an invented sign, three rounded bars fanned inside a ring.
QImage makersMark()
{
    return canvas(40, [](QPainter &p) {
        p.setPen(QPen(QColor(60, 70, 90), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 34, 34));
        p.translate(20, 20);
        const QColor colours[] = {QColor(230, 150, 40), QColor(70, 140, 200), QColor(110, 170, 90)};
        for (int i = 0; i < 3; ++i) {
            p.save();
            p.rotate(-30 + i * 30);
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            p.drawRoundedRect(QRectF(-2.5, -13, 5, 18), 2.5, 2.5);
            p.restore();
        }
        p.setBrush(QColor(60, 70, 90));
        p.drawEllipse(QRectF(-3, 5, 6, 6));
    });
}

void drawInfoIcons(ArtContext &context)
{
    context.savePng(QStringLiteral("home.png"), home());
    // "tbiconbigbonjour.png", the local network's picture, is the preferences window's toolbar icon
    // (art_prefs.cpp): one picture under one name.
    context.savePng(QStringLiteral("tbiconbiginternet.png"), internet());
    context.savePng(QStringLiteral("tolvenarklogo.png"), makersMark());
}

const ArtRegistrar programIcons("program icon sizes", drawProgramIcons);
const ArtRegistrar infoIcons("welcome and information pictures", drawInfoIcons);

} // namespace

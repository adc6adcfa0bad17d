// The three round badges of the note options dialog's blue strip: alarm clock, information, note.
#include "ArtRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A 16 x 16 badge: a darker blue disc with a light rim, so it reads on the #0080FF-#0068D0 strip,
// and the white symbol drawn by symbol() in a 16-unit box.
QImage badge(void (*symbol)(QPainter &))
{
    constexpr int scale = 4; // drawn large, then scaled down for clean edges
    QImage big = newArgbImage(16 * scale, 16 * scale);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        QRadialGradient disc(QPointF(6.5, 5.5), 9);
        disc.setColorAt(0, QColor(40, 96, 176));
        disc.setColorAt(1, QColor(8, 44, 110));
        p.setBrush(disc);
        p.setPen(QPen(QColor(255, 255, 255, 210), 1.0));
        p.drawEllipse(QRectF(0.75, 0.75, 14.5, 14.5));
        symbol(p);
    }
    return big.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

void alarmClock(QPainter &p)
{
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4.3, 4.8, 7.4, 7.4));
    // The two bells on top and the hands at ten past twelve.
    p.setBrush(Qt::white);
    p.drawPie(QRectF(3.0, 3.0, 4.0, 4.0), 60 * 16, 140 * 16);
    p.drawPie(QRectF(9.0, 3.0, 4.0, 4.0), -20 * 16, 140 * 16);
    p.drawLine(QPointF(8, 8.5), QPointF(8, 6.4));
    p.drawLine(QPointF(8, 8.5), QPointF(9.6, 9.4));
}

void information(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7.0, 3.4, 2.0, 2.0));
    QPainterPath stem;
    stem.addRoundedRect(QRectF(7.1, 6.4, 1.8, 6.2), 0.6, 0.6);
    p.drawPath(stem);
    p.drawRect(QRectF(6.0, 11.6, 4.0, 1.1));
}

void noteSheet(QPainter &p)
{
    QPainterPath sheet;
    sheet.moveTo(4.6, 3.8);
    sheet.lineTo(9.6, 3.8);
    sheet.lineTo(11.6, 5.8);
    sheet.lineTo(11.6, 12.4);
    sheet.lineTo(4.6, 12.4);
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // Three lines of text and the folded corner.
    p.setPen(QPen(QColor(8, 44, 110), 0.8));
    for (double y : {7.2, 8.9, 10.6})
        p.drawLine(QPointF(5.8, y), QPointF(10.4, y));
    p.setBrush(QColor(190, 208, 236));
    p.setPen(Qt::NoPen);
    QPainterPath fold;
    fold.moveTo(9.6, 3.8);
    fold.lineTo(9.6, 5.8);
    fold.lineTo(11.6, 5.8);
    fold.closeSubpath();
    p.drawPath(fold);
}

void drawBadges(ArtContext &context)
{
    context.savePng(QStringLiteral("round_alarm.png"), badge(alarmClock));
    context.savePng(QStringLiteral("round_info.png"), badge(information));
    context.savePng(QStringLiteral("round_note.png"), badge(noteSheet));
}

const ArtRegistrar r("noteoptions", drawBadges);

} // namespace

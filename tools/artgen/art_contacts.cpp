#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

// The small icons of the contact editor (shared with the send window's toolbar).
namespace {

QPainter *begin(QImage &image, QPainter &painter)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    return &painter;
}

// A server tower: a dark steel case with two drive bays and a green light.
QImage serverIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter p;
    begin(image, p);
    QLinearGradient body(3, 0, 13, 0);
    body.setColorAt(0, QColor(70, 78, 92));
    body.setColorAt(0.5, QColor(120, 130, 146));
    body.setColorAt(1, QColor(60, 66, 78));
    p.setPen(QPen(QColor(35, 40, 48), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 34, 40));
    p.drawRect(QRectF(5, 3, 6, 1.5));
    p.drawRect(QRectF(5, 6, 6, 1.5));
    p.setBrush(QColor(190, 198, 210));
    p.drawRect(QRectF(5, 9.5, 6, 0.8));
    QRadialGradient light(8, 12.5, 1.6);
    light.setColorAt(0, QColor(190, 255, 170));
    light.setColorAt(1, QColor(40, 170, 60));
    p.setBrush(light);
    p.drawEllipse(QPointF(8, 12.5), 1.4, 1.4);
    p.end();
    return image;
}

// A closed envelope with its flap.
QImage mailIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter p;
    begin(image, p);
    QLinearGradient paper(0, 3, 0, 13);
    paper.setColorAt(0, QColor(255, 255, 255));
    paper.setColorAt(1, QColor(222, 228, 236));
    p.setPen(QPen(QColor(90, 104, 128), 1));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(0.5, 3.5, 15, 10), 1, 1);
    QPainterPath flap;
    flap.moveTo(1, 4);
    flap.lineTo(8, 9.5);
    flap.lineTo(15, 4);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    p.setPen(QPen(QColor(160, 170, 188), 1));
    p.drawLine(QPointF(1.5, 13), QPointF(6, 8.5));
    p.drawLine(QPointF(14.5, 13), QPointF(10, 8.5));
    p.end();
    return image;
}

// A mobile phone with a speech bubble.
QImage smsIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter p;
    begin(image, p);
    QLinearGradient body(1, 0, 9, 0);
    body.setColorAt(0, QColor(50, 54, 62));
    body.setColorAt(1, QColor(95, 102, 114));
    p.setPen(QPen(QColor(25, 28, 32), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 3.5, 7, 12), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 200, 240));
    p.drawRect(QRectF(3, 5, 4, 5));
    p.setBrush(QColor(200, 205, 212));
    p.drawEllipse(QPointF(5, 12.8), 0.9, 0.9);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(7.5, 0.5, 8, 6), 2, 2);
    QPainterPath tail;
    tail.moveTo(9, 6);
    tail.lineTo(8, 8.5);
    tail.lineTo(11, 6);
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(40, 120, 40), 1));
    p.setBrush(QColor(120, 210, 110));
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(9.6 + i * 1.9, 3.5), 0.6, 0.6);
    p.end();
    return image;
}

// A golden padlock.
QImage padlockIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter p;
    begin(image, p);
    p.setPen(QPen(QColor(110, 112, 118), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 6), QPointF(4.5, 7.5));
    p.drawLine(QPointF(11.5, 6), QPointF(11.5, 7.5));
    QLinearGradient gold(0, 7, 0, 15);
    gold.setColorAt(0, QColor(255, 222, 120));
    gold.setColorAt(1, QColor(205, 150, 30));
    p.setPen(QPen(QColor(140, 95, 10), 1));
    p.setBrush(gold);
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 10));
    p.drawEllipse(QPointF(8, 10.7), 1.2, 1.2);
    p.drawRect(QRectF(7.5, 11, 1, 2.5));
    p.end();
    return image;
}

// A red stop mark whose point aims left, at the field before it.
QImage invalidLeftIcon()
{
    QImage image = newArgbImage(18, 18);
    QPainter p;
    begin(image, p);
    QPainterPath mark;
    mark.moveTo(0.8, 9);
    mark.lineTo(6.5, 2);
    mark.lineTo(16, 2);
    mark.quadTo(17.2, 2, 17.2, 3.2);
    mark.lineTo(17.2, 14.8);
    mark.quadTo(17.2, 16, 16, 16);
    mark.lineTo(6.5, 16);
    mark.closeSubpath();
    QLinearGradient red(0, 2, 0, 16);
    red.setColorAt(0, QColor(250, 90, 80));
    red.setColorAt(1, QColor(190, 20, 20));
    p.setPen(QPen(QColor(120, 10, 10), 1));
    p.setBrush(red);
    p.drawPath(mark);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 5.5), QPointF(14, 12.5));
    p.drawLine(QPointF(14, 5.5), QPointF(9, 12.5));
    p.end();
    return image;
}

void drawContactIcons(ArtContext &context)
{
    context.savePng(QStringLiteral("tbiconserver.png"), serverIcon());
    context.savePng(QStringLiteral("tbiconmail.png"), mailIcon());
    context.savePng(QStringLiteral("tbiconsms.png"), smsIcon());
    context.savePng(QStringLiteral("encryptedsmall.png"), padlockIcon());
    context.savePng(QStringLiteral("iconinvaliddataleft.png"), invalidLeftIcon());
}

const ArtRegistrar contacts("contact icons", drawContactIcons);

} // namespace

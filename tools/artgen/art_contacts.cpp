/*
 * Paints two small icons, a padlock and a left-pointing stop mark, each built by a function that
 * returns a finished image. One registered painter asks for both and saves them through the
 * context. Each function opens a painter on a transparent image, paints back to front and closes
 * the painter before returning.
 */
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// The padlock and invalid-address icons of the contact editor (the channel icons it shows are the
// toolbar's).
namespace {

QPainter *begin(QImage &image, QPainter &painter)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    return &painter;
}

// A golden padlock.
QImage padlockIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter p;
    begin(image, p);
    p.setPen(QPen(QColor(110, 112, 118), 1.8));
    p.setBrush(Qt::NoBrush);
    // Angles are given in sixteenths of a degree. The half circle's ends lie at y 6, where the two
    // straight legs take over and run to the body's top at 7.5.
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
    // Painting is closed here, so no painter is still active on the image when it is handed back.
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
    // The point at x 0.8 and the half-height 9 aims the mark; only the right corners are rounded,
    // by the two curves.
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
    context.savePng(QStringLiteral("encryptedsmall.png"), padlockIcon());
    context.savePng(QStringLiteral("iconinvaliddataleft.png"), invalidLeftIcon());
}

const ArtRegistrar contacts("contact icons", drawContactIcons);

} // namespace

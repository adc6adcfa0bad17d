/*
 * Paints small icons with QPainter and hands them to an ArtContext as PNG files. A draw function
 * makes an image, opens a painter on it in an inner block, turns on antialiasing through begin,
 * fills its shapes with flat colours or gradients from shade, and saves once the block has closed.
 * The functions share no state but the outline colour, so they can run in any order. Nothing here
 * calls them directly: the ArtRegistrar constants at the end pass them on, with a label, during
 * static initialisation.
 */
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// The six page buttons of the options window: 32 x 32 pictures with a thin dark outline.
namespace {

const QColor kOutline(40, 40, 48);

// Render hints belong to the painter, not to the image, so a new painter needs this call before
// its first shape.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
}

QLinearGradient shade(const QRectF &r, const QColor &top, const QColor &bottom)
{
    // Both end points have the same x, so the colour changes with height alone. They are painter
    // coordinates: pass the bounds of the shape to be filled, or the colours will land in the
    // wrong place.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Three sheets stacked, each a little lower and to the right.
void drawLayers(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        // The inner block destroys the painter before savePng gets the image, so all painting is
        // finished by then.
        QPainter p(&image);
        begin(p);
        const QColor tops[] = {QColor(140, 190, 250), QColor(120, 210, 150), QColor(255, 226, 120)};
        const QColor bottoms[] = {QColor(60, 120, 210), QColor(50, 150, 80), QColor(226, 170, 40)};
        for (int i = 0; i < 3; ++i) {
            QPainterPath sheet;
            // Gives y = 5.5, 12 and 18.5. A sheet is 10 high, so it covers the lowest 3.5 of the
            // one before it, and the last ends at 28.5, inside the image.
            const qreal y = 5.5 + i * 6.5;
            sheet.moveTo(16, y);
            sheet.lineTo(29.5, y + 5);
            sheet.lineTo(16, y + 10);
            sheet.lineTo(2.5, y + 5);
            sheet.closeSubpath();
            p.setPen(QPen(kOutline, 1.0));
            p.setBrush(shade(sheet.boundingRect(), tops[i], bottoms[i]));
            p.drawPath(sheet);
        }
    }
    context.savePng(QStringLiteral("tbiconlayersx.png"), image);
}

// Two folders with tabs, one behind the other.
void drawCategories(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        // (x, y) is the top left of a box 22 wide and 18 high; the tab takes up its top 3 units.
        const auto folder = [&p](qreal x, qreal y, const QColor &top, const QColor &bottom) {
            QPainterPath path;
            path.moveTo(x, y + 3);
            path.lineTo(x + 8, y + 3);
            path.lineTo(x + 10, y);
            path.lineTo(x + 17, y);
            path.lineTo(x + 19, y + 3);
            path.lineTo(x + 22, y + 3);
            path.lineTo(x + 22, y + 18);
            path.lineTo(x, y + 18);
            path.closeSubpath();
            p.setPen(QPen(kOutline, 1.0));
            p.setBrush(shade(path.boundingRect(), top, bottom));
            p.drawPath(path);
        };
        // The rear folder goes first. The front one sits 5 further left and 6 lower, which leaves
        // the rear tab and right edge showing.
        folder(7.5, 4.5, QColor(250, 200, 120), QColor(220, 140, 40));
        folder(2.5, 10.5, QColor(130, 190, 250), QColor(40, 110, 200));
    }
    context.savePng(QStringLiteral("tbiconcategoriesx.png"), image);
}

// A painter's palette with colour dabs.
void drawThemes(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        QPainterPath palette;
        palette.addEllipse(QRectF(2.5, 5.5, 27, 21));
        QPainterPath thumb;
        thumb.addEllipse(QRectF(17, 17, 6, 5));
        p.setPen(QPen(kOutline, 1.0));
        p.setBrush(shade(palette.boundingRect(), QColor(236, 206, 160), QColor(196, 150, 96)));
        // Subtracting the ellipse leaves a real hole that the brush does not touch, and the pen
        // follows its rim too.
        p.drawPath(palette.subtracted(thumb));
        const QColor dabs[] = {QColor(220, 40, 40), QColor(40, 120, 230), QColor(250, 210, 40),
                               QColor(60, 170, 70)};
        const QPointF at[] = {QPointF(9, 12), QPointF(15, 9.5), QPointF(21.5, 11), QPointF(8.5, 19)};
        p.setPen(QPen(kOutline, 0.7));
        // The bound must match the length of both arrays, which are read in step.
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dabs[i]);
            p.drawEllipse(at[i], 2.6, 2.6);
        }
    }
    context.savePng(QStringLiteral("tbiconthemesx.png"), image);
}

// "Ab…" on a small card.
void drawAbbreviations(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        const QRectF card(2.5, 6.5, 27, 19);
        p.setPen(QPen(kOutline, 1.0));
        p.setBrush(shade(card, QColor(255, 255, 255), QColor(220, 226, 236)));
        p.drawRoundedRect(card, 3, 3);
        QFont font(QStringLiteral("Sans"));
        // A pixel size ties the letters to the 32-pixel picture, whatever the resolution setting
        // of the machine.
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(30, 70, 150));
        p.drawText(card.adjusted(1, 0, -1, 0), Qt::AlignCenter, QStringLiteral("Ab") + QChar(0x2026));
    }
    context.savePng(QStringLiteral("tbiconabbreviationsx.png"), image);
}

// An address card with a head and lines.
void drawContacts(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        const QRectF card(2.5, 6.5, 27, 19);
        p.setPen(QPen(kOutline, 1.0));
        p.setBrush(shade(card, QColor(250, 246, 230), QColor(226, 214, 180)));
        p.drawRoundedRect(card, 2.5, 2.5);
        p.setBrush(QColor(90, 130, 200));
        p.setPen(QPen(kOutline, 0.8));
        p.drawEllipse(QPointF(10, 13), 3, 3);
        QPainterPath body;
        body.moveTo(5, 22);
        // With both control points at 16.5 and the ends at 22, the curve peaks at 0.25 * 22 + 0.75
        // * 16.5 = 17.875, just below the head, which ends at 16.
        body.cubicTo(5, 16.5, 15, 16.5, 15, 22);
        body.closeSubpath();
        p.drawPath(body);
        p.setPen(QPen(QColor(120, 110, 90), 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(18, 12.5 + i * 4), QPointF(26, 12.5 + i * 4));
    }
    context.savePng(QStringLiteral("tbiconcontactsx.png"), image);
}

// Three heads side by side, the middle one in front.
void drawGroups(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        // Head and shoulders grow from (x, y), the centre of the head. At scale 1 the shoulders
        // are 14 wide and end 13 below it.
        const auto person = [&p](qreal x, qreal y, qreal scale, const QColor &colour) {
            p.setPen(QPen(kOutline, 0.9));
            p.setBrush(colour);
            p.drawEllipse(QPointF(x, y), 4 * scale, 4 * scale);
            QPainterPath body;
            body.moveTo(x - 7 * scale, y + 13 * scale);
            body.cubicTo(x - 7 * scale, y + 4 * scale, x + 7 * scale, y + 4 * scale, x + 7 * scale,
                         y + 13 * scale);
            body.closeSubpath();
            p.drawPath(body);
        };
        person(8, 11, 0.85, QColor(120, 190, 120));
        person(24, 11, 0.85, QColor(240, 170, 90));
        // Drawn last to lie in front: its shoulders run from 9 to 23 and overlap those of the side
        // figures, which reach 13.95 and 18.05.
        person(16, 12.5, 1.0, QColor(100, 150, 230));
    }
    context.savePng(QStringLiteral("tbicongroupsx.png"), image);
}

// These constants stand below kOutline, and objects in one source file are initialised from top to
// bottom, so the colour is ready before a registrar is built.
const ArtRegistrar layers("options layers page", drawLayers);
const ArtRegistrar categories("options categories page", drawCategories);
const ArtRegistrar themes("options themes page", drawThemes);
const ArtRegistrar abbreviations("options abbreviations page", drawAbbreviations);
const ArtRegistrar contacts("options contacts page", drawContacts);
const ArtRegistrar groups("options groups page", drawGroups);

} // namespace

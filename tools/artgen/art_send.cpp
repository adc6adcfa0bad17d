// The send window's pictures: the channel icons of its toolbar, the row icons that no other window
// draws, the lock of encrypted rows, the insert-menu button and the two text-size buttons.
#include "ArtRegistry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Must run on every new painter before it draws. The text hint matters to fontButton, which paints
// a letter; the other pictures are plain shapes.
void smooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// top and bottom are painter coordinates, not fractions of a shape, so callers pass the y range
// they are about to fill. Outside that range the end colours simply continue.
QLinearGradient vertical(qreal top, qreal bottom, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// A computer screen with a stand, its glass at r.
void screen(QPainter &p, const QRectF &r)
{
    // The drawing is larger than r: the frame adds 1.5 on each side and the stand reaches 5.5
    // below. With r at (2.5, 4.5) and 13 x 10 in size, the foot ends at y = 20, so leave room for
    // it.
    p.setPen(QPen(QColor(60, 64, 72), 1.0));
    p.setBrush(vertical(r.top(), r.bottom(), QColor(210, 214, 222), QColor(150, 156, 168)));
    p.drawRoundedRect(r.adjusted(-1.5, -1.5, 1.5, 1.5), 1.5, 1.5);
    p.setBrush(vertical(r.top(), r.bottom(), QColor(96, 168, 238), QColor(30, 88, 170)));
    p.drawRect(r);
    p.setBrush(QColor(120, 126, 138));
    p.drawRect(QRectF(r.center().x() - 1.5, r.bottom() + 1.5, 3, 2.5));
    p.drawRect(QRectF(r.center().x() - 4.5, r.bottom() + 4.0, 9, 1.5));
}

// centre is the middle of the head, and size is half the shoulder width. The figure reaches 1.9 *
// size below the centre: at (13, 12) with size 8 the shoulders run from x = 5 to 21 and end at y =
// 27.2. The painter's pen and brush are changed, so callers must set their own again afterwards.
void head(QPainter &p, const QPointF &centre, qreal size, const QColor &colour)
{
    p.setPen(QPen(colour.darker(150), 0.9));
    // One gradient spans head and shoulders, so the shading runs on from one to the other.
    p.setBrush(vertical(centre.y() - size, centre.y() + 2 * size, colour.lighter(130), colour));
    p.drawEllipse(centre, size * 0.55, size * 0.55);
    QPainterPath body;
    body.moveTo(centre.x() - size, centre.y() + 1.9 * size);
    // The curve peaks 0.925 * size below the centre (a quarter of 1.9 plus three quarters of 0.6),
    // which leaves a gap under the head, whose radius is 0.55 * size.
    body.cubicTo(centre.x() - size, centre.y() + 0.6 * size, centre.x() + size, centre.y() + 0.6 * size,
                 centre.x() + size, centre.y() + 1.9 * size);
    body.closeSubpath();
    p.drawPath(body);
}

// The flap's depth follows the height of r, so the shape keeps its look at other sizes. The
// painter is left without a brush on return.
void envelope(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(92, 96, 104), 1.0));
    p.setBrush(vertical(r.top(), r.bottom(), QColor(255, 255, 255), QColor(214, 218, 226)));
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void bonjourX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    screen(p, QRectF(2.5, 4.5, 13, 10));
    screen(p, QRectF(16.5, 12.5, 13, 10));
    p.setPen(QPen(QColor(40, 160, 60), 2.0, Qt::DashLine, Qt::RoundCap));
    // The cable starts just under the left foot, which ends at y = 20, and finishes at the bottom
    // of the right one, at (23, 28).
    p.drawLine(QPointF(9, 21), QPointF(9, 28));
    p.drawLine(QPointF(9, 28), QPointF(23, 28));
    // The painter lives until the function returns, so it is ended by hand before the image is
    // saved. The pictures below that paint in the function's own scope do the same.
    p.end();
    ctx.savePng(QStringLiteral("tbiconbonjourx.png"), image);
}

void subserverX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    // A small house...
    QPainterPath roof;
    // The roof is 16 wide and the walls 11, so it overhangs them by 2.5 on both sides.
    roof.moveTo(2, 14);
    roof.lineTo(10, 5);
    roof.lineTo(18, 14);
    roof.closeSubpath();
    p.setPen(QPen(QColor(120, 40, 30), 1.0));
    p.setBrush(vertical(5, 14, QColor(230, 96, 70), QColor(170, 50, 36)));
    p.drawPath(roof);
    p.setBrush(vertical(14, 27, QColor(250, 236, 200), QColor(214, 190, 140)));
    p.drawRect(QRectF(4.5, 14, 11, 13));
    // ...with a server beside it.
    p.setPen(QPen(QColor(50, 54, 62), 1.0));
    p.setBrush(vertical(6, 29, QColor(170, 176, 188), QColor(90, 96, 108)));
    p.drawRoundedRect(QRectF(18.5, 6.5, 11, 22), 1.5, 1.5);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(40, 44, 52));
        p.drawRect(QRectF(20.5, 9.5 + i * 6, 7, 3));
        // The lamp has no outline, so the pen is switched off for it and restored at the end of
        // the pass; otherwise the next slot would lose its border. Lamp centres are at y = 11, 17
        // and 23, halfway down their slots.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(80, 230, 90));
        p.drawEllipse(QPointF(26.3, 11 + i * 6), 0.9, 0.9);
        p.setPen(QPen(QColor(50, 54, 62), 1.0));
    }
    p.end();
    ctx.savePng(QStringLiteral("tbiconsubserverx.png"), image);
}

void serverX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    // The gradient starts up and to the left of the globe's centre at (16, 16), which puts the
    // highlight there and the darkest blue at the lower right.
    QRadialGradient sea(QPointF(12, 11), 16);
    sea.setColorAt(0, QColor(140, 200, 255));
    sea.setColorAt(1, QColor(20, 80, 170));
    p.setPen(QPen(QColor(16, 52, 110), 1.0));
    p.setBrush(sea);
    p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
    p.setPen(QPen(QColor(255, 255, 255, 150), 0.9));
    // Without this the narrow ellipse would be filled and cover the sea.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 6, 13.5);
    p.drawLine(QPointF(2.5, 16), QPointF(29.5, 16));
    p.drawLine(QPointF(16, 2.5), QPointF(16, 29.5));
    // At y = 9 the circle runs from about x = 4.5 to 27.5, so ending the line at 5 and 27 keeps it
    // just inside the rim. The line at y = 23 mirrors it.
    p.drawLine(QPointF(5, 9), QPointF(27, 9));
    p.drawLine(QPointF(5, 23), QPointF(27, 23));
    p.end();
    ctx.savePng(QStringLiteral("tbiconserverx.png"), image);
}

void selfX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    head(p, QPointF(13, 12), 8, QColor(226, 168, 120));
    // An arrow that loops back to the sender.
    QPainterPath loop;
    loop.moveTo(24, 26);
    loop.cubicTo(31, 22, 31, 8, 24, 5);
    p.setPen(QPen(QColor(30, 130, 60), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(loop);
    QPainterPath tip;
    // The triangle covers the lower end of the curve, where the path begins, and points left at
    // the figure. It is filled without a pen in the colour of the stroke, so the two look like one
    // arrow.
    tip.moveTo(19.5, 26.5);
    tip.lineTo(25.5, 22.5);
    tip.lineTo(25.5, 30);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 130, 60));
    p.drawPath(tip);
    p.end();
    ctx.savePng(QStringLiteral("tbiconselfx.png"), image);
}

void smsX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(40, 42, 48), 1.0));
    p.setBrush(vertical(8, 31, QColor(110, 116, 128), QColor(40, 44, 52)));
    p.drawRoundedRect(QRectF(3.5, 8.5, 12, 22), 2.5, 2.5);
    p.setBrush(vertical(10, 20, QColor(170, 220, 160), QColor(100, 160, 100)));
    p.drawRect(QRectF(5.5, 11.5, 8, 8));
    // The speech bubble.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(13.5, 1.5, 17, 12), 4, 4);
    QPainterPath tail;
    tail.moveTo(17, 12);
    tail.lineTo(14, 17);
    tail.lineTo(21, 13);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(60, 110, 190), 1.2));
    // Uniting the shapes gives a single outline with no line across the joint. This works because
    // the tail's upper corners, (17, 12) and (21, 13), lie inside the bubble and just its tip
    // sticks out.
    p.drawPath(bubble.united(tail));
    p.setPen(QPen(QColor(60, 110, 190), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 6), QPointF(27, 6));
    p.drawLine(QPointF(17, 9), QPointF(24, 9));
    p.end();
    ctx.savePng(QStringLiteral("tbiconsmsx.png"), image);
}

void mailX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    envelope(p, QRectF(2.5, 7.5, 27, 18));
    p.end();
    ctx.savePng(QStringLiteral("tbiconmailx.png"), image);
}

void group(ArtContext &ctx)
{
    QImage image = newArgbImage(16, 16);
    QPainter p(&image);
    smooth(p);
    // The rear figure is painted first; the one in front overlaps its left shoulder.
    head(p, QPointF(10.5, 4.5), 4.2, QColor(120, 150, 210));
    head(p, QPointF(5.5, 6.5), 4.5, QColor(226, 168, 120));
    p.end();
    ctx.savePng(QStringLiteral("tbicongroup.png"), image);
}

void addressCard(ArtContext &ctx)
{
    QImage image = newArgbImage(18, 18);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(110, 96, 70), 1.0));
    p.setBrush(vertical(3, 16, QColor(255, 250, 232), QColor(226, 214, 180)));
    p.drawRoundedRect(QRectF(1.5, 3.5, 15, 11), 1.5, 1.5);
    head(p, QPointF(5.5, 7.2), 2.4, QColor(150, 120, 90));
    // head has changed the pen, so the card's colour is set again for the lines of writing.
    p.setPen(QPen(QColor(110, 96, 70), 1.0));
    p.drawLine(QPointF(9, 7), QPointF(14.5, 7));
    p.drawLine(QPointF(9, 9.5), QPointF(14.5, 9.5));
    p.drawLine(QPointF(9, 12), QPointF(13, 12));
    p.end();
    ctx.savePng(QStringLiteral("tbiconaddress.png"), image);
}

void lockDark(ArtContext &ctx)
{
    QImage image = newArgbImage(12, 14);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(40, 40, 44), 1.6));
    p.setBrush(Qt::NoBrush);
    // A span of 180 * 16 is half a turn, the upper half of the ellipse. It ends at y = 4.8, where
    // the two straight lines take over and run to 6.5. The body starts at 6.2 and is painted
    // later, so it hides their ends.
    p.drawArc(QRectF(2.8, 0.8, 6.4, 8), 0, 180 * 16);
    p.drawLine(QPointF(2.8, 4.8), QPointF(2.8, 6.5));
    p.drawLine(QPointF(9.2, 4.8), QPointF(9.2, 6.5));
    p.setPen(QPen(QColor(20, 20, 24), 0.8));
    p.setBrush(vertical(6, 14, QColor(110, 110, 118), QColor(36, 36, 40)));
    p.drawRoundedRect(QRectF(0.8, 6.2, 10.4, 7.2), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 220, 226));
    p.drawEllipse(QPointF(6, 9.3), 1.1, 1.1);
    p.end();
    ctx.savePng(QStringLiteral("lockIcon_dark.png"), image);
}

void insertMenuButton(ArtContext &ctx)
{
    QImage image = newArgbImage(16, 16);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(96, 100, 110), 1.0));
    p.setBrush(vertical(0, 16, QColor(255, 255, 255), QColor(222, 226, 234)));
    QPainterPath page;
    page.moveTo(2.5, 0.5);
    page.lineTo(10, 0.5);
    page.lineTo(13.5, 4);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(150, 154, 164), 0.8));
    for (qreal y : {4.5, 7.0, 9.5})
        p.drawLine(QPointF(4.5, y), QPointF(9.5, y));
    // The menu arrow.
    QPainterPath arrow;
    // The arrow sits below the last line of writing and reaches 1 unit past the right edge of the
    // page, so it must be painted after the page.
    arrow.moveTo(7.5, 11.5);
    arrow.lineTo(14.5, 11.5);
    arrow.lineTo(11, 15.2);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 34, 42));
    p.drawPath(arrow);
    p.end();
    ctx.savePng(QStringLiteral("cmenu.png"), image);
}

// Both buttons share this face and differ in the size of the letter alone. letterPixels must be
// above zero, as QFont rejects other pixel sizes.
QImage fontButton(int letterPixels)
{
    QImage image = newArgbImage(19, 20);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(130, 134, 144), 1.0));
    p.setBrush(vertical(0, 20, QColor(252, 252, 252), QColor(212, 216, 224)));
    // Half-pixel edges put the centre of the 1-wide pen in the middle of the outermost pixels, so
    // the border stays sharp and is not cut off.
    p.drawRoundedRect(QRectF(0.5, 0.5, 18, 19), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(letterPixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 34, 42));
    p.drawText(QRectF(0, 0, 19, 20), Qt::AlignCenter, QStringLiteral("A"));
    p.end();
    return image;
}

void fontButtons(ArtContext &ctx)
{
    ctx.savePng(QStringLiteral("tbfontsmaller.png"), fontButton(9));
    ctx.savePng(QStringLiteral("tbfontbigger.png"), fontButton(15));
}

// The registrar knows just this function, so a new picture has to be called from here. The
// functions make their own images and write different file names, so the order is free.
void drawSendArt(ArtContext &ctx)
{
    bonjourX(ctx);
    subserverX(ctx);
    serverX(ctx);
    selfX(ctx);
    smsX(ctx);
    mailX(ctx);
    group(ctx);
    addressCard(ctx);
    lockDark(ctx);
    insertMenuButton(ctx);
    fontButtons(ctx);
}

const ArtRegistrar send("send window", drawSendArt);

} // namespace

// The SMS settings window's gateway pictures and the sub-server account picture.
#include "ArtRegistry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Paints three pictures in code and saves each as a PNG through the ArtContext it is given. Each
// drawing function makes an image, sets up its painter with smooth(), lays later shapes over
// earlier ones, ends the painter and then saves. Both gateway pictures take their outline from
// bubble(), and larger fills come from vertical(). The registrars at the end hand these functions
// over, and main calls the function of each registered entry.
void smooth(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// The two heights are picture coordinates, not fractions of a shape, so callers pass the top and
// bottom of what they fill. Beyond them the end colours simply continue.
QLinearGradient vertical(qreal top, qreal bottom, const QColor &a, const QColor &b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// A rounded speech bubble in r with its tail at the lower left.
QPainterPath bubble(const QRectF &r)
{
    QPainterPath body;
    body.addRoundedRect(r, r.height() * 0.3, r.height() * 0.3);
    QPainterPath tail;
    // The tail starts one pixel inside the body so that the two overlap and united() gives a
    // single outline with no line across the join.
    tail.moveTo(r.left() + r.width() * 0.22, r.bottom() - 1);
    // The tip hangs below r by 0.45 of its height, so callers must leave room: an 18 high bubble
    // ending at 24.5 reaches 32.6.
    tail.lineTo(r.left() + r.width() * 0.05, r.bottom() + r.height() * 0.45);
    tail.lineTo(r.left() + r.width() * 0.45, r.bottom() - 1);
    tail.closeSubpath();
    return body.united(tail);
}

// The gateway's name beside a small bubble: an invented mark.
void gatewayMark(ArtContext &ctx)
{
    QImage image = newArgbImage(128, 42);
    QPainter p(&image);
    smooth(p);
    p.setPen(QPen(QColor(30, 90, 160), 1.2));
    p.setBrush(vertical(6, 26, QColor(120, 190, 250), QColor(40, 120, 210)));
    p.drawPath(bubble(QRectF(3.5, 6.5, 24, 18)));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 13), QPointF(22, 13));
    p.drawLine(QPointF(9, 18), QPointF(18, 18));
    QFont font(QStringLiteral("Sans Serif"));
    // A size in pixels keeps the lettering independent of the screen's resolution, as the text
    // rectangle is fixed and ends at the image's right edge, 31 + 97 = 128.
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 44, 52));
    p.drawText(QRectF(31, 6, 97, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("clickatell"));
    // The painter is still in scope here, so it is ended by hand before the image is saved.
    p.end();
    ctx.savePng(QStringLiteral("clickatell.png"), image);
}

// A speech bubble sending radio waves, in the style of the SMS toolbar icon.
void gatewayX(ArtContext &ctx)
{
    QImage image = newArgbImage(32, 32);
    QPainter p(&image);
    smooth(p);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(60, 110, 190), 1.2));
    p.drawPath(bubble(QRectF(2.5, 10.5, 18, 13)));
    p.setPen(QPen(QColor(60, 110, 190), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 15), QPointF(17, 15));
    p.drawLine(QPointF(6, 19), QPointF(14, 19));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 150, 70), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal r = 4.0 + i * 3.5;
        // Angles count in sixteenths of a degree, anticlockwise from three o'clock, so this is the
        // upper right quarter. The arcs share the centre (22, 9) and have radii 4, 7.5 and 11.
        p.drawArc(QRectF(22 - r, 9 - r, 2 * r, 2 * r), 0 * 16, 90 * 16);
    }
    p.end();
    ctx.savePng(QStringLiteral("tbiconclickatellx.png"), image);
}

// The sub-server motif (a server beside a house), large and shaded.
void subserverIcon(ArtContext &ctx)
{
    QImage image = newArgbImage(128, 128);
    QPainter p(&image);
    smooth(p);
    // The shadow under both.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // Painted first so that house and server cover it; their bottoms, at 112 and 114, fall inside
    // its span of 106 to 122.
    p.drawEllipse(QRectF(10, 106, 110, 16));
    QPainterPath roof;
    roof.moveTo(6, 58);
    roof.lineTo(40, 22);
    roof.lineTo(74, 58);
    roof.closeSubpath();
    p.setPen(QPen(QColor(120, 40, 30), 2.0));
    p.setBrush(vertical(22, 58, QColor(236, 110, 84), QColor(160, 46, 32)));
    p.drawPath(roof);
    // The roof's pen stays in force for the wall and the door.
    p.setBrush(vertical(58, 112, QColor(252, 240, 208), QColor(204, 178, 126)));
    p.drawRect(QRectF(14, 58, 52, 54));
    p.setBrush(vertical(80, 112, QColor(140, 90, 50), QColor(90, 56, 30)));
    p.drawRect(QRectF(32, 82, 16, 30));
    p.setPen(QPen(QColor(40, 44, 52), 2.0));
    p.setBrush(vertical(20, 116, QColor(186, 192, 204), QColor(78, 84, 96)));
    p.drawRoundedRect(QRectF(72, 22, 46, 92), 6, 6);
    for (int i = 0; i < 4; ++i) {
        // Set again on each pass because the lamp below switches the pen off.
        p.setPen(QPen(QColor(30, 32, 38), 1.5));
        // The gradient has to move down with its slot: slots start at 30, 50, 70 and 90, and the
        // last ends at 102, inside the case that ends at 114.
        p.setBrush(vertical(30 + i * 20, 42 + i * 20, QColor(70, 74, 84), QColor(30, 32, 38)));
        p.drawRoundedRect(QRectF(79, 30 + i * 20, 32, 12), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 240, 100));
        p.drawEllipse(QPointF(105, 36 + i * 20), 2.5, 2.5);
    }
    p.end();
    ctx.savePng(QStringLiteral("qlssicon128.png"), image);
}

const ArtRegistrar mark("clickatell", gatewayMark);
const ArtRegistrar toolbar("tbiconclickatellx", gatewayX);
const ArtRegistrar subserver("qlssicon128", subserverIcon);

} // namespace

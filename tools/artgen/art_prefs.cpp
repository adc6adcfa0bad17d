// The preferences window's toolbar pictures, 32 x 32 with alpha.
#include "ArtRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// Shared by all seven icons. It must stay above the registrar at the end, so that it is
// initialised first.
const QColor outline(60, 60, 70);

// Two switches on a grey panel: one on (green), one off.
QImage generalIcon()
{
    QImage image = newArgbImage(32, 32);
    // Declared after the image on purpose of lifetime: locals die in reverse order, so the painter
    // goes before the image it paints on. The other icon functions keep the same order.
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    p.setPen(QPen(outline, 1));
    p.setBrush(verticalGradient(QRectF(2, 3, 28, 26), QColor(236, 236, 240), QColor(186, 188, 196)));
    p.drawRoundedRect(QRectF(2.5, 3.5, 27, 25), 5, 5);
    const struct
    {
        // The centre line of the switch; track and knob are both placed from it.
        double y;
        bool on;
    } rows[] = {{9.5, true}, {21.5, false}};
    for (const auto &row : rows) {
        // The track is 7 high, so the corner radius of 3.5 below gives fully round ends. For y =
        // 9.5 it runs from 6 to 13.
        const QRectF track(7.5, row.y - 3.5, 17, 7);
        p.setPen(QPen(outline, 1));
        p.setBrush(row.on ? QColor(70, 180, 90) : QColor(150, 150, 158));
        p.drawRoundedRect(track, 3.5, 3.5);
        p.setBrush(verticalGradient(track, Qt::white, QColor(220, 220, 224)));
        // The knob is 9 across, 1 unit taller than the track above and below, and takes the end
        // colours of the track's gradient there. Its centres, 20.5 and 11.5, mirror each other
        // about the middle, x = 16.
        p.drawEllipse(QPointF(row.on ? 20.5 : 11.5, row.y), 4.5, 4.5);
    }
    return image;
}

// Waves going out from a computer on the local network.
QImage bonjourIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    p.setPen(QPen(outline, 1));
    p.setBrush(verticalGradient(QRectF(2, 2, 28, 28), QColor(140, 220, 120), QColor(40, 150, 60)));
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 35 and spanning 110 ends at 145, so the arc is centred on straight up (90); the next one
    // runs from 40 to 140 for the same reason.
    p.drawArc(QRectF(9, 9, 14, 14), 35 * 16, 110 * 16);
    p.drawArc(QRectF(5.5, 5.5, 21, 21), 40 * 16, 100 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 19), 3, 3);
    return image;
}

// A music player: a white body with a screen and a click wheel.
QImage ipodIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    const QRectF body(8.5, 1.5, 15, 29);
    p.setPen(QPen(outline, 1));
    p.setBrush(verticalGradient(body, QColor(250, 250, 252), QColor(206, 208, 214)));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(verticalGradient(QRectF(10.5, 3.5, 11, 9), QColor(120, 170, 230), QColor(40, 90, 170)));
    p.drawRect(QRectF(10.5, 3.5, 11, 9));
    p.setBrush(QColor(236, 236, 240));
    // The wheel spans x = 10.5 to 21.5, exactly the width of the screen above it. Change one and
    // the other needs to follow.
    p.drawEllipse(QPointF(16, 21.5), 5.5, 5.5);
    p.setBrush(QColor(200, 200, 206));
    p.drawEllipse(QPointF(16, 21.5), 2, 2);
    return image;
}

// An envelope with an arrow leaving it.
QImage smtpIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    const QRectF body(1.5, 7.5, 23, 17);
    p.setPen(QPen(outline, 1));
    p.setBrush(verticalGradient(body, Qt::white, QColor(218, 224, 236)));
    p.drawRect(body);
    // The flap is an open path, and drawPath would fill it as if it were closed. Without a brush
    // only its two edges are drawn.
    p.setBrush(Qt::NoBrush);
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(body.center().x(), body.top() + 9);
    flap.lineTo(body.topRight());
    p.drawPath(flap);
    QPainterPath arrow;
    // The shaft starts at x = 18, inside the envelope that ends at 24.5, so the arrow has to be
    // painted after it to seem to leave it.
    arrow.moveTo(18, 19);
    arrow.lineTo(25, 19);
    arrow.lineTo(25, 15);
    arrow.lineTo(31, 21.5);
    arrow.lineTo(25, 28);
    arrow.lineTo(25, 24);
    arrow.lineTo(18, 24);
    arrow.closeSubpath();
    p.setBrush(verticalGradient(QRectF(18, 15, 13, 13), QColor(120, 200, 255), QColor(20, 110, 210)));
    p.drawPath(arrow);
    return image;
}

// A key cap with a spark at its corner.
QImage hotkeyIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    const QRectF cap(2.5, 8.5, 22, 21);
    p.setPen(QPen(outline, 1));
    p.setBrush(verticalGradient(cap, QColor(214, 214, 218), QColor(164, 164, 170)));
    p.drawRoundedRect(cap, 4, 4);
    p.setPen(Qt::NoPen);
    // The gradient is measured over the whole cap, 8.5 to 29.5, while the key top covers 10 to 24,
    // so it shows just the middle part of the range.
    p.setBrush(verticalGradient(cap, Qt::white, QColor(232, 232, 236)));
    p.drawRoundedRect(QRectF(5, 10, 17, 14), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(50, 50, 56));
    p.drawText(QRectF(5, 10, 17, 14), Qt::AlignCenter, QStringLiteral("K"));
    QPainterPath spark;
    const QPointF c(25, 7);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * 3.14159265358979 / 4;
        // Even corners lie 6.5 from the centre and odd ones 2.2, which makes a star with four
        // points. Corner 0 is at (31.5, 7) and corner 6 at (25, 0.5), so the tips stay inside the
        // image.
        const double radius = i % 2 == 0 ? 6.5 : 2.2;
        const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            spark.moveTo(point);
        else
            spark.lineTo(point);
    }
    spark.closeSubpath();
    p.setPen(QPen(QColor(190, 120, 0), 0.8));
    p.setBrush(QColor(255, 210, 40));
    p.drawPath(spark);
    return image;
}

// A printer with a sheet coming out.
QImage printIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::white);
    // The upper sheet is painted before the body, which hides its lower edge: the sheet ends at
    // 12.5 and the body begins at 11.5.
    p.drawRect(QRectF(8.5, 2.5, 15, 10));
    const QRectF body(2.5, 11.5, 27, 12);
    p.setBrush(verticalGradient(body, QColor(200, 202, 210), QColor(130, 132, 142)));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(Qt::white);
    // The lower sheet comes after the body, so it lies over the front of the printer.
    p.drawRect(QRectF(8.5, 19.5, 15, 10));
    p.setPen(QPen(QColor(150, 150, 160), 1));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 200, 90));
    p.drawEllipse(QPointF(25.5, 15.5), 1.5, 1.5);
    return image;
}

// A clock over a calendar page.
QImage dateTimeIcon()
{
    QImage image = newArgbImage(32, 32);
    QPainter painter;
    QPainter &p = *beginAntialiased(image, painter);
    const QRectF page(1.5, 3.5, 22, 24);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setBrush(QColor(220, 60, 50));
    p.drawRect(QRectF(1.5, 3.5, 22, 6));
    p.setPen(QPen(QColor(170, 170, 180), 1));
    // Dots stand at x = 5, 10, 15, 20 and y = 14, 18.5, 23. The clock, painted later, hides those
    // within 9 of its centre, such as (20, 14).
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawPoint(QPointF(5 + col * 5, 14 + row * 4.5));
    }
    const QPointF c(21.5, 21.5);
    p.setPen(QPen(outline, 1));
    QRadialGradient face(c, 9);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(210, 220, 236));
    p.setBrush(face);
    p.drawEllipse(c, 9, 9);
    p.setPen(QPen(QColor(30, 30, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The upright hand is 6 long and the other about 4.3, so they read as minute and hour.
    p.drawLine(c, QPointF(c.x(), c.y() - 6));
    p.drawLine(c, QPointF(c.x() + 4, c.y() + 1.5));
    return image;
}

// One registrar covers the whole set, so a new icon needs a line here as well as its own function.
// The builders share no painter, and the order of the calls does not matter.
void drawPreferencesToolbar(ArtContext &ctx)
{
    ctx.savePng(QStringLiteral("tbiconbiggeneralprefs.png"), generalIcon());
    ctx.savePng(QStringLiteral("tbiconbigbonjour.png"), bonjourIcon());
    ctx.savePng(QStringLiteral("tbiconbigipod.png"), ipodIcon());
    ctx.savePng(QStringLiteral("tbiconbigsmtp.png"), smtpIcon());
    ctx.savePng(QStringLiteral("tbiconbighotkey.png"), hotkeyIcon());
    ctx.savePng(QStringLiteral("tbiconbigprint.png"), printIcon());
    ctx.savePng(QStringLiteral("tbicondateandtime.png"), dateTimeIcon());
}

const ArtRegistrar preferencesToolbar("preferences toolbar", drawPreferencesToolbar);

} // namespace

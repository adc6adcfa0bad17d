// Pictures of the custom controls: list buttons, pop-up and colour buttons, modifier keys, toolbar
// segments and their icons, the alarm spinner and dot, the footer bar and the smaller pieces.
#include "ArtRegistry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The standard trigonometric functions take radians, while QPainter's arcs take sixteenths of a
// degree, so glyphs that need both convert with this value.
constexpr double pi = 3.14159265358979323846;

// The look of a face. The silver buttons use the first three, while the toolbar segments and the
// placeholders also have a rollover look. A new value needs its own case in toolbarSegment, where
// each case sets the colours.
enum class State
{
    Idle,
    Pressed,
    Disabled,
    Rollover
};

// Opens the painter on the image and returns it, so that a face can open its painter and bind a
// reference to it in one line. The painter must not be active yet, and the image has to outlive
// the painting.
QPainter *begin(QImage &image, QPainter &painter)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    return &painter;
}

// The gradient is fixed to the coordinates of r, not to the shape it later fills; outside r the
// end colours simply go on. A face that passes a different rectangle shifts its shading.
QLinearGradient vertical(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The size is set in pixels rather than points, so the text fits its picture whatever the screen
// resolution is. Qt picks a substitute when the named font is not installed, and the letters may
// then differ a little.
QFont pixelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// ---- glyphs, drawn in a 22 x 22 box unless said otherwise ----

void glyphPlus(QPainter &p, const QPointF &c, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Both bars are 9 by 2 and centred on c. The ink is opaque, so the square where they cross is
    // no darker than the rest.
    p.drawRect(QRectF(c.x() - 4.5, c.y() - 1, 9, 2));
    p.drawRect(QRectF(c.x() - 1, c.y() - 4.5, 2, 9));
}

void glyphMinus(QPainter &p, const QPointF &c, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // This is the plus sign's horizontal bar with the same measures, so the two buttons match when
    // they stand side by side.
    p.drawRect(QRectF(c.x() - 4.5, c.y() - 1, 9, 2));
}

void glyphReload(QPainter &p, const QPointF &c, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::FlatCap));
    const QRectF ring(c.x() - 4.5, c.y() - 4.5, 9, 9);
    // The arc begins at 100 degrees, just left of the top, and turns 290 degrees counter-clockwise
    // to end at 30 degrees. That leaves a gap of 70 degrees at the upper right for the arrow head.
    p.drawArc(ring, 100 * 16, 290 * 16);
    // The arrow head at the arc's open end, pointing clockwise.
    const double a = 100 * pi / 180;
    // The image's y axis grows downwards, hence the minus before the sine: for 100 degrees the tip
    // lies about 0.8 left of c and 4.4 above it.
    const QPointF tip(c.x() + 4.5 * std::cos(a), c.y() - 4.5 * std::sin(a));
    QPainterPath head;
    // The head reaches 3.2 to the right of the arc's end and 1.4 back over it, so it points into
    // the gap and hides the flat end of the stroke.
    head.moveTo(tip + QPointF(3.2, 0));
    head.lineTo(tip + QPointF(-1.4, -2.9));
    head.lineTo(tip + QPointF(-1.4, 2.9));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void glyphGear(QPainter &p, const QPointF &c, const QColor &color)
{
    QPainterPath gear;
    const int teeth = 8;
    // Each of the 16 steps covers 22.5 degrees, even ones on the outer radius and odd ones on the
    // inner. Step 0 spans -11.25 to 11.25 degrees, and each step starts at the angle where the
    // last one stopped, so the tooth flanks are radial.
    for (int i = 0; i < teeth * 2; ++i) {
        const double r = (i % 2 == 0) ? 5.2 : 3.9;
        const double a0 = (i - 0.5) * pi / teeth;
        const double a1 = (i + 0.5) * pi / teeth;
        const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 1.7, 1.7);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The hole is cut out of the path rather than painted over, so the button's own gradient shows
    // through it in whatever state the button is.
    p.drawPath(gear.subtracted(hole));
}

void glyphMenuArrow(QPainter &p, const QPointF &c, const QColor &color)
{
    QPainterPath arrow;
    // The triangle is 5 wide and 3 high and hangs slightly lower than c, so callers give the point
    // the mark should balance on rather than its corner.
    arrow.moveTo(c.x() - 2.5, c.y() - 1.2);
    arrow.lineTo(c.x() + 2.5, c.y() - 1.2);
    arrow.lineTo(c.x(), c.y() + 1.8);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(arrow);
}

void glyphDuplicate(QPainter &p, const QPointF &c, const QColor &color, const QColor &fill)
{
    p.setPen(QPen(color, 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(c.x() - 5, c.y() - 5, 7, 7), 1.2, 1.2);
    // The second sheet is offset by 3 pixels and painted last, so its fill covers the corner of
    // the first. With a translucent fill the covered lines still show faintly.
    p.drawRoundedRect(QRectF(c.x() - 2, c.y() - 2, 7, 7), 1.2, 1.2);
}

void glyphCross(QPainter &p, const QPointF &c, const QColor &color, double size = 3.5, double width = 1.8)
{
    // The round caps add half the pen width at each end: with the defaults the cross spans 7
    // pixels between its end points and 8.8 with the caps.
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-size, -size), c + QPointF(size, size));
    p.drawLine(c + QPointF(size, -size), c + QPointF(-size, size));
}

// ---- faces ----

// The square gradient buttons under lists: white to light grey, a grey frame, darker when down.
QImage silverButton(int w, int h, State state, const std::function<void(QPainter &, const QColor &)> &glyph)
{
    QImage image = newArgbImage(w, h);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // Half a pixel of inset centres a one-pixel frame on the edge pixels: at 22 by 22 the
    // rectangle runs from 0.5 to 21.5. Whole coordinates would spread the line over two rows.
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    if (state == State::Pressed)
        p.setBrush(vertical(r, QColor(178, 178, 178), QColor(204, 204, 204)));
    else
        p.setBrush(vertical(r, QColor(255, 255, 255), QColor(226, 226, 226)));
    // The frame is lighter for a disabled button only, 178 instead of 140; a pressed one keeps the
    // normal frame and changes its face.
    p.setPen(QPen(QColor(state == State::Disabled ? 178 : 140, state == State::Disabled ? 178 : 140,
                         state == State::Disabled ? 178 : 140)));
    p.drawRect(r);
    // The bright line under the top edge makes the face look raised, so it is left out when the
    // button is down.
    if (state != State::Pressed) {
        p.setPen(QColor(255, 255, 255, 200));
        p.drawLine(QPointF(1.5, 1.5), QPointF(w - 1.5, 1.5));
    }
    const QColor ink = state == State::Disabled ? QColor(170, 170, 170) : QColor(60, 60, 60);
    // The glyph is painted last and receives its ink from here, so one drawing serves all the
    // states. It sets its own pen and brush, as those of the frame are still active.
    glyph(p, ink);
    return image;
}

// The rounded glass buttons of the note options: a light pill, its glyph, darker when down.
QImage aquaButton(int w, int h, bool dark, const std::function<void(QPainter &, const QColor &)> &glyph)
{
    QImage image = newArgbImage(w, h);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    // The radius is half the height of r, which turns the short sides into half circles: a height
    // of 20 gives 9.5 for a rectangle 19 high.
    const qreal radius = (h - 1) / 2.0;
    p.setPen(QPen(dark ? QColor(82, 92, 110) : QColor(128, 136, 150), 1));
    p.setBrush(dark ? vertical(r, QColor(150, 164, 186), QColor(196, 208, 226))
                    : vertical(r, QColor(252, 252, 253), QColor(214, 218, 224)));
    p.drawRoundedRect(r, radius, radius);
    // A gloss over the upper half.
    QRectF gloss(2, 1.5, w - 4, h / 2.0 - 1);
    // The gloss has no outline and fades downwards, from alpha 200 to 60 on a light pill and from
    // 90 to 20 on a dark one, so the pressed pill looks duller.
    p.setPen(Qt::NoPen);
    p.setBrush(
        vertical(gloss, QColor(255, 255, 255, dark ? 90 : 200), QColor(255, 255, 255, dark ? 20 : 60)));
    p.drawRoundedRect(gloss, gloss.height() / 2, gloss.height() / 2);
    // The glyph follows the gloss, which would otherwise whiten its upper half.
    glyph(p, dark ? QColor(20, 28, 44) : QColor(45, 45, 50));
    return image;
}

// A modifier key cap with its symbol; pressed keys sink and turn blue.
QImage keyCap(int w, int h, bool pressed,
              const std::function<void(QPainter &, const QPointF &, const QColor &)> &symbol)
{
    QImage image = newArgbImage(w, h);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The outer shape is the side of the key. It stays visible around the smaller top surface
    // painted over it, mostly below.
    const QRectF outer(0.5, 0.5, w - 1, h - 1);
    p.setPen(QPen(pressed ? QColor(70, 100, 150) : QColor(128, 128, 128), 1));
    p.setBrush(pressed ? vertical(outer, QColor(140, 170, 215), QColor(190, 212, 240))
                       : vertical(outer, QColor(206, 206, 206), QColor(168, 168, 168)));
    p.drawRoundedRect(outer, 4, 4);
    // Pressing lowers the top surface and narrows the lip under it. For a cap 19 high the surface
    // spans 1.5 to 15.5 when up and 2.5 to 17 when down, above an outer edge at 18.5.
    const QRectF top = pressed ? QRectF(2, 2.5, w - 4, h - 4.5) : QRectF(2, 1.5, w - 4, h - 5);
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? vertical(top, QColor(168, 196, 236), QColor(208, 226, 250))
                       : vertical(top, QColor(255, 255, 255), QColor(234, 234, 234)));
    p.drawRoundedRect(top, 3, 3);
    // The symbol is placed on the top surface's centre, so it sinks with the key: for a cap 19
    // high from y 8.5 to 9.75.
    symbol(p, top.center(), pressed ? QColor(16, 40, 90) : QColor(50, 50, 50));
    return image;
}

// The small toolbar segment of the send window's footer.
QImage toolbarSegment(int w, int h, State state, bool menuArrow = false, int leftRadius = 4,
                      int rightRadius = 4)
{
    QImage image = newArgbImage(w, h);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The height is one less than in the other faces, to keep the last row free for the white
    // line: at 23 high the shape ends at 21.5 and its shifted copy at 22.5.
    const QRectF r(0.5, 0.5, w - 1, h - 2);
    QPainterPath shape;
    // The outline runs clockwise from the end of the upper left corner, and each curve uses the
    // rectangle's corner as its control point. A radius of 0 shrinks the curve to a point and
    // leaves a square corner, which segments need where they meet a neighbour.
    shape.moveTo(r.left() + leftRadius, r.top());
    shape.lineTo(r.right() - rightRadius, r.top());
    shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + rightRadius));
    shape.lineTo(r.right(), r.bottom() - rightRadius);
    shape.quadTo(r.bottomRight(), QPointF(r.right() - rightRadius, r.bottom()));
    shape.lineTo(r.left() + leftRadius, r.bottom());
    shape.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - leftRadius));
    shape.lineTo(r.left(), r.top() + leftRadius);
    shape.quadTo(r.topLeft(), QPointF(r.left() + leftRadius, r.top()));
    // A one-pixel white shadow under the segment, as on a bright footer.
    p.setPen(QPen(QColor(255, 255, 255, 140), 1));
    p.setBrush(Qt::NoBrush);
    // The shifted outline goes down before the face, whose opaque fill then hides all of it except
    // the part that shows along the lower edge.
    p.drawPath(shape.translated(0, 1));
    QColor top, bottom, border;
    // Each case sets all three colours, because they have no values before. Pressed is the one
    // gradient that runs from dark to light, which makes the segment look hollow.
    switch (state) {
    case State::Pressed:
        top = QColor(120, 120, 120);
        bottom = QColor(160, 160, 160);
        border = QColor(70, 70, 70);
        break;
    case State::Rollover:
        top = QColor(250, 252, 255);
        bottom = QColor(200, 210, 224);
        border = QColor(90, 110, 140);
        break;
    case State::Disabled:
        top = QColor(236, 236, 236);
        bottom = QColor(214, 214, 214);
        border = QColor(170, 170, 170);
        break;
    case State::Idle:
        top = QColor(244, 244, 244);
        bottom = QColor(196, 196, 196);
        border = QColor(100, 100, 100);
        break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(vertical(r, top, bottom));
    p.drawPath(shape);
    // The arrow sits 7 pixels from the right edge at half height, so a segment 40 by 23 has it at
    // (33, 11.5) and keeps the left part free for an icon.
    if (menuArrow)
        glyphMenuArrow(p, QPointF(w - 7, h / 2.0),
                       state == State::Disabled ? QColor(160, 160, 160) : QColor(40, 40, 40));
    return image;
}

// ---- toolbar icons, 16 x 16 with a thin dark outline ----

const QColor outline(40, 40, 48);

QImage iconDesktop()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The screen ends at y 11.5, exactly where the stand begins, so the two share one outline.
    const QRectF screen(1.5, 1.5, 13, 10);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(screen, QColor(120, 180, 250), QColor(30, 90, 190)));
    p.drawRoundedRect(screen, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    // The note is painted with no pen, since an outline would fill most of a shape only 4 by 3.5
    // pixels in size; the pen is set again for the stand.
    p.setBrush(QColor(255, 236, 130));
    p.drawRect(QRectF(4, 4, 4, 3.5)); // a note on the desktop
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(190, 190, 196));
    QPainterPath stand;
    stand.moveTo(6.5, 11.5);
    stand.lineTo(9.5, 11.5);
    stand.lineTo(10.5, 14.5);
    stand.lineTo(5.5, 14.5);
    stand.closeSubpath();
    p.drawPath(stand);
    return image;
}

QImage iconServer()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The gradient's centre lies above and left of the disc's centre at (8, 8), which makes the
    // flat circle look like a ball.
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, QColor(150, 210, 255));
    g.setColorAt(1, QColor(20, 90, 180));
    p.setPen(QPen(outline, 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(QColor(255, 255, 255, 170), 0.9));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse as tall as the disc serves as the meridians and three level lines as the
    // parallels. The outer two are shorter, to stay inside the circle.
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
    p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
    return image;
}

QImage iconBonjour()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(QRectF(1, 1, 14, 14), QColor(140, 220, 120), QColor(40, 150, 60)));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // Waves going out from the local computer.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255), 1.3, Qt::SolidLine, Qt::RoundCap));
    // Both arcs share the disc's centre (8, 8), with radii 3.5 and 5.2, and cover only the upper
    // side. The wider one spans 110 degrees instead of 120, so its ends keep away from the rim.
    p.drawArc(QRectF(4.5, 4.5, 7, 7), 30 * 16, 120 * 16);
    p.drawArc(QRectF(2.8, 2.8, 10.4, 10.4), 35 * 16, 110 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The dot lies 1.5 below the arcs' centre, which leaves a clear gap between it and the inner
    // wave.
    p.drawEllipse(QPointF(8, 9.5), 1.6, 1.6);
    return image;
}

QImage iconSms()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    QPainterPath tail;
    // The tail begins at y 10, inside the bubble that ends at 11.5, because the shapes have to
    // overlap to become one.
    tail.moveTo(4, 10);
    tail.lineTo(3.5, 14.5);
    tail.lineTo(8, 10.5);
    tail.closeSubpath();
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(QRectF(1, 2, 14, 12), QColor(255, 200, 90), QColor(235, 130, 20)));
    // Joining the paths first gives a single outline. Drawn one after the other, they would show a
    // line where the tail meets the bubble.
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The three dots lie at x 5, 8 and 11, evenly around the bubble's middle.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(5 + 3 * i, 7), 1.1, 1.1);
    return image;
}

QImage iconMail()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    const QRectF body(1.5, 3.5, 13, 9);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(body, QColor(255, 255, 255), QColor(220, 226, 236)));
    p.drawRect(body);
    // A brush would fill the flap, as QPainter closes an open path for filling; without one only
    // the V is drawn over the paper.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 90, 170), 1.1));
    QPainterPath flap;
    flap.moveTo(2, 4);
    flap.lineTo(8, 9);
    flap.lineTo(14, 4);
    p.drawPath(flap);
    return image;
}

QImage person(const QColor &light, const QColor &dark)
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    p.setPen(QPen(outline, 1));
    // Shoulders and head each get a gradient over their own rectangle, so both run through the
    // whole range from light to dark instead of sharing one long fade.
    p.setBrush(vertical(QRectF(2, 9, 12, 6), light, dark));
    p.drawRoundedRect(QRectF(2.5, 9.5, 11, 5.5), 3, 3);
    p.setBrush(vertical(QRectF(4, 1, 8, 8), light, dark));
    p.drawEllipse(QRectF(4.5, 1.5, 7, 7));
    return image;
}

QImage iconSelf()
{
    // Only the colours are chosen here; the figure itself comes from person, so a change of shape
    // there changes this icon.
    return person(QColor(255, 190, 120), QColor(220, 110, 30));
}

QImage iconInfo()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(QRectF(1, 1, 14, 14), QColor(110, 170, 250), QColor(20, 80, 190)));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The dot ends at y 6 and the stem begins at 6.8. Less than a pixel lies between them, so
    // moving either one soon merges the two.
    p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
    p.drawRoundedRect(QRectF(7, 6.8, 2, 5.5), 0.8, 0.8);
    return image;
}

QImage iconAccount()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    const QRectF card(0.5, 2.5, 15, 11);
    p.setPen(QPen(outline, 1));
    p.setBrush(vertical(card, QColor(250, 250, 252), QColor(210, 216, 228)));
    p.drawRoundedRect(card, 2, 2);
    p.setPen(Qt::NoPen);
    // The left half of the card holds a portrait, a disc above rounded shoulders, and the right
    // half three bars that stand for text, the last one shorter.
    p.setBrush(QColor(60, 110, 190));
    p.drawEllipse(QRectF(3, 4.5, 4, 4));
    p.drawRoundedRect(QRectF(2.5, 8.5, 5, 3.5), 1.5, 1.5);
    p.setBrush(QColor(120, 130, 150));
    p.drawRect(QRectF(9, 5.5, 5, 1.2));
    p.drawRect(QRectF(9, 8, 5, 1.2));
    p.drawRect(QRectF(9, 10.5, 3.5, 1.2));
    return image;
}

QImage iconSend()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // A paper plane flying up to the right.
    QPainterPath plane;
    plane.moveTo(15, 1);
    plane.lineTo(1, 7);
    plane.lineTo(6, 9);
    plane.lineTo(8, 14.5);
    plane.closeSubpath();
    // Round joins keep the sharp nose at (15, 1) inside the picture; a mitred corner would run out
    // beyond the edge.
    p.setPen(QPen(outline, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(QRectF(1, 1, 14, 14), QColor(255, 255, 255), QColor(190, 206, 230)));
    p.drawPath(plane);
    // The fold runs from the nose to the notch at (6, 9), a corner of the outline, and so divides
    // the plane into two wings.
    p.drawLine(QPointF(15, 1), QPointF(6, 9));
    return image;
}

// ---- simple faces for the pictures no window shows yet ----

// A stable hue for a name, so that every placeholder differs from every other.
int hueOf(const QString &name)
{
    // This is the FNV-1a hash taken over UTF-16 units. It is written out because Qt's own string
    // hash may be seeded differently for each process, which would change the colours from run to
    // run. The unsigned product is meant to wrap; the name "a" gives the hue 340.
    uint h = 2166136261u;
    for (const QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    return int(h % 360);
}

QImage placeholder(const QString &name, int w, int h, State state, const QString &label,
                   const QString &family = QString())
{
    QImage image = newArgbImage(w, h);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The faces of one button share a hue; the mark below tells each face apart.
    const int hue = hueOf(family.isEmpty() ? name : family);
    const QRectF r(0.5, 0.5, w - 1, h - 1);
    // A quarter of the shorter side keeps the corners in proportion: 12 for a face of 48 by 48 and
    // 5.5 for one of 60 by 22.
    const qreal radius = std::min(w, h) / 4.0;
    QColor top = QColor::fromHsv(hue, 40, 250);
    QColor bottom = QColor::fromHsv(hue, 90, 215);
    // A pressed face turns the shading round, with the darker colour at the top, and a rollover is
    // brighter than the idle look. Disabled keeps the idle colours and differs by its alpha below.
    if (state == State::Pressed) {
        top = QColor::fromHsv(hue, 110, 170);
        bottom = QColor::fromHsv(hue, 70, 205);
    } else if (state == State::Rollover) {
        top = QColor::fromHsv(hue, 20, 255);
        bottom = QColor::fromHsv(hue, 60, 235);
    }
    // The same alpha goes to the fill, frame, label and mark, so a disabled face fades as a whole.
    const int alpha = state == State::Disabled ? 120 : 255;
    top.setAlpha(alpha);
    bottom.setAlpha(alpha);
    p.setPen(QPen(QColor::fromHsv(hue, 120, 110, alpha), 1));
    p.setBrush(vertical(r, top, bottom));
    p.drawRoundedRect(r, radius, radius);
    // Text on a face lower than 9 pixels would be unreadable, so it is left out there.
    if (!label.isEmpty() && h >= 9) {
        // The letters take half the height within limits: 16 gives 8, 22 gives 11, 48 is held at
        // 11 and 9 is raised to 6.
        p.setFont(pixelFont(std::clamp(h / 2, 6, 11), true));
        p.setPen(QColor(30, 30, 30, alpha));
        p.drawText(r, Qt::AlignCenter, label);
    }
    // A mark from the name itself keeps two faces with the same label apart.
    p.setPen(Qt::NoPen);
    // The mark uses the full name even when the face takes its hue from the family, and turns it
    // by 180 degrees. The remainder keeps it below 360: a hue of 340 becomes 160.
    p.setBrush(QColor::fromHsv((hueOf(name) + 180) % 360, 200, 200, alpha));
    // The size follows the shorter side: 48 by 48 gives 6, hence a mark of radius 4 at (40.5,
    // 7.5). The lower limit of 1 keeps it visible on tiny faces.
    const qreal dot = std::max(1.0, std::min(w, h) / 8.0);
    p.drawEllipse(QPointF(w - dot - 1.5, dot + 1.5), dot / 1.5, dot / 1.5);
    return image;
}

// Saves one placeholder for each suffix in states. The suffix completes the file name and also
// decides the look, while base is handed on as the family so that the whole set shares a hue.
void savePlaceholderSet(ArtContext &ctx, const QString &base, const QStringList &states, int w, int h,
                        const QString &label)
{
    for (const QString &state : states) {
        // An empty suffix, or one that matches nothing such as "normal", stays idle.
        State s = State::Idle;
        // The tests look for a part of the suffix and the first match wins, so "closepressed" is
        // pressed and "closeover" is a rollover. A new suffix that happens to contain one of these
        // words gets that look.
        if (state.contains(QLatin1String("press")) || state.contains(QLatin1String("dark")) ||
            state.contains(QLatin1String("sel")) || state.contains(QLatin1String("clicked")))
            s = State::Pressed;
        else if (state.contains(QLatin1String("disabled")) || state.contains(QLatin1String("inactive")))
            s = State::Disabled;
        else if (state.contains(QLatin1String("over")))
            s = State::Rollover;
        const QString name = base + state;
        ctx.savePng(name + QStringLiteral(".png"), placeholder(name, w, h, s, label, base));
    }
}

// ---- the pictures ----

void drawListButtons(ArtContext &ctx)
{
    // One kind of list button. The glyph is given the width as well, because the buttons differ in
    // width and most glyphs centre themselves on it.
    struct Button
    {
        const char *name;
        int width;
        std::function<void(QPainter &, const QColor &, int)> glyph;
    };
    const Button buttons[] = {
        {"add", 23,
         [](QPainter &p, const QColor &c, int w) {
             glyphPlus(p, QPointF(w / 2.0, 11), c);
         }},
        {"remove", 22,
         [](QPainter &p, const QColor &c, int w) {
             glyphMinus(p, QPointF(w / 2.0, 11), c);
         }},
        {"reload", 23,
         [](QPainter &p, const QColor &c, int w) {
             glyphReload(p, QPointF(w / 2.0, 11), c);
         }},
        {"duplicate", 22,
         [](QPainter &p, const QColor &c, int w) {
             glyphDuplicate(p, QPointF(w / 2.0, 11), c, QColor(255, 255, 255, 200));
         }},
        {"action", 29,
         [](QPainter &p, const QColor &c, int) {
             // This button is wider and holds two marks at fixed places, the gear at x 11 and the
             // menu arrow at x 22, so it ignores the width.
             glyphGear(p, QPointF(11, 11), c);
             glyphMenuArrow(p, QPointF(22, 12), c);
         }},
        {"cancel", 22,
         [](QPainter &p, const QColor &c, int w) {
             glyphCross(p, QPointF(w / 2.0, 11), c);
         }},
        {"stop", 22,
         [](QPainter &p, const QColor &c, int w) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawRoundedRect(QRectF(w / 2.0 - 4, 7, 8, 8), 1, 1);
         }},
        {"send", 22,
         [](QPainter &p, const QColor &c, int w) {
             QPainterPath arrow;
             // The triangle reaches 4 to the left of the middle and 5 to the right, as its weight
             // lies near the flat side and exact centring would look off.
             arrow.moveTo(w / 2.0 - 4, 6.5);
             arrow.lineTo(w / 2.0 + 5, 11);
             arrow.lineTo(w / 2.0 - 4, 15.5);
             arrow.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawPath(arrow);
         }},
        {"group", 22,
         [](QPainter &p, const QColor &c, int w) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(w / 2.0 - 3, 8.5), 2.2, 2.2);
             p.drawEllipse(QPointF(w / 2.0 + 3, 8.5), 2.2, 2.2);
             // At a width of 22 the shoulders span x 4 to 11.5 and 10.5 to 18. They overlap by one
             // pixel, which does not show because the ink is opaque.
             p.drawRoundedRect(QRectF(w / 2.0 - 7, 11.5, 7.5, 4), 2, 2);
             p.drawRoundedRect(QRectF(w / 2.0 - 0.5, 11.5, 7.5, 4), 2, 2);
         }},
        {"sort", 22,
         [](QPainter &p, const QColor &c, int w) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             // Three bars start at the same left edge and shrink from 10 to 7 to 4, at a regular
             // step of 3.7 pixels.
             p.drawRect(QRectF(w / 2.0 - 5, 6.5, 10, 1.6));
             p.drawRect(QRectF(w / 2.0 - 5, 10.2, 7, 1.6));
             p.drawRect(QRectF(w / 2.0 - 5, 13.9, 4, 1.6));
         }},
    };
    const struct
    {
        const char *suffix;
        State state;
    } states[] = {{"idle", State::Idle}, {"pressed", State::Pressed}, {"disabled", State::Disabled}};
    // Every button is saved in each of the three states, under names such as
    // "silverbuttonaddidle.png". The names are put together here, so renaming a table entry
    // renames its pictures.
    for (const Button &b : buttons) {
        for (const auto &s : states) {
            const int w = b.width;
            // silverButton's callback has no width parameter, so the lambda below adds it.
            // Capturing the glyph by reference is enough, as the lambda is used only during that
            // call.
            const auto glyph = b.glyph;
            const QImage image =
                silverButton(w, 22, s.state, [&glyph, w](QPainter &p, const QColor &c) { glyph(p, c, w); });
            ctx.savePng(
                QStringLiteral("silverbutton%1%2.png").arg(QLatin1String(b.name), QLatin1String(s.suffix)),
                image);
        }
    }
    // The strip that fills a bar of list buttons.
    QImage fill = silverButton(1, 21, State::Idle, [](QPainter &, const QColor &) {});
    {
        QPainter p(&fill);
        // The two fills are opaque and cover the whole column, so nothing of the button face drawn
        // before remains. The strip is one pixel wide and can be repeated to any length.
        p.fillRect(QRect(0, 0, 1, 21),
                   vertical(QRectF(0, 0, 1, 21), QColor(254, 254, 254), QColor(222, 222, 222)));
        // The lowest row, y 20, replaces the end of the gradient with a darker base line.
        p.fillRect(QRect(0, 20, 1, 1), QColor(150, 150, 150));
    }
    ctx.savePng(QStringLiteral("silverfill.png"), fill);
}

void drawAquaButtons(ArtContext &ctx)
{
    // One glass button. All of them are 40 by 20, so the glyphs work with fixed coordinates and
    // take no width.
    struct Button
    {
        const char *name;
        std::function<void(QPainter &, const QColor &)> glyph;
    };
    const Button buttons[] = {
        {"font",
         [](QPainter &p, const QColor &c) {
             QFont f(QStringLiteral("DejaVu Serif"));
             f.setPixelSize(13);
             p.setFont(f);
             p.setPen(c);
             p.drawText(QRectF(6, 1, 20, 18), Qt::AlignCenter, QStringLiteral("Aa"));
             // The glyphs that carry a menu arrow put it at the same spot, (31, 10.5), so the
             // arrows line up across the buttons.
             glyphMenuArrow(p, QPointF(31, 10.5), c);
         }},
        {"fontsize",
         [](QPainter &p, const QColor &c) {
             p.setPen(c);
             p.setFont(pixelFont(8, true));
             // Both text boxes end at y 18 and align to the bottom, so the small and the large
             // letter stand at about the same height although their fonts differ.
             p.drawText(QRectF(6, 4, 8, 14), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("A"));
             p.setFont(pixelFont(13, true));
             p.drawText(QRectF(13, 1, 13, 17), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("A"));
             glyphMenuArrow(p, QPointF(31, 10.5), c);
         }},
        {"fontstyle",
         [](QPainter &p, const QColor &c) {
             p.setPen(c);
             p.setFont(pixelFont(12, true));
             p.drawText(QRectF(5, 1, 10, 18), Qt::AlignCenter, QStringLiteral("B"));
             // The italic is a second font, built without bold, so that the two letters show one
             // style each.
             QFont italic = pixelFont(12);
             italic.setItalic(true);
             p.setFont(italic);
             p.drawText(QRectF(14, 1, 10, 18), Qt::AlignCenter, QStringLiteral("I"));
             glyphMenuArrow(p, QPointF(31, 10.5), c);
         }},
        {"fontcolor",
         [](QPainter &p, const QColor &c) {
             // The swatch goes at (20, 4); the glyph keeps to the left of it.
             p.setPen(c);
             p.setFont(pixelFont(12, true));
             p.drawText(QRectF(4, 0, 14, 16), Qt::AlignCenter, QStringLiteral("A"));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(200, 40, 40));
             // The red bar under the letter belongs to the picture and does not change; the chosen
             // colour appears in the separate swatch.
             p.drawRect(QRectF(6, 14.5, 10, 2));
             p.setBrush(QColor(255, 255, 255, 120));
             // A pale patch begins one pixel before the swatch's corner, at (19, 3), and so shows
             // as a light margin around it.
             p.drawRect(QRectF(19, 3, 19, 16));
         }},
        {"doccolor",
         [](QPainter &p, const QColor &c) {
             p.setPen(QPen(c, 1));
             p.setBrush(Qt::white);
             QPainterPath page;
             page.moveTo(6.5, 3.5);
             // The outline cuts across from (12.5, 3.5) to (15.5, 6.5), which gives the sheet its
             // clipped upper right corner.
             page.lineTo(12.5, 3.5);
             page.lineTo(15.5, 6.5);
             page.lineTo(15.5, 16.5);
             page.lineTo(6.5, 16.5);
             page.closeSubpath();
             p.drawPath(page);
         }},
        {"theme",
         [](QPainter &p, const QColor &c) {
             p.setPen(QPen(c, 1));
             p.setBrush(QColor(255, 232, 120));
             p.drawRect(QRectF(9.5, 4.5, 11, 11));
             p.setBrush(QColor(150, 210, 255));
             // The blue note is painted second and covers the lower right part of the yellow one.
             p.drawRect(QRectF(13.5, 7.5, 11, 9));
             glyphMenuArrow(p, QPointF(31, 10.5), c);
         }},
        {"group",
         [](QPainter &p, const QColor &c) {
             p.setPen(Qt::NoPen);
             p.setBrush(c);
             p.drawEllipse(QPointF(13, 7), 2.5, 2.5);
             p.drawEllipse(QPointF(20, 7), 2.5, 2.5);
             p.drawRoundedRect(QRectF(9, 10.5, 8, 5), 2, 2);
             p.drawRoundedRect(QRectF(16, 10.5, 8, 5), 2, 2);
             glyphMenuArrow(p, QPointF(31, 10.5), c);
         }},
    };
    for (const Button &b : buttons) {
        // The plain name belongs to the normal face and the ending "dark" to the pressed one, for
        // example "aquabuttonfont.png" and "aquabuttonfontdark.png".
        for (const bool dark : {false, true}) {
            const QString name = QStringLiteral("aquabutton%1%2.png")
                                     .arg(QLatin1String(b.name), dark ? QStringLiteral("dark") : QString());
            ctx.savePng(name, aquaButton(40, 20, dark, b.glyph));
        }
    }
}

// The caps carry the names of the keys this program's hot key uses: the Command key is Ctrl, the
// Option key Alt and the Control key Super.
void keyWord(QPainter &p, const QPointF &c, const QColor &color, const QString &word)
{
    p.setPen(color);
    p.setFont(pixelFont(9, true));
    // The box is 38 by 16 around c, almost the full width of a 41 pixel cap. A longer word would
    // run over the cap's edge, as the font size is fixed at 9.
    p.drawText(QRectF(c.x() - 19, c.y() - 8, 38, 16), Qt::AlignCenter, word);
}

// The four word functions share the signature that keyCap expects of a symbol, so their addresses
// can stand in the table of drawKeys.
void wordShift(QPainter &p, const QPointF &c, const QColor &color)
{
    keyWord(p, c, color, QStringLiteral("Shift"));
}

void wordSuper(QPainter &p, const QPointF &c, const QColor &color)
{
    keyWord(p, c, color, QStringLiteral("Super"));
}

void wordAlt(QPainter &p, const QPointF &c, const QColor &color)
{
    keyWord(p, c, color, QStringLiteral("Alt"));
}

void wordCtrl(QPainter &p, const QPointF &c, const QColor &color)
{
    keyWord(p, c, color, QStringLiteral("Ctrl"));
}

void drawKeys(ArtContext &ctx)
{
    // Pairs the key name used in the file with the word shown on the cap. They differ on purpose:
    // "keycontrol.png" reads Super and "keycommand.png" reads Ctrl.
    const struct
    {
        const char *name;
        void (*symbol)(QPainter &, const QPointF &, const QColor &);
    } keys[] = {{"shift", wordShift}, {"control", wordSuper}, {"option", wordAlt}, {"command", wordCtrl}};
    for (const auto &k : keys) {
        for (const bool pressed : {false, true}) {
            const QString name =
                QStringLiteral("key%1%2.png")
                    .arg(QLatin1String(k.name), pressed ? QStringLiteral("pressed") : QString());
            // The size of 41 by 19 fits the text box of keyWord, so the two have to be changed
            // together.
            ctx.savePng(name, keyCap(41, 19, pressed, k.symbol));
        }
    }
}

void drawToolbar(ArtContext &ctx)
{
    const struct
    {
        const char *prefix;
        State state;
    } states[] = {{"tbnormal", State::Idle},
                  {"tbpress", State::Pressed},
                  {"tbinactive", State::Disabled},
                  {"tbroll", State::Rollover}};
    for (const auto &s : states) {
        const QString prefix = QLatin1String(s.prefix);
        ctx.savePng(prefix + QStringLiteral("small.png"), toolbarSegment(40, 23, s.state));
        // Only the single small segment has a rollover look; the menu and joined pieces below are
        // saved for the other three states.
        if (s.state == State::Rollover)
            continue;
        ctx.savePng(prefix + QStringLiteral("smallmenu.png"), toolbarSegment(40, 23, s.state, true));
        // The last two arguments are the corner radii. The left piece is round on its left only,
        // the right piece on its right only and the middle one nowhere, so the three can be set
        // edge to edge as one control.
        ctx.savePng(prefix + QStringLiteral("left.png"), toolbarSegment(34, 23, s.state, false, 4, 0));
        ctx.savePng(prefix + QStringLiteral("middle.png"), toolbarSegment(32, 23, s.state, false, 0, 0));
        ctx.savePng(prefix + QStringLiteral("right.png"), toolbarSegment(33, 23, s.state, false, 0, 4));
    }
    // The icons are saved apart from the segments and without a state, so the one picture can go
    // on top of any of the segment faces.
    ctx.savePng(QStringLiteral("tbicondesktop.png"), iconDesktop());
    ctx.savePng(QStringLiteral("tbiconserver.png"), iconServer());
    ctx.savePng(QStringLiteral("tbiconbonjour.png"), iconBonjour());
    ctx.savePng(QStringLiteral("tbiconsms.png"), iconSms());
    ctx.savePng(QStringLiteral("tbiconmail.png"), iconMail());
    ctx.savePng(QStringLiteral("tbiconself.png"), iconSelf());
    ctx.savePng(QStringLiteral("tbiconinfo.png"), iconInfo());
    ctx.savePng(QStringLiteral("tbiconaccount.png"), iconAccount());
    ctx.savePng(QStringLiteral("tbiconsend.png"), iconSend());
}

void drawAlarmAnimations(ArtContext &ctx)
{
    // Twelve spokes on a dark translucent tile; the brightest spoke moves on one place per frame.
    constexpr int frames = 12;
    // The frames lie one below the other in a single picture of 48 by 576, frame f starting at y
    // 48 * f. Whoever plays it must step by 48 pixels and return to the top after twelve frames.
    QImage strip = newArgbImage(48, 48 * frames);
    QPainter painter;
    QPainter &p = *begin(strip, painter);
    for (int f = 0; f < frames; ++f) {
        const QPointF centre(24, 24 + 48 * f);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawRoundedRect(QRectF(2, 2 + 48 * f, 44, 44), 10, 10);
        for (int s = 0; s < frames; ++s) {
            // Adding the count before the remainder avoids a negative age: in frame 3, spoke 3 has
            // age 0, spoke 2 has age 1 and spoke 4 has age 11. Frame 11 therefore leads smoothly
            // back to frame 0.
            const int age = (f - s + frames) % frames; // 0: the brightest spoke
            // Spoke 0 points straight up. As y grows downwards, rising angles turn clockwise, so
            // spoke 3 points to the right.
            const double angle = -pi / 2 + s * 2 * pi / frames;
            const QPointF dir(std::cos(angle), std::sin(angle));
            // The brightness falls by a ninth per step until it meets the floor of 0.18: age 0 has
            // alpha 255, age 7 about 56, and ages 8 to 11 stay at 45 so that no spoke vanishes.
            QColor color(255, 255, 255, int(255 * std::max(0.18, 1.0 - age / 9.0)));
            p.setPen(QPen(color, 3.6, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from 9.5 to 17.5 pixels from the centre. With the round cap it ends
            // near 19.3, inside the tile's edge at 22.
            p.drawLine(centre + dir * 9.5, centre + dir * 17.5);
        }
    }
    // The strip must be finished before it is saved, as a painter should not be active on an image
    // that is being used elsewhere.
    painter.end();
    ctx.savePng(QStringLiteral("spinning.png"), strip);

    QImage dot = newArgbImage(16, 16);
    QPainter dp;
    begin(dot, dp);
    dp.setPen(QPen(QColor(128, 128, 128), 1));
    dp.setBrush(QColor(255, 255, 255));
    dp.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    dp.end();
    ctx.savePng(QStringLiteral("dotwhite.png"), dot);
}

void drawFooter(ArtContext &ctx)
{
    QImage footer = newArgbImage(8, 42);
    QPainter p(&footer);
    // The fills cover whole pixels, so no smoothing is needed: a dark line in row 0, a light one
    // in row 1 and the gradient over the remaining 40 rows. All eight columns are alike, so the
    // picture can be stretched or repeated sideways.
    p.fillRect(QRect(0, 0, 8, 1), QColor(81, 81, 81));
    p.fillRect(QRect(0, 1, 8, 1), QColor(240, 240, 240));
    p.fillRect(QRect(0, 2, 8, 40),
               vertical(QRectF(0, 2, 8, 40), QColor(226, 226, 226), QColor(186, 186, 186)));
    p.end();
    ctx.savePng(QStringLiteral("footersnowleopard.png"), footer);
}

void drawGlassAndBoxes(ArtContext &ctx)
{
    // The dark glass button, cut into its left cap, middle slice and right cap.
    for (const bool clicked : {false, true}) {
        // The button is painted in one piece and cut afterwards, so the frame, gradient and gloss
        // match at the cuts.
        QImage whole = newArgbImage(30, 23);
        QPainter painter;
        QPainter &p = *begin(whole, painter);
        // The shape ends at y 21.5 and leaves the last row of the picture for the light line drawn
        // below it.
        const QRectF r(0.5, 0.5, 29, 21);
        p.setPen(QPen(QColor(20, 20, 20, 220), 1));
        p.setBrush(clicked ? vertical(r, QColor(40, 40, 46), QColor(80, 80, 90))
                           : vertical(r, QColor(110, 110, 120), QColor(36, 36, 42)));
        // The radius is half of the height 21, so each cap is a full half circle. It extends to
        // about x 11, slightly past the first cut at 10.
        p.drawRoundedRect(r, 10.5, 10.5);
        p.setPen(Qt::NoPen);
        // The gloss is half as strong on a clicked button, whose gradient also runs the other way,
        // from dark to light.
        p.setBrush(QColor(255, 255, 255, clicked ? 30 : 60));
        p.drawRoundedRect(QRectF(3, 1.5, 24, 9), 4.5, 4.5);
        p.setPen(QColor(255, 255, 255, 70));
        p.drawLine(QPointF(9, 22.5), QPointF(21, 22.5));
        // The painter is closed before copy takes the three slices of the image.
        painter.end();
        const QString suffix = clicked ? QStringLiteral("clicked.png") : QStringLiteral(".png");
        // The slices start at x 0, 10 and 20 and are 10 wide each, together exactly the 30 pixels
        // of the whole; a different width needs new cuts.
        ctx.savePng(QStringLiteral("glassbuttonleft") + suffix, whole.copy(0, 0, 10, 23));
        ctx.savePng(QStringLiteral("glassbuttonmiddle") + suffix, whole.copy(10, 0, 10, 23));
        ctx.savePng(QStringLiteral("glassbuttonright") + suffix, whole.copy(20, 0, 10, 23));
    }
    {
        // The address box: a white field with a rounded left end and a menu end on the right.
        QImage whole = newArgbImage(31, 18);
        QPainter painter;
        QPainter &p = *begin(whole, painter);
        const QRectF r(0.5, 0.5, 30, 17);
        p.setPen(QPen(QColor(140, 140, 150), 1));
        p.setBrush(vertical(r, QColor(246, 246, 248), QColor(255, 255, 255)));
        p.drawRoundedRect(r, 8.5, 8.5);
        p.setPen(QPen(QColor(190, 190, 196), 1));
        // The divider at x 16.5 and the arrow at x 23 both lie right of the last cut at 11, so
        // they belong to the menu end and are not repeated when the middle is widened.
        p.drawLine(QPointF(16.5, 3), QPointF(16.5, 15));
        glyphMenuArrow(p, QPointF(23, 9.5), QColor(60, 60, 60));
        painter.end();
        ctx.savePng(QStringLiteral("addressboxleft.png"), whole.copy(0, 0, 10, 18));
        // The middle is a single column and can be repeated to any width. The three parts, 10, 1
        // and 20 wide, add up to the whole of 31.
        ctx.savePng(QStringLiteral("addressboxmiddle.png"), whole.copy(10, 0, 1, 18));
        ctx.savePng(QStringLiteral("addressboxrightmenu.png"), whole.copy(11, 0, 20, 18));
    }
    {
        QImage tab = newArgbImage(80, 20);
        QPainter painter;
        QPainter &p = *begin(tab, painter);
        // The rectangle is 22 high in a picture of 20, so its lower frame line falls outside and
        // the tab stays open at the bottom. The gradient uses the picture's own height, so it
        // still ends in its darkest colour at the visible edge.
        const QRectF r(0.5, 0.5, 79, 22);
        p.setPen(QPen(QColor(120, 120, 130), 1));
        p.setBrush(vertical(QRectF(0, 0, 80, 20), QColor(252, 252, 254), QColor(206, 210, 218)));
        p.drawRoundedRect(r, 6, 6);
        painter.end();
        ctx.savePng(QStringLiteral("glasstab.png"), tab);
    }
}

void drawOtherFaces(ArtContext &ctx)
{
    // The suffixes used for the send buttons; with the base "sendlocal" they give
    // "sendlocalidle.png" and "sendlocalpressed.png".
    const QStringList idlePressed{QStringLiteral("idle"), QStringLiteral("pressed")};
    const struct
    {
        const char *base;
        const char *label;
    } sendButtons[] = {{"sendlocal", "L"},   {"sendserverself", "Me"}, {"sendserver", "S"},
                       {"sendbonjour", "B"}, {"sendmail", "@"},        {"sendsms", "SMS"}};
    for (const auto &b : sendButtons)
        savePlaceholderSet(ctx, QLatin1String(b.base), idlePressed, 48, 48, QLatin1String(b.label));

    // The empty suffix leaves the base as the whole name, so the normal face is "nsdesktop.png"
    // and the selected one "nsdesktopsel.png", which is drawn as pressed.
    const QStringList plainSel{QString(), QStringLiteral("sel")};
    const struct
    {
        const char *base;
        const char *label;
    } nsButtons[] = {{"nsdesktop", "D"}, {"nslocal", "L"}, {"nsqls", "Q"}, {"nssms", "T"}, {"nsmail", "M"}};
    for (const auto &b : nsButtons)
        savePlaceholderSet(ctx, QLatin1String(b.base), plainSel, 32, 32, QLatin1String(b.label));

    savePlaceholderSet(ctx, QStringLiteral("widgetclosebox"), {QString(), QStringLiteral("pressed")}, 13, 13,
                       QString());
    // The four suffixes lead to four looks: idle for "closenormal", rollover, pressed, and
    // disabled for "inactive".
    savePlaceholderSet(ctx, QStringLiteral("windowtriple"),
                       {QStringLiteral("closenormal"), QStringLiteral("closeover"),
                        QStringLiteral("closepressed"), QStringLiteral("inactive")},
                       14, 14, QString());
    // "normal" matches none of the tests in savePlaceholderSet and so gives the idle look.
    const QStringList normalPressedDisabled{QStringLiteral("normal"), QStringLiteral("pressed"),
                                            QStringLiteral("disabled")};
    savePlaceholderSet(ctx, QStringLiteral("switchsend"), normalPressedDisabled, 60, 22,
                       QStringLiteral("Send"));
    savePlaceholderSet(ctx, QStringLiteral("switchcancel"), normalPressedDisabled, 60, 22,
                       QStringLiteral("Cancel"));

    for (const char *name : {"aquamenurecipient", "aquamenucategory", "aquamenutheme", "aquamenusend",
                             "aquamenusenddesktop", "aquamenusendbonjour", "aquamenusendserver",
                             "aquamenusendserverself", "aquamenusendsms", "aquamenusendmail"}) {
        // No family is passed, so the hue comes from each picture's own name. The label is empty
        // too, which leaves the face free for the arrow.
        QImage face = placeholder(QLatin1String(name), 40, 20, State::Idle, QString());
        // A second painter adds the arrow to the finished face. Render hints belong to a painter
        // and not to the image, so smoothing has to be switched on again.
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        glyphMenuArrow(p, QPointF(31, 10.5), QColor(40, 40, 40));
        // The painter has to let go of the face before savePng reads it.
        p.end();
        ctx.savePng(QLatin1String(name) + QStringLiteral(".png"), face);
    }
    // A list with one empty suffix makes a single idle picture named after the base alone.
    savePlaceholderSet(ctx, QStringLiteral("tbrowplus"), {QString()}, 16, 16, QStringLiteral("+"));
    savePlaceholderSet(ctx, QStringLiteral("tbrowminus"), {QString()}, 16, 16, QStringLiteral("-"));
}

// Runs the groups one after another. They share only the context and none reads a picture that
// another has saved, so their order matters only for the order of the names in the context's list.
void drawControls(ArtContext &ctx)
{
    drawListButtons(ctx);
    drawAquaButtons(ctx);
    drawKeys(ctx);
    drawToolbar(ctx);
    drawAlarmAnimations(ctx);
    drawFooter(ctx);
    drawGlassAndBoxes(ctx);
    drawOtherFaces(ctx);
}

// The whole set is registered as one painter, so a group that is not called from drawControls
// makes no pictures.
const ArtRegistrar controls("control pictures", drawControls);

} // namespace

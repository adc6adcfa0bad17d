/*
 * Paints the put-back arrow of archive rows and three larger toolbar pictures: a desktop, and
 * trays for received and sent notes. The small pieces are shared: the sticky note appears on the
 * monitor and in both trays, and one arrow routine serves both directions. Each picture is
 * composed back to front on a transparent image, its painter is closed by the end of a scope, and
 * then the context saves it. The registrars at the end enter the four painters in the shared list.
 */
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// The painter must already be active on its image, since hints set on an inactive painter have no
// effect.
QPainter *begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    return &p;
}

// The put-back mark of archive rows: a small arrow curving back to the left.
void drawSnapback(ArtContext &context)
{
    QImage image = newArgbImage(13, 13);
    {
        QPainter p(&image);
        begin(p);
        QPainterPath arc;
        arc.moveTo(10.5, 11.0);
        arc.cubicTo(12.6, 7.4, 11.4, 3.6, 7.6, 3.4);
        // The shaft runs on to x 4.6, one pixel beyond the head's base at 5.6, so the head painted
        // later hides the joint.
        arc.lineTo(4.6, 3.4);
        const QColor dark(22, 96, 168);
        // The same curve is stroked twice: the translucent white 3.6 stroke first, then the dark
        // 2.0 stroke, which leaves a 0.8 pixel halo on each side to lift the mark off a dark row.
        p.setPen(QPen(QColor(255, 255, 255, 200), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arc);
        p.setPen(QPen(dark, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arc);
        QPainterPath head;
        head.moveTo(0.6, 3.4);
        // The head's upper corner lies slightly above the canvas and is clipped there; a 13 pixel
        // picture leaves no room for the full height.
        head.lineTo(5.6, -0.2);
        head.lineTo(5.6, 7.0);
        head.closeSubpath();
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.0));
        p.setBrush(dark);
        p.drawPath(head);
    }
    context.savePng(QStringLiteral("snapback.png"), image);
}

// A small yellow sticky note with a few lines of writing.
void drawNote(QPainter &p, const QRectF &r, qreal angle)
{
    // The move and rotation below would otherwise carry over to whatever the caller paints next,
    // along with the pen and brush.
    p.save();
    p.translate(r.center());
    p.rotate(angle);
    // After the move to the centre of r the note is described around the origin, so it turns about
    // its own middle instead of the picture's corner.
    const QRectF n(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is painted first, with the pen still off, and shows only where it sticks out to
    // the right of and below the paper.
    p.drawRect(n.translated(0.8, 1.0));
    QLinearGradient paper(n.topLeft(), n.bottomRight());
    paper.setColorAt(0, QColor(255, 241, 128));
    paper.setColorAt(1, QColor(247, 212, 64));
    p.setBrush(paper);
    p.setPen(QPen(QColor(186, 150, 30), 0.8));
    p.drawRect(n);
    p.setPen(QPen(QColor(140, 110, 40, 170), 0.9));
    for (int i = 1; i <= 3; ++i) {
        // Dividing by 4.5 keeps the three lines clear of the lower edge: a note 11.5 high gets
        // them at about -2.2, 0.4 and 2.9 around its middle, with its bottom at 5.75.
        const qreal y = n.top() + n.height() * i / 4.5 + 1.0;
        // The last line ends earlier than the others, as the end of a paragraph does.
        p.drawLine(QPointF(n.left() + 1.6, y), QPointF(n.right() - (i == 3 ? 3.5 : 1.6), y));
    }
    p.restore();
}

// A desktop: a monitor whose screen shows a sticky note.
void drawDesktop(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        // stand
        QLinearGradient stand(0, 24, 0, 31);
        stand.setColorAt(0, QColor(170, 174, 182));
        stand.setColorAt(1, QColor(110, 114, 122));
        p.setPen(QPen(QColor(80, 84, 92), 0.8));
        p.setBrush(stand);
        QPainterPath foot;
        foot.moveTo(12.5, 24);
        // The foot's top lies at y 24, just inside the monitor frame that ends at 24.5 and is
        // painted over it, so the two join without a gap.
        foot.lineTo(19.5, 24);
        foot.lineTo(21.5, 29.5);
        foot.lineTo(10.5, 29.5);
        foot.closeSubpath();
        p.drawPath(foot);
        p.drawRoundedRect(QRectF(8.5, 29, 15, 2.4), 1.0, 1.0);
        // frame
        QLinearGradient frame(0, 2, 0, 25);
        frame.setColorAt(0, QColor(214, 218, 226));
        frame.setColorAt(1, QColor(150, 155, 165));
        p.setPen(QPen(QColor(70, 74, 82), 1.0));
        p.setBrush(frame);
        p.drawRoundedRect(QRectF(1.5, 2.5, 29, 22), 2.5, 2.5);
        // screen
        QLinearGradient screen(0, 4, 0, 22);
        screen.setColorAt(0, QColor(88, 156, 226));
        screen.setColorAt(1, QColor(28, 84, 160));
        p.setPen(QPen(QColor(20, 44, 90), 0.8));
        p.setBrush(screen);
        p.drawRect(QRectF(3.5, 4.5, 25, 17.5));
        // a soft highlight across the glass
        QPainterPath glare;
        // The highlight starts a tenth of a pixel inside the screen and has no pen, so it
        // brightens the glass without drawing an edge of its own.
        glare.moveTo(3.6, 4.6);
        glare.lineTo(28.4, 4.6);
        glare.lineTo(28.4, 9.0);
        glare.cubicTo(20, 12, 10, 9, 3.6, 12.5);
        glare.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 46));
        p.drawPath(glare);
        // The note goes on after the highlight, so it is not veiled by it.
        drawNote(p, QRectF(11.5, 7.0, 11.5, 11.5), -8.0);
    }
    context.savePng(QStringLiteral("tbicondesktopx.png"), image);
}

// An open tray seen from the front, with its notes inside.
void drawTray(QPainter &p)
{
    // The note is painted before the tray, whose front edge at y 22.5 then covers its lower part,
    // so it seems to lie inside.
    drawNote(p, QRectF(9.0, 17.0, 10.0, 9.0), -6.0);
    QPainterPath tray;
    tray.moveTo(2.0, 19.0);
    tray.lineTo(8.5, 19.0);
    tray.lineTo(10.5, 22.5);
    tray.lineTo(21.5, 22.5);
    tray.lineTo(23.5, 19.0);
    tray.lineTo(30.0, 19.0);
    tray.lineTo(28.5, 30.0);
    tray.lineTo(3.5, 30.0);
    tray.closeSubpath();
    QLinearGradient body(0, 19, 0, 30);
    body.setColorAt(0, QColor(200, 205, 214));
    body.setColorAt(1, QColor(126, 132, 144));
    p.setPen(QPen(QColor(66, 70, 80), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(body);
    p.drawPath(tray);
    p.setPen(QPen(QColor(255, 255, 255, 120), 0.8));
    p.drawLine(QPointF(4.0, 20.2), QPointF(8.0, 20.2));
    p.drawLine(QPointF(24.0, 20.2), QPointF(28.5, 20.2));
}

// A thick arrow along the vertical axis; up points to the top.
void drawArrow(QPainter &p, const QColor &light, const QColor &dark, qreal top, qreal bottom, bool up)
{
    QPainterPath arrow;
    const qreal cx = 16.0;
    const qreal headLength = 7.0;
    // The two outlines mirror each other: the head takes 7 pixels from the end it points to, and
    // the shaft, 6.4 wide, fills the rest. From 1 to 19.5 the upward head ends at y 8 and the
    // downward head begins at 12.5.
    if (up) {
        arrow.moveTo(cx, top);
        arrow.lineTo(cx + 7.5, top + headLength);
        arrow.lineTo(cx + 3.2, top + headLength);
        arrow.lineTo(cx + 3.2, bottom);
        arrow.lineTo(cx - 3.2, bottom);
        arrow.lineTo(cx - 3.2, top + headLength);
        arrow.lineTo(cx - 7.5, top + headLength);
    } else {
        arrow.moveTo(cx, bottom);
        arrow.lineTo(cx + 7.5, bottom - headLength);
        arrow.lineTo(cx + 3.2, bottom - headLength);
        arrow.lineTo(cx + 3.2, top);
        arrow.lineTo(cx - 3.2, top);
        arrow.lineTo(cx - 3.2, bottom - headLength);
        arrow.lineTo(cx - 7.5, bottom - headLength);
    }
    arrow.closeSubpath();
    // The gradient runs across the arrow from left to right, so the shading is the same whichever
    // way it points.
    QLinearGradient fill(cx - 7, 0, cx + 7, 0);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(140), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(arrow);
}

void drawReceived(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        // The tray comes first, so that the arrow's tip at y 19.5 lies over the note and reaches
        // into the tray.
        drawTray(p);
        drawArrow(p, QColor(120, 214, 110), QColor(36, 140, 46), 1.0, 19.5, false);
    }
    context.savePng(QStringLiteral("tbiconreceivednotesx.png"), image);
}

void drawSent(ArtContext &context)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        drawTray(p);
        drawArrow(p, QColor(255, 178, 92), QColor(214, 104, 20), 1.0, 19.5, true);
    }
    context.savePng(QStringLiteral("tbiconsentnotesx.png"), image);
}

// The strings are labels for the list; the file names are set inside the painters.
const ArtRegistrar snapback("archive put-back mark", drawSnapback);
const ArtRegistrar desktop("toolbar desktop", drawDesktop);
const ArtRegistrar received("toolbar received notes", drawReceived);
const ArtRegistrar sent("toolbar sent notes", drawSent);

} // namespace

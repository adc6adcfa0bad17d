// The application shell's pictures: the unread badges, the status item's note icons and the
// small channel icons of its Contacts submenu.
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace {

// A red rounded badge with a 2 px white rim, 46 px high, filling the image.
QImage badge(int width)
{
    // The height is fixed and the width is the caller's. The rim's corner radius is 22, so keep
    // the width above 45 to leave a straight piece between the corners; the narrowest one used is
    // 50.
    QImage image = newArgbImage(width, 46);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, width - 1.0, 45.0);
    // Soft shadow under the badge.
    p.setPen(Qt::NoPen);
    // The layers go from back to front: shadow, rim, body, gloss. The shadow ends 1.5 lower than
    // the rim, and that strip is what shows below the badge.
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(outer.adjusted(1, 2, -1, 0), 21, 21);
    // White rim.
    p.setBrush(Qt::white);
    p.drawRoundedRect(outer.adjusted(0, 0, 0, -1.5), 22, 22);
    // Red body with a glossy top.
    const QRectF body = outer.adjusted(2, 2, -2, -3.5);
    // The body runs from 2.5 to 42 and the rim from 0.5 to 44, which leaves 2 pixels of white
    // above and below, as at the sides.
    QLinearGradient red(body.topLeft(), body.bottomLeft());
    red.setColorAt(0.0, QColor(244, 86, 72));
    red.setColorAt(0.55, QColor(214, 28, 24));
    red.setColorAt(1.0, QColor(176, 12, 14));
    p.setBrush(red);
    p.drawRoundedRect(body, 20, 20);
    QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.center().y()));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 120));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    // The gloss has faded to nothing at y = 22.25, the middle of the body, while this shape goes
    // on to 23.25, so its lower edge does not show.
    p.drawRoundedRect(QRectF(body.left() + 4, body.top() + 1, body.width() - 8, body.height() / 2), 14, 14);
    return image;
}

void drawBadges(ArtContext &context)
{
    // The ampersand is part of a single file name. The badges differ in width alone.
    context.savePng(QStringLiteral("newnotebadge1&2.png"), badge(50));
    context.savePng(QStringLiteral("newnotebadge3.png"), badge(70));
    context.savePng(QStringLiteral("newnotebadge4.png"), badge(80));
    context.savePng(QStringLiteral("newnotebadge5.png"), badge(90));
}

// A square sticky note with a folded bottom-right corner and a few lines of "writing".
QImage stickyNote(const QColor &paper, const QColor &shade, const QColor &ink, int size = 32)
{
    QImage image = newArgbImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are on a 32-unit grid, and the scale stretches them to the requested
    // size, pens included: at 128 the factor is 4 and a pen of 1 is 4 pixels wide. Dividing by
    // 32.0 keeps the fraction for sizes that are not multiples of 32.
    p.scale(size / 32.0, size / 32.0);
    const qreal l = 3, t = 3, r = 29, b = 29, fold = 8;
    QPainterPath sheet;
    sheet.moveTo(l, t);
    sheet.lineTo(r, t);
    sheet.lineTo(r, b - fold);
    // The cut corner runs from (29, 21) to (21, 29). The folded triangle further down uses the
    // same two points, so both depend on fold.
    sheet.lineTo(r - fold, b);
    sheet.lineTo(l, b);
    sheet.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // The shadow is the same path moved right and down, and has to be painted before the sheet.
    p.drawPath(sheet.translated(1, 1.5));
    QLinearGradient face(QPointF(l, t), QPointF(r, b));
    face.setColorAt(0, paper.lighter(112));
    face.setColorAt(1, paper);
    p.setBrush(face);
    p.setPen(QPen(shade.darker(130), 1));
    p.drawPath(sheet);
    // The adhesive strip along the top.
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    // Inset by 0.5 so that the strip does not cover the inner half of the sheet's outline.
    p.drawRect(QRectF(l + 0.5, t + 0.5, r - l - 1, 4));
    // The folded corner.
    QPainterPath corner;
    corner.moveTo(r, b - fold);
    corner.lineTo(r - fold, b - fold);
    corner.lineTo(r - fold, b);
    corner.closeSubpath();
    p.setBrush(shade.darker(110));
    p.setPen(QPen(shade.darker(140), 0.8));
    p.drawPath(corner);
    // Writing.
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(l + 4, 13), QPointF(r - 5, 13));
    p.drawLine(QPointF(l + 4, 17.5), QPointF(r - 7, 17.5));
    // The lines end at x = 24, 22 and 16. This one lies below the top of the fold at y = 21, so it
    // must stop short of the fold's left edge at x = 21.
    p.drawLine(QPointF(l + 4, 22), QPointF(r - 13, 22));
    return image;
}

void drawStatusIcons(ArtContext &context)
{
    context.savePng(QStringLiteral("menubariconcolor.png"),
                    stickyNote(QColor(255, 226, 84), QColor(240, 190, 40), QColor(120, 90, 20)));
    context.savePng(QStringLiteral("menubaricongray.png"),
                    stickyNote(QColor(214, 214, 214), QColor(168, 168, 168), QColor(80, 80, 80)));
}

// Sets up the 16 x 16 image and painter for the channel icons, and calls draw once before
// returning. The painter exists just for that call, so draw must not keep the reference. An empty
// function would throw std::bad_function_call.
QImage small(const std::function<void(QPainter &)> &draw)
{
    QImage image = newArgbImage(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

void drawChannelIcons(ArtContext &context)
{
    // The online server: a globe.
    context.savePng(QStringLiteral("mbariconserver.png"), small([](QPainter &p) {
                        QRadialGradient sea(QPointF(6, 5), 10);
                        sea.setColorAt(0, QColor(120, 190, 255));
                        sea.setColorAt(1, QColor(24, 96, 196));
                        p.setBrush(sea);
                        p.setPen(QPen(QColor(16, 70, 150), 1));
                        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
                        p.setBrush(Qt::NoBrush);
                        p.setPen(QPen(QColor(230, 245, 255, 200), 0.9));
                        p.drawEllipse(QRectF(5, 1.5, 6, 13));
                        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
                        // At this height the globe is about 11 wide, from 2.5 to 13.5, so a line
                        // from 3 to 13 stays inside its rim.
                        p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
                        p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
                    }));
    // The local network: two linked dots.
    context.savePng(QStringLiteral("mbariconbonjour.png"), small([](QPainter &p) {
                        p.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
                        // The link runs between the centres of the two dots and is painted first,
                        // so the dots cover its ends.
                        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
                        p.setPen(QPen(QColor(20, 110, 40), 1));
                        p.setBrush(QColor(60, 190, 90));
                        p.drawEllipse(QRectF(1, 8, 7, 7));
                        p.setBrush(QColor(60, 140, 230));
                        p.setPen(QPen(QColor(20, 70, 150), 1));
                        p.drawEllipse(QRectF(8, 1, 7, 7));
                    }));
    // SMS: a phone with a speech bubble.
    context.savePng(QStringLiteral("mbariconsms.png"), small([](QPainter &p) {
                        p.setPen(QPen(QColor(40, 40, 40), 1));
                        p.setBrush(QColor(70, 70, 80));
                        p.drawRoundedRect(QRectF(1.5, 4.5, 7, 11), 1.5, 1.5);
                        p.setBrush(QColor(170, 220, 255));
                        p.drawRect(QRectF(3, 6.5, 4, 5));
                        QPainterPath bubble;
                        bubble.addRoundedRect(QRectF(7.5, 0.5, 8, 6), 2, 2);
                        // Starts a second subpath for the tail, whose base lies on the bubble's
                        // lower edge; simplified() then merges the two into one outline before it
                        // is stroked.
                        bubble.moveTo(9.5, 6.5);
                        bubble.lineTo(8.5, 9);
                        bubble.lineTo(11.5, 6.5);
                        p.setBrush(Qt::white);
                        p.setPen(QPen(QColor(60, 130, 60), 1));
                        p.drawPath(bubble.simplified());
                        p.setPen(QPen(QColor(60, 130, 60), 1));
                        p.drawPoint(QPointF(10, 3.5));
                        p.drawPoint(QPointF(11.8, 3.5));
                        p.drawPoint(QPointF(13.6, 3.5));
                    }));
    // E-mail: an envelope.
    context.savePng(QStringLiteral("mbariconmail.png"), small([](QPainter &p) {
                        p.setPen(QPen(QColor(110, 110, 110), 1));
                        QLinearGradient paper(QPointF(0, 3), QPointF(0, 13));
                        paper.setColorAt(0, Qt::white);
                        paper.setColorAt(1, QColor(222, 222, 222));
                        p.setBrush(paper);
                        p.drawRect(QRectF(1.5, 3.5, 13, 9));
                        p.setBrush(Qt::NoBrush);
                        // A polyline is never filled or closed, so the flap is just two strokes
                        // with the fold at (8, 9).
                        p.drawPolyline(QList<QPointF>{QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)});
                    }));
}

// 128 is the size the icon is designed at, so no scaling takes place. The function called is
// defined outside the unnamed namespace, which lets other source files use it too.
void drawProgramIcon(ArtContext &context)
{
    context.savePng(QStringLiteral("quillet.png"), programIconImage(128));
}

const ArtRegistrar programIcon("program icon", drawProgramIcon);
const ArtRegistrar badges("unread badges", drawBadges);
const ArtRegistrar statusIcons("status item icons", drawStatusIcons);
const ArtRegistrar channelIcons("contact channel icons", drawChannelIcons);

} // namespace

// The program icon: a large yellow note, slightly turned, over a grey one.
QImage programIconImage(int size)
{
    QImage image = newArgbImage(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The notes are painted as turned and resized images; without smooth sampling their edges
    // would come out jagged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Positions below are on a 128-unit grid, whatever size is asked for.
    p.scale(size / 128.0, size / 128.0);
    // Both notes are rendered at 128 pixels regardless of size and then fitted to their target
    // rectangles, so a much larger icon would enlarge them and look softer.
    const QImage back = stickyNote(QColor(214, 214, 214), QColor(168, 168, 168), QColor(80, 80, 80), 128);
    const QImage front = stickyNote(QColor(255, 226, 84), QColor(240, 190, 40), QColor(120, 90, 20), 128);
    // Moves the origin to the middle of the icon, so that the rotations turn about it and the
    // rectangles can be given relative to it.
    p.translate(64, 64);
    p.rotate(-8);
    p.drawImage(QRectF(-58, -58, 104, 104), back);
    // Rotations add up: after -8 for the grey note, 14 more leaves the yellow one at +6 degrees,
    // so they lean in opposite directions.
    p.rotate(14);
    p.drawImage(QRectF(-46, -46, 108, 108), front);
    return image;
}

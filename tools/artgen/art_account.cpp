// Pictures of the server settings window and the sign-up dialogs: the options page icon, the big
// padlock shut and open, the stop mark beside a field and the attention sign of the accepted sheet.
#include "ArtRegistry.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Render hints can be set on an active painter only, so the callers construct the painter on its
// image first.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

void drawOptions(ArtContext &context)
{
    // Two sliders on their tracks.
    QImage image = newArgbImage(32, 32);
    {
        // The painter lives in an inner scope so that it has finished with the image before
        // savePng reads it.
        QPainter p(&image);
        begin(p);
        for (int row = 0; row < 2; ++row) {
            // The tracks lie at y 10.5 and 21.5, and the knobs sit at x 11 on the upper one and x
            // 21 on the lower one.
            const double y = 10.5 + row * 11;
            p.setPen(QPen(QColor(90, 96, 110), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, y), QPointF(28, y));
            const double x = row == 0 ? 11 : 21;
            QLinearGradient knob(QPointF(x, y - 5), QPointF(x, y + 5));
            knob.setColorAt(0, QColor(250, 250, 252));
            knob.setColorAt(1, QColor(176, 184, 200));
            p.setPen(QPen(QColor(70, 76, 92), 1.2));
            p.setBrush(knob);
            p.drawRoundedRect(QRectF(x - 3.5, y - 5.5, 7, 11), 2, 2);
        }
    }
    context.savePng(QStringLiteral("tbiconoptionsx.png"), image);
}

void drawLock(ArtContext &context, const QString &name, bool open)
{
    QImage image = newArgbImage(32, 32);
    {
        QPainter p(&image);
        begin(p);
        // Shackle: shut it enters the body on both sides, open its right leg stands lifted aside.
        QPainterPath shackle;
        if (open) {
            shackle.moveTo(9, 16);
            shackle.lineTo(9, 9);
            // Qt counts angles counter-clockwise from three o'clock, so starting at 180 and
            // sweeping -180 runs from the left leg over the top to the right leg at (21, 9).
            shackle.arcTo(QRectF(9, 2, 12, 14), 180, -180);
            // The right leg stops at y 11, well above the body's top at 15.5, which leaves the gap
            // that makes the lock look open.
            shackle.lineTo(21, 11);
        } else {
            shackle.moveTo(9.5, 16);
            shackle.lineTo(9.5, 10);
            shackle.arcTo(QRectF(9.5, 3, 13, 14), 180, -180);
            // Both legs end at y 16, half a pixel inside the body, which is painted later and
            // covers their round ends.
            shackle.lineTo(22.5, 16);
        }
        p.setPen(QPen(QColor(120, 124, 132), 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.translate(open ? -2 : 0, 0);
        p.drawPath(shackle);
        // The sideways shift is meant for the open shackle only; left in place, it would move the
        // body and keyhole as well.
        p.resetTransform();
        const QRectF body(6.5, 15.5, 19, 14);
        QLinearGradient gold(body.topLeft(), body.bottomLeft());
        gold.setColorAt(0, QColor(250, 214, 110));
        gold.setColorAt(1, QColor(196, 146, 30));
        p.setPen(QPen(QColor(140, 100, 20), 1));
        p.setBrush(gold);
        p.drawRoundedRect(body, 2.5, 2.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 60, 10));
        p.drawEllipse(QPointF(16, 21), 2, 2);
        p.drawRect(QRectF(15.2, 21, 1.6, 5));
    }
    context.savePng(name, image);
}

void drawLocks(ArtContext &context)
{
    drawLock(context, QStringLiteral("tbiconbiglockclosed.png"), false);
    drawLock(context, QStringLiteral("tbiconbiglockopened.png"), true);
}

void drawStop(ArtContext &context)
{
    // A red disc with a white bar.
    QImage image = newArgbImage(18, 18);
    {
        QPainter p(&image);
        begin(p);
        p.setPen(QPen(QColor(150, 20, 20), 1));
        p.setBrush(QColor(220, 36, 36));
        // The half-pixel inset puts the one-pixel outline exactly on the edge pixels: the disc
        // spans 0.5 to 17.5 and its pen reaches 0 and 18.
        p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 7.5, 10, 3));
    }
    context.savePng(QStringLiteral("iconinvaliddataright.png"), image);
}

void drawAttention(ArtContext &context)
{
    // The sheet brings good news (the sign-up went through): a blue information sign with "i".
    QImage image = newArgbImage(128, 128);
    {
        QPainter p(&image);
        begin(p);
        // The gradient's centre lies up and to the left of the disc's centre at (64, 64), so the
        // light seems to fall from that side.
        QRadialGradient blue(QPointF(52, 44), 70);
        blue.setColorAt(0, QColor(90, 160, 245));
        blue.setColorAt(1, QColor(20, 80, 190));
        p.setPen(QPen(QColor(15, 55, 140), 4));
        p.setBrush(blue);
        // The outline is 4 wide and adds 2 on each side, so the sign covers 6 to 122 and stays
        // clear of the picture's edge.
        p.drawEllipse(QRectF(8, 8, 112, 112));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(64, 36), 9, 9);
        p.drawRoundedRect(QRectF(56, 54, 16, 48), 5, 5);
    }
    context.savePng(QStringLiteral("iconattention128.png"), image);
}

// Constructing these objects is what registers the painters, in this order within the file.
// Without its object a painter would compile but its picture would not be made.
const ArtRegistrar options("server settings options icon", drawOptions);
const ArtRegistrar locks("server settings padlocks", drawLocks);
const ArtRegistrar stop("sign-up stop mark", drawStop);
const ArtRegistrar attention("sign-up information sign", drawAttention);

} // namespace

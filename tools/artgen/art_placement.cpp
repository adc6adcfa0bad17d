// The placement's picture: the poof strip, a small cloud that bursts where a deleted note vanishes.
#include "ArtRegistry.h"

#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

namespace {

// One soft, round puff: bright core, grey shaded underside, fading rim.
void puff(QPainter &p, const QPointF &centre, double radius, double opacity)
{
    QRadialGradient body(centre - QPointF(radius * 0.25, radius * 0.3), radius * 1.15);
    body.setColorAt(0.0, QColor(255, 255, 255, int(255 * opacity)));
    body.setColorAt(0.55, QColor(238, 240, 244, int(235 * opacity)));
    body.setColorAt(0.85, QColor(196, 200, 208, int(150 * opacity)));
    body.setColorAt(1.0, QColor(180, 184, 192, 0));
    p.setBrush(body);
    p.drawEllipse(centre, radius, radius);
}

// Frame i of 5: the cloud grows outward and thins; frame 4 is nearly gone.
QImage frame(int i)
{
    QImage image = newArgbImage(128, 128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double opacity[] = {0.95, 0.85, 0.62, 0.34, 0.06};
    const double spread = 10.0 + 9.0 * i; // distance of the outer puffs from the centre
    const double size = 15.0 + 3.5 * i;   // radius of the outer puffs
    const QPointF centre(64, 66);
    // Outer ring of puffs, turning a little each frame so the burst seems to roll.
    for (int k = 0; k < 8; ++k) {
        const double angle = qDegreesToRadians(45.0 * k + 9.0 * i);
        const double wobble = (k % 2 == 0) ? 1.0 : 0.8;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle) * 0.85) * spread * wobble;
        puff(p, at, size * (k % 3 == 0 ? 1.1 : 0.9), opacity[i]);
    }
    // The core thins out faster than the ring, leaving a hollow burst.
    const double core = std::max(0.0, opacity[i] - 0.15 * i);
    puff(p, centre, 22.0 - 2.0 * i, core);
    // Small wisps flung out in the later frames.
    if (i >= 2) {
        for (int k = 0; k < 6; ++k) {
            const double angle = qDegreesToRadians(60.0 * k + 30.0);
            const QPointF at =
                centre + QPointF(std::cos(angle), std::sin(angle)) * (spread + size * 0.7 + 2.0 * i);
            puff(p, at, 5.0 + i, opacity[i] * 0.8);
        }
    }
    return image;
}

void drawPoof(ArtContext &ctx)
{
    QImage strip = newArgbImage(128, 640);
    QPainter p(&strip);
    for (int i = 0; i < 5; ++i)
        p.drawImage(0, 128 * i, frame(i));
    p.end();
    ctx.savePng(QStringLiteral("poof.png"), strip);
}

const ArtRegistrar poof("poof strip", drawPoof);

} // namespace

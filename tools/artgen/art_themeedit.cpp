// The theme editor's two strips of preset colour pairs, drawn from the table the press reads.
#include "ArtRegistry.h"

#include "themeedit/ThemePresetColors.h"

#include <QPainter>

namespace {

// Each cell: the upper half the note colour, the lower half the bottom colour, inside a rim one
// shade darker, on a transparent strip.
QImage strip(const ThemePresetColors::Pair (&pairs)[ThemePresetColors::kCells])
{
    using namespace ThemePresetColors;
    QImage image = newArgbImage(kStripWidth, kStripHeight);
    QPainter p(&image);
    for (int k = 0; k < kCells; ++k) {
        const QColor top(pairs[k].top.red, pairs[k].top.green, pairs[k].top.blue);
        const QColor bottom(pairs[k].bottom.red, pairs[k].bottom.green, pairs[k].bottom.blue);
        const int left = cellLeft(k);
        const int width = cellRight(k) - left + 1;
        const int height = kBottom - kTop + 1;
        const int upper = height / 2;
        p.fillRect(left, kTop, width, upper, top);
        p.fillRect(left, kTop + upper, width, height - upper, bottom);
        p.setPen(bottom.darker(140));
        p.setBrush(Qt::NoBrush);
        p.drawRect(left, kTop, width - 1, height - 1);
    }
    return image;
}

void drawPresetStrips(ArtContext &context)
{
    context.savePng(QStringLiteral("presetcolor1.png"), strip(ThemePresetColors::kStrip1));
    context.savePng(QStringLiteral("presetcolor2.png"), strip(ThemePresetColors::kStrip2));
}

const ArtRegistrar r("themeedit", drawPresetStrips);

} // namespace

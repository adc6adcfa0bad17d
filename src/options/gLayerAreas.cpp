/*
 * Paints the areas of a layer table onto an image of one screen's size, and derives from the same
 * drawing a region for a window that cannot be translucent. Both entry points share one paint
 * routine, so the region's outlines and names lie where the picture has them. The table holds its
 * numbers as text, and they are parsed while painting.
 */
#include "options/gLayerAreas.h"

#include "common/gWindow.h"
#include "notes/stores/gLayers.h"
#include "notes/window/cOverlayWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace gLayerAreas {

namespace {

enum class Mode
{
    Picture,
    Shape
};

QImage paint(const QRect &screen, const gLayers::LayerTable &table, const QString &selectedDesc,
             const QString &fontFamily, Mode mode)
{
    QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without smoothing a shape pixel is either painted or left clear, so the region gets no
    // half-transparent fringe.
    p.setRenderHint(QPainter::Antialiasing, mode == Mode::Picture);
    p.setRenderHint(QPainter::TextAntialiasing, mode == Mode::Picture);
    // Lets the loop draw in desktop coordinates: on a screen starting at x 1920, a layer at 2000
    // lands in image column 80.
    p.translate(-screen.topLeft());
    p.setFont(gWindow::pixelFont(QFont(fontFamily), 22));
    // Later layers paint over earlier ones.
    for (int i = 0; i < table.size(); ++i) {
        const QRect area(number(table.LayersCoordLeft.value(i)), number(table.LayersCoordTop.value(i)),
                         number(table.LayersCoordWidth.value(i)), number(table.LayersCoordHeight.value(i)));
        const QString name = table.LayersDesc.value(i);
        const bool marked = mode == Mode::Picture && name.compare(selectedDesc, Qt::CaseInsensitive) == 0;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(area), 10, 10);
        if (marked)
            p.fillPath(outline, QColor(170, 170, 170, 128));
        const QColor stroke = mode == Mode::Shape ? QColor(0, 0, 0)
                              : marked            ? QColor(0, 0, 0, 255)
                                                  : QColor(255, 255, 255, 128);
        p.strokePath(outline, QPen(stroke, 4));
        // The name is drawn twice, one pixel apart, which gives the black text a light edge in the
        // picture.
        p.setPen(mode == Mode::Shape ? QColor(0, 0, 0) : QColor(255, 255, 255));
        p.drawText(QPoint(area.left() + 31, area.top() + 49), name);
        p.setPen(QColor(0, 0, 0));
        p.drawText(QPoint(area.left() + 30, area.top() + 48), name);
    }
    return image;
}

} // namespace

int number(const QString &text)
{
    // Text after the digits is ignored: "120px" gives 120 and "12.9" gives 12. A number too large
    // for an int gives 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QImage picture(const QRect &screen, const gLayers::LayerTable &table, const QString &selectedDesc,
               const QString &fontFamily)
{
    return paint(screen, table, selectedDesc, fontFamily, Mode::Picture);
}

QRegion shapeWithoutCompositor(const QRect &screen, const gLayers::LayerTable &table,
                               const QString &fontFamily)
{
    return cOverlayWindow::opaqueRegion(paint(screen, table, QString(), fontFamily, Mode::Shape));
}

} // namespace gLayerAreas

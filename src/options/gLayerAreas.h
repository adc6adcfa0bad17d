#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

namespace gLayers {
struct LayerTable;
}

// The picture of the layer areas over one screen: every layer's area as a rounded outline with its
// name, the chosen one (by name, case ignored) filled grey. Areas are desktop coordinates; each is
// drawn where it lies, cut at the screen's edge.
namespace gLayerAreas {

// The picture for the screen's rectangle (premultiplied ARGB, the screen's size).
QImage picture(const QRect &screen, const gLayers::LayerTable &table, const QString &selectedDesc,
               const QString &fontFamily);
// Where no compositor blends: the pixels of the outlines and names only (no translucent fill).
QRegion shapeWithoutCompositor(const QRect &screen, const gLayers::LayerTable &table,
                               const QString &fontFamily);

// A text read as a number as the layer table's readers do: the number at its start, else 0.
int number(const QString &text);

} // namespace gLayerAreas

// The layer table: its file, its load and save, and the areas of the layers.
#pragma once

#include "common/StoreResult.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The layer table: named areas of the screens into which notes are placed, with the way they are
// placed there. Eleven parallel text arrays, loaded from and saved to "QuilletLayers" in the data
// folder; the built-in layers "Default" and "Free" (localised) are added by every successful load
// and every save when missing. Values are kept as texts exactly as read; readers interpret them.
namespace gLayers {

struct LayerTable
{
    QStringList LayersDesc;
    QStringList LayersScreen;
    QStringList LayersType;
    QStringList LayersSort;
    QStringList LayersCoordLeft;
    QStringList LayersCoordTop;
    QStringList LayersCoordWidth;
    QStringList LayersCoordHeight;
    QStringList LayersBetweenHor;
    QStringList LayersBetweenVer;
    QStringList LayersSortFillType;

    int size() const { return int(LayersDesc.size()); }
    // Appends one row; the eleven values in the order of the members above.
    void append(const QStringList &row);
    QStringList row(int i) const;
};

// The table as it stands (the options window's list and the category editor read it).
const LayerTable &Layers();
// Replaces the whole table (the options window, before it asks for gLayersSave). Rows with fewer
// than eleven values are filled up with empty texts.
void gLayersReplaceAll(const LayerTable &table);

void gLayersInit();
// Load and save say what they came to and show nothing; the caller tells the user (gStoreAlert).
// A file that could not be read is copied to "QuilletLayers.unreadable" before a save replaces it;
// while no whole copy exists the save is refused and the file stays.
StoreResult gLayersLoad();
StoreResult gLayersSave();
void gLayersCheckDefault();

// The layer row of the first layer of that name (case ignored): screen, type, sort, coordleft,
// coordtop, coordwidth, coordheight, betweenhor, betweenver, sortfilltype joined by the character
// with code 4; the fallback row for an unknown name.
QString gLayersParam(const QString &name);
QString gLayersType(const QString &name);
bool gLayersExists(const QString &name);
// Index of the first row of that name (case ignored), -1 when none. Placement groups a layer's
// notes by this row, so names that differ in case or hold commas stay one layer.
int gLayersRow(const QString &name);
// The fallback row (as gLayersParam gives it for an unknown name), screen sizes read now.
QString gLayersFallbackRow();

// The file's path in the data folder.
QString gLayersPath();

// ---- seams (tests) ----
// Replaces the built-in default text ("defaultlayers.txt"); nullopt restores it.
void gLayersSetDefaultText(std::optional<QString> text);
// The default text after its replacements ("Default" localised, the width and height tokens).
QString gLayersDefaultTextReplaced(const QString &text);

} // namespace gLayers

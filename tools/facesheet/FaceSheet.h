#pragma once

#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// A sheet of every sticky type and the variants of the face renderer, drawn off-screen over a
// desktop-like backdrop, and a text signature of it that a test compares.
namespace FaceSheet {

constexpr int kCellWidth = 200;
constexpr int kCellHeight = 130;

struct Cell
{
    QString name;
    QImage face; // kCellWidth x kCellHeight, ARGB, the note as drawn over nothing
};

// The themes of a built-in set resource ("defaultthemesaqua.txt"), filled without a store.
QList<QPair<QString, cTheme>> setThemes(const QString &resource);
// The sample note: every header row, unread, locked, a ringing alarm.
cNote sampleNote();
// The desktop-like backdrop every face is judged over.
QImage backdrop(int width, int height);

// Renders every cell; pictureFolder receives the generated picture of the "Picture" theme.
QList<Cell> renderCells(const QString &pictureFolder);
// The sheet over the backdrop, or over a plain light desktop to judge the faces there too.
QImage composeSheet(const QList<Cell> &cells, bool lightDesktop = false);
// Per cell: its name, the share of opaque pixels and the mean colour of each 10 x 10 block.
QString signature(const QList<Cell> &cells);

struct Comparison
{
    QStringList problems; // empty when the sheets match
    QImage difference;    // the sheet with the blocks that moved marked
};
Comparison compare(const QString &expected, const QList<Cell> &cells);

} // namespace FaceSheet

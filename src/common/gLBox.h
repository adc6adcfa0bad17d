#pragma once

#include <QString>
#include <Qt>

class QAbstractItemView;
class QPainter;
class QRect;

// How the program's lists paint their rows, so every list looks alike: a light stripe on even rows,
// a grey line at each cell's right edge, a selected row as a blend with a darker top line (blue
// while the list is active and enabled, grey otherwise; orange for a searched recipient list), and
// cell text in the screen font at 11 pixels, white on a selected row. gLBoxDelegate applies these
// painters to any item view.
namespace gLBox {

// Paints a cell's background. active: the list's window is active and the list is enabled.
void LBoxBackgroundPaint(QPainter &g, const QRect &cell, int row, bool selected, bool active);
// The same with the orange active selection.
void LBoxBackgroundPaintSelect(QPainter &g, const QRect &cell, int row, bool selected, bool active);
// Draws the cell's right-edge line and leaves the screen font at 11 pixels and the text colour
// (white when selected, else black) as the painter's font and pen.
void LBoxCellTextPaint(QPainter &g, const QRect &cell, bool selected);

// Alignment codes of the column headings.
enum Alignment
{
    AlignDefault = 0,
    AlignLeft = 1,
    AlignCenter = 2,
    AlignRight = 3
};
// Role of a heading's alignment offset (pixels) in the model's header data.
inline constexpr int HeaderOffsetRole = Qt::UserRole + 77;
// Gives the column its heading, alignment and alignment offset (kept as header data).
void LBoxSetHeader(QAbstractItemView *list, int column, const QString &heading, int alignment, int offset);

// The screen font of the lists: always gWindow::gPrefScreenFont(), whatever name is passed.
QString LBoxFont(const QString &name);

} // namespace gLBox

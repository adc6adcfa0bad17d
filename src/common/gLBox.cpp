/*
 * Paints list cells in two layers and stores column heading settings. Both background painters run
 * one shared routine and differ only in the colours they pass for an active selection. The text
 * painter draws no text: it leaves its font and pen set on the painter, so the caller draws with
 * them or reads them and restores the painter itself. Heading settings go into the view's model,
 * not the view.
 */
#include "common/gLBox.h"

#include "common/gGraph.h"
#include "common/gWindow.h"

#include <cmath>

#include <QAbstractItemView>
#include <QPainter>

namespace gLBox {

namespace {

struct SelectionColours
{
    QColor top;
    QColor bottom;
    QColor line;
};

const SelectionColours kBlue{QColor(80, 171, 233), QColor(0, 117, 215), QColor(15, 145, 224)};
const SelectionColours kOrange{QColor(255, 183, 0), QColor(255, 146, 0), QColor(251, 128, 0)};
const SelectionColours kGrey{QColor(168, 168, 168), QColor(121, 121, 121), QColor(145, 145, 145)};
const QColor kStripe(237, 243, 254);
const QColor kEdge(212, 212, 212);

// Blends one colour component linearly from top at y = 0 to bottom at y = h. Red 80 over 0 with h
// = 20 gives 0 * 0.25 + 80 * 0.75 = 60 at y = 5. A height of 0 gives top instead of dividing by
// zero.
int mix(int bottom, int top, int y, int h)
{
    const double b = h > 0 ? double(y) / h : 0.0;
    const double t = h > 0 ? double(h - y) / h : 1.0;
    return int(std::trunc(bottom * b + top * t));
}

void rightEdge(QPainter &g, const QRect &cell)
{
    g.setPen(QPen(kEdge, 1));
    g.drawLine(cell.left() + cell.width() - 1, cell.top(), cell.left() + cell.width() - 1,
               cell.top() + cell.height());
}

void background(QPainter &g, const QRect &cell, int row, bool selected, const SelectionColours &colours)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    // The blend loop runs to y == h and its lines end at left + w, one pixel beyond the cell, so
    // the clip protects the neighbouring cells.
    g.setClipRect(cell);
    const int w = cell.width();
    const int h = cell.height();
    if (selected) {
        for (int y = 0; y <= h; ++y) {
            const QColor colour(mix(colours.bottom.red(), colours.top.red(), y, h),
                                mix(colours.bottom.green(), colours.top.green(), y, h),
                                mix(colours.bottom.blue(), colours.top.blue(), y, h));
            g.setPen(QPen(colour, 1));
            g.drawLine(cell.left(), cell.top() + y, cell.left() + w, cell.top() + y);
        }
        // Drawn after the blend, whose first row it covers.
        g.setPen(QPen(colours.line, 1));
        g.drawLine(cell.left(), cell.top(), cell.left() + w, cell.top());
    } else {
        if (row % 2 == 0)
            g.fillRect(cell, kStripe);
        rightEdge(g, cell);
    }
    g.restore();
}

} // namespace

void LBoxBackgroundPaint(QPainter &g, const QRect &cell, int row, bool selected, bool active)
{
    background(g, cell, row, selected, active ? kBlue : kGrey);
}

void LBoxBackgroundPaintSelect(QPainter &g, const QRect &cell, int row, bool selected, bool active)
{
    background(g, cell, row, selected, active ? kOrange : kGrey);
}

void LBoxCellTextPaint(QPainter &g, const QRect &cell, bool selected)
{
    g.setRenderHint(QPainter::Antialiasing, false);
    rightEdge(g, cell);
    g.setFont(gGraph::gGraphFont(gWindow::gPrefScreenFont(), 11));
    g.setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
}

void LBoxSetHeader(QAbstractItemView *list, int column, const QString &heading, int alignment, int offset)
{
    if (!list || !list->model())
        return;
    QAbstractItemModel *model = list->model();
    Qt::Alignment flags = Qt::AlignVCenter;
    // AlignDefault and unknown codes end up left-aligned.
    switch (alignment) {
    case AlignCenter: flags |= Qt::AlignHCenter; break;
    case AlignRight: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    model->setHeaderData(column, Qt::Horizontal, heading, Qt::DisplayRole);
    model->setHeaderData(column, Qt::Horizontal, QVariant::fromValue(int(flags)), Qt::TextAlignmentRole);
    model->setHeaderData(column, Qt::Horizontal, offset, HeaderOffsetRole);
}

QString LBoxFont(const QString &)
{
    return gWindow::gPrefScreenFont();
}

} // namespace gLBox

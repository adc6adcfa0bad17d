/*
 * Paints recipient rows and sets their height. paint() reads the cAddressee from the model's
 * Qt::UserRole and hands it, with the selection state, to the static paintRow(), where kLooks
 * picks the icon and the smaller lines by connection type. The setters only store their value, so
 * a caller has to have the view repainted or laid out again.
 */
#include "send/cRecipientDelegate.h"

#include "common/gGraph.h"
#include "common/gLBox.h"
#include "common/gWindow.h"
#include "send/cAddressee.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

struct RowLook
{
    const char *code;
    const char *icon;
    int iconLift; // the icon's top is H/2 minus this
    int second;   // 1: User, 3: DescriptionOfGroup
    bool third;   // DescriptionOfGroupRow2 on a third line
};

// A type without an entry here still gets its name painted, but no icon and no smaller lines.
const RowLook kLooks[] = {
    {"D", "tbicondesktop.png", 7, 1, false},  {"S", "tbiconserver.png", 7, 1, false},
    {"SG", "tbicongroup.png", 7, 3, false},   {"B", "tbiconbonjour.png", 7, 3, false},
    {"BG", "tbicongroup.png", 7, 3, false},   {"IE", "tbiconmail.png", 7, 1, false},
    {"AE", "tbiconaddress.png", 9, 3, false}, {"IC", "tbiconsms.png", 9, 3, true},
    {"AC", "tbiconaddress.png", 9, 3, true},  {"L", "tbiconsubserver.png", 7, 1, false},
    {"LG", "tbicongroup.png", 7, 3, false},
};

} // namespace

cRecipientDelegate::cRecipientDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void cRecipientDelegate::paintRow(QPainter &g, const QRect &cell, const cAddressee &row, int rowIndex,
                                  bool selected, bool searching, bool active)
{
    g.save();
    if (searching)
        gLBox::LBoxBackgroundPaintSelect(g, cell, rowIndex, selected, active);
    else
        gLBox::LBoxBackgroundPaint(g, cell, rowIndex, selected, active);
    // Must follow the background, which is given the cell in untranslated coordinates; all drawing
    // below counts from the cell's corner.
    g.translate(cell.topLeft());
    const int h = cell.height();
    g.setFont(gWindow::pixelFont(12, true));
    g.setPen(selected ? QColor(255, 255, 255) : QColor(0, 0, 0));
    g.drawText(QPoint(30, 16), row.Name());
    g.setFont(gWindow::pixelFont(9, false));
    g.setPen(selected ? QColor(255, 255, 255) : QColor(63, 63, 63));
    for (const RowLook &look : kLooks) {
        if (row.TypeOfConnection().compare(QLatin1String(look.code), Qt::CaseInsensitive) != 0)
            continue;
        // At the default row height of 34, a lift of 7 puts the icon's top at 17 - 7 = 10 and a
        // lift of 9 at 8.
        g.drawImage(2, h / 2 - look.iconLift, gGraph::gGraphBundlePNG2Picture(QLatin1String(look.icon), 0));
        g.drawText(QPoint(30, 28), look.second == 1 ? row.User() : row.DescriptionOfGroup());
        if (look.third)
            g.drawText(QPoint(30, 38), row.DescriptionOfGroupRow2());
        break;
    }
    if (row.HasEncryption())
        g.drawImage(cell.width() - 20, h / 2 - 7,
                    gGraph::gGraphBundlePNG2Picture(QStringLiteral("lockIcon_dark.png"), 0));
    // Undoes translation, font and pen, which would otherwise carry over to the next row.
    g.restore();
}

void cRecipientDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const cAddressee row = index.data(Qt::UserRole).value<cAddressee>();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A disabled list is painted as inactive even in the active window.
    const bool active =
        option.state.testFlag(QStyle::State_Active) && option.state.testFlag(QStyle::State_Enabled);
    paintRow(*painter, option.rect, row, index.row(), selected, m_searching, active);
}

QSize cRecipientDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), m_rowHeight);
}

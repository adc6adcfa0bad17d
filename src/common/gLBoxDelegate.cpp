/*
 * Paints an item in two passes: the shared list background first, then the style's text, icon and
 * check box over it. The second pass works on a copy of the option, adjusted so that the style
 * adds no row background.
 */
#include "common/gLBoxDelegate.h"

#include "common/gLBox.h"

#include <QPainter>

gLBoxDelegate::gLBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void gLBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (!painter)
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool active =
        option.state.testFlag(QStyle::State_Active) && option.state.testFlag(QStyle::State_Enabled);
    const int row = index.row();
    if (m_searchSelection)
        gLBox::LBoxBackgroundPaintSelect(*painter, option.rect, row, selected, active);
    else
        gLBox::LBoxBackgroundPaint(*painter, option.rect, row, selected, active);

    // The call is made for the edge line and for the font and pen it leaves behind, which must be
    // read before restore undoes them.
    painter->save();
    gLBox::LBoxCellTextPaint(*painter, option.rect, selected);
    const QFont font = painter->font();
    const QColor textColour = painter->pen().color();
    painter->restore();

    // The text, check box and icon as the style draws them, over our own background.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    item.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    item.backgroundBrush = Qt::NoBrush;
    item.font = font;
    item.palette.setColor(QPalette::Text, textColour);
    item.palette.setColor(QPalette::WindowText, textColour);
    // Keeps the edge line's column free: a cell covering 10 to 59 gives 12 to 58.
    item.rect = option.rect.adjusted(2, 0, -1, 0);
    item.features &= ~QStyleOptionViewItem::Alternate;
    QStyledItemDelegate::paint(painter, item, index);
}

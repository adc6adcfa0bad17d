#pragma once

#include <QStyledItemDelegate>

// Paints an item view's rows with the shared list look (gLBox): stripes, right-edge lines, the
// selection blend and the cell text. Set it on a view with setItemDelegate.
class gLBoxDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(gLBoxDelegate)

public:
    explicit gLBoxDelegate(QObject *parent = nullptr);

    // Orange selection (a recipient list while a search is in effect).
    void setSearchSelection(bool on) { m_searchSelection = on; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    bool m_searchSelection = false;
};

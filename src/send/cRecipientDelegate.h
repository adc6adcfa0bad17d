#pragma once

#include <QStyledItemDelegate>

class cAddressee;

// Paints the send window's recipient rows: the shared list background (orange selection while a
// search text is present), the name in bold, one or two smaller lines below it with the icon of the
// row's type, and the lock where the note will travel encrypted.
class cRecipientDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cRecipientDelegate)

public:
    explicit cRecipientDelegate(QObject *parent = nullptr);

    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }
    void setSearching(bool on) { m_searching = on; }
    bool searching() const { return m_searching; }

    // Paints one row into cell (also used by tests on a plain image).
    static void paintRow(QPainter &g, const QRect &cell, const cAddressee &row, int rowIndex, bool selected,
                         bool searching, bool active);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_rowHeight = 34;
    bool m_searching = false;
};

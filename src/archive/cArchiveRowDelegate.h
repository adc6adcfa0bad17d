#pragma once

#include <QImage>
#include <QStyledItemDelegate>

// Paints the archive list's 56-pixel rows: the key in bold, the person and category lines, the
// put-back mark, or "TRASHED" for an entry deleted in this window.
class cArchiveRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cArchiveRowDelegate)

public:
    static constexpr int kRowHeight = 56;

    explicit cArchiveRowDelegate(QObject *parent = nullptr);

    // The localised label of the person line ("Recipient" or "Addressee"); empty draws no such line.
    void setPersonLabel(const QString &label) { m_personLabel = label; }
    QString personLabel() const { return m_personLabel; }
    void setSnapback(const QImage &picture) { m_snapback = picture; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QString m_personLabel;
    QImage m_snapback;
};

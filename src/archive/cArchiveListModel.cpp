/*
 * Holds the rows of a list view and hands out their cells by role. A fill empties the list with
 * one model reset and then grows it batch by batch at the end, so existing rows keep their index.
 * The two setters change one cell in memory and announce just that role.
 */
#include "archive/cArchiveListModel.h"

#include <QThreadPool>

#include <utility>

namespace {
// From this many rows on, freeing the old list takes milliseconds (about 15 ms for 100,000).
constexpr qsizetype kFreeElsewhere = 4096;
} // namespace

cArchiveListModel::cArchiveListModel(QObject *parent) : QAbstractListModel(parent) {}

int cArchiveListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant cArchiveListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const cArchiveRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case KeyRole: return r.key;
    case PersonRole: return r.person;
    case CategoryRole: return r.category;
    case RestoredRole: return r.restored;
    case DeletedRole: return r.deleted ? QStringLiteral("deleted") : QString();
    case RowIdRole: return r.rowid;
    default: return {};
    }
}

void cArchiveListModel::reset(const QString &table)
{
    beginResetModel();
    // The rows are moved out between the reset signals, so views see the list empty while the old
    // rows live on in a local.
    QList<cArchiveRow> old = std::exchange(m_rows, {});
    m_table = table;
    endResetModel();
    // A large list is freed on a pooled thread, not at the start of the fill that replaces it.
    if (old.size() >= kFreeElsewhere)
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old = {}; });
}

void cArchiveListModel::append(QList<cArchiveRow> rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // The last index is inclusive: 20 rows added to 100 announce 100 to 119. An empty batch would
    // announce a last row before the first, hence the early return.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
}

void cArchiveListModel::setDeleted(int index)
{
    m_rows[index].deleted = true;
    emit dataChanged(this->index(index), this->index(index), {DeletedRole});
}

void cArchiveListModel::setRestored(int index)
{
    m_rows[index].restored = QStringLiteral("1");
    emit dataChanged(this->index(index), this->index(index), {RestoredRole});
}

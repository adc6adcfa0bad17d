#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One list row of the archive window: the record's identity in its table and the cells the row
// paints. Cell numbers are those the list has always had (0 key, 1 person, 2 category, 3 restore
// flag, 6 deleted mark).
struct cArchiveRow
{
    qint64 rowid = 0;
    QString key;          // cell 0
    QString person;       // cell 1
    QString category;     // cell 2
    QString restored;     // cell 3: "1" once put back on the desktop
    bool deleted = false; // cell 6: "deleted"
};
// A growing list moves its rows by moving their bytes, not row by row.
Q_DECLARE_TYPEINFO(cArchiveRow, Q_RELOCATABLE_TYPE);

// The rows of one fill of the archive window's list, with the table they were read from.
class cArchiveListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cArchiveListModel)

public:
    enum Role
    {
        KeyRole = Qt::UserRole + 1,
        PersonRole,
        CategoryRole,
        RestoredRole,
        DeletedRole, // "deleted" or empty
        RowIdRole,
    };

    explicit cArchiveListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Empties the list; the rows that follow come from table.
    void reset(const QString &table);
    void append(QList<cArchiveRow> rows);
    QString table() const { return m_table; }
    const cArchiveRow &row(int index) const { return m_rows.at(index); }
    void setDeleted(int index);
    void setRestored(int index);

private:
    QList<cArchiveRow> m_rows;
    QString m_table;
};

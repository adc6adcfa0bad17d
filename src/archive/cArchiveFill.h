#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QVariantList>

class cArchiveListModel;
struct cArchiveRow;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// Fills the archive window's list from the database: a folder load or a search. A fill reads its
// statement in slices of about 20 ms from a 0-ms timer, appending each slice's rows to the model,
// so a large folder never freezes the window. Starting a fill stops the running one; each fill
// carries a generation number. Rows are read through SQLite itself on the archive's connection:
// only the cells a row shows are copied out. A search that SQLite filters reads the folder in runs
// of records along the xname index, the condition as each run's WHERE: SQLite passes over the
// records that do not match as fast as a direct query does, and the length of a run bounds how
// long one step can take.
class cArchiveFill final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cArchiveFill)

public:
    // The fields a search looks in, in the order of the search field's menu.
    enum class Field
    {
        Text = 1,
        Addressee,
        Recipient,
        Category,
        Date
    };

    explicit cArchiveFill(cArchiveListModel *model, QObject *parent = nullptr);
    ~cArchiveFill() override;

    // A whole folder ("Local", "Received", "Sent"; anything else reads the received folder).
    quint64 startLoad(const QString &archiveType);
    // The records of the folder whose field contains a match of pattern (letter case ignored).
    quint64 startSearch(const QString &archiveType, const QString &pattern, Field field);
    // Stops the running fill (its rows stay) and drops its statement; finished reports it stopped.
    void stop();

    bool isRunning() const { return m_running; }
    quint64 generation() const { return m_generation; }

    // The part of a search SQLite does itself: a condition with bound values that holds at least
    // for every record the pattern matches (letter case ignored as the pattern ignores it), so that
    // only those records are read and matched; exact when it holds for no other record, and the
    // pattern need not look again. Empty when the pattern needs every record read.
    struct SqlFilter
    {
        QString condition;
        QVariantList values;
        bool exact = false;
    };
    static SqlFilter sqlFilterFor(Field field, const QString &pattern);

    // The statement a fill runs: fixed texts, chosen by folder and field (a load has no field),
    // with a search's condition as its last column; an exact condition needs no searched field.
    static QString statementFor(const QString &archiveType, bool search, Field field,
                                const QString &condition = QString(), bool exact = false);

signals:
    // ok is false when the archive or the statement failed (error says why, empty for a bad pattern).
    void finished(quint64 generation, bool ok, const QString &error, bool stopped);

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const;
    };
    struct FreeValue
    {
        void operator()(sqlite3_value *value) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;
    using Value = std::unique_ptr<sqlite3_value, FreeValue>;

    quint64 begin(const QString &archiveType);
    void slice();
    void sliceRuns(const QElapsedTimer &clock, qint64 budget);
    bool startRun(sqlite3 *db);
    void takeRow(sqlite3_stmt *query, int hitColumn, QList<cArchiveRow> *rows) const;
    void finish(bool ok, const QString &error, bool stopped);

    cArchiveListModel *m_model;
    QTimer m_timer;
    Statement m_query;
    QRegularExpression m_pattern;
    QString m_statement;
    QVariantList m_values;
    int m_hitColumn = -1;   // the condition's column, -1 without one
    bool m_recheck = false; // the pattern looks at the rows the condition keeps
    bool m_search = false;
    Field m_field = Field::Text;
    bool m_running = false;
    bool m_started = false;     // the statement has run
    QElapsedTimer m_sinceSlice; // since the last slice ended, or the fill began
    quint64 m_generation = 0;

    // A search read in runs: the statements by [lower bound][upper bound] and the probes for a
    // run's last record by [lower bound], made as they are first needed; the run under way reads
    // the records after (m_low, m_lowRow) up to (m_high, m_highRow) in the index's order, without
    // the upper bound for the last run.
    QString m_table;
    QString m_condition;
    QString m_columns;
    bool m_byRuns = false;
    Statement m_runs[2][2];
    Statement m_probes[2];
    Value m_low, m_high;
    qint64 m_lowRow = 0, m_highRow = 0;
    bool m_bounded = false;
    sqlite3_stmt *m_run = nullptr;
    int m_runLength = 0;       // records a run reads
    bool m_runCrossed = false; // the run under way began in an earlier slice
    QElapsedTimer m_runClock;
};

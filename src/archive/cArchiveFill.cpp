#include "archive/cArchiveFill.h"

#include "archive/cArchiveListModel.h"
#include "archive/stores/cArchiveNotifier.h"
#include "archive/stores/gArchive.h"
#include "common/gText.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// One slice of work between two passes of the event loop, shorter when the loop's own work since
// the last slice (painting the window, mostly) took more than kPassMs less kSliceMs: a pass of the
// loop then stays near kPassMs.
constexpr qint64 kSliceMs = 20;
constexpr qint64 kMinSliceMs = 8;
constexpr qint64 kPassMs = 25;
// A run of a filtered search aims at this many milliseconds, so that a slice ends close to its
// time even when a step comes back only at the run's end; its length in records follows the time
// the runs took, within these bounds.
constexpr qint64 kRunNsecs = 4'000'000;
constexpr int kFirstRunLength = 256;
constexpr int kMinRunLength = 64;
constexpr int kMaxRunLength = 1 << 16;

// The plain text a pattern looks for, when it is nothing else: a run of ordinary characters
// (punctuation may be escaped), perhaps tied to the start of the field or to its end.
struct Literal
{
    QString text;
    bool atStart = false;
    bool atEnd = false;
};

std::optional<Literal> literalOf(const QString &pattern)
{
    static const QString meta = QStringLiteral("^$.|?*+()[]{}");
    Literal literal;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    if (n > 0 && pattern.at(0) == QLatin1Char('^')) {
        literal.atStart = true;
        i = 1;
    }
    for (; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            // An escaped punctuation mark stands for itself; \d, \w, \Q and their kind do not.
            if (i + 1 < n && pattern.at(i + 1).unicode() < 128 && !pattern.at(i + 1).isLetterOrNumber()) {
                literal.text.append(pattern.at(++i));
                continue;
            }
            return std::nullopt;
        }
        if (c == QLatin1Char('$') && i == n - 1) {
            literal.atEnd = true; // the end of the field, or a line break just before it
            break;
        }
        if (meta.contains(c))
            return std::nullopt;
        literal.text.append(c);
    }
    return literal;
}

// A LIKE pattern (escape character \) that matches at least what the literal matches with letter
// case ignored. SQLite ignores the case of ASCII letters only, and the pattern's matching counts
// the Kelvin sign as a k and the long s as an s: those letters and every other character take a
// one-character wildcard there, and the C++ matching decides. exact tells whether the LIKE
// pattern matches just what the literal does.
QString likePatternOf(const Literal &literal, bool *exact)
{
    *exact = !literal.atEnd;
    QString like;
    if (!literal.atStart)
        like.append(QLatin1Char('%'));
    const QString &text = literal.text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'%' || c == u'_' || c == u'\\') {
            like.append(QLatin1Char('\\'));
            like.append(QChar(c));
        } else if (c >= 128 || c == u'k' || c == u'K' || c == u's' || c == u'S') {
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i; // one character, one wildcard
            like.append(QLatin1Char('_'));
            *exact = false;
        } else {
            like.append(QChar(c));
        }
    }
    like.append(QLatin1Char('%'));
    return like;
}

// A date form's leading part: "2011", "2011-03", "2011-03-04", "2011-03-04 10:22".
bool isDatePrefix(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}(-\\d\\d(-\\d\\d( \\d\\d(:\\d\\d(:\\d\\d)?)?)?)?)?$"));
    return form.match(text).hasMatch();
}

// SQLite's own connection behind the archive's; null when the driver is not SQLite.
sqlite3 *connectionOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

QString errorOf(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db)).trimmed();
}

// The cells of a row as the fill reads them: rowid, key, person, category, restore flag, then the
// searched field when the pattern looks at it. Texts come as their stored UTF-8 bytes and are
// decoded only where they are used.
QStringList cellColumns(const QString &table, bool searchedField, cArchiveFill::Field field)
{
    using Field = cArchiveFill::Field;
    const bool sent = table == QLatin1String(gArchive::kTableSent);
    const auto bytes = [](const char *column) {
        return QStringLiteral("CAST(%1 AS BLOB)").arg(QLatin1String(column));
    };
    QStringList columns = {QStringLiteral("rowid"), bytes("xname"), bytes(sent ? "xuserto" : "xuserfrom"),
                           bytes("xcategory"), bytes("xtolocalagain")};
    if (searchedField) {
        switch (field) {
        case Field::Text: columns << bytes("xmessage"); break;
        case Field::Addressee: columns << bytes("xuserto"); break;
        case Field::Recipient: columns << bytes("xuserfrom"); break;
        case Field::Category: columns << bytes("xcategory"); break;
        case Field::Date: columns << bytes("xdatecreated") << bytes("xdatemodified"); break;
        }
    }
    return columns;
}

// The statement of one run: the condition's values bind first, then the lower bound's key and
// rowid, then the upper bound's.
QString runStatement(const QString &columns, const QString &table, const QString &condition, bool lower,
                     bool upper)
{
    QString statement = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                        QStringLiteral(" WHERE (") + condition + QLatin1Char(')');
    if (lower)
        statement += QStringLiteral(" AND (xname, rowid) > (?, ?)");
    if (upper)
        statement += QStringLiteral(" AND (xname, rowid) <= (?, ?)");
    return statement + QStringLiteral(" ORDER BY xname, rowid");
}

// The key and rowid of the last record of the next run: the records after the lower bound's key
// and rowid (bound first), the run's length less one as the last value.
QString probeStatement(const QString &table, bool lower)
{
    return QStringLiteral("SELECT xname, rowid FROM ") + table +
           (lower ? QStringLiteral(" WHERE (xname, rowid) > (?, ?)") : QString()) +
           QStringLiteral(" ORDER BY xname, rowid LIMIT 1 OFFSET ?");
}

// Runs need the xname index, or every run would read the whole table, and keys that compare: a
// record without a key would fall outside every run's bounds.
bool runsFit(sqlite3 *db, const QString &table)
{
    const QByteArray statement =
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = '%1_xname'), "
            "NOT EXISTS (SELECT 1 FROM %1 WHERE xname IS NULL)")
            .arg(table)
            .toUtf8();
    sqlite3_stmt *query = nullptr;
    bool fit =
        sqlite3_prepare_v2(db, statement.constData(), int(statement.size()), &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW && sqlite3_column_int(query, 0) != 0 &&
        sqlite3_column_int(query, 1) != 0;
    sqlite3_finalize(query);
    return fit;
}

} // namespace

void cArchiveFill::FreeValue::operator()(sqlite3_value *value) const
{
    sqlite3_value_free(value);
}

void cArchiveFill::Finalize::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

cArchiveFill::cArchiveFill(cArchiveListModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { slice(); });
    // The connection may not end under an open statement.
    connect(gArchive::gArchiveNotifier(), &cArchiveNotifier::aboutToClose, this, [this] { stop(); });
}

cArchiveFill::~cArchiveFill() = default;

cArchiveFill::SqlFilter cArchiveFill::sqlFilterFor(Field field, const QString &pattern)
{
    const std::optional<Literal> literal = literalOf(pattern);
    if (!literal || literal->text.isEmpty())
        return {};
    QString column;
    switch (field) {
    case Field::Text: column = QStringLiteral("xmessage"); break;
    case Field::Addressee: column = QStringLiteral("xuserto"); break;
    case Field::Recipient: column = QStringLiteral("xuserfrom"); break;
    case Field::Category: column = QStringLiteral("xcategory"); break;
    case Field::Date: break;
    }
    bool exact = false;
    if (field != Field::Date) {
        const QString like = likePatternOf(*literal, &exact);
        return {column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {like}, exact};
    }
    // A date tied to the start is a range of the stored form; digits have no letter case.
    if (literal->atStart && isDatePrefix(literal->text)) {
        QString after = literal->text;
        after.back() = QChar(after.back().unicode() + 1);
        const QString range = QStringLiteral("(CAST(%1 AS TEXT) >= ? AND CAST(%1 AS TEXT) < ?)");
        return {range.arg(QLatin1String("xdatecreated")) + QStringLiteral(" OR ") +
                    range.arg(QLatin1String("xdatemodified")),
                {literal->text, after, literal->text, after},
                !literal->atEnd};
    }
    const QString like = likePatternOf(*literal, &exact);
    return {QStringLiteral("xdatecreated LIKE ? ESCAPE '\\' OR xdatemodified LIKE ? ESCAPE '\\'"),
            {like, like},
            exact};
}

QString cArchiveFill::statementFor(const QString &archiveType, bool search, Field field,
                                   const QString &condition, bool exact)
{
    const QString table = gArchive::gArchiveTableOf(archiveType);
    const QStringList columns = cellColumns(table, search && !(exact && !condition.isEmpty()), field);
    // Records stored in the same second keep their storing order.
    const QString order = QStringLiteral(" ORDER BY xname, rowid");
    if (!search || condition.isEmpty())
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               table + order;
    // Where a search cannot read runs, SQLite matches every record as a column of its own, not as a
    // WHERE: each step then reads one record, so a slice ends on time even where matches are far
    // apart. A record that does not match comes with empty cells; the condition is worked out once
    // per record (OFFSET 0 keeps the inner statement from being merged into the outer one).
    QStringList inner, outer;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        inner << columns.at(i) + QStringLiteral(" AS c%1").arg(i);
        outer << (i == 0 ? QStringLiteral("c0") : QStringLiteral("CASE WHEN hit THEN c%1 END").arg(i));
    }
    inner << QStringLiteral("(") + condition + QStringLiteral(") AS hit");
    outer << QStringLiteral("hit");
    return QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
           inner.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table + order +
           QStringLiteral(" LIMIT -1 OFFSET 0)");
}

quint64 cArchiveFill::begin(const QString &archiveType)
{
    stop();
    ++m_generation;
    m_running = true;
    m_started = false;
    m_model->reset(gArchive::gArchiveTableOf(archiveType));
    m_timer.start();
    m_sinceSlice.start();
    return m_generation;
}

quint64 cArchiveFill::startLoad(const QString &archiveType)
{
    m_search = false;
    m_statement = statementFor(archiveType, false, Field::Text);
    m_values.clear();
    m_hitColumn = -1;
    m_recheck = false;
    m_condition.clear();
    return begin(archiveType);
}

quint64 cArchiveFill::startSearch(const QString &archiveType, const QString &pattern, Field field)
{
    m_search = true;
    m_field = field;
    m_pattern = gText::gTextSearchPattern(pattern);
    // SQLite reads past the records that cannot match; the pattern still decides on the rest.
    SqlFilter filter = sqlFilterFor(field, pattern);
    m_statement = statementFor(archiveType, true, field, filter.condition, filter.exact);
    m_values = std::move(filter.values);
    const bool filtered = !filter.condition.isEmpty();
    m_recheck = !filtered || !filter.exact;
    m_hitColumn = filtered ? 5 + (m_recheck ? (field == Field::Date ? 2 : 1) : 0) : -1;
    m_table = gArchive::gArchiveTableOf(archiveType);
    m_condition = filter.condition;
    m_columns = cellColumns(m_table, m_recheck, field).join(QStringLiteral(", "));
    return begin(archiveType);
}

void cArchiveFill::stop()
{
    if (!m_running)
        return;
    finish(true, QString(), true);
}

void cArchiveFill::finish(bool ok, const QString &error, bool stopped)
{
    m_timer.stop();
    m_query.reset();
    m_run = nullptr;
    for (auto &byLower : m_runs) {
        for (Statement &run : byLower)
            run.reset();
    }
    for (Statement &probe : m_probes)
        probe.reset();
    m_low.reset();
    m_high.reset();
    m_byRuns = false;
    m_running = false;
    emit finished(m_generation, ok, error, stopped);
}

namespace {

int prepare(sqlite3 *db, const QString &text, sqlite3_stmt **query)
{
    const QByteArray statement = text.toUtf8();
    *query = nullptr;
    return sqlite3_prepare_v2(db, statement.constData(), int(statement.size()), query, nullptr);
}

// Binds the search's values from parameter 1 on; the number of the next parameter through next.
int bindValues(sqlite3_stmt *query, const QVariantList &values, int *next)
{
    int result = SQLITE_OK;
    for (int i = 0; result == SQLITE_OK && i < values.size(); ++i) {
        const QByteArray value = values.at(i).toString().toUtf8();
        result = sqlite3_bind_text(query, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    *next = int(values.size()) + 1;
    return result;
}

} // namespace

void cArchiveFill::slice()
{
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = std::clamp(kPassMs - m_sinceSlice.elapsed(), kMinSliceMs, kSliceMs);
    if (!m_started) {
        m_started = true;
        if (m_search && !m_pattern.isValid()) {
            finish(false, QString(), false);
            return;
        }
        QString error;
        if (!gArchive::gArchiveEnsureOpen(&error)) {
            finish(false, error, false);
            return;
        }
        sqlite3 *db = connectionOf(gArchive::ArchiveDB());
        if (!db) {
            finish(false, QStringLiteral("The archive's connection is not an SQLite connection."), false);
            return;
        }
        m_byRuns = m_search && !m_condition.isEmpty() && runsFit(db, m_table);
        if (m_byRuns) {
            m_runLength = kFirstRunLength;
        } else {
            sqlite3_stmt *query = nullptr;
            int result = prepare(db, m_statement, &query);
            m_query.reset(query);
            int next = 1;
            if (result == SQLITE_OK)
                result = bindValues(m_query.get(), m_values, &next);
            if (result != SQLITE_OK) {
                finish(false, errorOf(db), false);
                return;
            }
        }
    }
    if (m_byRuns) {
        sliceRuns(clock, budget);
        return;
    }

    sqlite3_stmt *query = m_query.get();
    QList<cArchiveRow> rows;
    // Every step reads one record, so the clock is read after each.
    while (clock.elapsed() < budget) {
        const int result = sqlite3_step(query);
        if (result != SQLITE_ROW) {
            m_model->append(std::move(rows));
            if (result == SQLITE_DONE)
                finish(true, QString(), false);
            else
                finish(false, errorOf(sqlite3_db_handle(query)), false);
            return;
        }
        takeRow(query, m_hitColumn, &rows);
    }
    m_model->append(std::move(rows));
    m_timer.start();
    m_sinceSlice.start();
}

void cArchiveFill::sliceRuns(const QElapsedTimer &clock, qint64 budget)
{
    sqlite3 *db = connectionOf(gArchive::ArchiveDB());
    QList<cArchiveRow> rows;
    // A step comes back at a match or at the run's end, so the clock is read after each.
    while (clock.elapsed() < budget) {
        if (!m_run && !startRun(db)) {
            m_model->append(std::move(rows));
            finish(false, errorOf(db), false);
            return;
        }
        const int result = sqlite3_step(m_run);
        if (result == SQLITE_ROW) {
            takeRow(m_run, -1, &rows);
            continue;
        }
        if (result != SQLITE_DONE) {
            m_model->append(std::move(rows));
            finish(false, errorOf(db), false);
            return;
        }
        // The next run's length aims at its time from what this one took; a run that went on
        // over a slice's end says little about its time and the next is shorter.
        const qint64 took = std::max<qint64>(m_runClock.nsecsElapsed(), 1);
        const qint64 aimed = m_runCrossed ? m_runLength / 2 : qint64(m_runLength) * kRunNsecs / took;
        m_runLength = int(std::clamp<qint64>(aimed, std::max(kMinRunLength, m_runLength / 2),
                                             std::min(kMaxRunLength, m_runLength * 2)));
        sqlite3_reset(m_run);
        m_run = nullptr;
        if (!m_bounded) {
            m_model->append(std::move(rows));
            finish(true, QString(), false);
            return;
        }
        m_low = std::move(m_high);
        m_lowRow = m_highRow;
    }
    m_model->append(std::move(rows));
    m_runCrossed = m_run != nullptr;
    m_timer.start();
    m_sinceSlice.start();
}

// Finds where the next run ends and starts its statement; false with the error on the connection.
bool cArchiveFill::startRun(sqlite3 *db)
{
    const auto ready = [db](Statement &statement, const QString &text) {
        if (statement)
            return true;
        sqlite3_stmt *query = nullptr;
        const int result = prepare(db, text, &query);
        statement.reset(query);
        return result == SQLITE_OK;
    };
    const bool lower = bool(m_low);
    Statement &probe = m_probes[lower];
    if (!ready(probe, probeStatement(m_table, lower)))
        return false;
    sqlite3_reset(probe.get());
    int next = 1;
    if (lower) {
        sqlite3_bind_value(probe.get(), next++, m_low.get());
        sqlite3_bind_int64(probe.get(), next++, m_lowRow);
    }
    sqlite3_bind_int(probe.get(), next, m_runLength - 1);
    const int found = sqlite3_step(probe.get());
    if (found != SQLITE_ROW && found != SQLITE_DONE)
        return false;
    m_bounded = found == SQLITE_ROW;
    if (m_bounded) {
        // The key keeps its stored type, so that it compares in the run as it does in the index.
        m_high.reset(sqlite3_value_dup(sqlite3_column_value(probe.get(), 0)));
        m_highRow = sqlite3_column_int64(probe.get(), 1);
        if (!m_high)
            return false;
    }
    sqlite3_reset(probe.get());

    Statement &run = m_runs[lower][m_bounded];
    if (!ready(run, runStatement(m_columns, m_table, m_condition, lower, m_bounded)))
        return false;
    sqlite3_reset(run.get());
    if (bindValues(run.get(), m_values, &next) != SQLITE_OK)
        return false;
    if (lower) {
        sqlite3_bind_value(run.get(), next++, m_low.get());
        sqlite3_bind_int64(run.get(), next++, m_lowRow);
    }
    if (m_bounded) {
        sqlite3_bind_value(run.get(), next++, m_high.get());
        sqlite3_bind_int64(run.get(), next++, m_highRow);
    }
    m_run = run.get();
    m_runCrossed = false;
    m_runClock.start();
    return true;
}

// Appends the row the statement is on when it is a match: the condition's column (hitColumn, -1
// without one) says so, and the pattern where the condition is not exact.
void cArchiveFill::takeRow(sqlite3_stmt *query, int hitColumn, QList<cArchiveRow> *rows) const
{
    // Cells come as their stored UTF-8 bytes (the statement casts them), decoded only when shown.
    const auto text = [query](int column) {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(query, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(query, column));
    };
    if (m_search) {
        if (hitColumn >= 0 && sqlite3_column_int(query, hitColumn) == 0)
            return;
        if (m_recheck) {
            bool match = m_pattern.match(text(5)).hasMatch();
            if (!match && m_field == Field::Date)
                match = m_pattern.match(text(6)).hasMatch();
            if (!match)
                return;
        }
    }
    cArchiveRow row;
    row.rowid = sqlite3_column_int64(query, 0);
    row.key = text(1);
    row.person = text(2);
    row.category = text(3);
    row.restored = text(4);
    rows->append(std::move(row));
}

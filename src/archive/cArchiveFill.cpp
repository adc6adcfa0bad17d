#include "archive/cArchiveFill.h"

#include "archive/cArchiveListModel.h"
#include "archive/stores/cArchiveNotifier.h"
#include "archive/stores/gArchive.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QStringList>

#include <optional>

namespace {

// One slice of work between two passes of the event loop.
constexpr qint64 kSliceMs = 20;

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

} // namespace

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
    return {QStringLiteral("xdatecreated LIKE ? ESCAPE '\\' OR xdatemodified LIKE ? ESCAPE '\\'"), {like, like}, exact};
}

QString cArchiveFill::statementFor(const QString &archiveType, bool search, Field field, const QString &condition,
                                  bool exact)
{
    const QString table = gArchive::gArchiveTableOf(archiveType);
    const bool sent = table == QLatin1String(gArchive::kTableSent);
    // Texts come as their stored UTF-8 bytes and are decoded here, only where they are used: a
    // record that does not match costs one decoded column.
    const auto bytes = [](const char *column) {
        return QStringLiteral("CAST(%1 AS BLOB)").arg(QLatin1String(column));
    };
    QStringList columns = {QStringLiteral("rowid"), bytes("xname"), bytes(sent ? "xuserto" : "xuserfrom"),
                           bytes("xcategory"), bytes("xtolocalagain")};
    if (search && !(exact && !condition.isEmpty())) {
        switch (field) {
        case Field::Text: columns << bytes("xmessage"); break;
        case Field::Addressee: columns << bytes("xuserto"); break;
        case Field::Recipient: columns << bytes("xuserfrom"); break;
        case Field::Category: columns << bytes("xcategory"); break;
        case Field::Date: columns << bytes("xdatecreated") << bytes("xdatemodified"); break;
        }
    }
    // Records stored in the same second keep their storing order.
    const QString order = QStringLiteral(" ORDER BY xname, rowid");
    if (!search || condition.isEmpty())
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
               order;
    // SQLite matches every record as a column of its own, not as a WHERE: each step then reads one
    // record, so a slice ends on time even where matches are far apart. A record that does not
    // match comes with empty cells; the condition is worked out once per record (OFFSET 0 keeps
    // the inner statement from being merged into the outer one).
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
    return m_generation;
}

quint64 cArchiveFill::startLoad(const QString &archiveType)
{
    m_search = false;
    m_statement = statementFor(archiveType, false, Field::Text);
    m_values.clear();
    m_hitColumn = -1;
    m_recheck = false;
    return begin(archiveType);
}

quint64 cArchiveFill::startSearch(const QString &archiveType, const QString &pattern, Field field)
{
    m_search = true;
    m_field = field;
    m_pattern = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    // SQLite reads past the records that cannot match; the pattern still decides on the rest.
    SqlFilter filter = sqlFilterFor(field, pattern);
    m_statement = statementFor(archiveType, true, field, filter.condition, filter.exact);
    m_values = std::move(filter.values);
    const bool filtered = !filter.condition.isEmpty();
    m_recheck = !filtered || !filter.exact;
    m_hitColumn = filtered ? 5 + (m_recheck ? (field == Field::Date ? 2 : 1) : 0) : -1;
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
    m_running = false;
    emit finished(m_generation, ok, error, stopped);
}

void cArchiveFill::slice()
{
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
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
        const QByteArray statement = m_statement.toUtf8();
        sqlite3_stmt *query = nullptr;
        int result = sqlite3_prepare_v2(db, statement.constData(), int(statement.size()), &query, nullptr);
        m_query.reset(query);
        for (int i = 0; result == SQLITE_OK && i < m_values.size(); ++i) {
            const QByteArray value = m_values.at(i).toString().toUtf8();
            result = sqlite3_bind_text(query, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        if (result != SQLITE_OK) {
            finish(false, errorOf(db), false);
            return;
        }
    }

    sqlite3_stmt *query = m_query.get();
    // Cells come as their stored UTF-8 bytes (the statement casts them), decoded only when shown.
    const auto text = [query](int column) {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(query, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(query, column));
    };
    QList<cArchiveRow> rows;
    // Every step reads one record, so the clock is read after each.
    while (clock.elapsed() < kSliceMs) {
        const int result = sqlite3_step(query);
        if (result != SQLITE_ROW) {
            m_model->append(std::move(rows));
            if (result == SQLITE_DONE)
                finish(true, QString(), false);
            else
                finish(false, errorOf(sqlite3_db_handle(query)), false);
            return;
        }
        if (m_search) {
            if (m_hitColumn >= 0 && sqlite3_column_int(query, m_hitColumn) == 0)
                continue;
            if (m_recheck) {
                bool match = m_pattern.match(text(5)).hasMatch();
                if (!match && m_field == Field::Date)
                    match = m_pattern.match(text(6)).hasMatch();
                if (!match)
                    continue;
            }
        }
        cArchiveRow row;
        row.rowid = sqlite3_column_int64(query, 0);
        row.key = text(1);
        row.person = text(2);
        row.category = text(3);
        row.restored = text(4);
        rows.append(std::move(row));
    }
    m_model->append(std::move(rows));
    m_timer.start();
}

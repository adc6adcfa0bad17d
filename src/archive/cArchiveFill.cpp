#include "archive/cArchiveFill.h"

#include "archive/cArchiveListModel.h"
#include "archive/cArchiveNotifier.h"
#include "archive/gArchive.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// One slice of work between two passes of the event loop.
constexpr qint64 kSliceMs = 20;

} // namespace

cArchiveFill::cArchiveFill(cArchiveListModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { slice(); });
    // The connection may not end under an open statement.
    connect(gArchive::gArchiveNotifier(), &cArchiveNotifier::aboutToClose, this, [this] { stop(); });
}

cArchiveFill::~cArchiveFill() = default;

QString cArchiveFill::statementFor(const QString &archiveType, bool search, Field field)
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
    if (search) {
        switch (field) {
        case Field::Text: columns << bytes("xmessage"); break;
        case Field::Addressee: columns << bytes("xuserto"); break;
        case Field::Recipient: columns << bytes("xuserfrom"); break;
        case Field::Category: columns << bytes("xcategory"); break;
        case Field::Date: columns << bytes("xdatecreated") << bytes("xdatemodified"); break;
        }
    }
    // Records stored in the same second keep their storing order.
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table +
           QStringLiteral(" ORDER BY xname, rowid");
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
    return begin(archiveType);
}

quint64 cArchiveFill::startSearch(const QString &archiveType, const QString &pattern, Field field)
{
    m_search = true;
    m_field = field;
    m_pattern = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    m_statement = statementFor(archiveType, true, field);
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
        m_query = std::make_unique<QSqlQuery>(gArchive::ArchiveDB());
        m_query->setForwardOnly(true);
        if (!m_query->exec(m_statement)) {
            finish(false, gArchive::gArchiveErrorText(m_query->lastError()), false);
            return;
        }
        // The statement itself may have used up much of a slice: hand back to the event loop.
        if (clock.elapsed() >= kSliceMs) {
            m_timer.start();
            return;
        }
    }

    QList<cArchiveRow> rows;
    QSqlQuery &query = *m_query;
    int counter = 0;
    while (true) {
        if ((++counter & 31) == 0 && clock.elapsed() >= kSliceMs) {
            m_model->append(std::move(rows));
            m_timer.start();
            return;
        }
        if (!query.next())
            break;
        const auto text = [&query](int column) {
            return QString::fromUtf8(query.value(column).toByteArray());
        };
        if (m_search) {
            bool match = m_pattern.match(text(5)).hasMatch();
            if (!match && m_field == Field::Date)
                match = m_pattern.match(text(6)).hasMatch();
            if (!match)
                continue;
        }
        cArchiveRow row;
        row.rowid = query.value(0).toLongLong();
        row.key = text(1);
        row.person = text(2);
        row.category = text(3);
        row.restored = text(4);
        rows.append(std::move(row));
    }
    m_model->append(std::move(rows));
    const QSqlError error = query.lastError();
    if (error.isValid())
        finish(false, gArchive::gArchiveErrorText(error), false);
    else
        finish(true, QString(), false);
}

#include "archive/cArchiveFill.h"

#include "archive/cArchiveListModel.h"
#include "archive/cArchiveNotifier.h"
#include "archive/gArchive.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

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
    QString columns = QStringLiteral("rowid, xname, ") +
                      (sent ? QStringLiteral("xuserto") : QStringLiteral("xuserfrom")) +
                      QStringLiteral(", xcategory, xtolocalagain");
    if (search) {
        switch (field) {
        case Field::Text: columns += QStringLiteral(", xmessage"); break;
        case Field::Addressee: columns += QStringLiteral(", xuserto"); break;
        case Field::Recipient: columns += QStringLiteral(", xuserfrom"); break;
        case Field::Category: columns += QStringLiteral(", xcategory"); break;
        case Field::Date: columns += QStringLiteral(", xdatecreated, xdatemodified"); break;
        }
    }
    // Records stored in the same second keep their storing order.
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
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
            const QSqlError sqlError = m_query->lastError();
            finish(false, sqlError.databaseText().isEmpty() ? sqlError.text() : sqlError.databaseText(),
                   false);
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
        if (m_search) {
            bool match = m_pattern.match(query.value(5).toString()).hasMatch();
            if (!match && m_field == Field::Date)
                match = m_pattern.match(query.value(6).toString()).hasMatch();
            if (!match)
                continue;
        }
        cArchiveRow row;
        row.rowid = query.value(0).toLongLong();
        row.key = query.value(1).toString();
        row.person = query.value(2).toString();
        row.category = query.value(3).toString();
        row.restored = query.value(4).toString();
        rows.append(std::move(row));
    }
    m_model->append(std::move(rows));
    const QSqlError error = query.lastError();
    if (error.isValid())
        finish(false, error.databaseText().isEmpty() ? error.text() : error.databaseText(), false);
    else
        finish(true, QString(), false);
}

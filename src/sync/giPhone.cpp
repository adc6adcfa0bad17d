#include "sync/giPhone.h"

#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/stores/cNote.h"
#include "platform/QuitSignals.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <optional>

#include <sqlite3.h>

namespace giPhone {

namespace {

const QString kConnection = QStringLiteral("quillet-phone-notes");
const QString kTag = QStringLiteral("Quillet3");
// 2001-01-01 00:00:00 UTC, the phone's reference date, in seconds since 1970.
constexpr qint64 kReferenceEpoch = 978307200;

struct State
{
    bool open = false;
    int written = 0;
    QString error;
    // Prepared once a run: a sync writes a row pair per note.
    std::optional<QSqlQuery> insertNote;
    std::optional<QSqlQuery> clearBody;
    std::optional<QSqlQuery> insertBody;
    // The local zone of this run: asking the C library for local time looks at /etc/localtime at
    // every call.
    QTimeZone zone;
    // Every statement on the phone's file ends by then (an endless query in it cannot hold the
    // program), and at once when the program is asked to quit.
    QDeadlineTimer deadline;
};

// The phone's file comes from a device: its schema may carry views and triggers that never end or
// grow the file without bound.
constexpr qint64 kMaxCopyBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxNoteRows = 200000;
// What a sync may add to the file: the pages it has plus these bytes.
constexpr qint64 kMaxGrowthBytes = 32 * 1024 * 1024;
constexpr int kMaxValueBytes = 1024 * 1024;

State &state()
{
    static State s;
    return s;
}

Deadlines &deadlines()
{
    static Deadlines d;
    return d;
}

QSqlDatabase database()
{
    return QSqlDatabase::database(kConnection, false);
}

bool fail(const QString &what, const QSqlError &error)
{
    state().error = what + QStringLiteral(": ") + error.text();
    return false;
}

// Column names of a table, in their order.
QStringList columns(const QString &table)
{
    QStringList names;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

int stopWhenDue(void *)
{
    return state().deadline.hasExpired() || QuitSignals::pending() ? 1 : 0;
}

// Nothing the file's schema brings runs here: no trigger, no view, no function it names; only the
// statements of this module change the file.
bool distrust(sqlite3 *handle)
{
    if (!handle)
        return false;
    int set = -1;
    bool ok = sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &set) == SQLITE_OK && set == 1;
    ok = ok && sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &set) == SQLITE_OK && set == 0;
    ok = ok && sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &set) == SQLITE_OK && set == 0;
    ok = ok && sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &set) == SQLITE_OK && set == 0;
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 64 * 1024);
    sqlite3_progress_handler(handle, 1000, stopWhenDue, nullptr);
    return ok;
}

// Whether name is a real table of the file (a view of the same name is refused).
bool isTable(const QString &name)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    query.addBindValue(name);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

qint64 single(const QString &sql)
{
    QSqlQuery query(database());
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

void closeConnection()
{
    state().insertNote.reset();
    state().clearBody.reset();
    state().insertBody.reset();
    {
        QSqlDatabase db = database();
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    state().open = false;
}

} // namespace

QString iPhoneDataFolder()
{
    return gPreferences::gPrefDataFolder();
}

QString iPhoneNoteFile()
{
    return QDir(iPhoneDataFolder()).filePath(QStringLiteral("notes.db"));
}

QString iPhoneDBError()
{
    return state().error;
}

bool iPhoneDBIsOpen()
{
    return state().open;
}

void iPhoneSetDeadlinesForTest(const Deadlines &limits)
{
    deadlines() = limits;
}

bool iPhoneOpenDB()
{
    if (state().open)
        iPhoneAbortDB();
    state().error.clear();
    state().written = 0;
    state().zone = QTimeZone::systemTimeZone();
    const QString file = iPhoneNoteFile();
    // SQLite makes a missing file: look first.
    if (!QFileInfo(file).isFile()) {
        state().error = QStringLiteral("the local copy is missing");
        return false;
    }
    if (QFileInfo(file).size() > kMaxCopyBytes) {
        state().error = QStringLiteral("the phone's database is larger than %1 bytes").arg(kMaxCopyBytes);
        return false;
    }
    state().deadline = QDeadlineTimer(deadlines().openMs);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(file);
        if (!db.open()) {
            fail(QStringLiteral("open"), db.lastError());
            closeConnection();
            return false;
        }
        if (!distrust(handleOf(db))) {
            state().error = QStringLiteral("the database cannot be opened in its defensive mode");
            closeConnection();
            return false;
        }
    }
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // A WAL copy is folded into the file itself, which is what is put back on the phone.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
        fail(QStringLiteral("journal"), query.lastError());
        closeConnection();
        return false;
    }
    const QStringList note = columns(QStringLiteral("Note"));
    const QStringList bodies = columns(QStringLiteral("note_bodies"));
    if (note.size() != 3 || note.at(2).compare(QLatin1String("summary"), Qt::CaseInsensitive) != 0 ||
        bodies.size() != 2 || !isTable(QStringLiteral("Note")) || !isTable(QStringLiteral("note_bodies"))) {
        state().error = QStringLiteral("not a Notes database");
        closeConnection();
        return false;
    }
    const qint64 rows = single(QStringLiteral("SELECT count(*) FROM Note"));
    const qint64 pages = single(QStringLiteral("PRAGMA page_count"));
    const qint64 pageSize = single(QStringLiteral("PRAGMA page_size"));
    if (rows < 0 || rows > kMaxNoteRows || pages < 0 || pageSize <= 0) {
        state().error =
            rows > kMaxNoteRows
                ? QStringLiteral("the phone's database holds more than %1 notes").arg(kMaxNoteRows)
                : QStringLiteral("the phone's database could not be read in time");
        closeConnection();
        return false;
    }
    // The file put back on the phone grows by what this program writes, and no further.
    single(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + kMaxGrowthBytes / pageSize));
    if (!db.transaction()) {
        fail(QStringLiteral("transaction"), db.lastError());
        closeConnection();
        return false;
    }
    state().open = true;
    // The bodies first, while their rows still tell which are ours.
    if (!query.exec(QStringLiteral("DELETE FROM note_bodies WHERE ") + quoted(bodies.at(0)) +
                    QStringLiteral(" IN (SELECT rowid FROM Note WHERE summary = 'Quillet3')")) ||
        !query.exec(QStringLiteral("DELETE FROM Note WHERE summary = 'Quillet3'"))) {
        fail(QStringLiteral("delete"), query.lastError());
        iPhoneAbortDB();
        return false;
    }
    return true;
}

bool iPhoneCreateNewNote(const cNote &note)
{
    if (!state().open)
        return false;
    State &s = state();
    s.deadline = QDeadlineTimer(deadlines().statementMs);
    if (!s.insertNote) {
        QSqlDatabase db = database();
        s.insertNote.emplace(db);
        s.clearBody.emplace(db);
        s.insertBody.emplace(db);
        const QString bodyId = quoted(columns(QStringLiteral("note_bodies")).value(0));
        if (!s.insertNote->prepare(QStringLiteral("INSERT INTO Note VALUES (?, ?, ?)")) ||
            !s.clearBody->prepare(QStringLiteral("DELETE FROM note_bodies WHERE ") + bodyId +
                                  QStringLiteral(" = ?")) ||
            !s.insertBody->prepare(QStringLiteral("INSERT INTO note_bodies VALUES (?, ?)"))) {
            QSqlError error = s.insertNote->lastError();
            if (!error.isValid())
                error =
                    s.clearBody->lastError().isValid() ? s.clearBody->lastError() : s.insertBody->lastError();
            s.insertNote.reset();
            s.clearBody.reset();
            s.insertBody.reset();
            return fail(QStringLiteral("prepare"), error);
        }
    }
    QSqlQuery &insert = *s.insertNote;
    insert.addBindValue(iPhoneDateValue(note.DateCreated, note.DateModified, state().written, s.zone));
    insert.addBindValue(iPhoneTitle(note.Message));
    insert.addBindValue(kTag);
    if (!insert.exec())
        return fail(QStringLiteral("insert note"), insert.lastError());
    const QVariant row = insert.lastInsertId();
    if (!row.isValid())
        return fail(QStringLiteral("insert note"), QSqlError());
    // The id is new to the Note table, so a body row that already bears it lost its note on the
    // phone: it gives way to this note's body.
    QSqlQuery &leftover = *s.clearBody;
    leftover.addBindValue(row.toLongLong());
    if (!leftover.exec())
        return fail(QStringLiteral("replace body"), leftover.lastError());
    QSqlQuery &body = *s.insertBody;
    body.addBindValue(row.toLongLong());
    body.addBindValue(iPhoneBody(note.Message));
    if (!body.exec())
        return fail(QStringLiteral("insert body"), body.lastError());
    ++state().written;
    return true;
}

bool iPhoneCloseDB()
{
    if (!state().open)
        return false;
    bool ok = true;
    state().deadline = QDeadlineTimer(deadlines().openMs);
    {
        QSqlDatabase db = database();
        if (!db.commit()) {
            ok = fail(QStringLiteral("commit"), db.lastError());
            db.rollback();
        }
    }
    closeConnection();
    return ok;
}

void iPhoneAbortDB()
{
    state().deadline = QDeadlineTimer(deadlines().openMs);
    if (state().open) {
        QSqlDatabase db = database();
        db.rollback();
    }
    closeConnection();
}

QString iPhoneTitle(const QString &message)
{
    QString title = message.section(QLatin1Char('\n'), 0, 0);
    for (const QChar c : {QChar(u'"'), QChar(u'\u201D'), QChar(u'\u2019'), QChar(u'\u201C')})
        title.replace(c, QLatin1Char('\''));
    return title;
}

QString iPhoneBody(const QString &message)
{
    QString body = message.toHtmlEscaped();
    // toHtmlEscaped turns quotes into entities too; the phone's body shows an apostrophe there.
    body.replace(QStringLiteral("&quot;"), QStringLiteral("'"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
    body.replace(QLatin1Char('"'), QLatin1Char('\''));
    return body;
}

qint64 iPhoneDateValue(const QString &dateCreated, const QString &dateModified, int writtenBefore)
{
    return iPhoneDateValue(dateCreated, dateModified, writtenBefore, QTimeZone::systemTimeZone());
}

qint64 iPhoneDateValue(const QString &dateCreated, const QString &dateModified, int writtenBefore,
                       const QTimeZone &zone)
{
    QString text;
    if (dateCreated != gXml::kZeroDate)
        text = dateCreated;
    if (dateModified != gXml::kZeroDate)
        text = dateModified;
    // Without time zone data the C library's local time still answers.
    const QDateTime date = gXml::gXmlToDate(text, zone);
    return date.toSecsSinceEpoch() - kReferenceEpoch + 60 * qint64(writtenBefore);
}

bool iPhoneAddressValid(const QString &address)
{
    if (address.isEmpty() || address.size() > 253)
        return false;
    QHostAddress ip;
    if (ip.setAddress(address)) {
        if (ip.protocol() == QAbstractSocket::IPv6Protocol && address.contains(QLatin1Char('%')))
            return false;
        return ip != QHostAddress(QHostAddress::AnyIPv4) && ip != QHostAddress(QHostAddress::AnyIPv6);
    }
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return hostName.match(address).hasMatch();
}

bool iPhoneUserValid(const QString &user)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]{0,31}$"));
    return name.match(user).hasMatch();
}

bool iPhonePasswordValid(const QString &password)
{
    for (const QChar c : password) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString iPhoneKnownHostsFile()
{
    const QString path = QDir(iPhoneDataFolder()).filePath(QStringLiteral("phone_known_hosts"));
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

QStringList iPhoneSftpArguments(const QString &user, const QString &address)
{
    if (!iPhoneUserValid(user) || !iPhoneAddressValid(address))
        return {};
    QHostAddress ip;
    const bool v6 = ip.setAddress(address) && ip.protocol() == QAbstractSocket::IPv6Protocol;
    const QString host = v6 ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    return {QStringLiteral("-F"), QStringLiteral("/dev/null"),
            QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
            QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=") + iPhoneKnownHostsFile(),
            QStringLiteral("-o"), QStringLiteral("GlobalKnownHostsFile=/dev/null"),
            QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=no"),
            QStringLiteral("-o"), QStringLiteral("ConnectTimeout=15"),
            QStringLiteral("--"), user + QLatin1Char('@') + host};
}

} // namespace giPhone

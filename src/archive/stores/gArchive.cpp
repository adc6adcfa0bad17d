// The note archive: its SQLite file, its statements and its copies of notes.
#include "archive/stores/gArchive.h"

#include "archive/stores/cArchiveNotifier.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <utility>

Q_LOGGING_CATEGORY(lcArchive, "quillet.archive")

namespace gArchive {

namespace {

// Qt keeps the connection under this name; functions here fetch it by name and keep no handle of
// their own between calls.
const QString kConnection = QStringLiteral("quillet-archive");
const QString kFileName = QStringLiteral("Quillet3 Archive");
// The order is that of the values bound in gArchiveNewRecord, which has eleven placeholders for
// these eleven names. gArchiveCreate splits the text at a comma and one space, so the separator
// must stay exactly that.
const QString kColumns = QStringLiteral("xname, xuserfrom, xuserto, xmessage, xdatecreated, xdatemodified, "
                                        "xtheme, xcategory, xorigin, xtype, xtolocalagain");

struct ArchiveState
{
    // True only after openConnection has passed every step, table creation and migration included;
    // closeConnection clears it.
    bool open = false;
    QDateTime lastKey;            // the latest key handed out in this run
    bool openFailureTold = false; // the once-only notice of a failed open has been shown
    // Made at the first call of gArchiveNotifier and owned by the application object.
    cArchiveNotifier *notifier = nullptr;
};

ArchiveState &state()
{
    static ArchiveState s;
    return s;
}

// The table constant that equals name exactly; empty for anything else.
QString knownTable(const QString &name)
{
    // The result is built from the constant, never from the caller's text, so it can be put into a
    // statement where a bound parameter is not possible. The match is case-sensitive.
    for (const char *table : {kTableLocal, kTableReceived, kTableSent}) {
        if (name == QLatin1String(table))
            return QLatin1String(table);
    }
    return {};
}

// Runs a statement that needs no bound values. The error may be null, and it is left untouched on
// success.
bool exec(QSqlDatabase &db, const QString &statement, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    if (error)
        *error = gArchiveErrorText(query.lastError());
    return false;
}

// ---- schema versions ----

// The version in the archive's version row; 0 for a file written before the row existed.
int readVersion(QSqlDatabase &db)
{
    // A missing table, a missing row and a failed statement all read as version 0, which makes
    // migrate start at its first step.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'archiveinfo'")) ||
        !query.next() || query.value(0).toInt() == 0)
        return 0;
    if (!query.exec(QStringLiteral("SELECT xvalue FROM archiveinfo WHERE xkey = 'version'")) || !query.next())
        return 0;
    // The value is stored as text; text that is not a number also gives 0.
    return query.value(0).toString().toInt();
}

// A file that holds tables of its own is another program's database placed under the archive's
// name: adding the archive's tables to it would change that program's file.
QString foreignTables(QSqlDatabase &db)
{
    // Any non-empty result makes openConnection refuse the file, so a failed query returns its
    // error text here too. A new file has no tables and passes.
    QSqlQuery query(db);
    // An underscore is a wildcard in LIKE, so it is escaped to match SQLite's own sqlite_ tables
    // literally.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                   "'sqlite\\_%' ESCAPE '\\'")))
        return gArchiveErrorText(query.lastError());
    QStringList foreign;
    while (query.next()) {
        const QString name = query.value(0).toString();
        // SQLite treats table names without regard to letter case, so the comparison does the
        // same.
        bool own = name.compare(QLatin1String("archiveinfo"), Qt::CaseInsensitive) == 0;
        for (const char *table : {kTableLocal, kTableReceived, kTableSent})
            own = own || name.compare(QLatin1String(table), Qt::CaseInsensitive) == 0;
        if (!own)
            foreign << name;
    }
    if (foreign.isEmpty())
        return {};
    // The message stays short: seven foreign tables give the first five names and then the dots.
    if (foreign.size() > 5)
        foreign = foreign.mid(0, 5) << QStringLiteral("...");
    return gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("The file holds tables that are not the note "
                                                             "archive's (^0): it is another program's "
                                                             "database and is left as it is.")),
                        {foreign.join(QStringLiteral(", "))});
}

// 0 -> 1: the archive gets its version row. The three note tables stay exactly as they were.
bool migrateTo1(QSqlDatabase &db, QString *error)
{
    if (!exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS archiveinfo (xkey varchar, xvalue varchar)"),
              error))
        return false;
    // The row has to exist before migrate runs its UPDATE, which would otherwise change nothing
    // and leave the file without a version.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO archiveinfo (xkey, xvalue) VALUES ('version', ?)"));
    query.addBindValue(QStringLiteral("1"));
    if (!query.exec()) {
        *error = gArchiveErrorText(query.lastError());
        return false;
    }
    return true;
}

// 1 -> 2: each note table gets an index on xname. A folder is listed in xname, rowid order, and
// without the index SQLite sorts the whole table before the first row (a pause at 100,000 records).
bool migrateTo2(QSqlDatabase &db, QString *error)
{
    // An SQLite index entry ends with the record's rowid, so an index on xname alone already
    // delivers xname, rowid order. The tables must exist by now, which is why gArchiveCreate runs
    // before migrate.
    for (const char *table : {kTableLocal, kTableReceived, kTableSent}) {
        const QString statement =
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_xname ON %1 (xname)").arg(QLatin1String(table));
        if (!exec(db, statement, error))
            return false;
    }
    return true;
}

using Migration = bool (*)(QSqlDatabase &, QString *);
// migrations[i] takes a file from version i to version i + 1.
constexpr Migration kMigrations[] = {migrateTo1, migrateTo2};
// Raising kArchiveVersion without adding its step, or the reverse, does not compile.
static_assert(std::size(kMigrations) == kArchiveVersion);

// Brings the file up one version at a time. A file at version 0 runs migrateTo1 and is marked 1,
// then runs migrateTo2 and is marked 2; a file at version 1 runs only the second step, and one at
// version 2 skips the loop.
bool migrate(QSqlDatabase &db, QString *error)
{
    const int version = readVersion(db);
    if (version > kArchiveVersion) {
        // A newer program wrote it; the note tables are the same, so it is used as it is.
        gApp::gAppLogX(
            QStringLiteral("Archive: file version %1 is newer than %2.").arg(version).arg(kArchiveVersion));
        return true;
    }
    for (int step = version; step < kArchiveVersion; ++step) {
        // A step and its new version number share one transaction. If either fails, both are
        // rolled back and the file keeps the last version it reached, from which the next open
        // continues.
        if (!db.transaction()) {
            *error = gArchiveErrorText(db.lastError());
            return false;
        }
        if (!kMigrations[step](db, error)) {
            db.rollback();
            return false;
        }
        if (!exec(db,
                  QStringLiteral("UPDATE archiveinfo SET xvalue = '%1' WHERE xkey = 'version'").arg(step + 1),
                  error) ||
            !db.commit()) {
            // exec has filled in the error if the UPDATE failed; if it is still empty, the commit
            // failed and the connection holds the reason.
            if (error->isEmpty())
                *error = gArchiveErrorText(db.lastError());
            db.rollback();
            return false;
        }
    }
    return true;
}

// Ends the connection without telling anyone; gArchiveClose emits the notice first. With no
// connection registered it just clears the flag.
void closeConnection()
{
    if (QSqlDatabase::contains(kConnection)) {
        {
            // The handle lives in its own block because Qt wants no QSqlDatabase copy left when
            // removeDatabase runs. The false keeps the lookup from opening the connection.
            QSqlDatabase db = QSqlDatabase::database(kConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(kConnection);
    }
    state().open = false;
}

// Starts from a clean slate by closing what is there, then makes the folder, opens the file,
// checks it and brings its tables up to date. The error must not be null. On failure no connection
// stays registered and the open flag stays false.
bool openConnection(QString *error)
{
    closeConnection();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir().mkpath(folder)) {
        *error = gApp::gAppLocalizeGet(QStringLiteral("The folder cannot be made."));
        return false;
    }
    // The result is kept outside the block so that the database handle and the probe query are
    // gone before removeDatabase is called below.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(gArchivePath());
        if (!db.open()) {
            *error = gArchiveErrorText(db.lastError());
        } else {
            // SQLite opens any file; the first statement shows whether it is a database.
            QSqlQuery probe(db);
            // The checks run before anything is written: gArchiveCreate adds tables, so a file
            // that belongs to another program must have been turned away by then.
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                *error = gArchiveErrorText(probe.lastError());
            else if (const QString foreign = foreignTables(db); !foreign.isEmpty())
                *error = foreign;
            else
                ok = gArchiveCreate(db, error) && migrate(db, error);
        }
        if (!ok)
            db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(kConnection);
        gApp::gAppLogX(QStringLiteral("Archive: cannot open %1: %2").arg(gArchivePath(), *error));
        qCWarning(lcArchive) << "cannot open" << gArchivePath() << *error;
        return false;
    }
    state().open = true;
    // A success arms the once-only notice again, so a later failure is told anew.
    state().openFailureTold = false;
    return true;
}

// An open the user did not ask for failed: the result is marked told before after the first time,
// until an open succeeds again, so the user hears of it once.
StoreResult openFailure(const QString &error)
{
    StoreResult result =
        StoreResult::of(StoreResult::Status::Unreadable, gArchivePath(), QStringLiteral("gArchiveOpen"))
            .withDone("Notes you delete stay on the desktop instead of going to the archive. "
                      "Quillet tries to open it again when you open the archive window.");
    result.error = error;
    result.toldBefore = std::exchange(state().openFailureTold, true);
    return result;
}

QString nextKey()
{
    QDateTime now = QDateTime::currentDateTime();
    // Dropping the milliseconds makes the comparison below work in whole seconds. Otherwise
    // 10:15:30.500 would count as later than 10:15:30 and yet give the same key text.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Keys have one-second resolution; within a run each new key is later than the last, so a key
    // names one record.
    if (state().lastKey.isValid() && now <= state().lastKey)
        now = state().lastKey.addSecs(1);
    // Three records made within 10:15:30 get the seconds 30, 31 and 32, so a key can run ahead of
    // the clock. If the clock is set back, keys go on from the last one.
    state().lastKey = now;
    return gArchiveKeyOf(now);
}

// Builds the detail text shared by the two alerts below: the archive's path and the reason.
QString fileExplanation(const QString &error)
{
    return gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("File: ^0\\nReason: ^1")),
                        {gArchivePath(), error});
}

} // namespace

QString gArchivePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + kFileName;
}

QString gArchiveKeyOf(const QDateTime &moment)
{
    // Each part has a fixed width and the larger units come first, so sorting keys as text sorts
    // them by time. The time 9:07:02 becomes 09.07.02.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString gArchiveTableOf(const QString &archiveType)
{
    if (archiveType == QLatin1String("Local"))
        return QLatin1String(kTableLocal);
    if (archiveType == QLatin1String("Sent"))
        return QLatin1String(kTableSent);
    // Every other name, an empty one included, means the received folder.
    return QLatin1String(kTableReceived);
}

QString gArchiveErrorText(const QSqlError &error)
{
    // The database's own message is preferred; the general text is used when there is none, as
    // when the failure did not come from the database.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

QString gArchiveLineBreaks(const QString &text)
{
    return gText::gTextLineFeeds(text);
}

// The application object must exist before the first call, since it becomes the parent that
// deletes the notifier. Later calls return the same object, so connections to it outlast a closing
// and reopening of the archive.
cArchiveNotifier *gArchiveNotifier()
{
    if (!state().notifier)
        state().notifier = new cArchiveNotifier(QCoreApplication::instance());
    return state().notifier;
}

// Every column is a varchar. A table that already exists is left as it is, so this can run at each
// open. On a failure the remaining tables are not tried.
bool gArchiveCreate(QSqlDatabase &db, QString *error)
{
    QStringList columns;
    for (const QString &column : kColumns.split(QStringLiteral(", ")))
        columns << column + QStringLiteral(" varchar");
    for (const char *table : {kTableLocal, kTableReceived, kTableSent}) {
        const QString statement = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                      .arg(QLatin1String(table), columns.join(QStringLiteral(", ")));
        if (!exec(db, statement, error))
            return false;
    }
    return true;
}

// Opens anew even when the archive is open, unlike gArchiveEnsureOpen. A failure goes through
// openFailure and so counts as the one the user is told about.
StoreResult gArchiveOpen()
{
    QString error;
    if (openConnection(&error))
        return StoreResult::of(StoreResult::Status::Ok, gArchivePath(), QStringLiteral("gArchiveOpen"));
    return openFailure(error);
}

// Opens the archive only if it is closed. The error may be null; it is not touched when the
// archive was already open, and is empty after a successful open. A failure here does not use up
// the once-only notice.
bool gArchiveEnsureOpen(QString *error)
{
    if (state().open)
        return true;
    QString text;
    const bool ok = openConnection(&text);
    if (error)
        *error = text;
    return ok;
}

bool gArchiveIsOpen()
{
    return state().open;
}

// Gives an invalid handle while the archive is closed, which gArchiveCCopies tests with isValid.
QSqlDatabase ArchiveDB()
{
    if (!state().open)
        return {};
    return QSqlDatabase::database(kConnection, false);
}

void gArchiveClose()
{
    // The signal goes out while the connection still works, so that its users can drop their
    // statements; a statement left over would keep SQLite from releasing the file.
    if (state().open)
        emit gArchiveNotifier()->aboutToClose();
    closeConnection();
}

// Stores one record under a fresh key. The key is taken before the checks, so a refused or failed
// record also carries one and uses up its second; stored and error tell the outcome.
Stored gArchiveNewRecord(const QString &table, const QString &from, const QString &to, const QString &message,
                         const QString &created, const QString &modified, const QString &theme,
                         const QString &category, const QString &origin, const QString &type,
                         const QString &tolocalagain)
{
    Stored result;
    result.key = nextKey();
    const QString target = knownTable(table);
    if (target.isEmpty()) {
        result.error = QStringLiteral("unknown archive table");
        gApp::gAppLogX(QStringLiteral("Archive: refused to store into an unknown table."));
        qCWarning(lcArchive) << "refused to store into an unknown table";
        return result;
    }
    if (!state().open) {
        result.error = gApp::gAppLocalizeGet(QStringLiteral("The note archive is not open."));
        return result;
    }
    QSqlDatabase db = ArchiveDB();
    QSqlQuery query(db);
    // The table name is one of the three constants; every value is a bound parameter.
    query.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(target, kColumns));
    // The values must follow the order of kColumns. Qt binds a null string as SQL NULL, so null is
    // replaced by an empty text and the columns hold text throughout.
    for (const QString &value :
         {result.key, from, to, message, created, modified, theme, category, origin, type, tolocalagain})
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    if (!query.exec()) {
        result.error = gArchiveErrorText(query.lastError());
        gApp::gAppLogX(QStringLiteral("Archive: insert into %1 failed: %2").arg(target, result.error));
        qCWarning(lcArchive) << "insert into" << target << "failed:" << result.error;
        return result;
    }
    result.stored = true;
    return result;
}

// The copy goes to the sent table whatever folder says. The user is the sender, the creation time
// is now, and the last value "0" means not put back, for which the list draws no mark.
Stored gArchiveCCopy(const QString &folder, const QString &to, const QString &message, const QString &theme,
                     const QString &category)
{
    Q_UNUSED(folder)
    const QString created = gXml::gXmlFromDate(QDateTime::currentDateTime());
    return gArchiveNewRecord(QLatin1String(kTableSent), gPreferences::gPref().UserName, to, message, created,
                             QString(), theme, category, QString(), QString(), QStringLiteral("0"));
}

// Stores several copies and returns one result for each, in the order of the copies. One
// transaction spares a separate commit for each record.
QList<Stored> gArchiveCCopies(const QList<SentCopy> &copies)
{
    QList<Stored> results;
    results.reserve(copies.size());
    QSqlDatabase db = ArchiveDB();
    // Without a transaction (a closed archive, a busy file) each copy goes alone, as gArchiveCCopy's.
    const bool together = copies.size() > 1 && db.isValid() && db.transaction();
    for (const SentCopy &copy : copies)
        results.append(
            gArchiveCCopy(QStringLiteral("Sent"), copy.to, copy.message, copy.theme, copy.category));
    // A copy whose insert failed does not stop the others: its own result holds the error and the
    // rest are committed.
    if (!together || db.commit())
        return results;
    const QString error = gArchiveErrorText(db.lastError());
    db.rollback();
    gApp::gAppLogX(QStringLiteral("Archive: the copies of sent notes were not stored: %1").arg(error));
    qCWarning(lcArchive) << "the copies of sent notes were not stored:" << error;
    // After a failed commit none of the copies is in the file, so results that said stored are
    // turned into failures. Those that had already failed keep their own error.
    for (Stored &result : results) {
        if (result.stored) {
            result.stored = false;
            result.error = error;
        }
    }
    return results;
}

// Returns the recipient and text of the sent note with this key, for a report that names it. The
// text set first is the answer whenever the archive cannot be opened, the query fails or no record
// matches.
QString gArchiveGetInfoDeliveryReport(const QString &key)
{
    QString result = gApp::gAppLocalizeGet(QStringLiteral("Original note not available."));
    if (!state().open) {
        QString error;
        if (!openConnection(&error)) {
            // Asked for by a received report, where no window is: told from the main loop's next turn.
            if (const StoreResult failed = openFailure(error); failed.toTell())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [failed] { gStoreAlert(failed); }, Qt::QueuedConnection);
            return result;
        }
    }
    // Keys are kept distinct only within one run, so a file may hold the same key twice; the
    // record with the lowest rowid is then taken.
    QSqlQuery query(ArchiveDB());
    query.prepare(
        QStringLiteral("SELECT xuserto, xmessage FROM notesent WHERE xname = ? ORDER BY rowid LIMIT 1"));
    query.addBindValue(key);
    if (query.exec() && query.next()) {
        // The text becomes a note's text, whose line break is LF.
        result = gApp::gAppLocalizeGet(QStringLiteral("To")) + QLatin1Char(':') + query.value(0).toString() +
                 QStringLiteral("\n\n") + gArchiveLineBreaks(query.value(1).toString());
    }
    return result;
}

// Reads one record in full by the rowid the list keeps. An unknown table, a closed archive, a
// failed statement and a record that is gone all give no entry, without telling which it was.
std::optional<Entry> gArchiveEntry(const QString &table, qint64 rowid)
{
    const QString target = knownTable(table);
    if (target.isEmpty() || !state().open)
        return std::nullopt;
    QSqlQuery query(ArchiveDB());
    if (!query.prepare(
            QStringLiteral("SELECT xuserfrom, xuserto, xcategory, xdatecreated, xdatemodified, xorigin, "
                           "xmessage FROM ") +
            target + QStringLiteral(" WHERE rowid = ?")))
        return std::nullopt;
    query.addBindValue(rowid);
    if (!query.exec() || !query.next())
        return std::nullopt;
    // Values are taken by position, so the column list above and these arguments have to change
    // together.
    return Entry{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                 query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                 query.value(6).toString()};
}

// Deletes all the given records or none. An empty result means success, which is also the answer
// for an empty list and for a rowid that no longer exists, since a DELETE that matches nothing
// does not fail.
QString gArchiveDeleteRows(const QString &table, const QList<qint64> &rowids)
{
    const QString target = knownTable(table);
    if (target.isEmpty())
        return QStringLiteral("unknown archive table");
    if (!state().open)
        return gApp::gAppLocalizeGet(QStringLiteral("The note archive is not open."));
    QSqlDatabase db = ArchiveDB();
    if (!db.transaction())
        return gArchiveErrorText(db.lastError());
    QString error;
    {
        // The block ends the query before the commit or rollback below, so no statement is still
        // active on the connection at that point.
        QSqlQuery query(db);
        bool ok = query.prepare(QStringLiteral("DELETE FROM ") + target + QStringLiteral(" WHERE rowid = ?"));
        // The statement is prepared once and only its value changes from row to row; the first
        // failure ends the loop.
        for (qsizetype i = 0; ok && i < rowids.size(); ++i) {
            query.bindValue(0, rowids.at(i));
            ok = query.exec();
        }
        if (!ok)
            error = gArchiveErrorText(query.lastError());
    }
    if (error.isEmpty() && !db.commit())
        error = gArchiveErrorText(db.lastError());
    // Reached with an error from the deletes or from the commit; either way the transaction is
    // undone so that it does not stay open on the shared connection.
    if (!error.isEmpty())
        db.rollback();
    return error;
}

// Records in the file that the note was put back on the desktop; an empty result means success.
// The list's own row is separate and changes through the model's setRestored.
QString gArchiveMarkPutBack(const QString &table, qint64 rowid)
{
    const QString target = knownTable(table);
    if (target.isEmpty())
        return QStringLiteral("unknown archive table");
    if (!state().open)
        return gApp::gAppLocalizeGet(QStringLiteral("The note archive is not open."));
    QSqlQuery query(ArchiveDB());
    if (!query.prepare(QStringLiteral("UPDATE ") + target +
                       QStringLiteral(" SET xtolocalagain = '1' WHERE rowid = ?")))
        return gArchiveErrorText(query.lastError());
    query.addBindValue(rowid);
    if (!query.exec())
        return gArchiveErrorText(query.lastError());
    // An UPDATE that finds no record still succeeds in SQL, so the number of changed rows is what
    // shows that the entry is gone.
    if (query.numRowsAffected() != 1)
        return gApp::gAppLocalizeGet(QStringLiteral("The entry is no longer in the archive."));
    return {};
}

void gArchiveAlertNotStored(const Stored &result)
{
    gAlert::message(
        gAlert::Icon::Warning,
        gApp::gAppLocalizeGet(QStringLiteral("The note was not archived and stays on the desktop.")),
        fileExplanation(result.error));
}

void gArchiveAlertOpenFailed(const QString &error)
{
    gAlert::message(gAlert::Icon::Warning,
                    gApp::gAppLocalizeGet(QStringLiteral("The note archive cannot be opened.")),
                    fileExplanation(error));
}

// Forgets the last key, so the next one follows the clock again, and arms the open notice. The
// connection and the notifier stay as they are.
void gArchiveResetForTest()
{
    state().lastKey = QDateTime();
    state().openFailureTold = false;
}

} // namespace gArchive

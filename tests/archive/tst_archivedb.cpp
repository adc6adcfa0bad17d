/*
 * Exercises the note archive, an SQLite file with three note tables and a version table, from
 * creation and migration to searching. The tests act through the gArchive functions, zOrovGlobals,
 * App or a cArchiveFill, then mostly read the file back through Checker, a connection of their
 * own, so a result does not rest on the archive's own reading. The archive file is shared state:
 * init() removes it before each test function and each data row, so rowids start at 1 and counts
 * at 0. Most tests therefore call gArchiveOpen() first, and those about old or unusable files
 * write the file before that call. The search tests work out the expected rowids by matching a
 * regular expression in C++ and compare them with what the list model holds.
 */
#include "QuilletTest.h"
#include "common/gText.h"

#include "app/App.h"
#include "archive/cArchiveFill.h"
#include "archive/cArchiveListModel.h"
#include "archive/stores/cArchiveNotifier.h"
#include "archive/stores/gArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace QuilletTest;

namespace {

// The time part has dots, as in "2011-03-04 10.22.33", while stored dates have colons, so a date
// column's value would not pass as a key. The digits are checked for their places only, not for
// being a real date.
const QRegularExpression keyForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d$"));

// A second connection to the archive file, as any SQLite tool would open it.
class Checker
{
public:
    // The connection stays registered under its fixed name after this local handle is gone, and
    // db() finds it again by that name. Because the name is fixed, a test may hold one Checker at
    // a time.
    Checker()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "checker");
        db.setDatabaseName(gArchive::gArchivePath());
        db.open();
    }
    // Qt wants no handle or query left on a connection when it is removed. Tests that keep their
    // own handle therefore declare it after the Checker, so that it is destroyed first.
    ~Checker() { QSqlDatabase::removeDatabase("checker"); }
    QSqlDatabase db() const { return QSqlDatabase::database("checker"); }
    // Each record becomes a list of strings in column order. A statement that fails gives one row
    // starting with "error: ", so a comparison fails with SQLite's own message instead of looking
    // like an empty table. SQL NULL and empty text both come back as an empty string; ask for
    // typeof() where the difference matters.
    QList<QStringList> rows(const QString &statement) const
    {
        QList<QStringList> result;
        QSqlQuery query(db());
        if (!query.exec(statement))
            return {{"error: " + query.lastError().text()}};
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            result << row;
        }
        return result;
    }
    QStringList tables() const
    {
        QStringList names;
        for (const QStringList &row :
             rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            names << row.value(0);
        return names;
    }
};

// Closes the archive before deleting, so that the archive's own connection is not left open on a
// removed file. It also works when nothing is open, since closing a closed archive does nothing.
void removeArchive()
{
    gArchive::gArchiveClose();
    QFile::remove(gArchive::gArchivePath());
    gArchive::gArchiveResetForTest();
}

// The archive as older versions left it: the three tables, no index; version 0 has no version row.
void writeOldArchive(const QStringList &tables, int version)
{
    {
        // The inner block ends the lifetime of both the handle and the query before
        // removeDatabase() below, which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(gArchive::gArchivePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &table : tables) {
            QVERIFY(query.exec(
                "CREATE TABLE " + table +
                " (xname varchar, xuserfrom varchar, xuserto varchar, xmessage varchar, xdatecreated "
                "varchar, xdatemodified varchar, xtheme varchar, xcategory varchar, xorigin varchar, "
                "xtype varchar, xtolocalagain varchar)"));
        }
        // The one old record goes to the first table of the list, which is notelocal in each data
        // row, and oldArchiveMigrates() looks for it there as rowid 1.
        QVERIFY(query.exec("INSERT INTO " + tables.first() +
                           " VALUES ('2011-03-04 10.22.33', 'ann', '', 'old text', '2011-03-04 10:00:00', "
                           "'0000-00-00 00:00:00', 'Default', 'Work', 'H', '0', '0')"));
        if (version > 0) {
            QVERIFY(query.exec("CREATE TABLE archiveinfo (xkey varchar, xvalue varchar)"));
            QVERIFY(query.exec(QString("INSERT INTO archiveinfo VALUES ('version', '%1')").arg(version)));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("old");
}

// The rowids a search of the received folder lists, in the list's order.
void searchReceived(cArchiveFill::Field field, const QString &pattern, QList<qint64> *found)
{
    // Runs a real search into a model of its own and waits for it to end. The result goes out
    // through a pointer because QVERIFY returns without a value and so needs a void function. A
    // failed check leaves just this helper, so callers must ask QTest::currentTestFailed() before
    // they use the list.
    cArchiveListModel model;
    cArchiveFill fill(&model);
    // The spy is connected before the search starts, so an early finished signal is not missed.
    QSignalSpy finished(&fill, &cArchiveFill::finished);
    fill.startSearch("Received", pattern, field);
    // Waits in an event loop for up to 20 seconds; the signal has to arrive during this wait, not
    // while startSearch() is still running.
    QVERIFY(finished.wait(20000));
    QVERIFY(finished.first().at(1).toBool());
    for (int i = 0; i < model.rowCount(); ++i)
        *found << model.row(i).rowid;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot named like a test with _data
// added fills the table from which that test's QFETCH lines read, and the test runs once per row.
class tst_ArchiveDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstOpenCreatesSchema();
    void oldArchiveMigrates_data();
    void oldArchiveMigrates();
    void unusableFileLeavesArchiveClosed_data();
    void unusableFileLeavesArchiveClosed();
    void valuesStoredUnchanged_data();
    void valuesStoredUnchanged();
    void keysIncreaseWithinOneSecond();
    void tableNameIsNeverSqlText_data();
    void tableNameIsNeverSqlText();
    void sentCopyFields();
    void sentCopiesTogether_data();
    void sentCopiesTogether();
    void deliveryReport_data();
    void deliveryReport();
    void closeWarnsUsersAndStopsInserts();
    void startupOpensAndQuitCloses();
    void archivingANoteFailsVisibly();
    void windowStatements_data();
    void windowStatements();
    void searchFindsWhatThePatternMatches_data();
    void searchFindsWhatThePatternMatches();
    void longSearchKeepsEveryMatchInOrder_data();
    void longSearchKeepsEveryMatchInOrder();
};

// Runs once, ahead of the first archive open, which is the same order that
// startupOpensAndQuitCloses() demands of the application.
void tst_ArchiveDb::initTestCase()
{
    gApp::gAppLocalize();
}

void tst_ArchiveDb::init()
{
    removeArchive();
}

// init() cleans up before a test and not after it, so the last test's file has to be removed here.
void tst_ArchiveDb::cleanupTestCase()
{
    removeArchive();
}

// Starts without even the folder and checks the whole schema: the tables, the columns and their
// order, the index and the version row.
void tst_ArchiveDb::firstOpenCreatesSchema()
{
    QDir(home().documentsFolder()).removeRecursively(); // a missing Documents folder is made
    AlertSink alerts;
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    QCOMPARE(alerts.count(), 0);
    // Checked before the Checker exists, because opening an SQLite connection creates a missing
    // file and would hide a failure of gArchiveOpen().
    QVERIFY(QFile::exists(home().documentsFolder() + "/Quillet3 Archive"));

    Checker check;
    QCOMPARE(check.tables(), QStringList({"archiveinfo", "notelocal", "notereceived", "notesent"}));
    const QStringList columns = {"xname",        "xuserfrom",     "xuserto",      "xmessage",
                                 "xdatecreated", "xdatemodified", "xtheme",       "xcategory",
                                 "xorigin",      "xtype",         "xtolocalagain"};
    for (const QString table : {"notelocal", "notereceived", "notesent"}) {
        QStringList names;
        for (const QStringList &row : check.rows("PRAGMA table_info(" + table + ")")) {
            names << row.value(1);
            QCOMPARE(row.value(2), QString("varchar"));
            QCOMPARE(row.value(5), QString("0")); // no key
        }
        QCOMPARE(names, columns);
        // One index, on the order in which a folder is listed.
        QCOMPARE(
            check.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + table + "'"),
            QList<QStringList>({{table + "_xname"}}));
    }
    QCOMPARE(check.rows("SELECT xvalue FROM archiveinfo WHERE xkey = 'version'"),
             QList<QStringList>({{QString::number(gArchive::kArchiveVersion)}}));
}

// Version 0 stands for an archive without an archiveinfo table. The row with version 1 has that
// table but still lacks the indexes, so an upgrade cannot go by the mere presence of a version.
void tst_ArchiveDb::oldArchiveMigrates_data()
{
    QTest::addColumn<QStringList>("oldTables");
    QTest::addColumn<int>("version");
    QTest::newRow("all-three-tables") << QStringList{"notelocal", "notereceived", "notesent"} << 0;
    QTest::newRow("sent-table-missing") << QStringList{"notelocal", "notereceived"} << 0;
    QTest::newRow("version-1-without-index") << QStringList{"notelocal", "notereceived", "notesent"} << 1;
}

// Opening must upgrade silently: missing tables and indexes are added, the version becomes the
// current one, and the old record keeps both its text and its rowid.
void tst_ArchiveDb::oldArchiveMigrates()
{
    QFETCH(QStringList, oldTables);
    QFETCH(int, version);
    writeOldArchive(oldTables, version);
    AlertSink alerts;
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    QCOMPARE(alerts.count(), 0);
    // Closed first, so that the checks see what the migration left in the file rather than
    // anything tied to the open connection.
    gArchive::gArchiveClose();

    Checker check;
    QCOMPARE(check.tables(), QStringList({"archiveinfo", "notelocal", "notereceived", "notesent"}));
    QCOMPARE(check.rows("SELECT xvalue FROM archiveinfo WHERE xkey = 'version'"),
             QList<QStringList>({{QString::number(gArchive::kArchiveVersion)}}));
    QCOMPARE(check.rows("SELECT rowid, xname, xmessage FROM notelocal"),
             QList<QStringList>({{"1", "2011-03-04 10.22.33", "old text"}}));
    // Every folder is listed from its index, with no sort of the whole table first.
    for (const QString type : {"Local", "Received", "Sent"}) {
        // SQLite describes a separate sorting step as "USE TEMP B-TREE FOR ORDER BY", so that text
        // in a plan means the index did not supply the order. A statement that does not compile
        // shows up as the "error" row of rows() and is refused too.
        const QList<QStringList> plan =
            check.rows("EXPLAIN QUERY PLAN " + cArchiveFill::statementFor(type, false, {}));
        QVERIFY(!plan.isEmpty());
        for (const QStringList &step : plan)
            QVERIFY2(!step.join(' ').contains("TEMP B-TREE") && !step.join(' ').startsWith("error"),
                     qPrintable(type + ": " + step.join(' ')));
    }

    // A second open leaves the version row alone.
    gArchive::gArchiveOpen();
    QCOMPARE(check.rows("SELECT count(*) FROM archiveinfo"), QList<QStringList>({{"1"}}));
}

void tst_ArchiveDb::unusableFileLeavesArchiveClosed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text-file") << QByteArray("These are my shopping notes, not a database.\n").repeated(40);
    // A valid file begins with these 15 characters and a zero byte. Here the sixteenth byte is
    // 0x7f, so the file looks like a database at first sight but has no valid header.
    QTest::newRow("damaged-header") << QByteArray("SQLite format 3").append(QByteArray(4096, '\x7f'));
    // Another program's database put in the archive's place, with or without archive tables.
    const auto database = [](const QStringList &statements) {
        // Builds a real database in a temporary folder and returns its bytes, so that these cases
        // can be written to the archive's path in the same way as the plain ones. The folder is
        // deleted when dir goes out of scope, after the file has been read.
        QTemporaryDir dir;
        const QString path = dir.filePath("other.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery query(db);
            for (const QString &statement : statements)
                query.exec(statement);
            db.close();
        }
        QSqlDatabase::removeDatabase("other");
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    QTest::newRow("another-programs-database") << database(
        {"CREATE TABLE places (id INTEGER PRIMARY KEY, url TEXT)", "INSERT INTO places (url) VALUES ('x')"});
    // One table with an archive name does not make the file an archive: the foreign table beside
    // it must be enough to refuse it.
    QTest::newRow("archive-tables-beside-foreign-ones")
        << database({"CREATE TABLE notelocal (xname varchar)", "CREATE TABLE bookmarks (id INTEGER)"});
}

// Covers the whole life of a refused file: the open fails, the user is told once, later calls fail
// quietly but still return usable values, and the file keeps its bytes.
void tst_ArchiveDb::unusableFileLeavesArchiveClosed()
{
    QFETCH(QByteArray, content);
    QFile file(gArchive::gArchivePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    AlertSink alerts;
    const StoreResult opened = gArchive::gArchiveOpen();
    QVERIFY(!gArchive::gArchiveIsOpen());
    QCOMPARE(alerts.count(), 0); // the store shows nothing; its caller does
    QVERIFY(opened.toTell());
    gStoreAlert(opened);
    QCOMPARE(alerts.count(), 1);
    QVERIFY(alerts.alerts().first().message.contains(gArchive::gArchivePath()));
    QVERIFY(alerts.alerts().first().explanation.endsWith(opened.technicalLine()));
    // Both real databases begin with the format's text and must be named as another program's. The
    // damaged header begins with it too but cannot be read as a database, so it is excluded by its
    // tag.
    if (content.startsWith("SQLite format 3") && QByteArray(QTest::currentDataTag()) != "damaged-header")
        QVERIFY2(alerts.alerts().first().explanation.contains("another program's database"),
                 qPrintable(alerts.shown()));

    // Told once: neither a second open nor a delivery report says it again.
    const StoreResult again = gArchive::gArchiveOpen();
    // The second failure is still a failure for the calling code, but it is marked as already
    // told, so passing it to gStoreAlert() must leave the alert count at 1.
    QVERIFY(!again.ok());
    QVERIFY(!again.toTell());
    gStoreAlert(again);
    QCOMPARE(gArchive::gArchiveGetInfoDeliveryReport("2011-03-04 10.22.33"),
             QString("Original note not available."));
    QCoreApplication::processEvents(); // a report's failure would be told from the next turn
    QCOMPARE(alerts.count(), 1);

    const gArchive::Stored local =
        gArchive::gArchiveNewRecord("notelocal", "ann", "", "text", "", "", "", "", "H", "0", "0");
    // A key in the usual form is handed out even though nothing could be stored; stored and error
    // carry the failure, so callers must not take a key as proof of a record.
    QVERIFY(local.key.contains(keyForm));
    QVERIFY(!local.stored);
    QVERIFY(!local.error.isEmpty());
    const gArchive::Stored copy = gArchive::gArchiveCCopy("Sent", "bob", "text", "", "");
    QVERIFY(copy.key.contains(keyForm));
    QVERIFY(!copy.stored);

    // The file is left as it was.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

// Each text would change, or break the statement, if values were pasted into SQL instead of being
// bound. The last row passes a null QString, which must read back as an empty string.
void tst_ArchiveDb::valuesStoredUnchanged_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("double-quotes") << QString("She said \"hello\" and 'bye'");
    QTest::newRow("sql-looking-text") << QString("x'); DELETE FROM notelocal; --");
    QTest::newRow("unicode-and-lines") << QString::fromUtf8("Grüße\nza\u017C\u00F3\u0142\u0107 \u2713\n\n");
    QTest::newRow("empty") << QString();
}

void tst_ArchiveDb::valuesStoredUnchanged()
{
    QFETCH(QString, message);
    gArchive::gArchiveOpen();
    const gArchive::Stored result =
        gArchive::gArchiveNewRecord("notereceived", "ann \"the\" sender", "", message, "2011-03-04 10:00:00",
                                    "0000-00-00 00:00:00", "Yellow", "Work", "R", "0", "0");
    QVERIFY(result.stored);
    Checker check;
    const QList<QStringList> rows = check.rows("SELECT * FROM notereceived");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(),
             QStringList({result.key, "ann \"the\" sender", "", message.isNull() ? "" : message,
                          "2011-03-04 10:00:00", "0000-00-00 00:00:00", "Yellow", "Work", "R", "0", "0"}));
    // Asks for the type because rows() shows NULL and empty text alike: an empty recipient must be
    // stored as text, not as NULL.
    QCOMPARE(check.rows("SELECT typeof(xuserto) FROM notereceived"), QList<QStringList>({{"text"}}));
}

// Keys have a resolution of one second, so records made in quick succession have to move ahead of
// the clock to stay distinct: after 10.22.33 come 10.22.34 and 10.22.35. The third record goes to
// another table, which shows that the sequence is shared between tables.
void tst_ArchiveDb::keysIncreaseWithinOneSecond()
{
    gArchive::gArchiveOpen();
    const gArchive::Stored first = gArchive::gArchiveCCopy("Sent", "bob", "one", "", "");
    const gArchive::Stored second = gArchive::gArchiveCCopy("Sent", "carl", "two", "", "");
    const gArchive::Stored third =
        gArchive::gArchiveNewRecord("notelocal", "", "", "three", "", "", "", "", "H", "0", "0");
    for (const auto &result : {first, second, third}) {
        QVERIFY(result.stored);
        QVERIFY2(result.key.contains(keyForm), qPrintable(result.key));
    }
    // The format repeats the dots of the key; with colons the parse would fail and secsTo() would
    // have no valid times to compare.
    const auto moment = [](const QString &key) {
        return QDateTime::fromString(key, "yyyy-MM-dd HH.mm.ss");
    };
    QCOMPARE(moment(first.key).secsTo(moment(second.key)), 1);
    QCOMPARE(moment(second.key).secsTo(moment(third.key)), 1);
    // Each copy's key names exactly its own copy.
    QCOMPARE(gArchive::gArchiveGetInfoDeliveryReport(second.key), QString("To:carl\n\ntwo"));
}

void tst_ArchiveDb::tableNameIsNeverSqlText_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("injected-drop") << "notesent; DROP TABLE notelocal";
    QTest::newRow("injected-values") << "notelocal (xname) VALUES ('x'); --";
    // SQLite ignores case in table names, so this one would work as SQL. It must be refused all
    // the same, because the name has to equal a known table exactly.
    QTest::newRow("other-case") << "NOTESENT";
    // A table that does exist in the file but does not hold notes; a record written there would
    // sit beside the version row.
    QTest::newRow("version-table") << "archiveinfo";
    QTest::newRow("empty") << "";
}

// A refused name stores nothing in any table and still returns a key. The count of 1 in
// archiveinfo at the end is its version row.
void tst_ArchiveDb::tableNameIsNeverSqlText()
{
    QFETCH(QString, table);
    gArchive::gArchiveOpen();
    const gArchive::Stored result =
        gArchive::gArchiveNewRecord(table, "a", "b", "c", "", "", "", "", "", "", "0");
    QVERIFY(!result.stored);
    QVERIFY(result.key.contains(keyForm));
    Checker check;
    QCOMPARE(check.tables(), QStringList({"archiveinfo", "notelocal", "notereceived", "notesent"}));
    for (const QString name : {"notelocal", "notereceived", "notesent"})
        QCOMPARE(check.rows("SELECT count(*) FROM " + name), QList<QStringList>({{"0"}}));
    QCOMPARE(check.rows("SELECT count(*) FROM archiveinfo"), QList<QStringList>({{"1"}}));
}

// The folder argument does not choose the table: the copy lands in notesent whatever it says. The
// sender is taken from the UserName preference.
void tst_ArchiveDb::sentCopyFields()
{
    gPreferences::gPref().UserName = "quill";
    gArchive::gArchiveOpen();
    // The stored time has whole seconds. A copy made at 10:00:00.9 is stored as 10:00:00, which
    // lies before a start taken at 10:00:00.7, so the lower limit is moved back by a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const gArchive::Stored result =
        gArchive::gArchiveCCopy("ignored folder", "bob", "hello", "Blue", "Family");
    QVERIFY(result.stored);
    Checker check;
    const QList<QStringList> rows = check.rows("SELECT * FROM notesent");
    QCOMPARE(rows.size(), 1);
    const QStringList row = rows.first();
    QCOMPARE(row.value(0), result.key);
    QCOMPARE(row.value(1), QString("quill"));
    QCOMPARE(row.value(2), QString("bob"));
    QCOMPARE(row.value(3), QString("hello"));
    const QDateTime created = QDateTime::fromString(row.value(4), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(created.isValid());
    QVERIFY(created >= before && created <= QDateTime::currentDateTime().addSecs(1));
    // From position 5 on these are xdatemodified, xtheme, xcategory, xorigin, xtype and
    // xtolocalagain; a sent copy leaves the modified date, origin and type empty.
    QCOMPARE(row.mid(5), QStringList({"", "Blue", "Family", "", "", "0"}));
    for (const QString other : {"notelocal", "notereceived"})
        QCOMPARE(check.rows("SELECT count(*) FROM " + other), QList<QStringList>({{"0"}}));
}

void tst_ArchiveDb::sentCopiesTogether_data()
{
    // held: another program reads the archive while the copies are written, so the commit cannot
    // take the file.
    QTest::addColumn<bool>("held");
    QTest::newRow("stored-in-one-transaction") << false;
    QTest::newRow("commit-refused-none-stored-each-told") << true;
}

void tst_ArchiveDb::sentCopiesTogether()
{
    // The copies of a send's mails: the records gArchiveCCopy makes, with keys of their own, all or
    // none; a commit that fails says so for every copy.
    QFETCH(bool, held);
    gPreferences::gPref().UserName = "quill";
    gArchive::gArchiveOpen();
    QVERIFY(gArchive::gArchiveIsOpen());
    // The reader below makes the commit wait for it; without a wait the refusal comes at once.
    QVERIFY(QSqlQuery(gArchive::ArchiveDB()).exec("PRAGMA busy_timeout = 0"));
    // Declared ahead of the reader handle, so the handle is destroyed before the Checker removes
    // the connection.
    Checker check;
    QSqlDatabase reader = check.db();
    if (held) {
        // The transaction alone locks nothing in SQLite; the read lock is taken by the first
        // SELECT that steps to a row. It then lasts until the commit below, even though the query
        // object ends with this block.
        QVERIFY(reader.transaction());
        QSqlQuery read(reader);
        QVERIFY(read.exec("SELECT count(*) FROM notesent") && read.next());
    }
    const QList<gArchive::Stored> results = gArchive::gArchiveCCopies(
        {{"bob", "one", "Blue", "Family"}, {"carl", "two", "", ""}, {"dora", "three", "Red", "Work"}});
    // Ends the read before the results are checked, so the SELECT further down sees the file as it
    // is now and not an older view of it.
    if (held)
        QVERIFY(reader.commit());
    QCOMPARE(results.size(), 3);
    QSet<QString> keys;
    for (const gArchive::Stored &result : results) {
        // All copies share one outcome: stored with no error text, or not stored with an error
        // text on each of them.
        QCOMPARE(result.stored, !held);
        QCOMPARE(result.error.isEmpty(), !held);
        QVERIFY(keyForm.match(result.key).hasMatch());
        keys.insert(result.key);
    }
    // The keys differ even when the commit was refused, so each failed copy can still be told
    // apart.
    QCOMPARE(keys.size(), 3);
    const QList<QStringList> rows = check.rows(
        "SELECT xname, xuserfrom, xuserto, xmessage, xtheme, xcategory, xtolocalagain FROM notesent "
        "ORDER BY rowid");
    if (held) {
        QCOMPARE(rows, QList<QStringList>());
        return;
    }
    QCOMPARE(rows, QList<QStringList>({{results.at(0).key, "quill", "bob", "one", "Blue", "Family", "0"},
                                       {results.at(1).key, "quill", "carl", "two", "", "", "0"},
                                       {results.at(2).key, "quill", "dora", "three", "Red", "Work", "0"}}));
}

// The report is "To:", the recipient, an empty line and the text. In the second row "\r\n" becomes
// a single "\n", not two, and a lone "\r" becomes one as well.
void tst_ArchiveDb::deliveryReport_data()
{
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<bool>("askForStoredKey");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stored-copy") << "text" << true << "To:bob\n\ntext";
    QTest::newRow("cr-line-ends-become-lf") << "one\r\ntwo\rthree" << true << "To:bob\n\none\ntwo\nthree";
    QTest::newRow("unknown-key") << "text" << false << "Original note not available.";
}

void tst_ArchiveDb::deliveryReport()
{
    QFETCH(QString, storedText);
    QFETCH(bool, askForStoredKey);
    QFETCH(QString, expected);
    gArchive::gArchiveOpen();
    const gArchive::Stored result = gArchive::gArchiveCCopy("Sent", "bob", storedText, "", "");
    QVERIFY(result.stored);
    // A closed archive is opened for the report.
    gArchive::gArchiveClose();
    // The fixed key from 1999 cannot equal the key just made from the current time, so it stands
    // for a copy that was not archived.
    QCOMPARE(gArchive::gArchiveGetInfoDeliveryReport(askForStoredKey ? result.key : "1999-01-01 00.00.00"),
             expected);
    QVERIFY(gArchive::gArchiveIsOpen());
}

// The notifier must signal once per real close. Afterwards the connection handle is invalid, and a
// new record is refused rather than reopening the archive, unlike a delivery report, which does
// reopen it.
void tst_ArchiveDb::closeWarnsUsersAndStopsInserts()
{
    gArchive::gArchiveOpen();
    QSignalSpy aboutToClose(gArchive::gArchiveNotifier(), &cArchiveNotifier::aboutToClose);
    gArchive::gArchiveClose();
    QCOMPARE(aboutToClose.count(), 1);
    QVERIFY(!gArchive::gArchiveIsOpen());
    QVERIFY(!gArchive::ArchiveDB().isValid());
    QVERIFY(!gArchive::gArchiveNewRecord("notelocal", "", "", "x", "", "", "", "", "H", "0", "0").stored);
    // Closing a closed archive does nothing.
    gArchive::gArchiveClose();
    QCOMPARE(aboutToClose.count(), 1);
}

// Follows the application's own list of steps. The language has to be set before the archive
// opens, and on quitting the archive closes after the quit flag is set but before the windows
// close.
void tst_ArchiveDb::startupOpensAndQuitCloses()
{
    App::instance()->Event_Open();
    QVERIFY(gArchive::gArchiveIsOpen());
    QStringList steps = App::instance()->stepsRun();
    QVERIFY(steps.indexOf("gAppLocalize") < steps.indexOf("gArchiveOpen"));

    App::instance()->doQuit();
    QVERIFY(!gArchive::gArchiveIsOpen());
    // steps is a copy made before quitting, so the list has to be fetched again to contain the new
    // entries.
    steps = App::instance()->stepsRun();
    QVERIFY(steps.indexOf("GoingToQuit := True") < steps.indexOf("gArchiveClose"));
    QVERIFY(steps.indexOf("gArchiveClose") < steps.indexOf("close windows"));
}

// An origin of "R" sends the note to notereceived. In contrast to a repeated open, which is told
// once, each failed attempt to archive a note raises its own alert, because each time a note was
// not saved.
void tst_ArchiveDb::archivingANoteFailsVisibly()
{
    auto note = std::make_shared<cNote>();
    note->Origin = "R";
    note->From = "ann";
    note->Message = "She said \"keep me\"";
    AlertSink alerts;

    // Closed archive: nothing stored, and each attempt says so with the file.
    gArchive::gArchiveClose();
    QVERIFY(!zOrovGlobals::zOrov2Archive(note));
    QVERIFY(!zOrovGlobals::zOrov2Archive(note));
    QCOMPARE(alerts.count(), 2);
    QVERIFY(alerts.alerts().first().explanation.contains(gArchive::gArchivePath()));

    gArchive::gArchiveOpen();
    QVERIFY(zOrovGlobals::zOrov2Archive(note));
    // Still 2: the successful attempt shows nothing.
    QCOMPARE(alerts.count(), 2);
    Checker check;
    QCOMPARE(check.rows("SELECT xuserfrom, xmessage FROM notereceived"),
             QList<QStringList>({{"ann", "She said \"keep me\""}}));
}

void tst_ArchiveDb::windowStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("done");
    QTest::newRow("received") << "notereceived" << true << true;
    QTest::newRow("closed-archive") << "notereceived" << false << false;
    QTest::newRow("table-name-as-statement") << "notereceived; DROP TABLE notelocal" << true << false;
}

// Checks the three calls that work on single records: reading one, marking it as put back, and
// deleting some. The first returns an empty optional on failure; the other two return an error
// text that is empty on success, which is why isEmpty() is compared with done.
void tst_ArchiveDb::windowStatements()
{
    QFETCH(QString, table);
    QFETCH(bool, open);
    QFETCH(bool, done);
    gArchive::gArchiveOpen();
    // The table is empty at this point, so the three records get the rowids 1, 2 and 3 that the
    // calls below use.
    for (const char *text : {"one", "two", "three"})
        QVERIFY(gArchive::gArchiveNewRecord("notereceived", "ann", "", text, "2011-03-04 10:00:00", "", "",
                                            "Work", "R", "0", "0")
                    .stored);
    if (!open)
        gArchive::gArchiveClose();

    const std::optional<gArchive::Entry> entry = gArchive::gArchiveEntry(table, 2);
    QCOMPARE(entry.has_value(), done);
    const QString marked = gArchive::gArchiveMarkPutBack(table, 2);
    QCOMPARE(marked.isEmpty(), done);
    // Deletes the records around the marked one, so what must remain is "two" with xtolocalagain
    // set to "1".
    const QString deleted = gArchive::gArchiveDeleteRows(table, {1, 3});
    QCOMPARE(deleted.isEmpty(), done);
    if (!open)
        gArchive::gArchiveOpen();
    Checker check;
    QVERIFY(check.tables().contains("notelocal")); // a table name never runs as a statement
    if (done) {
        QCOMPARE(entry->message, QString("two"));
        QCOMPARE(entry->from, QString("ann"));
        QCOMPARE(check.rows("SELECT xmessage, xtolocalagain FROM notereceived"),
                 QList<QStringList>({{"two", "1"}}));
        // A record that is gone is said so.
        QVERIFY(!gArchive::gArchiveMarkPutBack(table, 1).isEmpty());
        // Rowid 3 was deleted above, so reading it gives no entry even though the table name is
        // valid.
        QVERIFY(!gArchive::gArchiveEntry(table, 3));
    } else {
        QCOMPARE(check.rows("SELECT xmessage, xtolocalagain FROM notereceived"),
                 QList<QStringList>({{"one", "0"}, {"two", "0"}, {"three", "0"}}));
    }
}

void tst_ArchiveDb::searchFindsWhatThePatternMatches_data()
{
    // pushed: SQLite leaves out the records that cannot match, before any is read.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("pushed");
    const int text = int(cArchiveFill::Field::Text);
    const int category = int(cArchiveFill::Field::Category);
    const int date = int(cArchiveFill::Field::Date);
    QTest::newRow("word-any-case") << text << "harbour" << true;
    QTest::newRow("word-at-start") << text << "^har" << true;
    QTest::newRow("word-at-end") << text << "bour$" << true;
    // "$" also matches just before a final line break, so "line end\n" has to be found; a filter
    // that asked for text ending in "end" would lose it.
    QTest::newRow("line-break-after-end") << text << "end$" << true;
    // "_" and "%" are wildcards in LIKE but plain characters in the pattern. "har_bour" must not
    // bring in "harxbour", nor "100%" bring in "1000 sure".
    QTest::newRow("underscore-literal") << text << "har_bour" << true;
    QTest::newRow("percent-literal") << text << "100%" << true;
    QTest::newRow("backslash-escaped") << text << "path\\\\to" << true;
    QTest::newRow("escaped-dot") << text << "v1\\.2" << true;
    // The Kelvin sign and the long s are case variants of k and s in Unicode, while SQLite's LIKE
    // folds ASCII letters alone. A filter on the bare letter would drop records that the pattern
    // finds.
    QTest::newRow("kelvin-sign-as-k") << text << "key" << true;
    QTest::newRow("long-s-as-s") << text << "SUN" << true;
    QTest::newRow("dotted-and-dotless-i") << text << "iz" << true;
    QTest::newRow("accent-other-case") << text << "\u00c9LAN" << true;
    // This character takes two QChars in a QString but counts as one character in LIKE, so a
    // wildcard for each QChar would ask for one character too many.
    QTest::newRow("outside-basic-plane") << text << "x\U0001F600y" << true;
    // An accent as a letter and a combining mark: found as typed, and a precomposed letter does
    // not find it (the pattern compares code points); the filter keeps what the pattern finds.
    QTest::newRow("decomposed-accent") << text << "cafe\u0301" << true;
    QTest::newRow("precomposed-against-decomposed") << text << "caf\u00e9 au" << true;
    // A dot here means any character, which the filter does not translate. The condition stays
    // empty and the pattern alone decides.
    QTest::newRow("expression") << text << "h.rbour" << false;
    QTest::newRow("class-escape") << text << "\\d\\d%" << false;
    QTest::newRow("empty-pattern") << text << "" << false;
    QTest::newRow("category-at-start") << category << "^Work" << true;
    QTest::newRow("category-anywhere") << category << "work" << true;
    QTest::newRow("date-anywhere") << date << "2011-03" << true;
    // Either date may match. Of the records below, 1, 2 and 7 match by their created date and 3 by
    // its modified date, so a filter on one column would lose some.
    QTest::newRow("date-month-range") << date << "^2011-03" << true;
    QTest::newRow("date-day-range") << date << "^2011-03-04" << true;
    // The record at 23:59:59 must be found, so the upper limit of the range has to include the
    // last second of the year.
    QTest::newRow("date-year-end-range") << date << "^2011-12-31 23:59" << true;
    QTest::newRow("date-other-form") << date << "03.2011" << false;
    QTest::newRow("date-year-anywhere") << date << "2011" << true;
    QTest::newRow("zero-date") << date << "^0000" << true;
}

// Compares the search with a plain match over the same records. This catches a filter that is too
// strict, which loses records, and one whose extra records are not dropped by the pattern
// afterwards.
void tst_ArchiveDb::searchFindsWhatThePatternMatches()
{
    QFETCH(int, field);
    QFETCH(QString, pattern);
    QFETCH(bool, pushed);
    const auto field_ = cArchiveFill::Field(field);
    gArchive::gArchiveOpen();
    struct Record
    {
        QString message, category, created, modified;
    };
    // The position in this list gives the rowid: record i is stored as i + 1. Many entries are
    // near misses, such as "harxbour" for "har_bour" and "W0rk" for "work".
    const QList<Record> records = {
        {"Harbour view", "Work 1", "2011-03-04 10:00:00", "0000-00-00 00:00:00"},
        {"the HARBOUR", "Homework", "2011-03-05 10:00:00", "2011-04-01 00:00:00"},
        {"harxbour", "work", "2010-03-04 10:00:00", "2011-03-30 12:00:00"},
        {"har_bour", "Leisure", "2011-12-31 23:59:59", ""},
        {"100% sure", "Working", "2012-01-01 00:00:00", "2011-02-28 00:00:00"},
        {"1000 sure", "W0rk", "04.03.2011", ""},
        {"line end\n", "", "2011-03-04 23:00:00", ""},
        {"a path\\to it", "", "", ""},
        {"v1.2 and v1x2", "", "", ""},
        {"Kelvin \u212Aey", "", "", ""},
        {"\u017Fun", "", "", ""},
        {"\u0130zmir and \u0131zgara", "", "", ""},
        {"\u00e9lan", "", "", ""},
        // What "\u00c9LAN" as LIKE '%_LAN%' finds too: the accented letter's wildcard takes any letter.
        {"a plan", "", "", ""},
        {"x\U0001F600y", "", "", ""},
        {"", "", "", ""},
        {"cafe\u0301 au lait", "", "", ""},
    };
    for (const Record &r : records)
        QVERIFY(gArchive::gArchiveNewRecord("notereceived", "ann", "", r.message, r.created, r.modified, "",
                                            r.category, "R", "0", "0")
                    .stored);

    // What the pattern matches, record by record.
    const QRegularExpression expression = gText::gTextSearchPattern(pattern);
    QList<qint64> expected;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Record &r = records.at(i);
        bool match = false;
        switch (field_) {
        case cArchiveFill::Field::Text: match = expression.match(r.message).hasMatch(); break;
        case cArchiveFill::Field::Category: match = expression.match(r.category).hasMatch(); break;
        case cArchiveFill::Field::Date:
            match = expression.match(r.created).hasMatch() || expression.match(r.modified).hasMatch();
            break;
        default: break;
        }
        if (match)
            expected << i + 1;
    }

    QList<qint64> found;
    searchReceived(field_, pattern, &found);
    // searchReceived() can fail and return early with an incomplete list; stopping here keeps a
    // second, misleading failure out of the report.
    if (QTest::currentTestFailed())
        return;
    // The order can be compared directly: each record got a later key than the one before, so the
    // list's order is the order of the rowids.
    QCOMPARE(found, expected);
    // An empty condition means that the pattern was not handed to SQLite. This is checked apart
    // from the result, since a search without a filter finds the same records, just more slowly.
    QCOMPARE(!cArchiveFill::sqlFilterFor(field_, pattern).condition.isEmpty(), pushed);
}

// Shared keys are the hard case: when many records have the same key, the key alone cannot tell
// where a search has got to. With one key for all 6000 records the order rests on the rowid alone.
void tst_ArchiveDb::longSearchKeepsEveryMatchInOrder_data()
{
    // keys: how many different keys the records share (0: each its own); nullKeys: records
    // without a key, listed first.
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("nullKeys");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("pattern");
    const int text = int(cArchiveFill::Field::Text);
    const int category = int(cArchiveFill::Field::Category);
    const int date = int(cArchiveFill::Field::Date);
    QTest::newRow("own-keys-word") << 0 << 0 << text << "harbour";
    QTest::newRow("shared-keys-word") << 7 << 0 << text << "harbour";
    QTest::newRow("shared-keys-category-rechecked") << 3 << 0 << category << "^Work";
    QTest::newRow("one-key-date-range") << 1 << 0 << date << "^2011-03";
    // Of the five records without a key just the first has a matching text, so rowid 1 must head
    // the list.
    QTest::newRow("keyless-records-word") << 7 << 5 << text << "harbour";
}

void tst_ArchiveDb::longSearchKeepsEveryMatchInOrder()
{
    QFETCH(int, keys);
    QFETCH(int, nullKeys);
    QFETCH(int, field);
    QFETCH(QString, pattern);
    const auto field_ = cArchiveFill::Field(field);
    gArchive::gArchiveOpen();
    struct Record
    {
        qint64 rowid;
        QString key, message, category, created;
    };
    // Enough records for many runs, matches spread through them, keys out of storing order.
    constexpr int count = 6000;
    QList<Record> records;
    for (int i = 0; i < count; ++i) {
        Record r;
        r.rowid = i + 1;
        // Without a key count the number is i * 7919 % 6000, giving 0, 1919, 3838, 5757, 1676 and
        // so on. 7919 and 6000 have no common factor, so no number repeats. With 7 keys it runs 0,
        // 5, 3, 1, 6, 4, 2 and starts again. Padding to four digits makes the text sort like the
        // numbers.
        if (i >= nullKeys)
            r.key = QStringLiteral("2011-01-%1 10.00.00")
                        .arg(keys ? (i * 5) % keys : (i * 7919) % count, 4, 10, QLatin1Char('0'));
        // Every thirteenth record matches the word, 462 of 6000, so matches are spread over the
        // whole table and through the key order.
        r.message = i % 13 == 0 ? QStringLiteral("a HARBOUR view") : QStringLiteral("a garden view");
        r.category = QStringList{"Work 1", "Homework", "work", "Leisure"}.at(i % 4);
        r.created =
            i % 11 == 0 ? QStringLiteral("2011-03-04 10:00:00") : QStringLiteral("2011-04-04 10:00:00");
        records << r;
    }
    {
        // Written through the second connection because gArchiveNewRecord() makes its own keys,
        // and this test needs repeated and missing ones as well as fixed rowids. The single
        // transaction spares a commit for each record, and the block closes the connection before
        // the search begins.
        Checker check;
        QSqlDatabase db = check.db();
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(
            "INSERT INTO notereceived (rowid, xname, xuserfrom, xmessage, xdatecreated, "
            "xdatemodified, xcategory, xtolocalagain) VALUES (?, ?, 'ann', ?, ?, '', ?, '0')"));
        for (const Record &r : records) {
            insert.addBindValue(r.rowid);
            // A null QVariant is bound as SQL NULL, which makes a record truly keyless; an empty
            // string would be a key like any other.
            insert.addBindValue(r.key.isNull() ? QVariant() : QVariant(r.key));
            insert.addBindValue(r.message);
            insert.addBindValue(r.created);
            insert.addBindValue(r.category);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(db.commit());
    }

    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    // Points into records, which must not grow or be reordered from here on.
    QList<const Record *> matches;
    for (const Record &r : records) {
        const QString &value = field_ == cArchiveFill::Field::Text       ? r.message
                               : field_ == cArchiveFill::Field::Category ? r.category
                                                                         : r.created;
        if (expression.match(value).hasMatch())
            matches << &r;
    }
    // The folder's order: records without a key first, then by key, then as stored.
    std::stable_sort(matches.begin(), matches.end(), [](const Record *a, const Record *b) {
        // SQLite sorts NULL before any text, and this test does the same. For two equal or two
        // missing keys the comparison is false both ways, so the stable sort leaves them in rowid
        // order.
        if (a->key.isNull() != b->key.isNull())
            return a->key.isNull();
        return a->key < b->key;
    });
    QList<qint64> expected;
    for (const Record *r : matches)
        expected << r->rowid;

    QList<qint64> found;
    searchReceived(field_, pattern, &found);
    if (QTest::currentTestFailed())
        return;
    // The sizes are compared first, so a lost or doubled match is reported as a plain difference
    // in numbers before the order is looked at.
    QCOMPARE(found.size(), expected.size());
    QCOMPARE(found, expected);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below it.
QUILLET_TEST_MAIN(tst_ArchiveDb)
#include "tst_archivedb.moc"

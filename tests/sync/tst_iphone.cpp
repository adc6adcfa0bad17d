/*
 * Checks the phone side of note syncing: the SQLite copy of the Notes database, the sftp dialogue,
 * the typed inputs and the ping probe. The database tests write a small copy, may alter it through
 * a connection of their own, and then drive giPhone in the order a sync needs: open, create notes,
 * then close, or abort after a failure. They read the result back as rows, or compare file hashes
 * where nothing may have changed. The open database, its last error and its deadlines sit behind
 * giPhone calls that take no object, so a test must leave the database closed and the deadlines
 * restored for the next one. The dialogue tests feed text to a fresh ciPhoneShell and start no
 * process.
 */
#include "PhoneNotes.h"
#include "QuilletTest.h"

#include "common/gAppBase.h"
#include "notes/stores/cNote.h"
#include "platform/QuitSignals.h"
#include "sync/ciPhonePingThread.h"
#include "sync/ciPhoneShell.h"
#include "sync/giPhone.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <csignal>

using namespace QuilletTest;

// The phone's Notes database as the program leaves it, the sftp dialogue, the checks on what the
// user types, and the reachability probe.
class tst_iPhone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row
    // added there, so the two names must keep matching.
    void rowValues_data();
    void rowValues();
    void dateValue_data();
    void dateValue();
    void syncReplacesEarlierNotes();
    void leftoverBodyRowIsReplaced();
    void unusableCopiesStayUntouched_data();
    void unusableCopiesStayUntouched();
    void walCopyIsFoldedIntoFile();
    void hostileSchemaNeitherRunsNorHolds_data();
    void hostileSchemaNeitherRunsNorHolds();
    void quitSignalStopsTheDatabaseAtOnce();
    void statementPastItsDeadlineIsStopped_data();
    void statementPastItsDeadlineIsStopped();
    void session_data();
    void session();
    void bufferStaysBounded();
    void fontLines_data();
    void fontLines();
    void inputs_data();
    void inputs();
    void pingAnswer_data();
    void pingAnswer();
    void pingProbes_data();
    void pingProbes();

private:
    static QString fixture();
    static QStringList rows(const QString &sql);
    static QByteArray digest(const QString &path);
};

namespace {

// Both dates have defaults: a fixed creation time and the all-zero "unset" modification time.
// Notes made with the message alone therefore share one date, and any difference between their
// stored dates comes from the sync itself.
std::shared_ptr<cNote> note(const QString &message,
                            const QString &created = QStringLiteral("2020-03-01 10:00:00"),
                            const QString &modified = QStringLiteral("0000-00-00 00:00:00"))
{
    auto n = std::make_shared<cNote>();
    n->Message = message;
    n->DateCreated = created;
    n->DateModified = modified;
    return n;
}

// Runs statements on the phone's copy through a connection of its own, closed and removed before
// the program opens the file; empty, or the first error.
QString runOnCopy(const QString &file, const QStringList &statements)
{
    // The same name serves every call, which works because the connection is removed again before
    // the function returns.
    const QString connection = QStringLiteral("test-copy");
    QString error;
    {
        // The database handle and the query live in this inner block so that both are gone before
        // removeDatabase runs. Qt warns about a connection that is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (!db.open())
            error = db.lastError().text();
        QSqlQuery q(db);
        for (const QString &statement : statements) {
            // A failed open or statement ends the run here. The text returned is thus the first
            // error, and no later statement works on a half-built schema.
            if (!error.isEmpty())
                break;
            if (!q.exec(statement))
                error = q.lastError().text();
        }
        // Resets the last statement so that it holds no lock or cursor when the connection closes.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

} // namespace

// Writes three notes and returns the path of the copy. Note 1 is the user's own; notes 2 and 3
// carry "Quillet3" in the summary column, the mark by which a sync finds the notes of an earlier
// run and clears them away. Tests that change the schema or add rows start from these ids.
QString tst_iPhone::fixture()
{
    const QString file = giPhone::iPhoneNoteFile();
    PhoneNotes::write(
        file, {{1, QStringLiteral("mine"), QStringLiteral("user"), QStringLiteral("my body")},
               {2, QStringLiteral("old a"), QStringLiteral("Quillet3"), QStringLiteral("old body a")},
               {3, QStringLiteral("old b"), QStringLiteral("Quillet3"), QStringLiteral("old body b")}});
    return file;
}

// Reads the file on disk and not any state of giPhone. A row comes back as one string with its
// columns joined by "|", so title "mine" and summary "user" give "mine|user".
QStringList tst_iPhone::rows(const QString &sql)
{
    return PhoneNotes::rows(giPhone::iPhoneNoteFile(), sql);
}

// Hashes the whole file, so a single changed byte shows, even in a page that no query would reach.
// A file that can't be opened gives an empty array, which is why the missing copy is checked by
// its existence instead.
QByteArray tst_iPhone::digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void tst_iPhone::initTestCase()
{
    // The tests write the copy straight into this folder, and SQLite creates a missing file but
    // not a missing folder.
    QDir().mkpath(giPhone::iPhoneDataFolder());
}

void tst_iPhone::rowValues_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    // The title is the text before the first line break, while the body keeps the whole message,
    // first line included, with the break turned into a tag.
    QTest::newRow("two-lines") << "a\nb"
                               << "a"
                               << "a<br />b";
    // An empty first line gives an empty title; the title does not move on to the next line that
    // has text.
    QTest::newRow("leading-line-break") << "\nrest"
                                        << ""
                                        << "<br />rest";
    // The title turns the straight double quote and the curly marks U+201D, U+2019 and U+201C into
    // a plain apostrophe but keeps U+2018. The body changes the straight double quote alone and
    // keeps all four curly marks.
    QTest::newRow("quotes-in-title") << QStringLiteral("\"x\u201Dy\u2019z\u201C\u2018")
                                     << QStringLiteral("'x'y'z'\u2018")
                                     << QStringLiteral("'x\u201Dy\u2019z\u201C\u2018");
    // Escaping belongs to the body, which is HTML; the title stays plain text. The double quote
    // becomes an apostrophe in both, so no quote entity appears in the body.
    QTest::newRow("html-escaped-body") << "<b>&\""
                                       << "<b>&'"
                                       << "&lt;b&gt;&amp;'";
}

void tst_iPhone::rowValues()
{
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QCOMPARE(giPhone::iPhoneTitle(message), title);
    QCOMPARE(giPhone::iPhoneBody(message), body);
}

void tst_iPhone::dateValue_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<int>("written");
    QTest::addColumn<qint64>("value");
    // The all-zero date stands for "not set" and is not a time to be converted.
    const QString unset = QStringLiteral("0000-00-00 00:00:00");
    // Values are seconds since 2001-01-01 00:00:00 UTC. One minute past that start gives 60, and
    // the modification date is taken although the creation date would give 10.
    QTest::newRow("modified-wins") << QByteArray("UTC") << "2001-01-01 00:00:10"
                                   << "2001-01-01 00:01:00" << 0 << qint64(60);
    QTest::newRow("created-alone") << QByteArray("UTC") << "2001-01-01 00:00:10" << unset << 0 << qint64(10);
    // With no date at all the value is the start of 1904. From there to 2001 are 97 years with 25
    // leap days, 35430 days, and 35430 * 86400 = 3061152000 seconds before the origin.
    QTest::newRow("neither-is-1904") << QByteArray("UTC") << unset << unset << 0 << qint64(-3061152000);
    // Two in the morning in Berlin's summer time is midnight UTC. January to June 2001 have 181
    // days, so the value is a whole number of days with the two-hour offset already taken off.
    QTest::newRow("summer-real-seconds")
        << QByteArray("Europe/Berlin") << "2001-07-01 02:00:00" << unset << 0 << qint64(181 * 86400);
    // A time the clock skips counts as the moment it stands for, moved on by the gap.
    QTest::newRow("berlin-gap-moves-on")
        << QByteArray("Europe/Berlin") << "2001-03-25 02:30:00" << unset << 0 << qint64(83 * 86400 + 5400);
    // On this night 02:30 happens twice. The first one, still in summer time, is 00:30 UTC, hence
    // 300 days plus 1800 seconds; the second would be 3600 more.
    QTest::newRow("berlin-overlap-first")
        << QByteArray("Europe/Berlin") << "2001-10-28 02:30:00" << unset << 0 << qint64(300 * 86400 + 1800);
    // The last argument counts the notes already written in this sync, and each adds 60 seconds:
    // two before this one make 120 on top of a date that is itself 0.
    QTest::newRow("third-note-plus-120")
        << QByteArray("UTC") << "2001-01-01 00:00:00" << unset << 2 << qint64(120);
}

void tst_iPhone::dateValue()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, created);
    QFETCH(QString, modified);
    QFETCH(int, written);
    QFETCH(qint64, value);
    // The stored dates are local times that name no zone, so the expected numbers hold only while
    // the zone is pinned. The object has to outlive the comparison below.
    const PinnedZone pinned(zone);
    QCOMPARE(giPhone::iPhoneDateValue(created, modified, written), value);
}

// The user's own note and body stay; the earlier sync's rows and bodies go; new bodies carry
// their own rows' ids even where old ids come back.
void tst_iPhone::syncReplacesEarlierNotes()
{
    fixture();
    QVERIFY(giPhone::iPhoneOpenDB());
    // The clean-up of notes 2 and 3 belongs to the open, so their ids are free again by the time
    // this note is inserted.
    QVERIFY(giPhone::iPhoneCreateNewNote(*note(QStringLiteral("new one\nbody"))));
    QVERIFY(giPhone::iPhoneCreateNewNote(*note(QStringLiteral("new two"))));
    QVERIFY(giPhone::iPhoneCloseDB());
    QCOMPARE(rows(QStringLiteral("SELECT title, summary FROM Note WHERE summary = 'user'")),
             QStringList({"mine|user"}));
    QCOMPARE(rows(QStringLiteral("SELECT data FROM note_bodies WHERE note_id = 1")),
             QStringList({"my body"}));
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM note_bodies WHERE data LIKE 'old%'")),
             QStringList({"0"}));
    // The join pairs each body with its note by id. A body stored under a wrong or stale id would
    // drop out of the result or show up beside another title.
    QCOMPARE(
        rows(QStringLiteral("SELECT n.title, b.data FROM Note n JOIN note_bodies b ON b.note_id = n.rowid "
                            "WHERE n.summary = 'Quillet3' ORDER BY n.rowid")),
        QStringList({"new one|new one<br />body", "new two|new two"}));
    const QStringList dates =
        rows(QStringLiteral("SELECT date FROM Note WHERE summary = 'Quillet3' ORDER BY rowid"));
    // Both notes carry the same creation date, so without the extra minute for each note already
    // written they would tie and their order on the phone would be open.
    QCOMPARE(dates.at(1).toLongLong() - dates.at(0).toLongLong(), 60);
    // SQLite's rollback journal lies beside the file while a transaction is under way. After a
    // completed close none may remain, since the main file has to be complete on its own.
    QVERIFY(!QFileInfo::exists(giPhone::iPhoneNoteFile() + QStringLiteral("-journal")));
}

// A body row whose note the phone removed stays behind under its old id; the database hands that
// id to the next note, whose body then takes the row's place instead of failing the copy.
void tst_iPhone::leftoverBodyRowIsReplaced()
{
    const QString file = giPhone::iPhoneNoteFile();
    PhoneNotes::write(file,
                      {{1, QStringLiteral("mine"), QStringLiteral("user"), QStringLiteral("my body")},
                       {2, QStringLiteral("gone"), QStringLiteral("user"), QStringLiteral("left over")}});
    QCOMPARE(runOnCopy(file, {QStringLiteral("DELETE FROM Note WHERE rowid = 2")}), QString());
    QVERIFY(giPhone::iPhoneOpenDB());
    // The first new note gets id 2, the one the left-over body still has. The later ones get 3, 4
    // and 5 and show that the sync goes on normally after the replacement.
    for (int i = 1; i <= 4; ++i)
        QVERIFY2(giPhone::iPhoneCreateNewNote(*note(QStringLiteral("note %1").arg(i))),
                 qPrintable(QStringLiteral("note %1: ").arg(i) + giPhone::iPhoneDBError()));
    QVERIFY(giPhone::iPhoneCloseDB());
    QCOMPARE(
        rows(QStringLiteral("SELECT n.title, b.data FROM Note n JOIN note_bodies b ON b.note_id = n.rowid "
                            "ORDER BY n.rowid")),
        QStringList({"mine|my body", "note 1|note 1", "note 2|note 2", "note 3|note 3", "note 4|note 4"}));
    // One body of the user's and four new ones. A sixth would be the old row still lying beside
    // its replacement.
    QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM note_bodies")), QStringList{"5"});
}

void tst_iPhone::unusableCopiesStayUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing-copy-not-created") << "missing";
    // A Note table with a fourth column is not the layout the sync knows, so it must be refused
    // and not written to.
    QTest::newRow("four-column-note-table") << "columns";
    // Here the fault shows late: the Note table is as expected, and the refusal comes when the
    // body is inserted, after work inside the transaction has begun. The undoing of that work is
    // what this row tests.
    QTest::newRow("failing-insert-rolls-back") << "constraint";
}

void tst_iPhone::unusableCopiesStayUntouched()
{
    QFETCH(QString, fault);
    const QString file = fixture();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        if (fault == QLatin1String("columns")) {
            // The replacement differs from the expected table by the extra column.
            q.exec(QStringLiteral("DROP TABLE Note"));
            q.exec(QStringLiteral("CREATE TABLE Note (date INTEGER, title TEXT, summary TEXT, extra TEXT)"));
        } else if (fault == QLatin1String("constraint")) {
            // The phone's own rule refuses every body.
            q.exec(QStringLiteral("DROP TABLE note_bodies"));
            q.exec(QStringLiteral(
                "CREATE TABLE note_bodies (note_id INTEGER UNIQUE, data TEXT CHECK (length(data) < 0))"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("change"));
    if (fault == QLatin1String("missing"))
        QFile::remove(file);
    // Taken after the alteration and after the test's own connection is gone, so it describes the
    // copy exactly as the program will find it.
    const QByteArray before = digest(file);

    // The faults strike at different steps, so the calls are chained and any one of them may give
    // the failure. What counts is the end state, not the step that refused.
    bool ok = giPhone::iPhoneOpenDB();
    if (ok) {
        ok = giPhone::iPhoneCreateNewNote(*note(QStringLiteral("x")));
        // After a failed insert the transaction is still open. The abort rolls it back and closes
        // the database; a close here would be the wrong end, as it is the step that keeps the
        // changes.
        if (!ok)
            giPhone::iPhoneAbortDB();
        else
            ok = giPhone::iPhoneCloseDB();
    }
    // A refused open must leave nothing open either: in that case no abort was called before the
    // next check.
    QVERIFY(!ok);
    QVERIFY(!giPhone::iPhoneDBIsOpen());
    if (fault == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(file));
    else
        QCOMPARE(digest(file), before);
}

void tst_iPhone::hostileSchemaNeitherRunsNorHolds_data()
{
    QTest::addColumn<QStringList>("schema"); // run on the fixture
    QTest::addColumn<bool>("synced");        // the sync still goes through
    const QString endless =
        QStringLiteral("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) ");
    // The view has the column names and the summary mark of the real table but yields rows without
    // end, so reading it to find earlier notes would not finish. The sync has to fail here, as a
    // view can't take the new notes.
    QTest::newRow("note-is-endless-view")
        << QStringList{QStringLiteral("DROP TABLE Note"),
                       QStringLiteral("CREATE VIEW Note AS ") + endless +
                           QStringLiteral("SELECT x AS date, '' AS title, 'Quillet3' AS summary FROM r")}
        << false;
    // If it ran, the trigger would add 20,000,000 zero bytes for each body, about 80 MB for the
    // four notes. The sync is expected to succeed with the trigger left unfired.
    QTest::newRow("growing-trigger")
        << QStringList{QStringLiteral("CREATE TABLE junk (data BLOB)"),
                       QStringLiteral("CREATE TRIGGER grow AFTER INSERT ON note_bodies BEGIN "
                                      "INSERT INTO junk VALUES (zeroblob(20000000)); END")}
        << true;
    // The fixture's two Quillet3 notes are deleted at each sync, so this trigger would fire on the
    // first of them and count without end.
    QTest::newRow("endless-trigger")
        << QStringList{QStringLiteral(
                           "CREATE TRIGGER spin BEFORE DELETE ON Note BEGIN SELECT count(*) FROM (") +
                       endless + QStringLiteral("SELECT x FROM r); END")}
        << true;
}

void tst_iPhone::hostileSchemaNeitherRunsNorHolds()
{
    QFETCH(QStringList, schema);
    QFETCH(bool, synced);
    const QString file = fixture();
    // A mistake in the test's own SQL stops the test here; otherwise the sync would run on the
    // plain fixture and seem to pass.
    const QString schemaError = runOnCopy(file, schema);
    QVERIFY2(schemaError.isEmpty(), qPrintable(schemaError));
    // Measured after the schema change, so the added table and trigger do not count as growth
    // caused by the sync.
    const qint64 sizeBefore = QFileInfo(file).size();
    QElapsedTimer took;
    took.start();
    bool ok = giPhone::iPhoneOpenDB();
    for (int i = 0; ok && i < 4; ++i)
        ok = giPhone::iPhoneCreateNewNote(*note(QStringLiteral("note %1").arg(i)));
    // The abort is also reached when the open itself failed, so it has to cope with a database
    // that is not open. The comma expression then yields false, as a sync that was aborted counts
    // as failed.
    ok = ok ? giPhone::iPhoneCloseDB() : (giPhone::iPhoneAbortDB(), false);
    // Endless SQL would hold the test for good, or until a deadline cut it off. Finishing within
    // five seconds shows that neither the view nor the trigger held the sync up.
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(ok, synced);
    QVERIFY(!giPhone::iPhoneDBIsOpen());
    // Four notes add a page or two, never what a trigger would write.
    QVERIFY2(QFileInfo(file).size() < sizeBefore + 64 * 1024,
             qPrintable(QString::number(QFileInfo(file).size())));
    if (synced)
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM Note WHERE summary = 'Quillet3'")),
                 QStringList{"4"});
}

void tst_iPhone::quitSignalStopsTheDatabaseAtOnce()
{
    const QString file = fixture();
    // Rows enough that the clean-up of an earlier sync takes many steps.
    QCOMPARE(runOnCopy(file, {QStringLiteral(
                                 "WITH RECURSIVE r(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM r "
                                 "WHERE x < 50000) INSERT INTO Note SELECT x, 'old', 'Quillet3' FROM r")}),
             QString());
    int quits = 0;
    // Must come before the raise below: with no handler in place the default action of SIGTERM
    // ends the test program. The callback counts calls, so a quit delivered twice would show.
    QuitSignals::install(this, [&quits] { ++quits; });
    const QByteArray before = digest(file);
    ::raise(SIGTERM); // the session ends while the copy is being changed
    // The signal is only noted so far. The callback waits for deliverPending, so the database code
    // has to look at the pending state itself to stop early.
    QVERIFY(QuitSignals::pending());
    const bool opened = giPhone::iPhoneOpenDB();
    // Puts the database back to closed when the open wrongly succeeds, so that the failure
    // reported below does not disturb the next test.
    if (opened)
        giPhone::iPhoneAbortDB();
    // The stopped open must not use up the waiting quit: it is still there to be delivered, and
    // delivered once.
    QVERIFY(QuitSignals::deliverPending());
    QCOMPARE(quits, 1);
    QVERIFY2(!opened, "the open ran to its end although a quit was waiting");
    QVERIFY(!giPhone::iPhoneDBIsOpen());
    // The deletion of the many old rows was cut off midway, so an unchanged hash shows that the
    // part already done was rolled back.
    QCOMPARE(digest(file), before);
}

void tst_iPhone::statementPastItsDeadlineIsStopped_data()
{
    // schema: run on the fixture, so that one statement of the sync takes many steps; the
    // deadlines: the open's and each note's, in milliseconds, the other one the shipped value.
    QTest::addColumn<QStringList>("schema");
    QTest::addColumn<int>("openMs");
    QTest::addColumn<int>("statementMs");
    // A default-made value holds the shipped deadlines. Each row below shortens one of the two to
    // 1 ms and takes the other from here, so it is clear which deadline stopped the sync.
    const giPhone::Deadlines shipped;
    // Counts from 10 to 200000, which makes 199,991 rows, and starts above the fixture's ids 1 to
    // 3.
    const QString rows =
        QStringLiteral("WITH RECURSIVE r(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM r WHERE x < 200000) ");
    // The clean-up of an earlier sync's notes.
    QTest::newRow("open-clean-up-past-the-open-deadline")
        << QStringList{rows + QStringLiteral("INSERT INTO Note SELECT x, 'old', 'Quillet3' FROM r")} << 1
        << shipped.statementMs;
    // Bodies without an index: each note's clean-up of a body left under its id reads them all.
    QTest::newRow("note-past-the-statement-deadline")
        << QStringList{QStringLiteral("DROP TABLE note_bodies"),
                       QStringLiteral("CREATE TABLE note_bodies (note_id INTEGER, data TEXT)"),
                       rows + QStringLiteral("INSERT INTO note_bodies SELECT x, 'kept' FROM r")}
        << shipped.openMs << 1;
}

// A statement still running when its deadline passes is stopped, the sync given up and the copy
// left as it was fetched: the window that runs the sync waits for it.
void tst_iPhone::statementPastItsDeadlineIsStopped()
{
    QFETCH(QStringList, schema);
    QFETCH(int, openMs);
    QFETCH(int, statementMs);
    const QString file = fixture();
    const QString schemaError = runOnCopy(file, schema);
    QVERIFY2(schemaError.isEmpty(), qPrintable(schemaError));
    const QByteArray before = digest(file);
    // Created before the deadlines are changed: a failing check returns from the function at once,
    // and the guard still restores the shipped values for the tests that follow.
    const auto shipped = qScopeGuard([] { giPhone::iPhoneSetDeadlinesForTest({}); });
    giPhone::iPhoneSetDeadlinesForTest({openMs, statementMs});
    bool ok = giPhone::iPhoneOpenDB();
    if (ok) {
        // Reached only in the row that leaves the open its full time; in the other row the open
        // has already failed.
        ok = giPhone::iPhoneCreateNewNote(*note(QStringLiteral("x")));
        // Called whether or not the note went in, since the test wants the database closed and
        // unchanged either way.
        giPhone::iPhoneAbortDB();
    }
    QVERIFY2(!ok, "the statement ran to its end past its deadline");
    // "interrupted" is SQLite's own text for a statement stopped from outside. It tells a passed
    // deadline from some other failure, and it has to survive the abort above.
    QVERIFY2(giPhone::iPhoneDBError().contains(QLatin1String("interrupted")),
             qPrintable(giPhone::iPhoneDBError()));
    QVERIFY(!giPhone::iPhoneDBIsOpen());
    QCOMPARE(digest(file), before);
}

void tst_iPhone::walCopyIsFoldedIntoFile()
{
    const QString file = fixture();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        db.setDatabaseName(file);
        db.open();
        // SQLite records WAL mode in the file itself, so it outlasts this connection and the
        // program meets it when it opens the copy.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    QVERIFY(giPhone::iPhoneOpenDB());
    QVERIFY(giPhone::iPhoneCreateNewNote(*note(QStringLiteral("in the file"))));
    QVERIFY(giPhone::iPhoneCloseDB());
    // A remaining -wal file could hold rows that are not yet in the main file.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    // Only the main file travels to the phone: the row must be in it.
    QTemporaryDir elsewhere;
    // The copy is read from a folder of its own, where SQLite can't pick up a side file lying
    // beside the original.
    QVERIFY(QFile::copy(file, elsewhere.filePath(QStringLiteral("notes.db"))));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
    db.setDatabaseName(elsewhere.filePath(QStringLiteral("notes.db")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Note WHERE title = 'in the file'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    q.finish();
    db.close();
    // Lets go of the connection before it is removed by name, as the variable itself lives on to
    // the end of the function.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
}

// Pieces of output in, answers and status values out. "|" splits the pieces; the flag is the
// terminal's echo state while they arrive.
void tst_iPhone::session_data()
{
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<bool>("echoOff");
    QTest::addColumn<QStringList>("answers");
    // Progress of the copy as the rows below use it: 0 before anything was asked for, 1 once the
    // get is sent, 2 once it is done.
    QTest::addColumn<int>("get");
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("ended");
    const QString get = QStringLiteral("get /private/var/mobile/Library/Notes/notes.db notes.db");
    // The prompt is recognised from the collected text, as a terminal may deliver it in any
    // pieces. Neither half alone would match.
    QTest::newRow("password-prompt-split-echo-off") << "root@p's pass|word: " << true << QStringList{"secret"}
                                                    << 0 << 0 << int(ciPhoneShell::Ended::None);
    // The same words with echo on are a banner, not a prompt: a real password prompt switches echo
    // off first. Answering here would show the password on the terminal.
    QTest::newRow("password-like-banner-echo-on")
        << "Enter your password: " << false << QStringList() << 0 << 0 << int(ciPhoneShell::Ended::None);
    // The password is written once for a session. The second prompt stays unanswered, since the
    // same password would be refused again; the refusal is counted for the caller to act on.
    QTest::newRow("password-asked-twice-answered-once")
        << "password: |\r\nPermission denied, please try again.\r\n|password: " << true
        << QStringList{"secret"} << 0 << 1 << int(ciPhoneShell::Ended::None);
    // The refusal is cut inside a word and must count once, not zero times and not once for each
    // piece.
    QTest::newRow("refusal-split") << "Permission den|ied, please try again." << true << QStringList() << 0
                                   << 1 << int(ciPhoneShell::Ended::None);
    // The question about an unknown host is declined, even though echo is off and something is
    // plainly being asked for.
    QTest::newRow("fingerprint-question-answered-no")
        << "Are you sure you want to continue connecting (yes/no/[fingerprint])? " << true
        << QStringList{"no"} << 0 << 0 << int(ciPhoneShell::Ended::None);
    // A changed host key ends the session with its own reason and without any answer, even with
    // the warning cut inside a word.
    QTest::newRow("host-key-changed") << "@@@ WARNING: REMOTE HOST IDENT|IFICATION HAS CHANGED! @@@" << true
                                      << QStringList() << 0 << 0 << int(ciPhoneShell::Ended::HostKey);
    QTest::newRow("first-prompt-one-get") << "Connected to p.\r\nsftp> " << true << QStringList{get} << 1 << 0
                                          << int(ciPhoneShell::Ended::None);
    // The second prompt shows that the get is over, and the 100% before it shows that the file
    // arrived in full. Both together move the state from 1 to 2.
    QTest::newRow("get-done-on-next-prompt-with-100")
        << "sftp> |" + get + "\r\nnotes.db   100%  12KB  1.2MB/s   00:00\r\nsftp> " << true
        << QStringList{get} << 2 << 0 << int(ciPhoneShell::Ended::None);
    // A prompt also returns after a failed get. The "not found" line makes this an unusable phone
    // database and not a broken transfer, and the state stays at 1.
    QTest::newRow("get-of-missing-database-unusable")
        << "sftp> |" + get + "\r\nFile \"/private/var/mobile/Library/Notes/notes.db\" not found.\r\nsftp> "
        << true << QStringList{get} << 1 << 0 << int(ciPhoneShell::Ended::Unusable);
    // "Permission denied" here concerns the remote file, so the count of refused passwords stays
    // at 0. With no 100% before the prompt the copy counts as failed.
    QTest::newRow("get-without-100-failed")
        << "sftp> |" + get +
               "\r\nremote open(\"/private/var/mobile/Library/Notes/notes.db\"): Permission denied\r\nsftp> "
        << true << QStringList{get} << 1 << 0 << int(ciPhoneShell::Ended::CopyFailed);
}

void tst_iPhone::session()
{
    QFETCH(QString, pieces);
    QFETCH(bool, echoOff);
    QFETCH(QStringList, answers);
    QFETCH(int, get);
    QFETCH(int, refused);
    QFETCH(int, ended);
    ciPhoneShell shell;
    shell.password = QStringLiteral("secret");
    QStringList written;
    // The splitting sign can't occur in the output under test. The shell keeps its text between
    // calls, which is what lets a phrase cut in two still match.
    for (const QString &piece : pieces.split(QLatin1Char('|'))) {
        for (const QByteArray &line : shell.feed(piece.toUtf8(), echoOff))
            written << QString::fromUtf8(line);
    }
    QCOMPARE(written, answers);
    QCOMPARE(shell.status_getnotefile, get);
    QCOMPARE(shell.status_permissiondenied, refused);
    QCOMPARE(int(shell.status_ended), ended);
}

void tst_iPhone::bufferStaysBounded()
{
    ciPhoneShell shell;
    // Text with no prompt or line break in it, so nothing is ever matched and used up; only the
    // limit itself can keep the buffer small.
    const QByteArray piece(4096, 'x');
    for (int i = 0; i < 2560; ++i) // 10 MiB
        shell.feed(piece, true);
    QVERIFY(shell.buffer.size() <= ciPhoneShell::kBufferLimit);
    // Prompts after the put was taken change nothing.
    shell.status_getnotefile = 3;
    QVERIFY(shell.feed("sftp> ", true).isEmpty());
    QCOMPARE(shell.status_getnotefile, 3);
}

void tst_iPhone::fontLines_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<bool>("switchOff");
    QTest::newRow("Arial") << "Arial" << true;
    // The font name is compared without regard to case.
    QTest::newRow("ARIAL") << "ARIAL" << true;
    QTest::newRow("MarkerFelt") << "MarkerFelt" << false;
    // An empty name takes the same path as Marker Felt: the font file is put back under its real
    // name.
    QTest::newRow("empty") << "" << false;
}

void tst_iPhone::fontLines()
{
    QFETCH(QString, font);
    QFETCH(bool, switchOff);
    ciPhoneShell shell;
    shell.font2use = font;
    const QStringList lines = shell.fontLines();
    // Of the four lines the first is compared in full. Its direction tells the cases apart: away
    // from the real name to switch the font off, back to it to switch it on.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), switchOff
                                ? QStringLiteral("rename /System/Library/Fonts/MarkerFeltThin.ttf "
                                                 "/System/Library/Fonts/DisabledMarkerFeltThin.ttf")
                                : QStringLiteral("rename /System/Library/Fonts/DisabledMarkerFeltThin.ttf "
                                                 "/System/Library/Fonts/MarkerFeltThin.ttf"));
}

void tst_iPhone::inputs_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("destination"); // empty: refused
    QTest::newRow("plain") << "root"
                           << "10.0.0.5"
                           << "pw"
                           << "root@10.0.0.5";
    // An IPv6 address needs brackets in the destination, or its colons would read as the start of
    // a path.
    QTest::newRow("ipv6-bracketed") << "root"
                                    << "::1"
                                    << "pw"
                                    << "root@[::1]";
    QTest::newRow("host-name") << "mobile"
                               << "my-phone.local"
                               << "pw"
                               << "mobile@my-phone.local";
    // A user name that begins with a dash could be read by sftp as an option, and this option
    // names a command to run.
    QTest::newRow("user-as-option") << "-oProxyCommand=x"
                                    << "10.0.0.5"
                                    << "pw"
                                    << "";
    // The user name becomes part of "user@address", where a colon has a meaning of its own.
    QTest::newRow("user-with-colon") << "a:b"
                                     << "10.0.0.5"
                                     << "pw"
                                     << "";
    // sftp takes what follows a colon as a remote path, so the address field would choose more
    // than the host.
    QTest::newRow("address-with-path") << "root"
                                       << "10.0.0.5:/etc"
                                       << "pw"
                                       << "";
    QTest::newRow("any-address") << "root"
                                 << "0.0.0.0"
                                 << "pw"
                                 << "";
    QTest::newRow("empty-address") << "root"
                                   << ""
                                   << "pw"
                                   << "";
    // The password is typed into a terminal, where a line break ends it and the rest counts as
    // further input. sftp hands a line starting with "!" to the local shell.
    QTest::newRow("password-with-line-and-shell") << "root"
                                                  << "10.0.0.5"
                                                  << "x\n!rm -rf ~"
                                                  << "";
    // A control character would act on the terminal instead of being part of the password; 0x03 is
    // the usual interrupt key.
    QTest::newRow("password-with-ctrl-c") << "root"
                                          << "10.0.0.5"
                                          << "\x03"
                                          << "";
}

void tst_iPhone::inputs()
{
    QFETCH(QString, user);
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(QString, destination);
    const QStringList arguments = giPhone::iPhoneSftpArguments(user, address);
    // Bad users and addresses show as an empty argument list, bad passwords through the separate
    // check. The password rows use a valid user and address, so there the second check alone
    // decides.
    const bool accepted = !arguments.isEmpty() && giPhone::iPhonePasswordValid(password);
    QCOMPARE(accepted, !destination.isEmpty());
    if (!accepted)
        return;
    QCOMPARE(arguments.last(), destination);
    // The double dash ends the options, so the destination after it can't be taken for one.
    QCOMPARE(arguments.at(arguments.size() - 2), QStringLiteral("--"));
    // accept-new lets ssh store the key of a host it has not met and still refuse one whose key
    // has changed.
    QVERIFY(arguments.contains(QStringLiteral("StrictHostKeyChecking=accept-new")));
    // Keys are left out so that the login goes by the password the user typed.
    QVERIFY(arguments.contains(QStringLiteral("PubkeyAuthentication=no")));
    // All the rights of group and others together; the mask below must leave nothing of them on
    // the known-hosts file.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(giPhone::iPhoneKnownHostsFile()).permissions() & others, QFileDevice::Permissions());
}

void tst_iPhone::pingAnswer_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("ok");
    QTest::newRow("answer") << QByteArray("64 bytes from 1.2.3.4: icmp_seq=1 ttl=64 time=0.05 ms") << true;
    // Systems differ in how they write the reply, so case is ignored.
    QTest::newRow("capitals") << QByteArray("TTL=64 TIME=1") << true;
    // An answer needs both marks, a "ttl=" and a "time="; this row and the next each lack one.
    QTest::newRow("ttl-only") << QByteArray("ttl=") << false;
    QTest::newRow("time-only") << QByteArray("time=3") << false;
}

void tst_iPhone::pingAnswer()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, ok);
    QCOMPARE(ciPhonePingThread::answered(output), ok);
}

void tst_iPhone::pingProbes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ok");
    QTest::newRow("loopback-answers") << "127.0.0.1" << true;
    QTest::newRow("nobody-there") << "10.250.0.9" << false;
    // Starts with a dash, so ping would read it as an option. It is refused before any process
    // starts, and the result is still a plain "no".
    QTest::newRow("option-refused-no-probe") << "-c9" << false;
}

void tst_iPhone::pingProbes()
{
    QFETCH(QString, address);
    QFETCH(bool, ok);
    // Only the row with an address in the private range depends on the prepared network; the other
    // two run anywhere.
    if (qEnvironmentVariableIsEmpty("QUILLET_TEST_ENV") && address.startsWith(QLatin1String("10.")))
        QSKIP("needs the private test network");
    ciPhonePingThread probe;
    probe.IP = address;
    QSignalSpy probed(&probe, &ciPhonePingThread::probed);
    probe.Run();
    // Noted before the second call, since a refused address may start nothing and yet report its
    // result for each call.
    const bool probing = probe.isRunning();
    probe.Run(); // a second run while one is under way starts nothing
    // Waits for both the end of the run and its signal, as either alone could be seen before the
    // other.
    QTRY_VERIFY_WITH_TIMEOUT(!probe.isRunning() && probed.count() > 0, 20000);
    // With a probe under way the second Run must add no second result. The refused address is left
    // out, as no run was there to overlap with.
    if (probing)
        QCOMPARE(probed.count(), 1);
    QCOMPARE(probe.OK, ok);
}

QUILLET_TEST_MAIN(tst_iPhone)
#include "tst_iphone.moc"

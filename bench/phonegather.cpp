// The phone sync's database step (open the fetched copy, drop the earlier sync's notes, write one
// row pair per note, commit) against the least the step needs, written apart from the program: the
// same statements prepared once in one transaction, each note's row made from the note (its date,
// title and body), and the body rows a new note's number may meet cleared once, in alternating
// rounds.
#include "BenchHome.h"
#include "BenchReport.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "notes/stores/cNote.h"
#include "shell/gApp.h"
#include "sync/giPhone.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: phonegather [--notes N] [--rounds N]\n"
    "The phone sync's database step for N notes (1,000) into a 2,000-row database, against the same\n"
    "deletes and inserts through statements prepared once in one transaction, each row made from its\n"
    "note (the local date in seconds, the first line as the title, the text as HTML), and the body\n"
    "rows above the last note's number cleared once (the floor), in alternating rounds (9, after one\n"
    "warm-up). Goal: <= 1.5x the floor. The preferences a first start loads; works in a temporary\n"
    "home.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed; 2 the benchmark could not run\n"
    "(its fixture could not be made).\n";

// 2,000 rows: half the user's own notes, half left by an earlier sync, each with a body.
void makeFixture(const QString &path)
{
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open())
            BenchReport::couldNotRun("phonegather: the fixture could not be made");
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE Note (date INTEGER, title TEXT, summary TEXT)"));
        q.exec(QStringLiteral("CREATE TABLE note_bodies (note_id INTEGER UNIQUE, data TEXT)"));
        db.transaction();
        QSqlQuery note(db), body(db);
        note.prepare(QStringLiteral("INSERT INTO Note VALUES (?, ?, ?)"));
        body.prepare(QStringLiteral("INSERT INTO note_bodies VALUES (?, ?)"));
        for (int i = 0; i < 2000; ++i) {
            note.addBindValue(300000000 + i);
            note.addBindValue(QStringLiteral("note %1").arg(i));
            note.addBindValue(i % 2 ? QStringLiteral("Quillet3") : QStringLiteral("user"));
            note.exec();
            body.addBindValue(note.lastInsertId());
            body.addBindValue(QStringLiteral("note %1<br />a body of an older note").arg(i));
            body.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void restore(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        BenchReport::couldNotRun("phonegather: the fixture could not be put back");
}

// The seconds of a stored moment ("yyyy-MM-dd hh:mm:ss", local time) since the phone's epoch.
qint64 phoneSeconds(const QString &text)
{
    const auto field = [&text](int at, int length) {
        return QStringView(text).mid(at, length).toInt();
    };
    const QDateTime local(QDate(field(0, 4), field(5, 2), field(8, 2)),
                          QTime(field(11, 2), field(14, 2), field(17, 2)));
    return local.toSecsSinceEpoch() - 978307200; // 2001-01-01 00:00:00 UTC
}

// The least the step must do: the same deletes and inserts through statements prepared once, each
// row made from its note: its date, the first line (quotes as apostrophes) as the title, the text as
// HTML (line breaks as <br />) as the body; and, once, the body rows whose numbers a new note may
// take (above the highest note left) cleared.
BenchReport::Figure bare(const QString &path, const QList<cNote> &notes)
{
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("DELETE FROM note_bodies WHERE note_id IN (SELECT rowid FROM Note WHERE summary = "
                           "'Quillet3')"));
        q.exec(QStringLiteral("DELETE FROM Note WHERE summary = 'Quillet3'"));
        q.exec(QStringLiteral(
            "DELETE FROM note_bodies WHERE note_id > (SELECT coalesce(max(rowid), 0) FROM Note)"));
        QSqlQuery note(db), body(db);
        note.prepare(QStringLiteral("INSERT INTO Note VALUES (?, ?, ?)"));
        body.prepare(QStringLiteral("INSERT INTO note_bodies VALUES (?, ?)"));
        for (qsizetype i = 0; ok && i < notes.size(); ++i) {
            const QString &text = notes.at(i).Message;
            QString title = text.left(text.indexOf(QLatin1Char('\n')));
            for (const QChar c : {QChar(u'"'), QChar(u'\u201D'), QChar(u'\u2019'), QChar(u'\u201C')})
                title.replace(c, QLatin1Char('\''));
            note.addBindValue(phoneSeconds(notes.at(i).DateModified) + 60 * i);
            note.addBindValue(title);
            note.addBindValue(QStringLiteral("Quillet3"));
            ok = note.exec();
            body.addBindValue(note.lastInsertId());
            body.addBindValue(text.toHtmlEscaped()
                                  .replace(QLatin1String("&quot;"), QLatin1String("'"))
                                  .replace(QLatin1Char('\n'), QLatin1String("<br />")));
            ok = ok && body.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!ok)
        return std::nullopt;
    return ms;
}

BenchReport::Figure program(const QList<cNote> &notes)
{
    QElapsedTimer timer;
    timer.start();
    bool ok = giPhone::iPhoneOpenDB();
    for (const cNote &note : notes)
        ok = ok && giPhone::iPhoneCreateNewNote(note);
    ok = giPhone::iPhoneCloseDB() && ok;
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!ok) {
        std::printf("  the sync's step failed: %s\n", qPrintable(giPhone::iPhoneDBError()));
        return std::nullopt;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int count = BenchReport::intOption(argc, argv, "--notes", 1000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 9);
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    QList<cNote> notes;
    for (int i = 0; i < count; ++i) {
        cNote note;
        note.Message =
            QStringLiteral("Note %1\nshopping: milk & eggs, \"fresh\" bread\n<b>not bold</b>\nthird line")
                .arg(i);
        note.DateCreated = QStringLiteral("2020-03-01 10:00:00");
        note.DateModified = QStringLiteral("2021-07-15 12:30:00");
        notes << note;
    }

    const QString path = giPhone::iPhoneNoteFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    makeFixture(path);
    const QByteArray fixture = readAll(path);

    // A warm-up of each, then the rounds; every run starts from the fixture, put back off the clock.
    const auto programRun = [&] {
        restore(path, fixture);
        return program(notes);
    };
    const auto bareRun = [&] {
        restore(path, fixture);
        return bare(path, notes);
    };
    programRun();
    bareRun();
    BenchReport::Comparison comparison(QStringLiteral("phone sync of %1 notes into 2,000 rows").arg(count),
                                       1.5);
    comparison.alternate(rounds, programRun, bareRun);
    comparison.print();
    return comparison.met() ? 0 : 1;
}

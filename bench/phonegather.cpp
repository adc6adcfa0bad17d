// The phone sync's database step (open the fetched copy, drop the earlier sync's notes, write one
// row pair per note, commit) against the same statements prepared once in one transaction.
// Usage: phonegather [notes] [rounds]
#include "BenchHome.h"
#include "app/gAlert.h"
#include "app/gApp.h"
#include "common/gPreferences.h"
#include "notes/cNote.h"
#include "sync/giPhone.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

namespace {

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// 2,000 rows: half the user's own notes, half left by an earlier sync, each with a body.
void makeFixture(const QString &path)
{
    QFile::remove(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("cannot make the fixture");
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
        qFatal("cannot restore the fixture");
}

// The least the step must do: the same deletes and inserts, statements prepared once, values ready.
qint64 bare(const QString &path, const QStringList &titles, const QStringList &bodies)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        q.exec(QStringLiteral("DELETE FROM note_bodies WHERE note_id IN (SELECT rowid FROM Note WHERE summary = "
                              "'Quillet3')"));
        q.exec(QStringLiteral("DELETE FROM Note WHERE summary = 'Quillet3'"));
        QSqlQuery note(db), body(db);
        note.prepare(QStringLiteral("INSERT INTO Note VALUES (?, ?, ?)"));
        body.prepare(QStringLiteral("INSERT INTO note_bodies VALUES (?, ?)"));
        for (int i = 0; i < titles.size(); ++i) {
            note.addBindValue(600000000 + 60 * i);
            note.addBindValue(titles.at(i));
            note.addBindValue(QStringLiteral("Quillet3"));
            if (!note.exec())
                qFatal("bare insert failed");
            body.addBindValue(note.lastInsertId());
            body.addBindValue(bodies.at(i));
            if (!body.exec())
                qFatal("bare insert failed");
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return timer.nsecsElapsed();
}

qint64 program(const QList<cNote> &notes)
{
    QElapsedTimer timer;
    timer.start();
    if (!giPhone::iPhoneOpenDB())
        qFatal("open failed: %s", qPrintable(giPhone::iPhoneDBError()));
    for (const cNote &note : notes) {
        if (!giPhone::iPhoneCreateNewNote(note))
            qFatal("write failed: %s", qPrintable(giPhone::iPhoneDBError()));
    }
    if (!giPhone::iPhoneCloseDB())
        qFatal("commit failed: %s", qPrintable(giPhone::iPhoneDBError()));
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 9;
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    QList<cNote> notes;
    QStringList titles, bodies;
    for (int i = 0; i < count; ++i) {
        cNote note;
        note.Message = QStringLiteral("Note %1\nshopping: milk & eggs, \"fresh\" bread\n<b>not bold</b>\nthird line")
                           .arg(i);
        note.DateCreated = QStringLiteral("2020-03-01 10:00:00");
        note.DateModified = QStringLiteral("2021-07-15 12:30:00");
        notes << note;
        titles << giPhone::iPhoneTitle(note.Message);
        bodies << giPhone::iPhoneBody(note.Message);
    }

    const QString path = giPhone::iPhoneNoteFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    makeFixture(path);
    const QByteArray fixture = readAll(path);

    QList<qint64> programTimes, bareTimes;
    for (int round = 0; round <= rounds; ++round) {
        restore(path, fixture);
        const qint64 p = program(notes);
        restore(path, fixture);
        const qint64 b = bare(path, titles, bodies);
        if (round == 0)
            continue; // warm-up
        programTimes << p;
        bareTimes << b;
    }
    const qint64 p = median(programTimes);
    const qint64 b = median(bareTimes);
    QTextStream out(stdout);
    out << "notes " << count << " into a 2,000-row database, medians of " << rounds << " rounds\n"
        << "program step:             " << QString::number(p / 1e6, 'f', 2) << " ms\n"
        << "bare prepared statements: " << QString::number(b / 1e6, 'f', 2) << " ms\n"
        << "ratio: " << QString::number(double(p) / double(b), 'f', 2) << " (target <= 1.5)\n";
    return 0;
}

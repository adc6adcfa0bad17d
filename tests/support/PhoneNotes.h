// A phone's notes database as the sync tests lay it down, and its rows read back.
#pragma once

#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace PhoneNotes {

struct Note
{
    qint64 date = 0;
    QString title;
    QString summary; // "Quillet3" marks a note this program put there
    QString body;
};

// A fresh database at file with the phone's two tables and these notes (row numbers from 1).
inline void write(const QString &file, const QList<Note> &notes)
{
    QFile::remove(file);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("phone-notes-fixture"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE Note (date INTEGER, title TEXT, summary TEXT)"));
        q.exec(QStringLiteral("CREATE TABLE note_bodies (note_id INTEGER UNIQUE, data TEXT)"));
        for (qsizetype i = 0; i < notes.size(); ++i) {
            q.prepare(QStringLiteral("INSERT INTO Note VALUES (?, ?, ?)"));
            q.addBindValue(notes.at(i).date);
            q.addBindValue(notes.at(i).title);
            q.addBindValue(notes.at(i).summary);
            q.exec();
            q.prepare(QStringLiteral("INSERT INTO note_bodies VALUES (?, ?)"));
            q.addBindValue(i + 1);
            q.addBindValue(notes.at(i).body);
            q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("phone-notes-fixture"));
}

// The rows sql gives in the database at file, each row's columns joined by "|".
inline QStringList rows(const QString &file, const QString &sql)
{
    QStringList result;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("phone-notes-reader"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(sql);
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            result << fields.join(QLatin1Char('|'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("phone-notes-reader"));
    return result;
}

} // namespace PhoneNotes

#pragma once

#include "common/StoreResult.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

class cArchiveNotifier;

// The note archive: one SQLite file in the Documents folder with the tables notelocal, notereceived
// and notesent. This module owns the connection and every statement but the archive window's list
// fill (cArchiveFill), which reads on the same connection.
namespace gArchive {

// The three folders' tables; nothing else is ever named in a statement.
inline constexpr const char *kTableLocal = "notelocal";
inline constexpr const char *kTableReceived = "notereceived";
inline constexpr const char *kTableSent = "notesent";

// The schema version this program writes into the archive's version row.
inline constexpr int kArchiveVersion = 2;

// What an insert did: the key is handed out in every case, so a sent copy can still name itself.
struct Stored
{
    QString key;
    bool stored = false;
    QString error; // what went wrong when nothing was stored
};

// Documents/"Quillet3 Archive".
QString gArchivePath();

// Start-up: opens the archive, creating it and any missing table. A failure leaves the archive
// closed and is said in the result, marked told before after the first time (until an open succeeds
// again), so the caller tells it once.
StoreResult gArchiveOpen();
// Opens the archive when it is closed, without telling the user; the caller reports the error.
bool gArchiveEnsureOpen(QString *error = nullptr);
bool gArchiveIsOpen();
// The open connection; an invalid database when the archive is closed.
QSqlDatabase ArchiveDB();
// Creates any of the three tables that is missing. Only the open calls it.
bool gArchiveCreate(QSqlDatabase &db, QString *error);
// Ends the connection. Users of the connection (the archive window) drop their statements first,
// through cArchiveNotifier::aboutToClose.
void gArchiveClose();

// Inserts one record into table ("notelocal", "notereceived" or "notesent"; anything else stores
// nothing). Every value is bound; the message is stored unchanged.
Stored gArchiveNewRecord(const QString &table, const QString &from, const QString &to, const QString &message,
                         const QString &created, const QString &modified, const QString &theme,
                         const QString &category, const QString &origin, const QString &type,
                         const QString &tolocalagain);
// The copy of a sent note, in notesent. folder is not read: the copy always goes to notesent.
Stored gArchiveCCopy(const QString &folder, const QString &to, const QString &message, const QString &theme,
                     const QString &category);
// A sent note's copy as gArchiveCCopy takes it.
struct SentCopy
{
    QString to;
    QString message;
    QString theme;
    QString category;
};
// The copies of several sent notes (a send's mails), each as gArchiveCCopy stores it, in one
// transaction: a send to many recipients writes the archive file once instead of once a recipient.
// The results in order; a commit that fails leaves none of them stored, each with its reason.
QList<Stored> gArchiveCCopies(const QList<SentCopy> &copies);
// The text a delivery report shows for the sent copy with this key: "To:", the recipient, an empty
// line and the text; or the "Original note not available." text.
QString gArchiveGetInfoDeliveryReport(const QString &key);

// One record as the archive window shows it.
struct Entry
{
    QString from;
    QString to;
    QString category;
    QString created;
    QString modified;
    QString origin;
    QString message; // as stored (gArchiveLineBreaks makes it a note's text)
};
// The record of a table by its row id; nothing when the archive is closed, the table unknown or the
// record gone.
std::optional<Entry> gArchiveEntry(const QString &table, qint64 rowid);
// Deletes the records in one transaction: all or none. Empty when done, else why not.
QString gArchiveDeleteRows(const QString &table, const QList<qint64> &rowids);
// Marks a record as put back on the desktop ("xtolocalagain" = 1). Empty when done, else why not.
QString gArchiveMarkPutBack(const QString &table, qint64 rowid);

// Tells the user that a note the user asked to archive was not stored, with the path and reason.
void gArchiveAlertNotStored(const Stored &result);
// Tells the user that the archive cannot be opened (every time: the user asked for it).
void gArchiveAlertOpenFailed(const QString &error);

// The table of a folder name ("Local", "Received", "Sent"); anything else is the received folder.
QString gArchiveTableOf(const QString &archiveType);
// A record key "YYYY-MM-DD HH.MM.SS" for the given moment.
QString gArchiveKeyOf(const QDateTime &moment);
// Texts from the archive with CR or CRLF line ends get LF.
QString gArchiveLineBreaks(const QString &text);
// SQLite's own message for a failed statement (the driver's text when SQLite gave none).
QString gArchiveErrorText(const QSqlError &error);

cArchiveNotifier *gArchiveNotifier();

// Tests: forget the key sequence and the once-told notice, as at a new start.
void gArchiveResetForTest();

} // namespace gArchive

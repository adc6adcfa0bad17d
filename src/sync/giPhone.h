#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>

class cNote;

// The phone sync's module: the local copy of the phone's Notes database and what the program
// writes into it, and the checks that keep the phone's address, user and password from adding
// options or commands to the programs that reach the phone.
namespace giPhone {

// The local copy "notes.db" in the data folder; sftp runs in that folder and names it so.
QString iPhoneDataFolder();
QString iPhoneNoteFile();
// The phone's own file.
inline constexpr const char *kPhoneNotesPath = "/private/var/mobile/Library/Notes/notes.db";

// Opens the local copy (never creating one), checks that it is a Notes database, starts one
// transaction and removes the notes and bodies an earlier sync wrote. False: the copy is missing
// or not usable, nothing is open.
bool iPhoneOpenDB();
bool iPhoneDBIsOpen();
// Writes one note's row and body. False when a statement failed (the run then gives up with
// iPhoneAbortDB).
bool iPhoneCreateNewNote(const cNote &note);
// Commits and closes; afterwards the file alone holds every change (no journal or WAL left).
bool iPhoneCloseDB();
// Rolls every change of this run back and closes; the file stays as it was fetched.
void iPhoneAbortDB();
// What the last failing step said (for the trace log).
QString iPhoneDBError();
// How long statements on the copy may run before they are stopped, in milliseconds: the open
// with its clean-up, the commit and a rollback; each note's statements. The program runs them on
// its main thread, and a copy from a device may make any of them slow.
struct Deadlines
{
    int openMs = 3000;
    int statementMs = 1000;
};
// Tests shorten them (the shipped ones are the defaults).
void iPhoneSetDeadlinesForTest(const Deadlines &limits);

// The values of one note's rows.
QString iPhoneTitle(const QString &message);
QString iPhoneBody(const QString &message);
// Seconds from 2001-01-01 00:00:00 UTC to the note's date (the modification date, else the
// creation date, else 1904-01-01 local time), plus 60 for each note already written this run.
qint64 iPhoneDateValue(const QString &dateCreated, const QString &dateModified, int writtenBefore);
// The same in a given zone (a sync takes the system's zone once, not at every note).
qint64 iPhoneDateValue(const QString &dateCreated, const QString &dateModified, int writtenBefore,
                       const QTimeZone &zone);

// Input checks: an address (IPv4, IPv6 or a host name), a user name, a password.
bool iPhoneAddressValid(const QString &address);
bool iPhoneUserValid(const QString &user);
bool iPhonePasswordValid(const QString &password);
// The sftp argument list for the phone, or empty when user or address are refused.
QStringList iPhoneSftpArguments(const QString &user, const QString &address);
// The file that remembers the phone's host key (made 0600 when missing).
QString iPhoneKnownHostsFile();

// Offers the phone sync window to the menu.
void iPhoneConnectPoints();
// Start-up: the connection point, and a word in the log when this system cannot copy to a phone.
void iPhoneInit();

} // namespace giPhone

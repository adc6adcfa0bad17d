#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class cServerEngine;

// The online note server client. Windows and modules put commands into its queue; a connection run
// (connect, log in, one request per command, wait for each reply) delivers them in the background.
// Each put returns a ticket that commandFinished(ticket, ok, code) of iServerEngine() answers once.
namespace gServer {

// The engine of this client (its signals: commandFinished, runFinished).
cServerEngine *iServerEngine();
// Fills the program's connection points of the online server client and the information loader.
void iServerConnectPoints();

// ---- start, stop and prompts ----
void iServerInit();
void iServerQuit();
// Reruns the information loader and, with an account, asks for new notes. userAsked: the user
// chose Check, so a message that was shown before may show again.
// Without userAsked nothing is asked of the server while automatic checks are paused.
void iServerCheck(bool userAsked = false);
// True after the server refused the stored password, until account or password change (or a
// login works): automatic checks would only repeat the refused login.
bool iServerAutomaticChecksPaused();
void iServerSynchronize();
void iServerDeleteAllNotes();
// Deletes a note here (animated); a note the store holds as an online server note is also queued for
// deletion there, and new notes are asked for 5 seconds later.
void iServerDeleteNote(const QString &id);
// One "getnotes" 5 seconds from now; an earlier pending one is dropped.
void iServerGetNotesCreate();

// ---- queue ----
// True when an online account is set up: the network identifier, trimmed, is a whole number above 0.
bool iServerHasAccount();
// Queues a command; the ticket, or 0 when nothing was queued.
qint64 iServerCommandPut(const QString &command, const QString &value);
// Takes an unwritten command out of the queue (its ticket is answered false, 0).
bool iServerCancel(qint64 ticket);
void iServerRun();
int iServerCommandCount();
QStringList iServerStackCommand();
QStringList iServerStackCommandValue();
void iServerStackClear();
// True when the server's address is known. A run that finds it unknown shows the no-connection
// message (once, until the address was known again or the user asked) and ends with 2001.
bool iServerConnectionIsOpen();

// ---- state ----
int iServerError();
bool iServerRegistering();
// The sign-up's hidden switch: for the rest of this run the online server is this computer
// (the information loader reads it beside the LocalNetwork preference; nothing is stored).
bool iServerLocalNetworkThisRun();
void iServerSetLocalNetworkThisRun(bool on);
void iServerSetRegistering(bool on);
bool iServerCommunicatorRunning();
// Asks a running run to stop after its command in progress; ended runs once it has ended.
void iServerStopRun(std::function<void()> ended);
QString iServerCommand();
int SecondsFromGMT();
bool iServerOKLogin();
bool iServerOKRegister();
bool iServerOKNewPassword();
bool iServerOKNewContact();
bool iServerOKPutNote();
bool iServerOKPutSMS();
bool iServerOKChangeNote();
bool iServerOKChangeThemeGroup();
bool iServerOKRefreshNote();
bool iServerOKDeleteNote();
bool iServerOKDeleteAllNotes();
bool iServerOKDeleteAllLoadedNotes();
bool iServerOKActivateSMSVoucher();

// ---- texts ----
QString iServerErrorText(int code);
// Why the last run could not reach the server, for the user: where it tried (the address and port,
// and where that address came from), what the connection said and what to do; "" when the last run
// made no connection that failed.
QString iServerUnreachableText();
// Shows the server error dialog (two empty texts: the standard choice).
void iServerErrorDialog(const QString &title, const QString &text);

// ---- note texts ----
// A note text in wire form for the recipient.
QString iServerCryptEncode(const QString &text, const QString &recipient);
// The plain text of a wire text from sender. ok (when given) tells whether the text could be read;
// when it could not, the result is the warning text, not the note's text.
QString iServerCryptDecode(const QString &wire, const QString &sender, bool *ok = nullptr);

// ---- import ----
void iServerOpenWindow(const QString &record);
void iServerSyncNote(const QString &entry);
QString iServerCompleteRefreshNote(const QString &record);

// ---- field checks ----
// True exactly for the frame characters (codes 2, 3, 4).
bool iServerNotAllowedChar(const QString &key);
// True for keys a user name may not hold (see the table of codes in the source).
bool iServerNotAllowedInUserName(const QString &key);
// The key filter of encryption-key fields: true (refuse the key) for a single character with code
// 1 to 7, 10 to 27 or 127; Backspace (8), Tab (9), the arrows (28 to 31) and printable keys pass.
bool iServerNotAllowedInEncryptKey(const QString &key);
// The text without the characters of codes 0-47, 58-64, 91-96 and 123-255.
QString iServerNotAllowedInUserNameFilter(const QString &text);

// True only while the client opens the window of a note it has just received (the note's own sound
// may then play).
bool iServerSoundNewNotes();

} // namespace gServer

#pragma once

#include <QString>
#include <QStringList>

class cServerEngine;

// The sub-server client: the same engine as the online server client, with the sub-server's
// profile (version "3.1", a six-field login, the chosen sub-server found on the local network, notes
// of origin "L", the account SubServerUserName). Each put returns a ticket that commandFinished of
// gQLSServerEngine() answers once.
namespace gQLSSServer {

cServerEngine *gQLSServerEngine();
// Fills the program's connection points of the sub-server client and its discovery.
void gQLSServerConnectPoints();

// ---- start, stop and prompts ----
void gQLSServerInit();
void gQLSServerQuit();
// Asks for new notes. userAsked: the user chose Check, so the login message may show again.
void gQLSServerCheck(bool userAsked = false);
void gQLSServerDeleteAllNotes();
// Deletes a note here (animated); a sub-server note is also queued for deletion there, and new
// notes are asked for 5 seconds later.
void gQLSServerDeleteNote(const QString &id);
// One "getnotes" 5 seconds from now; an earlier pending one is dropped.
void gQLSServerGetNotesCreate();
// The 5 s of gQLSServerGetNotesCreate (tests shorten it).
void gQLSServerSetGetNotesDelay(int milliseconds);

// ---- queue ----
bool gQLSServerHasAccount();
// Queues a command; the ticket, or 0 when nothing was queued.
qint64 gQLSServerCommandPut(const QString &command, const QString &value);
void gQLSServerRun();
int gQLSServerCommandCount();
QStringList gQLSServerStackCommand();
QStringList gQLSServerStackCommandValue();
void gQLSServerStackClear();

// ---- state ----
int gQLSServerError();
void gQLSServerSetError(int code);
bool gQLSServerRegistering();
void gQLSServerSetRegistering(bool on);
bool gQLSServerCommunicatorRunning();
bool gQLSServerOKLogin();
bool gQLSServerOKRegister();
bool gQLSServerOKNewPassword();
bool gQLSServerOKNewContact();
bool gQLSServerOKPutNote();
bool gQLSServerOKChangeNote();
bool gQLSServerOKChangeThemeGroup();
bool gQLSServerOKRefreshNote();
bool gQLSServerOKDeleteNote();
bool gQLSServerOKDeleteAllNotes();
bool gQLSServerOKDeleteAllLoadedNotes();

// ---- texts ----
QString gQLSServerErrorText(int code);
// Shows the sub-server's error dialog (two empty texts: the standard choice).
void gQLSServerErrorDialog(const QString &title, const QString &text);

// ---- note texts, keyed by SubServerUserName ----
QString gQLSServerCryptEncode(const QString &text, const QString &recipient);
QString gQLSServerCryptDecode(const QString &wire, const QString &sender, bool *ok = nullptr);

// ---- field checks ----
bool gQLSServerNotAllowedChar(const QString &key);
bool gQLSServerNotAllowedInUserName(const QString &key);
QString gQLSServerNotAllowedInUserNameFilter(const QString &text);

// True only while the client opens the window of a note it has just received (the note's own sound
// may then play).
bool gQLSServerSoundNewNotes();

} // namespace gQLSSServer

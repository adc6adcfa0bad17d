#pragma once

#include <QString>
#include <QStringList>

// The online note server client. Until the client is built, commands only wait in the queue and
// texts travel as plain Base64.
namespace gServer {

// True when an online account is set up: the network identifier, trimmed, is a whole number above 0.
bool iServerHasAccount();

// A note text in wire form for the recipient.
QString iServerCryptEncode(const QString &text, const QString &recipient);
// The plain text of a wire text from sender. ok (when given) tells whether the text could be read;
// when it could not, the result is not the note's text.
QString iServerCryptDecode(const QString &wire, const QString &sender, bool *ok = nullptr);

// Queues a command for the next connection run, only with an online account. True when queued.
bool iServerCommandPut(const QString &command, const QString &value);
QStringList iServerStackCommand();
QStringList iServerStackCommandValue();
void iServerStackClear();

// The key filter of encryption-key fields: true (refuse the key) for a single character with code
// 1 to 7, 10 to 27 or 127; Backspace (8), Tab (9), the arrows (28 to 31) and printable keys pass.
bool iServerNotAllowedInEncryptKey(const QString &key);
// Deletes a note here (animated); a note the store holds as an online server note is also queued for
// deletion there, and new notes are asked for 5 seconds later.
void iServerDeleteNote(const QString &id);
// True only while the client opens the window of a note it has just received (the note's own sound
// may then play).
bool iServerSoundNewNotes();
void iServerSetSoundNewNotes(bool on);

} // namespace gServer

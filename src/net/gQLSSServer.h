#pragma once

#include <QString>
#include <QStringList>

// The sub-server client. Until the client is built, commands only wait in the queue.
namespace gQLSSServer {

// Queues a command for the next connection run, only with a sub-server user name. True when queued.
bool gQLSServerCommandPut(const QString &command, const QString &value);
QStringList gQLSServerStackCommand();
QStringList gQLSServerStackCommandValue();
void gQLSServerStackClear();

// Deletes a note here (animated); a note the store holds as a sub-server note is also queued for
// deletion there, and new notes are asked for 5 seconds later.
void gQLSServerDeleteNote(const QString &id);
// True only while the client opens the window of a note it has just received (the note's own sound
// may then play).
bool gQLSServerSoundNewNotes();
void gQLSServerSetSoundNewNotes(bool on);

} // namespace gQLSSServer

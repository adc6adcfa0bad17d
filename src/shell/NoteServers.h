#pragma once

#include <functional>

#include <QString>

// The calls the note manager and the note windows make to the two server clients, the online
// server's and the sub-server's. Each client fills its set as the program is loaded, so they are
// never empty while anything runs; an empty call does nothing and answers 0, false or "".
namespace NoteServers {

struct Client
{
    // Queues a command for the server; its number in the queue (0: not queued).
    std::function<qint64(const QString &command, const QString &value)> commandPut;
    std::function<void(const QString &id)> deleteNote;
    std::function<bool()> soundNewNotes;
    std::function<QString(const QString &text, const QString &recipient)> cryptEncode;
    std::function<QString(const QString &wire, const QString &sender, bool *ok)> cryptDecode;
};

// The online server's client (gServer) and the sub-server's (gQLSSServer).
Client &online();
Client &subServer();

qint64 iServerCommandPut(const QString &command, const QString &value);
qint64 gQLSServerCommandPut(const QString &command, const QString &value);
void iServerDeleteNote(const QString &id);
void gQLSServerDeleteNote(const QString &id);
bool iServerSoundNewNotes();
bool gQLSServerSoundNewNotes();
QString iServerCryptEncode(const QString &text, const QString &recipient);
QString gQLSServerCryptEncode(const QString &text, const QString &recipient);
QString iServerCryptDecode(const QString &wire, const QString &sender, bool *ok = nullptr);

} // namespace NoteServers

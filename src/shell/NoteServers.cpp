// The note manager's and the note windows' calls to the server clients, as the clients filled them.
#include "shell/NoteServers.h"

namespace NoteServers {

namespace {

// Forwards calls to one of two sets of callbacks, each kept in a function-local static. The four
// helpers test the callback they need and fall back to 0, false, an empty string or doing nothing
// when it is unset; the exported wrappers differ only in the set they pass. Decoding goes to the
// online set alone and makes its own test, because it also has a success flag to report.
qint64 put(const Client &client, const QString &command, const QString &value)
{
    return client.commandPut ? client.commandPut(command, value) : 0;
}

void drop(const Client &client, const QString &id)
{
    if (client.deleteNote)
        client.deleteNote(id);
}

bool sound(const Client &client)
{
    return client.soundNewNotes && client.soundNewNotes();
}

QString encode(const Client &client, const QString &text, const QString &recipient)
{
    return client.cryptEncode ? client.cryptEncode(text, recipient) : QString();
}

} // namespace

Client &online()
{
    // Created on the first call, so code that fills it during static initialisation works whatever
    // order the source files are initialised in.
    static Client c;
    return c;
}

Client &subServer()
{
    static Client c;
    return c;
}

qint64 iServerCommandPut(const QString &command, const QString &value)
{
    return put(online(), command, value);
}

qint64 gQLSServerCommandPut(const QString &command, const QString &value)
{
    return put(subServer(), command, value);
}

void iServerDeleteNote(const QString &id)
{
    drop(online(), id);
}

void gQLSServerDeleteNote(const QString &id)
{
    drop(subServer(), id);
}

bool iServerSoundNewNotes()
{
    return sound(online());
}

bool gQLSServerSoundNewNotes()
{
    return sound(subServer());
}

QString iServerCryptEncode(const QString &text, const QString &recipient)
{
    return encode(online(), text, recipient);
}

QString gQLSServerCryptEncode(const QString &text, const QString &recipient)
{
    return encode(subServer(), text, recipient);
}

QString iServerCryptDecode(const QString &wire, const QString &sender, bool *ok)
{
    const Client &client = online();
    if (client.cryptDecode)
        return client.cryptDecode(wire, sender, ok);
    // The flag tells a missing decoder apart from a text that decodes to nothing; it is optional,
    // hence the null test.
    if (ok)
        *ok = false;
    return {};
}

} // namespace NoteServers

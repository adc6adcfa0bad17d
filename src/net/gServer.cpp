#include "net/gServer.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/zOrovGlobals.h"

#include <QCoreApplication>
#include <QTimer>

namespace gServer {

namespace {

struct Queue
{
    QStringList commands;
    QStringList values;
};

Queue &queue()
{
    static Queue q;
    return q;
}

} // namespace

bool iServerHasAccount()
{
    bool ok = false;
    const qlonglong id = gPreferences::gPref().NetworkID.trimmed().toLongLong(&ok);
    return ok && id > 0;
}

QString iServerCryptEncode(const QString &text, const QString &)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString iServerCryptDecode(const QString &wire, const QString &, bool *ok)
{
    const bool readable = !wire.endsWith(QStringLiteral("<ENCRYPTED>"));
    if (ok)
        *ok = readable;
    return readable ? QString::fromUtf8(QByteArray::fromBase64(wire.toLatin1())) : QString();
}

bool iServerCommandPut(const QString &command, const QString &value)
{
    if (!iServerHasAccount())
        return false;
    queue().commands << command;
    queue().values << value;
    return true;
}

QStringList iServerStackCommand()
{
    return queue().commands;
}

QStringList iServerStackCommandValue()
{
    return queue().values;
}

void iServerStackClear()
{
    queue() = Queue();
}

bool iServerNotAllowedInEncryptKey(const QString &key)
{
    if (key.size() != 1)
        return false;
    const ushort code = key.front().unicode();
    return (code >= 1 && code <= 7) || (code >= 10 && code <= 27) || code == 127;
}

namespace {
bool &soundNewNotes()
{
    static bool on = false;
    return on;
}
} // namespace

void iServerDeleteNote(const QString &id)
{
    if (zOrovGlobals::zOrovIsServerNote(id)) {
        iServerCommandPut(QStringLiteral("deletenote"), id);
        QTimer::singleShot(5000, qApp,
                           [] { iServerCommandPut(QStringLiteral("getnotes"), gPreferences::gPrefAllNotesAgain()); });
    }
    zOrovGlobals::zOrovDeleteOne(id, true);
}

bool iServerSoundNewNotes()
{
    return soundNewNotes();
}

void iServerSetSoundNewNotes(bool on)
{
    soundNewNotes() = on;
}

} // namespace gServer

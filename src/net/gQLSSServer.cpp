#include "net/gQLSSServer.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/zOrovGlobals.h"

#include <QCoreApplication>
#include <QTimer>

namespace gQLSSServer {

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

bool gQLSServerCommandPut(const QString &command, const QString &value)
{
    if (gPreferences::gPref().SubServerUserName.isEmpty())
        return false;
    queue().commands << command;
    queue().values << value;
    return true;
}

QStringList gQLSServerStackCommand()
{
    return queue().commands;
}

QStringList gQLSServerStackCommandValue()
{
    return queue().values;
}

void gQLSServerStackClear()
{
    queue() = Queue();
}

namespace {
bool &soundNewNotes()
{
    static bool on = false;
    return on;
}
} // namespace

void gQLSServerDeleteNote(const QString &id)
{
    if (zOrovGlobals::zOrovIsSubServerNote(id)) {
        gQLSServerCommandPut(QStringLiteral("deletenote"), id);
        QTimer::singleShot(5000, qApp, [] {
            gQLSServerCommandPut(QStringLiteral("getnotes"), gPreferences::gPrefAllNotesAgain());
        });
    }
    zOrovGlobals::zOrovDeleteOne(id, true);
}

bool gQLSServerSoundNewNotes()
{
    return soundNewNotes();
}

void gQLSServerSetSoundNewNotes(bool on)
{
    soundNewNotes() = on;
}

} // namespace gQLSSServer

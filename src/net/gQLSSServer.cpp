#include "net/gQLSSServer.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"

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

} // namespace gQLSSServer

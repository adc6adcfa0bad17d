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

} // namespace gQLSSServer

#pragma once

#include <QString>
#include <QtGlobal>

// The few calls on a socket's descriptor that its owner (Qt, libcurl) does not make for us: a
// connection refused before a QTcpSocket takes it, a transfer stopped from another thread.
namespace SocketDescriptors {

// The address of the peer of a connected socket; empty when it is gone already.
QString peerAddress(qintptr descriptor);
// Bytes that arrived and were not read yet; -1 when that cannot be told.
qint64 bytesWaiting(qintptr descriptor);
// Stops both ways of a connection, so a transfer blocked on it returns at once; the descriptor
// stays open.
void shutdown(qintptr descriptor);
// Closes the descriptor: 0 on success, else -1, as the system says.
int close(qintptr descriptor);

} // namespace SocketDescriptors

#pragma once

#include <QtGlobal>

class QDBusConnection;

// The bus library's own limits on one connection, which Qt does not reach.
namespace DBusLimits {

// A message larger than maxMessageBytes is not read: the bus library drops the connection as soon
// as the message's header says its length. Up to maxQueuedBytes of messages not yet released are
// kept before the library stops reading. False where the limits cannot be set.
bool apply(const QDBusConnection &bus, qint64 maxMessageBytes, qint64 maxQueuedBytes);

} // namespace DBusLimits

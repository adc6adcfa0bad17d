/*
 * Sets libdbus's message size and receive queue limits on the connection beneath Qt's, or returns
 * false when there is none.
 */
#include "platform/DBusLimits.h"

#include <QDBusConnection>

#include <dbus/dbus.h>

#include <algorithm>
#include <limits>

bool DBusLimits::apply(const QDBusConnection &bus, qint64 maxMessageBytes, qint64 maxQueuedBytes)
{
    // Qt's connection is libdbus's own underneath.
    auto *connection = static_cast<DBusConnection *>(bus.internalPointer());
    if (!connection)
        return false;
    // Where long has 32 bits, 3 GiB becomes 2147483647 instead of wrapping; a negative limit
    // becomes 0.
    const auto clamp = [](qint64 bytes) {
        return long(std::clamp<qint64>(bytes, 0, std::numeric_limits<long>::max()));
    };
    dbus_connection_set_max_message_size(connection, clamp(maxMessageBytes));
    dbus_connection_set_max_received_size(connection, clamp(maxQueuedBytes));
    return true;
}

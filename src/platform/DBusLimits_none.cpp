/*
 * Refuses every request for bus limits and logs that on the first call only.
 */
#include "platform/DBusLimits.h"
#include "platform/PlatformLog.h"

bool DBusLimits::apply(const QDBusConnection &, qint64, qint64)
{
    static bool said = false;
    if (!said)
        platformLogInfo(QStringLiteral("The session bus library's limits cannot be set on this system."));
    said = true;
    return false;
}

/*
 * Broadcasts the unread count as a signal on the session bus, naming the program by its desktop
 * file URI and carrying a property map, without waiting for any answer.
 */
#include "platform/LauncherBadge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace LauncherBadge {

QString applicationUri()
{
    return QStringLiteral("application://quillet.desktop");
}

void update(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/quillet/Quillet/LauncherEntry"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // A negative count is sent as 0 and hidden, just as 0 is.
    properties.insert(QStringLiteral("count"), qint64(qMax(count, 0)));
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << applicationUri() << properties;
    bus.send(signal);
}

} // namespace LauncherBadge

#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStringList>

namespace SecretStore {

// A keyring runs when the freedesktop Secret Service (GNOME Keyring, KWallet's own service, ...)
// owns its name on the session bus, or the bus can start one on demand.
bool available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList names = {QStringLiteral("org.freedesktop.secrets")};
    QDBusConnectionInterface *busInterface = bus.interface();
    for (const QString &name : names) {
        const QDBusReply<bool> registered = busInterface->isServiceRegistered(name);
        if (registered.isValid() && registered.value())
            return true;
    }
    const QDBusReply<QStringList> startable = busInterface->activatableServiceNames();
    if (startable.isValid()) {
        for (const QString &name : names) {
            if (startable.value().contains(name))
                return true;
        }
    }
    return false;
}

} // namespace SecretStore

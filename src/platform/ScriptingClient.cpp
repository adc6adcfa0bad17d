#include "platform/ScriptingClient.h"

#include "platform/ScriptingService.h"
#include "quillet_adaptor.h"
#include "quillet_interface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

// The adaptor is made here, beside the generated code it needs.
QObject *newQuilletAdaptor(ScriptingService *service)
{
    return new QuilletAdaptor(service);
}

namespace ScriptingClient {

bool programRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const auto owned = bus.interface()->isServiceRegistered(ScriptingService::serviceName());
    return owned.isValid() && owned.value();
}

Result call(const QString &method, const QStringList &args, int timeoutMs)
{
    Result result;
    OrgQuilletQuilletInterface iface(ScriptingService::serviceName(), ScriptingService::objectPath(),
                                     QDBusConnection::sessionBus());
    iface.setTimeout(timeoutMs);
    if (!iface.isValid()) {
        result.errorName = iface.lastError().name();
        result.errorMessage = iface.lastError().message();
        return result;
    }
    auto finish = [&result](const QDBusError &error) {
        result.reached = error.type() != QDBusError::ServiceUnknown && error.type() != QDBusError::NoReply;
        result.ok = !error.isValid();
        if (error.isValid()) {
            result.errorName = error.name();
            result.errorMessage = error.message();
        }
    };
    auto arg = [&args](int i) {
        return i < args.size() ? args.at(i) : QString();
    };
    if (method == QLatin1String("Send")) {
        QDBusPendingReply<> reply = iface.Send(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
        reply.waitForFinished();
        finish(reply.error());
    } else if (method == QLatin1String("Activate")) {
        QDBusPendingReply<> reply = iface.Activate();
        reply.waitForFinished();
        finish(reply.error());
    } else if (method == QLatin1String("MakeStickyFromText")) {
        QDBusPendingReply<bool, bool> reply = iface.MakeStickyFromText(arg(0));
        reply.waitForFinished();
        finish(reply.error());
        if (result.ok) {
            result.value = reply.argumentAt<0>();
            result.cut = reply.argumentAt<1>();
        }
    } else {
        QDBusPendingReply<bool> reply = method == QLatin1String("SendStickyFromText")
                                            ? iface.SendStickyFromText(arg(0))
                                            : iface.DockCommand(arg(0));
        reply.waitForFinished();
        finish(reply.error());
        if (result.ok)
            result.value = reply.value();
    }
    return result;
}

} // namespace ScriptingClient

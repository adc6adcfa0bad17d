/*
 * Makes one method call to the running program over the session bus, either blocking (call) or
 * answered through the event loop (callLater). Both build a proxy, give up early if it is not
 * valid, let start() send the message and have read() turn the finished reply into a Result. The
 * method name must be the same in both steps, since it picks the message sent and the shape of the
 * reply expected.
 */
#include "platform/ScriptingClient.h"

#include "platform/ScriptingService.h"
#include "quillet_adaptor.h"
#include "quillet_interface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QTimer>

#include <optional>

// The adaptor is made here, beside the generated code it needs.
QObject *newQuilletAdaptor(ScriptingService *service)
{
    // The adaptor becomes a child of the service, which owns it, so the returned pointer may be
    // dropped.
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

namespace {

QDBusPendingCall start(OrgQuilletQuilletInterface &iface, const QString &method, const QStringList &args)
{
    // A missing argument goes out as an empty string, and surplus ones are ignored.
    auto arg = [&args](int i) {
        return i < args.size() ? args.at(i) : QString();
    };
    if (method == QLatin1String("Send"))
        return iface.Send(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
    if (method == QLatin1String("Activate"))
        return iface.Activate();
    if (method == QLatin1String("MakeStickyFromText"))
        return iface.MakeStickyFromText(arg(0));
    if (method == QLatin1String("SendStickyFromText"))
        return iface.SendStickyFromText(arg(0));
    // Every other name ends up here, so a new method needs a branch of its own above, and one in
    // read() unless it answers with a single Boolean.
    return iface.DockCommand(arg(0));
}

Result read(const QDBusPendingCall &finished, const QString &method)
{
    Result result;
    const QDBusError error = finished.error();
    // An error the service itself sends, such as its Busy refusal, still counts as reached, with
    // ok false.
    result.reached = error.type() != QDBusError::ServiceUnknown && error.type() != QDBusError::NoReply;
    result.ok = !error.isValid();
    if (error.isValid()) {
        result.errorName = error.name();
        result.errorMessage = error.message();
        return result;
    }
    if (method == QLatin1String("MakeStickyFromText")) {
        // The order matches the service's reply: value first, then cut.
        const QDBusPendingReply<bool, bool> reply = finished;
        result.value = reply.argumentAt<0>();
        result.cut = reply.argumentAt<1>();
    } else if (method != QLatin1String("Send") && method != QLatin1String("Activate")) {
        const QDBusPendingReply<bool> reply = finished;
        result.value = reply.value();
    }
    return result;
}

// The interface, or the failure to reach it.
std::optional<Result> unreachable(const OrgQuilletQuilletInterface &iface)
{
    if (iface.isValid())
        return std::nullopt;
    Result result;
    result.errorName = iface.lastError().name();
    result.errorMessage = iface.lastError().message();
    return result;
}

} // namespace

Result call(const QString &method, const QStringList &args, int timeoutMs)
{
    OrgQuilletQuilletInterface iface(ScriptingService::serviceName(), ScriptingService::objectPath(),
                                     QDBusConnection::sessionBus());
    iface.setTimeout(timeoutMs);
    if (const auto failed = unreachable(iface))
        return *failed;
    QDBusPendingCall pending = start(iface, method, args);
    pending.waitForFinished();
    return read(pending, method);
}

void callLater(const QString &method, const QStringList &args, QObject *context,
               const std::function<void(const Result &)> &done, int timeoutMs)
{
    OrgQuilletQuilletInterface iface(ScriptingService::serviceName(), ScriptingService::objectPath(),
                                     QDBusConnection::sessionBus());
    iface.setTimeout(timeoutMs);
    if (const auto failed = unreachable(iface)) {
        // The failure is known already but takes the event loop too, so callers see one order of
        // events. It is copied because the local one ends with this function.
        QTimer::singleShot(0, context, [done, result = *failed] { done(result); });
        return;
    }
    // The proxy ends with this function while the watcher keeps the pending call. As a child of
    // context, the watcher goes with it, and done is then not called.
    auto *watcher = new QDBusPendingCallWatcher(start(iface, method, args), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done, method](QDBusPendingCallWatcher *finished) {
                         // Deleted later, because the watcher is still emitting its signal and is
                         // read on the next line.
                         finished->deleteLater();
                         done(read(*finished, method));
                     });
}

} // namespace ScriptingClient

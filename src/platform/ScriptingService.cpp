#include "platform/ScriptingService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

QString ScriptingService::serviceName()
{
    const QString override = qEnvironmentVariable("QUILLET_DBUS_SERVICE");
    return override.isEmpty() ? QStringLiteral("org.quillet.Quillet") : override;
}

QString ScriptingService::objectPath()
{
    return QStringLiteral("/org/quillet/Quillet");
}

QString ScriptingService::interfaceName()
{
    return QStringLiteral("org.quillet.Quillet");
}

bool ScriptingService::available()
{
    return QDBusConnection::sessionBus().isConnected();
}

QObject *newQuilletAdaptor(ScriptingService *service);

ScriptingService::ScriptingService(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    newQuilletAdaptor(this);
}

ScriptingService::~ScriptingService()
{
    release();
}

bool ScriptingService::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(objectPath(), this))
        return false;
    // No queueing and no replacement: the first program keeps the name, a second start learns it
    // is not alone.
    const auto reply =
        bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(objectPath());
        return false;
    }
    m_claimed = true;
    return true;
}

void ScriptingService::release()
{
    if (!m_claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName());
    bus.unregisterObject(objectPath());
    m_claimed = false;
}

bool ScriptingService::callerIsOwnUser()
{
    // Any process on the bus may call in: only the user who runs the program is answered.
    const auto uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == uint(::getuid());
}

void ScriptingService::dispatch(const QString &method, const QStringList &args)
{
    if (!callerIsOwnUser()) {
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("Only the user running Quillet may call it."));
        return;
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    const bool hasResult = method != QLatin1String("Send") && method != QLatin1String("Activate");
    const bool tellsCut = method == QLatin1String("MakeStickyFromText");
    m_handler(method, args, [call, bus, hasResult, tellsCut](const Reply &reply) mutable {
        if (!reply.ok)
            bus.send(call.createErrorReply(reply.errorName, reply.errorMessage));
        else if (tellsCut)
            bus.send(call.createReply(QVariantList{reply.value, reply.cut}));
        else if (hasResult)
            bus.send(call.createReply(reply.value));
        else
            bus.send(call.createReply());
    });
}

void ScriptingService::Send(const QString &netw, const QString &user, const QString &them,
                            const QString &cate, const QString &arch, const QString &note)
{
    dispatch(QStringLiteral("Send"), {netw, user, them, cate, arch, note});
}

bool ScriptingService::MakeStickyFromText(const QString &text, bool &cut)
{
    dispatch(QStringLiteral("MakeStickyFromText"), {text});
    cut = false;
    return false; // the delayed reply carries the answer
}

bool ScriptingService::SendStickyFromText(const QString &text)
{
    dispatch(QStringLiteral("SendStickyFromText"), {text});
    return false;
}

bool ScriptingService::DockCommand(const QString &code)
{
    dispatch(QStringLiteral("DockCommand"), {code});
    return false;
}

void ScriptingService::Activate()
{
    dispatch(QStringLiteral("Activate"), {});
}

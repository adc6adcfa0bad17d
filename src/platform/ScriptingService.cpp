#include "platform/ScriptingService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "platform/PlatformLog.h"

#include <algorithm>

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
    const QString sender = message().service();
    const auto known = m_callerUid.constFind(sender);
    if (known != m_callerUid.cend())
        return *known == uint(::getuid());
    QDBusConnectionInterface *bus = connection().interface();
    const auto uid = bus->serviceUid(sender);
    if (uid.isValid()) {
        if (m_callerUid.size() >= 1024)
            m_callerUid.clear();
        m_callerUid.insert(sender, uid.value());
        return uid.value() == uint(::getuid());
    }
    // The caller has left before its call was read (one that waited for no reply), so the bus no
    // longer names its user. A session bus admits its own user's connections only, unless its
    // configuration was changed: the call is taken when the bus runs as this user.
    if (uid.error().name() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return false;
    const auto busUid = bus->serviceUid(QStringLiteral("org.freedesktop.DBus"));
    return busUid.isValid() && busUid.value() == uint(::getuid());
}

bool ScriptingService::takeCallToken()
{
    if (!m_tokenClock.isValid())
        m_tokenClock.start();
    m_tokens = std::min<double>(kCallBurst, m_tokens + m_tokenClock.restart() * kCallsPerSecond / 1000.0);
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

void ScriptingService::dispatch(const QString &method, const QStringList &args)
{
    if (!callerIsOwnUser()) {
        // A flood of them is not logged call by call.
        if (m_refusalsLogged < 5 && ++m_refusalsLogged)
            qCWarning(lcPlatform).noquote()
                << "A scripting call from another user, or from a caller of unknown user, was refused:"
                << method;
        sendErrorReply(QDBusError::AccessDenied,
                       QStringLiteral("Only the user running Quillet may call it."));
        return;
    }
    if (!takeCallToken()) {
        sendErrorReply(QStringLiteral("org.quillet.Quillet.Error.TooManyCalls"),
                       QStringLiteral("More than %1 calls a second: this call was refused; try again later.")
                           .arg(kCallsPerSecond));
        return;
    }
    for (const QString &arg : args) {
        if (arg.size() > kMaxTextBytes || arg.toUtf8().size() > kMaxTextBytes) {
            sendErrorReply(QStringLiteral("org.quillet.Quillet.Error.TextTooLong"),
                           QStringLiteral("A text of more than %1 bytes was refused.").arg(kMaxTextBytes));
            return;
        }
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

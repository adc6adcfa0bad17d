#include "platform/ScriptingService.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/DBusLimits.h"
#include "platform/PlatformLog.h"

#include <algorithm>

#include <unistd.h>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kErrorPrefix = QStringLiteral("org.quillet.Quillet.Error.");

QDBusMessage busCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
    call.setArguments(arguments);
    return call;
}

uint ownUser()
{
    return uint(::getuid());
}

} // namespace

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
    m_clock.start();
    m_takeBackTimer.setSingleShot(true);
    connect(&m_takeBackTimer, &QTimer::timeout, this, &ScriptingService::takeBack);
    m_runTimer.setSingleShot(true);
    connect(&m_runTimer, &QTimer::timeout, this, &ScriptingService::runSlice);
}

ScriptingService::~ScriptingService()
{
    release();
}

QDBusConnection ScriptingService::openConnection()
{
    // Each connection gets a name of its own: a dropped one cannot be opened again under its name.
    static int made = 0;
    const QString name = QStringLiteral("quillet-scripting-%1").arg(++made);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return bus;
    }
    DBusLimits::apply(bus, kMaxMessageBytes, kMaxQueuedBytes);
    bus.connect(QString(), kLocalPath, kLocalInterface, QStringLiteral("Disconnected"), this,
                SLOT(busDisconnected()));
    bus.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameLost"), this,
                SLOT(busNameLost(QString)));
    bus.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameAcquired"), this,
                SLOT(busNameAcquired(QString)));
    bus.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
                SLOT(busNameOwnerChanged(QString, QString, QString)));
    bus.registerObject(objectPath(), this);
    return bus;
}

void ScriptingService::closeConnection(QDBusConnection &bus)
{
    const QString name = bus.name();
    if (name.isEmpty())
        return;
    if (bus.isConnected())
        bus.unregisterObject(objectPath());
    bus = QDBusConnection(QString());
    // Calls still waiting keep the old connection until they are answered; nothing more arrives on it.
    QDBusConnection::disconnectFromBus(name);
}

bool ScriptingService::claim()
{
    if (m_claimed)
        return true;
    QDBusConnection bus = openConnection();
    if (!bus.isConnected())
        return false;
    // No queueing and no replacement: the first program keeps the name, a second start learns it
    // is not alone.
    const auto reply =
        bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        closeConnection(bus);
        return false;
    }
    m_bus = bus;
    m_claimed = true;
    // Asked now, so that the calls of a caller that has left are settled at once (settleLeft).
    askBusUser([] {});
    return true;
}

void ScriptingService::release()
{
    if (!m_claimed)
        return;
    m_claimed = false;
    m_takingBack = false;
    m_takeBackTimer.stop();
    if (m_bus.isConnected())
        m_bus.interface()->unregisterService(serviceName());
    closeConnection(m_bus);
}

bool ScriptingService::isCurrentConnection() const
{
    // A signal of a connection given up already says nothing about the one in use.
    return !calledFromDBus() || connection().name() == m_bus.name();
}

void ScriptingService::busDisconnected()
{
    if (!m_claimed || m_bus.isConnected() || m_takeBackTimer.isActive())
        return;
    qCWarning(lcPlatform).noquote()
        << "The scripting entry's connection to the session bus was dropped; it is made again.";
    takeBack();
}

void ScriptingService::busNameLost(const QString &name)
{
    if (!m_claimed || name != serviceName() || !isCurrentConnection() || m_takingBack)
        return;
    qCWarning(lcPlatform).noquote() << "The scripting entry lost the bus name" << name
                                    << "; it takes it back.";
    takeBack();
}

void ScriptingService::busNameAcquired(const QString &name)
{
    if (!m_takingBack || name != serviceName() || !isCurrentConnection())
        return;
    m_takingBack = false;
    m_takeBackAttempts = 0;
    platformLogInfo(QStringLiteral("The scripting entry answers on the session bus again."));
}

void ScriptingService::takeBack()
{
    if (!m_claimed)
        return;
    m_takeBackTimer.stop();
    closeConnection(m_bus);
    m_bus = openConnection();
    if (!m_bus.isConnected()) {
        takeBackLater();
        return;
    }
    m_takingBack = true;
    // Queued behind whoever holds the name now (a second start that came in between): the name comes
    // back once that one has gone, and NameAcquired says so.
    constexpr uint kAllowQueueing = 0;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("RequestName"), {serviceName(), kAllowQueueing}),
                        kCallerCheckMs),
        this);
    const QString connectionName = m_bus.name();
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, connectionName](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (!m_takingBack || connectionName != m_bus.name())
                    return;
                const QDBusPendingReply<uint> reply = *finished;
                constexpr uint kPrimaryOwner = 1;
                constexpr uint kAlreadyOwner = 4;
                if (!reply.isValid()) {
                    takeBackLater();
                } else if (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner) {
                    m_takingBack = false;
                    m_takeBackAttempts = 0;
                    platformLogInfo(QStringLiteral("The scripting entry answers on the session bus again."));
                }
            });
}

void ScriptingService::takeBackLater()
{
    if (m_takeBackAttempts == 0)
        qCWarning(lcPlatform).noquote()
            << "The session bus cannot be reached for the scripting entry; it is tried again.";
    const int delayMs = std::min(30000, 500 << std::min(m_takeBackAttempts, 6));
    ++m_takeBackAttempts;
    m_takeBackTimer.start(delayMs);
}

ScriptingService::Caller &ScriptingService::callerOf(const QString &sender)
{
    const qint64 now = m_clock.elapsed();
    auto found = m_callers.find(sender);
    if (found == m_callers.end()) {
        if (m_callers.size() >= kMaxCallers) {
            // One that has its whole burst back loses nothing by being forgotten; else the one
            // seen longest ago. A caller whose user is being asked stays.
            auto forget = m_callers.end();
            for (auto it = m_callers.begin(); it != m_callers.end(); ++it) {
                if (it->asking)
                    continue;
                if (it->tokens + (now - it->refilledMs) * kCallsPerSecond / 1000.0 >= kCallBurst) {
                    forget = it;
                    break;
                }
                if (forget == m_callers.end() || it->seenMs < forget->seenMs)
                    forget = it;
            }
            if (forget != m_callers.end())
                m_callers.erase(forget);
        }
        found = m_callers.insert(sender, Caller{});
        found->refilledMs = now;
    }
    found->seenMs = now;
    return *found;
}

bool ScriptingService::takeCallToken(Caller &caller)
{
    const qint64 now = m_clock.elapsed();
    caller.tokens =
        std::min<double>(kCallBurst, caller.tokens + (now - caller.refilledMs) * kCallsPerSecond / 1000.0);
    caller.refilledMs = now;
    if (caller.tokens < 1)
        return false;
    caller.tokens -= 1;
    return true;
}

void ScriptingService::dispatch(const QString &method, const QStringList &args)
{
    // Every answer goes out later, through the connection the call came on.
    setDelayedReply(true);
    Call call{message(), connection(), method, args};
    const QString sender = call.message.service();
    Caller &caller = callerOf(sender);
    if (!takeCallToken(caller)) {
        refuse(call, kErrorPrefix + QStringLiteral("TooManyCalls"),
               QStringLiteral("More than %1 calls a second: this call was refused; try again later.")
                   .arg(kCallsPerSecond));
        return;
    }
    // Before the caller is looked into: a text refused here is let go at once.
    for (const QString &arg : args) {
        const qint64 bytes = arg.size() > kMaxTextBytes ? arg.size() : arg.toUtf8().size();
        if (bytes > kMaxTextBytes) {
            refuse(call, kErrorPrefix + QStringLiteral("TextTooLong"),
                   QStringLiteral("A text of more than %1 bytes was refused.").arg(kMaxTextBytes));
            return;
        }
        call.bytes += bytes;
    }
    if (caller.user && *caller.user != ownUser()) {
        refuseStranger(call);
        return;
    }
    if (!roomFor(sender, call.bytes)) {
        refuse(call, kErrorPrefix + QStringLiteral("Busy"),
               QStringLiteral("Quillet is busy with other callers; try again shortly."));
        return;
    }
    hold(sender, call.bytes);
    if (caller.user) {
        queue(sender, call);
        return;
    }
    caller.waiting << call;
    if (!caller.asking)
        askUser(sender);
}

int ScriptingService::heldOf(const QString &sender) const
{
    return m_heldBy.value(sender);
}

bool ScriptingService::roomFor(const QString &sender, qint64 bytes) const
{
    // A caller's first call has room kept for it; what a caller sends on top shares the room of the
    // bursts.
    if (m_bytesHeld + bytes > kMaxBytesHeld)
        return false;
    if (m_perCallMs > 0 && (m_callersHolding + m_moreCallsHeld + 1) * m_perCallMs > kMaxWaitMs)
        return false;
    return heldOf(sender) == 0 ? m_callersHolding < kMaxCallers : m_moreCallsHeld < kMaxMoreCallsHeld;
}

void ScriptingService::hold(const QString &sender, qint64 bytes)
{
    int &held = m_heldBy[sender];
    ++(held == 0 ? m_callersHolding : m_moreCallsHeld);
    ++held;
    m_bytesHeld += bytes;
}

void ScriptingService::unhold(const QString &sender, qint64 bytes)
{
    const auto found = m_heldBy.find(sender);
    if (found == m_heldBy.end())
        return;
    m_bytesHeld -= bytes;
    if (--*found > 0) {
        --m_moreCallsHeld;
        return;
    }
    --m_callersHolding;
    m_heldBy.erase(found);
}

int ScriptingService::held() const
{
    return m_callersHolding + m_moreCallsHeld + int(m_leftCalls.size());
}

void ScriptingService::queue(const QString &sender, const Call &call)
{
    std::deque<Call> &calls = m_ready[sender];
    if (calls.empty())
        m_turns.push_back(sender);
    calls.push_back(call);
    if (!m_runTimer.isActive())
        m_runTimer.start(0);
}

void ScriptingService::queueLeft(const Call &call)
{
    // Nobody waits for these: they run once every caller on the bus has had its turn, and past
    // their room they are dropped.
    if (m_leftCalls.size() >= std::size_t(kMaxLeftCallsHeld) || m_leftBytes + call.bytes > kMaxBytesHeld) {
        if (m_dropsLogged < 5 && ++m_dropsLogged)
            qCWarning(lcPlatform).noquote()
                << "A scripting call of a caller that had left the bus was dropped: too many wait.";
        refuse(call, kErrorPrefix + QStringLiteral("Busy"),
               QStringLiteral("Quillet is busy with other callers; try again shortly."));
        return;
    }
    m_leftBytes += call.bytes;
    m_leftCalls.push_back(call);
    if (!m_runTimer.isActive())
        m_runTimer.start(0);
}

void ScriptingService::moveToLeft(const QString &sender)
{
    const auto found = m_ready.find(sender);
    if (found == m_ready.end())
        return;
    const std::deque<Call> calls = std::exchange(*found, {});
    m_ready.erase(found);
    for (const Call &call : calls) {
        unhold(sender, call.bytes);
        queueLeft(call);
    }
}

void ScriptingService::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < kRunSliceMs) {
        if (!m_turns.empty()) {
            const QString sender = m_turns.front();
            m_turns.pop_front();
            const auto found = m_ready.find(sender);
            if (found == m_ready.end())
                continue; // it left; its calls went to the others that left
            const Call call = std::move(found->front());
            found->pop_front();
            if (found->empty())
                m_ready.erase(found);
            else
                m_turns.push_back(sender);
            unhold(sender, call.bytes);
            measureRun();
            run(call);
        } else if (!m_leftCalls.empty()) {
            const Call call = std::move(m_leftCalls.front());
            m_leftCalls.pop_front();
            m_leftBytes -= call.bytes;
            run(call);
        } else {
            return;
        }
    }
    if ((!m_turns.empty() || !m_leftCalls.empty()) && !m_runTimer.isActive())
        m_runTimer.start(0);
}

void ScriptingService::measureRun()
{
    // What a call of a caller on the bus takes until the next can run, the event loop's other work
    // between the slices with it; measured only while calls wait, so an idle while counts nothing.
    const qint64 now = m_clock.nsecsElapsed();
    if (m_lastRunNs >= 0) {
        const double gapMs = double(now - m_lastRunNs) / 1e6;
        m_perCallMs = m_perCallMs > 0 ? 0.9 * m_perCallMs + 0.1 * gapMs : gapMs;
    }
    m_lastRunNs = m_turns.empty() ? -1 : now;
}

void ScriptingService::refuseHeld(const QString &errorName, const QString &text)
{
    m_runTimer.stop();
    for (auto it = m_callers.begin(); it != m_callers.end(); ++it) {
        for (const Call &call : std::exchange(it->waiting, {}))
            refuse(call, errorName, text);
    }
    for (const std::deque<Call> &calls : std::as_const(m_ready)) {
        for (const Call &call : calls)
            refuse(call, errorName, text);
    }
    for (const Call &call : std::as_const(m_leftCalls))
        refuse(call, errorName, text);
    m_ready.clear();
    m_turns.clear();
    m_leftCalls.clear();
    m_heldBy.clear();
    m_callersHolding = m_moreCallsHeld = 0;
    m_bytesHeld = m_leftBytes = 0;
}

void ScriptingService::askUser(const QString &sender)
{
    // Any process on the bus may call in: only the user who runs the program is answered. The bus
    // is asked without waiting for it, and the calls wait meanwhile.
    m_callers[sender].asking = true;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("GetConnectionUnixUser"), {sender}), kCallerCheckMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sender](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isValid()) {
                    settle(sender, reply.value(), {});
                    return;
                }
                if (reply.error().name() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                    settle(sender, std::nullopt, reply.error().message());
                    return;
                }
                settleLeft(sender);
            });
}

void ScriptingService::settleLeft(const QString &sender)
{
    // The caller has left before its call was read (one that waited for no reply), so the bus no
    // longer names its user. A session bus admits its own user's connections only, unless its
    // configuration was changed: the call is taken when the bus runs as this user.
    askBusUser([this, sender] {
        settle(sender, m_busUser, QStringLiteral("the session bus did not say which user it runs as"));
    });
}

void ScriptingService::busNameOwnerChanged(const QString &name, const QString &oldOwner,
                                           const QString &newOwner)
{
    Q_UNUSED(oldOwner);
    // A connection's own name (":1.42") loses its owner once, when it leaves the bus. Its record is
    // dropped now, and calls of its that wait for the bus's answer are settled as that answer will
    // be: many callers that call once and leave would otherwise hold the room of the next.
    if (!newOwner.isEmpty() || !name.startsWith(QLatin1Char(':')))
        return;
    moveToLeft(name);
    const auto found = m_callers.find(name);
    if (found == m_callers.end())
        return;
    if (!found->asking) {
        m_callers.erase(found);
        return;
    }
    found->left = true;
    settleLeft(name);
}

void ScriptingService::askBusUser(const std::function<void()> &then)
{
    if (m_busUser) {
        then();
        return;
    }
    m_waitingForBusUser << then;
    if (m_waitingForBusUser.size() > 1)
        return;
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("GetConnectionUnixUser"), {kBusService}), kCallerCheckMs),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isValid())
            m_busUser = reply.value();
        const auto waiting = std::exchange(m_waitingForBusUser, {});
        for (const auto &next : waiting)
            next();
    });
}

void ScriptingService::settle(const QString &sender, std::optional<uint> user, const QString &failure)
{
    const auto found = m_callers.find(sender);
    if (found == m_callers.end())
        return;
    found->asking = false;
    if (user)
        found->user = user;
    const QList<Call> waiting = std::exchange(found->waiting, {});
    const bool left = found->left;
    if (left)
        m_callers.erase(found);
    for (const Call &call : waiting) {
        const bool runs = user && *user == ownUser();
        if (!runs || left)
            unhold(sender, call.bytes);
        if (!user)
            refuse(call, kErrorPrefix + QStringLiteral("Busy"),
                   QStringLiteral("Quillet could not learn who called (%1); try again.").arg(failure));
        else if (!runs)
            refuseStranger(call);
        else if (left)
            queueLeft(call);
        else
            queue(sender, call);
    }
}

void ScriptingService::refuse(const Call &call, const QString &errorName, const QString &text)
{
    call.bus.send(call.message.createErrorReply(errorName, text));
}

void ScriptingService::refuseStranger(const Call &call)
{
    // A flood of them is not logged call by call.
    if (m_refusalsLogged < 5 && ++m_refusalsLogged)
        qCWarning(lcPlatform).noquote()
            << "A scripting call from another user, or from a caller of unknown user, was refused:"
            << call.method;
    refuse(call, QDBusError::errorString(QDBusError::AccessDenied),
           QStringLiteral("Only the user running Quillet may call it."));
}

void ScriptingService::run(const Call &call)
{
    const bool hasResult = call.method != QLatin1String("Send") && call.method != QLatin1String("Activate");
    const bool tellsCut = call.method == QLatin1String("MakeStickyFromText");
    m_handler(call.method, call.args,
              [message = call.message, bus = call.bus, hasResult, tellsCut](const Reply &reply) mutable {
                  if (!reply.ok)
                      bus.send(message.createErrorReply(reply.errorName, reply.errorMessage));
                  else if (tellsCut)
                      bus.send(message.createReply(QVariantList{reply.value, reply.cut}));
                  else if (hasResult)
                      bus.send(message.createReply(reply.value));
                  else
                      bus.send(message.createReply());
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

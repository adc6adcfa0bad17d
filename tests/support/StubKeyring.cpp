#include "StubKeyring.h"

#include <QMutexLocker>

namespace QuilletTest {

namespace {

// A connection of the stub's own, so its calls and the program's never share a queue.
QDBusConnection stubBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("quillet-stub-keyring"));
}

} // namespace

StubKeyring::StubKeyring()
{
    m_thread.setObjectName(QStringLiteral("stub keyring"));
    m_thread.start();
    moveToThread(&m_thread);
}

StubKeyring::~StubKeyring()
{
    QDBusConnection bus = stubBus();
    bus.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
    QDBusConnection::disconnectFromBus(QStringLiteral("quillet-stub-keyring"));
    m_thread.quit();
    m_thread.wait();
}

bool StubKeyring::install()
{
    // Registered from the stub's own thread, where the bus delivers its calls.
    bool installed = false;
    QMetaObject::invokeMethod(
        this,
        [this, &installed] {
            QDBusConnection bus = stubBus();
            installed = bus.registerService(QStringLiteral("org.freedesktop.secrets")) &&
                        bus.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        },
        Qt::BlockingQueuedConnection);
    return installed;
}

bool StubKeyring::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    ++m_calls;
    QMutexLocker lock(&m_mutex);
    if (m_refusing)
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
    else
        m_waiting << message;
    return true;
}

void StubKeyring::refuseFromNowOn()
{
    QMutexLocker lock(&m_mutex);
    m_refusing = true;
    QDBusConnection bus = stubBus();
    for (const QDBusMessage &message : std::as_const(m_waiting))
        bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
    m_waiting.clear();
}

void StubKeyring::holdFromNowOn()
{
    QMutexLocker lock(&m_mutex);
    m_refusing = false;
}

} // namespace QuilletTest

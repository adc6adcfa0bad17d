/*
 * Plays the keyring service from a thread with its own event loop, so D-Bus calls arrive in
 * handleMessage() while a test thread blocks. m_mutex guards the mode and the list of held calls
 * between the two threads, and m_called wakes a test that waits for the count to rise.
 */
#include "StubKeyring.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace QuilletTest {

namespace {

// A connection of the stub's own, so its calls and the program's never share a queue.
QDBusConnection stubBus()
{
    // Qt returns the same connection for the same name until disconnectFromBus().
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
    // Blocking until the lambda has run keeps the captured local valid; called from m_thread
    // itself, this would deadlock.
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
    QMutexLocker lock(&m_mutex);
    ++m_calls;
    m_called.wakeAll();
    if (m_refusing)
        connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
    else
        m_waiting << message;
    // True tells Qt the call is dealt with, so it sends no error reply of its own and a held
    // caller goes on waiting.
    return true;
}

void StubKeyring::refuseFromNowOn()
{
    // One lock covers the switch and the replies, so a call is either in m_waiting here or sees
    // m_refusing later.
    QMutexLocker lock(&m_mutex);
    m_refusing = true;
    QDBusConnection bus = stubBus();
    for (const QDBusMessage &message : std::as_const(m_waiting))
        bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
    m_waiting.clear();
}

bool StubKeyring::waitForCallsPast(int count, int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    // With count 2 this returns at the third call; the deadline covers the whole wait, so earlier
    // wake-ups do not extend it.
    while (m_calls <= count) {
        if (!m_called.wait(&m_mutex, deadline))
            return m_calls > count;
    }
    return true;
}

void StubKeyring::holdFromNowOn()
{
    QMutexLocker lock(&m_mutex);
    m_refusing = false;
}

} // namespace QuilletTest

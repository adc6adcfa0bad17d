#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace QuilletTest {

// A keyring service on the session bus that takes every call and answers none, until told to
// refuse them all. It lives on a thread of its own, so it goes on taking calls while the program's
// main thread waits for the keyring.
class StubKeyring final : public QDBusVirtualObject
{
public:
    StubKeyring();
    ~StubKeyring() override;

    // Claims "org.freedesktop.secrets" on the session bus; false when the bus refuses.
    bool install();
    // Every call waiting so far, and every later one, gets an AccessDenied error "refused".
    void refuseFromNowOn();
    // Later calls are taken and left unanswered again.
    void holdFromNowOn();
    int calls() const { return m_calls; }
    // Waits (on the calling thread, no event loop) until more than `count` calls came; false when
    // `ms` passed first.
    bool waitForCallsPast(int count, int ms);

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &) const override { return QString(); }

private:
    QThread m_thread;
    QMutex m_mutex;
    bool m_refusing = false;
    QList<QDBusMessage> m_waiting;
    QWaitCondition m_called;
    std::atomic<int> m_calls{0};
};

} // namespace QuilletTest

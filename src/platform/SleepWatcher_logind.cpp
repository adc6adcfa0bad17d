/*
 * Turns logind's PrepareForSleep signal into powerMessage() and holds the delay inhibitor that
 * makes logind wait before the system sleeps. The constructor subscribes first and asks for an
 * inhibitor only when that worked. Announcements pass a sender check before they are emitted. The
 * signal handler neither releases nor retakes the inhibitor: that is left to callers of
 * releaseInhibitor() and takeInhibitor().
 */
#include "platform/PlatformLog.h"
#include "platform/SleepWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// Said once per run in the trace log.
void logOnce(const QString &text)
{
    // One flag serves all texts: after the first message, a different one is dropped too.
    static bool said = false;
    if (!said)
        platformLogInfo(text);
    said = true;
}

} // namespace

struct SleepWatcher::Private
{
    QDBusConnection bus = QDBusConnection::systemBus();
    bool watching = false;
    QDBusUnixFileDescriptor inhibitor;
};

SleepWatcher::SleepWatcher(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    if (!d->bus.isConnected()) {
        logOnce(QStringLiteral("No system bus: sleep and wake are not watched."));
        return;
    }
    d->watching = d->bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                                 SLOT(onPrepareForSleep(bool, QDBusMessage)));
    if (!d->watching) {
        logOnce(QStringLiteral("Sleep and wake cannot be watched."));
        return;
    }
    takeInhibitor();
}

// Defined here because unique_ptr needs the complete Private to delete it; this also closes a held
// descriptor and so ends the delay.
SleepWatcher::~SleepWatcher() = default;

bool SleepWatcher::available() const
{
    return d->watching;
}

bool SleepWatcher::holdsInhibitor() const
{
    return d->inhibitor.isValid();
}

void SleepWatcher::takeInhibitor()
{
    // One inhibitor at a time: a second call while one is held changes nothing.
    if (!d->watching || d->inhibitor.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Quillet")
         << QStringLiteral("Stopping the network connections") << QStringLiteral("delay");
    // Blocks the caller for up to 5000 ms. On an error reply the descriptor stays invalid, which
    // holdsInhibitor() reports.
    const QDBusReply<QDBusUnixFileDescriptor> reply = d->bus.call(call, QDBus::Block, 5000);
    if (reply.isValid())
        d->inhibitor = reply.value();
}

void SleepWatcher::releaseInhibitor()
{
    // Closing our copy of the descriptor ends the delay.
    d->inhibitor = QDBusUnixFileDescriptor();
}

void SleepWatcher::onPrepareForSleep(bool start, const QDBusMessage &message)
{
    // Only the owner of logind's name speaks for the system.
    const auto owner = d->bus.interface()->serviceOwner(kService);
    // Both sides are unique bus names (such as ":1.5"), not the well-known name, so they can be
    // compared directly.
    if (!owner.isValid() || owner.value() != message.service())
        return;
    emit powerMessage(start ? kWillSleep : kHasPoweredOn);
}

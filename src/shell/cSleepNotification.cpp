// Stops the network side before the system sleeps and starts it again after power-on.
#include "shell/cSleepNotification.h"

#include "platform/SleepWatcher.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"

cSleepNotification::cSleepNotification(SleepWatcher *watcher, QObject *parent)
    : QObject(parent), m_watcher(watcher)
{
    setObjectName(QStringLiteral("cSleepNotification"));
    if (m_watcher) {
        connect(m_watcher, &SleepWatcher::powerMessage, this, [this](qint64 message) {
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [&] { Event_Sleep(message); });
        });
    }
}

void cSleepNotification::step(const QString &name, const std::function<void()> &f)
{
    // A step whose service is not connected is skipped.
    if (!f)
        return;
    m_steps << name;
    f();
}

bool cSleepNotification::Event_Sleep(qint64 message)
{
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    // The whole 64-bit value is compared: a number with an upper bit set matches nothing.
    if (message == 0xE0000280LL) {
        m_steps.clear();
        step(QStringLiteral("iServerQuit"), p.iServerQuit);
        step(QStringLiteral("gQLSServerQuit"), p.gQLSServerQuit);
        step(QStringLiteral("gBonjourUnregister"), p.gBonjourUnregister);
        step(QStringLiteral("BackgroundQuit"), [] { gBackgroundJob::BackgroundQuit(); });
        // The network side is down: the system may sleep now.
        if (m_watcher)
            m_watcher->releaseInhibitor();
    } else if (message == 0xE0000300LL) {
        m_steps.clear();
        step(QStringLiteral("gBonjourInit"), p.gBonjourInit);
        step(QStringLiteral("gBonjourRegister"), p.gBonjourRegister);
        step(QStringLiteral("QLSInfoLoaderInit"), [] { gBackgroundJob::QLSInfoLoaderInit(); });
        step(QStringLiteral("iServerInit"), p.iServerInit);
        step(QStringLiteral("gQLSServerInit"), p.gQLSServerInit);
        step(QStringLiteral("gQLSSInit"), p.gQLSSInit);
        step(QStringLiteral("BackgroundInit"), [] { gBackgroundJob::BackgroundInit(); });
        if (m_watcher)
            m_watcher->takeInhibitor();
    }
    return false;
}

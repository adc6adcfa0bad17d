#pragma once

#include <QObject>
#include <QStringList>

class SleepWatcher;

// The receiver of the system's sleep and power-on messages: stops the online server client, the
// sub-server client, the local-network service and the background scheduler before sleep, and
// starts them again in start-up order after power-on.
class cSleepNotification final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cSleepNotification)

public:
    // With a watcher the system's messages arrive by themselves; without one (tests) only
    // Event_Sleep calls act.
    explicit cSleepNotification(SleepWatcher *watcher, QObject *parent = nullptr);

    // Carries out the action of one power message; always false.
    bool Event_Sleep(qint64 message);

    // The steps of the last Event_Sleep, in order (trace and tests).
    QStringList stepsRun() const { return m_steps; }

private:
    void step(const QString &name, const std::function<void()> &f);

    SleepWatcher *m_watcher = nullptr;
    QStringList m_steps;
};

#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Notices volumes being mounted and unmounted: the mounted roots are compared every 3 s and a
// change is reported once.
class VolumeWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VolumeWatcher)

public:
    using Source = std::function<QStringList()>;
    // Without a source the system's mounted volumes are read.
    explicit VolumeWatcher(QObject *parent = nullptr, Source source = {}, int periodMs = 3000);

    static QStringList mountedRoots();
    // Compares now (the timer calls it too).
    void check();

signals:
    void volumesChanged();

private:
    Source m_source;
    QStringList m_roots;
    QTimer m_timer;
};

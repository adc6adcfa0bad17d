/*
 * Polls the list of mounted roots on a timer and signals when it differs from the one kept.
 */
#include "platform/VolumeWatcher.h"

#include <QStorageInfo>

VolumeWatcher::VolumeWatcher(QObject *parent, Source source, int periodMs)
    : QObject(parent), m_source(source ? std::move(source) : Source(&VolumeWatcher::mountedRoots))
{
    // The first reading is the starting point: volumes already mounted are not reported.
    m_roots = m_source();
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, &VolumeWatcher::check);
    m_timer.start();
}

QStringList VolumeWatcher::mountedRoots()
{
    QStringList roots;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes)
        roots << volume.rootPath();
    roots.sort();
    return roots;
}

void VolumeWatcher::check()
{
    QStringList roots = m_source();
    roots.sort();
    if (roots == m_roots)
        return;
    // Stored before the signal, so a slot that calls check() does not report the same change
    // again.
    m_roots = roots;
    emit volumesChanged();
}

#pragma once

#include <QList>
#include <QString>

// The mounted volumes as the music player sync sees them: the start-up volume ("/") first, then
// every other ready volume in the system's order. Network file systems are left out: a share that
// stopped answering would freeze whoever looks at it.
struct MountedVolume
{
    QString root;
    QString displayName;
    // readable, writable and not mounted read-only
    bool accessible = false;
};

namespace MountedVolumes {

QList<MountedVolume> list();
// True for a file system type that lives on another computer.
bool isNetworkType(const QByteArray &type);

} // namespace MountedVolumes

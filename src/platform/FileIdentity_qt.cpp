#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QFileInfo>

// Without the system's file numbers: a file replaced by one of the same size and time is not told
// apart here.
FileIdentity FileIdentity::of(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    FileIdentity identity;
    identity.exists = true;
    identity.size = info.size();
    identity.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    identity.regular = info.isFile();
    return identity;
}

FileIdentity FileIdentity::at(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return of(path);
    FileIdentity identity;
    identity.exists = true;
    identity.link = true;
    return identity;
}

FileIdentity FileIdentity::ofOpen(int)
{
    return {};
}

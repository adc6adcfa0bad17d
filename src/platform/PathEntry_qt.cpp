#include "platform/PathEntry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

// Without the system's own calls: Qt tells a link apart, but a file replaced by one of the same size
// and time is not told apart here.
PathEntry PathEntry::at(const QString &path)
{
    PathEntry entry;
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return entry;
    if (info.isSymLink())
        entry.kind = Kind::Link;
    else if (info.isFile())
        entry.kind = Kind::File;
    else if (info.isDir())
        entry.kind = Kind::Folder;
    else
        entry.kind = Kind::Other;
    entry.size = info.size();
    entry.modified = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return entry;
}

QString PathEntry::touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) ||
        !file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime))
        return file.errorString();
    return {};
}

/*
 * Reads what stands at a path with a single lstat and sets a file's time with a single utimensat,
 * neither opening the file nor following a link at the path's end. A failed lookup leaves device,
 * node, size and modified at zero, so only kind tells its outcome.
 */
#include "platform/PathEntry.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

PathEntry PathEntry::at(const QString &path)
{
    PathEntry entry;
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // The empty path is tested first, since errno is not set for it.
        entry.kind = path.isEmpty() || errno == ENOENT ? Kind::None : Kind::Unknown;
        return entry;
    }
    if (S_ISREG(st.st_mode))
        entry.kind = Kind::File;
    else if (S_ISLNK(st.st_mode))
        entry.kind = Kind::Link;
    else if (S_ISDIR(st.st_mode))
        entry.kind = Kind::Folder;
    else
        entry.kind = Kind::Other;
    entry.device = quint64(st.st_dev);
    entry.node = quint64(st.st_ino);
    entry.size = qint64(st.st_size);
    entry.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return entry;
}

QString PathEntry::touch(const QString &path)
{
    // Both times now; no descriptor, so a pipe put there meanwhile cannot hold the caller.
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, AT_SYMLINK_NOFOLLOW) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

/*
 * Fills a FileIdentity from a single stat call, by path with links followed, by path without, or
 * by open descriptor. An empty path, a negative descriptor or a failed call gives the default
 * identity, whose exists is false.
 */
#include "platform/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

FileIdentity identityOf(const struct stat &st)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = quint64(st.st_dev);
    identity.node = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    // Widened before multiplying, so a 32-bit time_t cannot overflow; 2 s and 5 ns give
    // 2000000005.
    identity.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    identity.regular = S_ISREG(st.st_mode);
    identity.link = S_ISLNK(st.st_mode);
    identity.permissions = int(st.st_mode & 07777);
    return identity;
}

} // namespace

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

FileIdentity FileIdentity::at(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

FileIdentity FileIdentity::ofOpen(int descriptor)
{
    struct stat st;
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return {};
    return identityOf(st);
}

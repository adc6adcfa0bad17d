/*
 * Appends to one open file and reports failures as text. open() sets the descriptor, path and
 * device and inode numbers only once its checks have passed; append() writes and syncs through the
 * descriptor, and stillAtPath() compares the numbers with what the path names now. A failed
 * append() closes the file, so open() must succeed again before the next one.
 */
#include "platform/AppendFile.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run before any other call that could change it; open() builds its text
// ahead of the check and the closing.
QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 \"%2\": %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Brings the entry of a file just made in folderPath to the disk. Empty on success.
QString syncFolder(const QString &folderPath)
{
    const int dir = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    const QString error =
        synced ? QString() : systemError(dir < 0 ? "cannot open" : "cannot sync", folderPath);
    if (dir >= 0)
        ::close(dir);
    return error;
}

} // namespace

void AppendFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_name.clear();
}

QString AppendFile::open(const QString &path, bool *notOwn)
{
    close();
    if (notOwn)
        *notOwn = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    // Asked before the open, since O_CREAT hides whether the file was there. Only ENOENT counts as
    // new.
    const bool isNew = ::lstat(name.constData(), &before) != 0 && errno == ENOENT;
    const auto refuse = [notOwn](const QString &why) {
        if (notOwn)
            *notOwn = true;
        return why;
    };
    const int fd =
        ::open(name.constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        const QString error = systemError("cannot open", path);
        // A link (not followed), a pipe nobody reads (not waited on), a folder.
        QString why;
        return PlainFile::check(path, &why) == PlainFile::Status::NotRegular ? refuse(why) : error;
    }
    if (const QString why = PlainFile::notOwn(fd, path); !why.isEmpty()) {
        ::close(fd);
        return refuse(why);
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const QString error = systemError("cannot read the state of", path);
        ::close(fd);
        return error;
    }
    if (isNew) {
        if (const QString error = syncFolder(QFileInfo(path).absolutePath()); !error.isEmpty()) {
            ::close(fd);
            return error;
        }
    }
    m_fd = fd;
    m_path = path;
    m_name = name;
    m_device = quint64(opened.st_dev);
    m_inode = quint64(opened.st_ino);
    return {};
}

bool AppendFile::stillAtPath() const
{
    struct stat now;
    // An inode number is unique only within its file system, so the device must match too.
    return m_fd >= 0 && ::lstat(m_name.constData(), &now) == 0 && quint64(now.st_dev) == m_device &&
           quint64(now.st_ino) == m_inode;
}

QString AppendFile::append(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // write() may take only a part: if 6 of 10 bytes go out, the next round offers the last 4.
        // An interrupted call is repeated.
        const ssize_t step = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            const QString error = systemError("cannot write", m_path);
            close();
            return error;
        }
        written += step;
    }
    // fdatasync may skip metadata such as times, but it does bring the new file length to the
    // disk.
    if (::fdatasync(m_fd) != 0) {
        const QString error = systemError("cannot sync", m_path);
        close();
        return error;
    }
    return {};
}

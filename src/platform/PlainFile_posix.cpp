/*
 * Looks at and reads files whose names may hold something unexpected, deciding from a stat
 * structure rather than from the name. Two helpers turn such a structure into a reason, empty
 * meaning no objection; check feeds them from lstat, while read, notOwn and narrowPermissions use
 * fstat on an open descriptor, so the verdict is about the very file in hand. When its open fails
 * for a reason other than ENOENT, read falls back on check to learn what stood in the way.
 */
#include "platform/PlainFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {

namespace {

// Reads errno, so it has to be called before another system call can change it.
QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 \"%2\": %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

QString notRegular(const struct stat &st, const QString &path)
{
    const char *what = S_ISREG(st.st_mode)   ? nullptr
                       : S_ISLNK(st.st_mode) ? "a link"
                       : S_ISDIR(st.st_mode) ? "a folder"
                                             : "a pipe, a socket or a device";
    if (!what)
        return {};
    return QStringLiteral("\"%1\" is %2, not a file of Quillet's own, and is left as it is")
        .arg(path, QLatin1String(what));
}

// The kind is settled first, because a folder usually has a link count above 1 and would otherwise
// be reported as a hard link.
QString notOwnFile(const struct stat &st, const QString &path)
{
    if (const QString why = notRegular(st, path); !why.isEmpty())
        return why;
    const char *what = st.st_uid != ::geteuid() ? "belongs to another user"
                       : st.st_nlink != 1       ? "has another name too (a hard link)"
                                                : nullptr;
    if (!what)
        return {};
    return QStringLiteral("\"%1\" %2, not a file of Quillet's own, and is left as it is")
        .arg(path, QLatin1String(what));
}

} // namespace

QString notOwn(int descriptor, const QString &path)
{
    struct stat st;
    if (::fstat(descriptor, &st) != 0)
        return systemError("cannot read the state of", path);
    return notOwnFile(st, path);
}

Status check(const QString &path, QString *error, QString *notOwn)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // ENOTDIR means that a part of the way is not a folder, so nothing can stand at path.
        if (errno == ENOENT || errno == ENOTDIR)
            return Status::Missing;
        if (error)
            *error = systemError("cannot read the state of", path);
        return Status::Failed;
    }
    if (const QString why = notRegular(st, path); !why.isEmpty()) {
        if (error)
            *error = why;
        return Status::NotRegular;
    }
    // A file of another user or with a second name still gives Ok; the caller has to look at
    // notOwn.
    if (notOwn)
        *notOwn = notOwnFile(st, path);
    return Status::Ok;
}

// Only takes bits away: with permissions 0600 a file at 0644 becomes 0600, while one at 0400 stays
// so and fchmod is not called.
QString narrowPermissions(const QString &path, int permissions)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemError("cannot open", path);
    struct stat st;
    QString error;
    if (::fstat(fd, &st) != 0)
        error = systemError("cannot read the state of", path);
    else if (const QString why = notRegular(st, path); !why.isEmpty())
        error = why;
    else if (const mode_t narrowed = st.st_mode & mode_t(permissions) & 07777;
             narrowed != (st.st_mode & 07777) && ::fchmod(fd, narrowed) != 0)
        error = systemError("cannot change the permissions of", path);
    ::close(fd);
    return error;
}

Contents read(const QString &path, qint64 maxBytes)
{
    Contents contents;
    // Neither a link followed nor a pipe waited on: the state of what was opened decides.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            contents.status = Status::Missing;
            return contents;
        }
        // Built before check runs, as its lstat can overwrite errno. Where check finds a regular
        // file, such as one this user may not read, this text is what the caller gets.
        const QString error = systemError("cannot open", path);
        contents.status = check(path, &contents.error);
        if (contents.status != Status::NotRegular && contents.status != Status::Missing) {
            contents.status = Status::Failed;
            contents.error = error;
        }
        return contents;
    }
    const auto done = [fd, &contents](Status status, const QString &error) {
        ::close(fd);
        contents.status = status;
        contents.error = error;
        return contents;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return done(Status::Failed, systemError("cannot read the state of", path));
    if (const QString why = notRegular(st, path); !why.isEmpty())
        return done(Status::NotRegular, why);
    const QString tooLarge = QStringLiteral("\"%1\" is larger than %2 bytes.").arg(path).arg(maxBytes);
    if (qint64(st.st_size) > maxBytes)
        return done(Status::TooLarge, tooLarge);
    // Read at its size, and on while it grows, up to one byte past the limit.
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    // With maxBytes 10 and a file of 3 bytes the buffer starts at 4. If the file grows to fill it,
    // min(11, 4 * 2 + 4096) makes it 11, and an eleventh byte read ends in TooLarge. The spare
    // byte lets a file that has not grown reach the zero read without a resize.
    for (;;) {
        if (got == data.size()) {
            if (got > maxBytes)
                return done(Status::TooLarge, tooLarge);
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(data.size()) * 2 + 4096)));
        }
        const ssize_t step = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return done(Status::Failed, systemError("cannot read", path));
        if (step == 0)
            break;
        got += step;
    }
    if (got > maxBytes)
        return done(Status::TooLarge, tooLarge);
    data.truncate(got);
    contents.data = std::move(data);
    contents.notOwn = notOwnFile(st, path);
    return done(Status::Ok, QString());
}

} // namespace PlainFile

#include "platform/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio> // renameat2 and its flags, where the C library has them
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplaceFile {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray randomPart()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part(kRandomChars, Qt::Uninitialized);
    for (char &c : part)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))];
    return part;
}

enum class Put
{
    Done,
    NothingThere,   // the swap found no file at the path
    SomethingThere, // a rename that must not replace found one
    CannotSwap,     // the file system (or the system) does not swap files
    Failed
};

Put unsupportedOr(Put failed)
{
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Put::CannotSwap : failed;
}

Put swap(const char *from, const char *to)
{
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
        return Put::Done;
    return errno == ENOENT ? Put::NothingThere : unsupportedOr(Put::Failed);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    errno = ENOSYS;
    return Put::CannotSwap;
#endif
}

Put renameIfFree(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return Put::Done;
    return errno == EEXIST ? Put::SomethingThere : unsupportedOr(Put::Failed);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    errno = ENOSYS;
    return Put::CannotSwap;
#endif
}

// Writes size bytes whole to fd. Empty on success, else the system's reason.
QString writeAll(int fd, const char *bytes, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t step = ::write(fd, bytes + done, size_t(size - done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return step == 0 ? QStringLiteral("Nothing could be written") : systemError();
        done += step;
    }
    return {};
}

QString sync(int fd)
{
    // A file system that cannot sync (EINVAL) has nothing to sync.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return systemError();
    return {};
}

// Writes bytes whole to fd and syncs them. Empty on success, else the system's reason.
QString writeAndSync(int fd, const QByteArray &bytes)
{
    if (QString error = writeAll(fd, bytes.constData(), bytes.size()); !error.isEmpty())
        return error;
    return sync(fd);
}

// Copies what fd reads to the file open as copy, and syncs it.
QString copyAndSync(int fd, int copy)
{
    char block[64 * 1024];
    for (;;) {
        const ssize_t step = ::read(fd, block, sizeof block);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return systemError();
        if (step == 0)
            return sync(copy);
        if (QString error = writeAll(copy, block, qsizetype(step)); !error.isEmpty())
            return error;
    }
}

} // namespace

QString temporaryPrefix(const QString &fileName)
{
    return fileName + QStringLiteral(".quillet-save-");
}

namespace {

// A new file beside the path, named with the program's mark, open for writing, made with mode.
struct Temporary
{
    QString path;
    QByteArray name;
    int fd = -1;
};

Temporary makeTemporary(const QString &prefix, mode_t mode)
{
    Temporary made;
    for (int attempt = 0; made.fd < 0 && attempt < 100; ++attempt) {
        made.path = prefix + QString::fromLatin1(randomPart());
        made.name = QFile::encodeName(made.path);
        made.fd = ::open(made.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (made.fd < 0 && errno != EEXIST)
            break;
    }
    return made;
}

// A second name beside the path for what stands there (a hard link, a link not followed); empty when
// the file system has none to give, with errno saying why (ENOENT: nothing stands there).
QString secondName(const QByteArray &name, const QString &prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = prefix + QString::fromLatin1(randomPart());
        if (::linkat(AT_FDCWD, name.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), 0) == 0)
            return aside;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// A copy beside the path of the regular file that stands there, synced, when it is not expected; its
// path is empty when it is the expected one or nothing stands there. A link or a special file there is
// not read: the rename replaces it. Looked at again after the copy, up to a few times, so what the
// rename replaces is the expected version or one copied.
struct Copied
{
    QString error;
    QString aside;
};

Copied copyUnexpected(const QByteArray &name, const QString &prefix, const FileIdentity &expected)
{
    Copied copied;
    const QString path = QFile::decodeName(name);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Looked at without opening it: the look is the last step before the rename, and the shorter
        // it is, the less can come between.
        const FileIdentity standing = FileIdentity::at(path);
        if (!standing.exists || !standing.regular || standing == expected)
            return copied;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno != ENOENT && errno != ELOOP)
                copied.error = systemError();
            return copied;
        }
        const FileIdentity there = FileIdentity::ofOpen(fd);
        struct stat st;
        if (there == expected || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return copied;
        }
        if (!copied.aside.isEmpty())
            ::unlink(QFile::encodeName(copied.aside).constData());
        copied.aside.clear();
        const Temporary copy = makeTemporary(prefix, 0600);
        if (copy.fd < 0) {
            copied.error = systemError();
            ::close(fd);
            return copied;
        }
        ::fchmod(copy.fd, st.st_mode & 07777);
        copied.error = copyAndSync(fd, copy.fd);
        ::close(fd);
        ::close(copy.fd);
        if (!copied.error.isEmpty()) {
            ::unlink(copy.name.constData());
            return copied;
        }
        copied.aside = copy.path;
        // It is what stands there still, or the next attempt copies the newer one.
        if (FileIdentity::at(path) == there)
            return copied;
    }
    return copied;
}

} // namespace

Outcome write(const QString &path, const QByteArray &bytes, const Options &options)
{
    Outcome outcome;
    const QFileInfo target(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    // What stands at the path itself: a link there is replaced, so its target's permissions are not
    // looked at.
    const bool existed = ::lstat(name.constData(), &before) == 0 && S_ISREG(before.st_mode);
    const bool narrowed = options.permissions >= 0;
    const mode_t permissions = existed && narrowed ? before.st_mode & mode_t(options.permissions) & 07777
                               : existed           ? before.st_mode & 07777
                               : narrowed          ? mode_t(options.permissions) & 07777
                                                   : 0;
    // Until it has the permissions of the file it replaces, nobody else can read it.
    const mode_t createMode = existed || narrowed ? 0600 : 0666;

    const QString prefix = target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target.fileName());
    Temporary made = makeTemporary(prefix, createMode);
    if (made.fd < 0) {
        outcome.error = systemError();
        return outcome;
    }
    const QString &temporary = made.path;
    const QByteArray &temporaryName = made.name;
    int &fd = made.fd;
    const auto fail = [&](const QString &error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryName.constData());
        outcome.error = error;
        return outcome;
    };
    if (existed || narrowed)
        ::fchmod(fd, permissions); // a file the user made private stays so
    if (const QString error = writeAndSync(fd, bytes); !error.isEmpty())
        return fail(error);
    // The rename keeps the file's number, size and time.
    outcome.written = FileIdentity::ofOpen(fd);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(systemError());

    Put put = Put::CannotSwap;
    if (options.mode == Mode::ShowReplaced) {
        // A file that arrives between the two tries is swapped out by the next one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            put = swap(temporaryName.constData(), name.constData());
            if (put == Put::Done) {
                outcome.replaced = temporary;
                outcome.replacedIdentity = FileIdentity::at(temporary);
                return outcome;
            }
            if (put != Put::NothingThere)
                break;
            put = renameIfFree(temporaryName.constData(), name.constData());
            if (put != Put::SomethingThere)
                break;
        }
        if (put == Put::Done)
            return outcome;
        if (put != Put::CannotSwap)
            return fail(systemError());
        // No swap here (a FUSE or network file system): what stands there is kept by a second name
        // made right before the rename, or where there are no hard links, copied when it is not the
        // version expected.
        QString aside = secondName(name, prefix);
        if (aside.isEmpty() && errno != ENOENT) {
            const Copied copied = copyUnexpected(name, prefix, options.expected);
            if (!copied.error.isEmpty())
                return fail(copied.error);
            aside = copied.aside;
        }
        if (::rename(temporaryName.constData(), name.constData()) != 0) {
            const QString error = systemError();
            if (!aside.isEmpty())
                ::unlink(QFile::encodeName(aside).constData());
            return fail(error);
        }
        if (!aside.isEmpty()) {
            outcome.replaced = aside;
            outcome.replacedIdentity = FileIdentity::at(aside);
        }
        return outcome;
    }
    if (::rename(temporaryName.constData(), name.constData()) != 0)
        return fail(systemError());
    return outcome;
}

} // namespace ReplaceFile

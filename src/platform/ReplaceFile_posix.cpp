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

// Writes bytes whole to fd and syncs them. Empty on success, else the system's reason.
QString writeAndSync(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return step == 0 ? QStringLiteral("Nothing could be written") : systemError();
        done += step;
    }
    // A file system that cannot sync (EINVAL) has nothing to sync.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return systemError();
    return {};
}

} // namespace

QString temporaryPrefix(const QString &fileName)
{
    return fileName + QStringLiteral(".quillet-save-");
}

Outcome write(const QString &path, const QByteArray &bytes, Mode mode)
{
    Outcome outcome;
    const QFileInfo target(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    const bool existed = ::stat(name.constData(), &before) == 0;
    // Until it has the permissions of the file it replaces, nobody else can read it.
    const mode_t createMode = existed ? 0600 : 0666;

    QString temporary;
    QByteArray temporaryName;
    int fd = -1;
    const QString prefix = target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target.fileName());
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = prefix + QString::fromLatin1(randomPart());
        temporaryName = QFile::encodeName(temporary);
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    createMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        outcome.error = systemError();
        return outcome;
    }
    const auto fail = [&](const QString &error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryName.constData());
        outcome.error = error;
        return outcome;
    };
    if (existed)
        ::fchmod(fd, before.st_mode & 07777); // a file the user made private stays so
    if (const QString error = writeAndSync(fd, bytes); !error.isEmpty())
        return fail(error);
    // The rename keeps the file's number, size and time.
    outcome.written = FileIdentity::ofOpen(fd);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return fail(systemError());

    Put put = Put::CannotSwap;
    if (mode == Mode::ShowReplaced) {
        // A file that arrives between the two tries is swapped out by the next one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            put = swap(temporaryName.constData(), name.constData());
            if (put == Put::Done) {
                outcome.replaced = temporary;
                outcome.replacedIdentity = FileIdentity::of(temporary);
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
    }
    if (::rename(temporaryName.constData(), name.constData()) != 0)
        return fail(systemError());
    return outcome;
}

} // namespace ReplaceFile

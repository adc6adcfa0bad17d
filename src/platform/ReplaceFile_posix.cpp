#include "platform/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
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

Outcome write(const QString &path, const QByteArray &bytes)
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

    if (::rename(temporaryName.constData(), name.constData()) != 0)
        return fail(systemError());
    return outcome;
}

} // namespace ReplaceFile

#include "platform/FolderFiles.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#endif

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace {

bool wanted(const QString &name, QStringView suffix)
{
    return !name.startsWith(QLatin1Char('.')) && name.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

#ifdef Q_OS_UNIX

// Names are taken relative to the open folder (openat, fstatat): one path walk for the folder instead
// of one per file, and a file cannot be swapped for a link between its listing and its read.

namespace {

FolderFiles::Stamp stampOf(const struct stat &st)
{
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ino)};
}

} // namespace

FolderFiles::FolderFiles(const QString &folder) : m_folder(folder)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FolderFiles::~FolderFiles()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderFiles::names(QStringView suffix) const
{
    QStringList out;
    if (m_fd < 0)
        return out;
    // The directory stream takes its own descriptor: closing it must not close the folder's.
    const int streamFd = ::dup(m_fd);
    if (streamFd < 0)
        return out;
    DIR *dir = ::fdopendir(streamFd);
    if (!dir) {
        ::close(streamFd);
        return out;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (wanted(name, suffix))
            out.append(name);
    }
    ::closedir(dir);
    return out;
}

std::optional<FolderFiles::Stamp> FolderFiles::stamp(const QString &name) const
{
    struct stat st;
    if (m_fd < 0 || ::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampOf(st);
}

FolderFiles::Contents FolderFiles::read(const QString &name, qint64 maxBytes) const
{
    Contents out;
    if (m_fd < 0)
        return out;
    // Non-blocking, so a pipe put in the file's place cannot hold the caller.
    const int fd =
        ::openat(m_fd, QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        out.status = errno == ENOENT || errno == ELOOP ? Contents::NotAFile : Contents::Failed;
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.status = Contents::NotAFile;
        return out;
    }
    out.stamp = stampOf(st);
    if (st.st_size > maxBytes) {
        ::close(fd);
        out.status = Contents::TooLarge;
        return out;
    }
    // Read at the file's size, with one byte more to see a file that grew meanwhile.
    QByteArray &data = out.data;
    data.resize(qsizetype(st.st_size) + 1);
    qsizetype got = 0;
    while (true) {
        if (got == data.size()) {
            if (got > maxBytes)
                break;
            data.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(got) * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            data.clear();
            out.status = Contents::Failed;
            return out;
        }
        if (n == 0)
            break;
        got += n;
        // A regular file read short of what was asked has ended: no second call to learn that.
        if (got < data.size() && got == st.st_size)
            break;
    }
    ::close(fd);
    if (got > maxBytes) {
        data.clear();
        out.status = Contents::TooLarge;
        return out;
    }
    data.truncate(got);
    out.status = Contents::Ok;
    return out;
}

#else

FolderFiles::FolderFiles(const QString &folder) : m_folder(folder)
{
    m_fd = QFileInfo(folder).isDir() ? 0 : -1;
}

FolderFiles::~FolderFiles() = default;

QStringList FolderFiles::names(QStringView suffix) const
{
    QStringList out;
    for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort)) {
        if (wanted(name, suffix))
            out.append(name);
    }
    return out;
}

std::optional<FolderFiles::Stamp> FolderFiles::stamp(const QString &name) const
{
    const QFileInfo info(m_folder + QLatin1Char('/') + name);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    return Stamp{info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000, 0};
}

FolderFiles::Contents FolderFiles::read(const QString &name, qint64 maxBytes) const
{
    Contents out;
    const std::optional<Stamp> st = stamp(name);
    if (!st) {
        out.status = Contents::NotAFile;
        return out;
    }
    out.stamp = *st;
    if (st->size > maxBytes) {
        out.status = Contents::TooLarge;
        return out;
    }
    QFile file(m_folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    out.data = file.read(maxBytes + 1);
    if (out.data.size() > maxBytes) {
        out.data.clear();
        out.status = Contents::TooLarge;
        return out;
    }
    out.status = Contents::Ok;
    return out;
}

#endif

FolderWatch::FolderWatch(const QString &folder) : m_folder(folder)
{
    arm();
}

FolderWatch::~FolderWatch()
{
    disarm();
}

#ifdef Q_OS_LINUX

namespace {

// File systems whose changes made elsewhere send no notice here.
bool remote(const QByteArray &path)
{
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return true;
    switch (quint32(fs.f_type)) {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
    case 0x65735546u: // FUSE
    case 0x5346414Fu: // AFS
    case 0x00C36400u: // Ceph
    case 0x73757245u: // Coda
    case 0x01021997u: // 9P
        return true;
    default: return false;
    }
}

} // namespace

void FolderWatch::arm()
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (remote(path))
        return;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(m_fd, path.constData(), mask) < 0) {
        disarm();
        return;
    }
    m_armedNow = true;
}

void FolderWatch::disarm()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FolderWatch::changed()
{
    if (m_fd < 0) {
        // Tried again each time: the folder may have come since.
        arm();
        m_armedNow = false;
        return true;
    }
    bool any = m_armedNow;
    m_armedNow = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            // Cannot tell any longer: start afresh at the next question.
            disarm();
            return true;
        }
        any = true;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // The folder went, or notices were lost: what comes next is not known from here.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW))
                disarm();
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
        if (m_fd < 0)
            return true;
    }
    return any;
}

#else

void FolderWatch::arm() {}
void FolderWatch::disarm() {}
bool FolderWatch::changed()
{
    return true;
}

#endif

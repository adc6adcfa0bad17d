#include "FileLimits.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace QuilletTest {

namespace {
using SignalHandler = void (*)(int);
SignalHandler g_previousXfsz = SIG_DFL;
} // namespace

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    g_previousXfsz = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, g_previousXfsz);
}

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path.toLocal8Bit())
{
    m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (m_mounted)
        m_readOnly =
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(m_path.constData(), MNT_DETACH);
}

SmallDisk::SmallDisk(const QString &path, qint64 bytes) : m_path(path.toLocal8Bit())
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    m_mounted = ::mount("quillet-small-disk", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(m_path.constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const QByteArray name = m_path + "/filler";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if ((n < 0 && errno == EINTR) || n == ssize_t(block.size()))
            continue;
        // A short write took the last room; a refused one names why.
        full = n >= 0 || errno == ENOSPC;
        break;
    }
    ::close(fd);
    return full;
}

FuseMount::FuseMount(const QString &source, const QString &mountPoint) : m_path(QFile::encodeName(mountPoint))
{
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        m_why = QStringLiteral("bindfs is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = QStringLiteral("/dev/fuse cannot be opened here");
        return;
    }
    QDir().mkpath(source);
    QDir().mkpath(mountPoint);
    // bindfs returns once the file system is mounted and serves it from a process of its own, which
    // ends when it is unmounted.
    QProcess mount;
    mount.setProcessChannelMode(QProcess::MergedChannels);
    mount.start(bindfs, {QStringLiteral("--no-allow-other"), source, mountPoint});
    if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        m_why = QStringLiteral("bindfs could not mount %1: %2")
                    .arg(mountPoint, QString::fromLocal8Bit(mount.readAll()));
        if (mount.state() != QProcess::NotRunning) {
            mount.kill();
            mount.waitForFinished();
        }
        return;
    }
    m_mounted = true;
}

FuseMount::~FuseMount()
{
    if (m_mounted)
        ::umount2(m_path.constData(), MNT_DETACH);
}

} // namespace QuilletTest

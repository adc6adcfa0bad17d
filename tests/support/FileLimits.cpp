/*
 * Puts real operating system limits on the test process, each held by an object whose constructor
 * applies it and whose destructor undoes it. The file size limit goes through setrlimit and holds
 * for the whole process; the others cover a folder with a mount. A constructor that fails records
 * this in flags, which the destructors of the mounts read so as to unmount only what was mounted.
 * The FUSE mounts are made by outside programs, whose output becomes the reason given for a
 * failure.
 */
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
// One slot for the whole process, so only one FileSizeLimit may live at a time: a second would
// store SIG_IGN over the handler that is to come back.
SignalHandler g_previousXfsz = SIG_DFL;
} // namespace

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    g_previousXfsz = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    // Only the soft limit goes down. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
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
    // Two calls are needed because the kernel ignores MS_RDONLY while it makes a bind mount: the
    // folder is first bound over itself, then that mount is remounted read-only.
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
    // The file is left in place after the last write, so the disk stays full until the mount goes.
    const QByteArray name = m_path + "/filler";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (;;) {
        // A whole block of 4096 bytes or an interrupted call goes round again. A write of 1000
        // bytes, or one refused with ENOSPC, ends the loop with true; another error, such as EIO,
        // ends it with false.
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

namespace {

// Runs program with arguments to its end: empty when it exited 0, else what it said.
QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    const bool ended = child.waitForFinished(30000);
    const QByteArray said = child.readAll();
    // The output is taken before the kill, so a program that overran its 30 seconds is still
    // reported with what it had said.
    if (output)
        *output = said;
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    if (ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return {};
    return QStringLiteral("%1 failed: %2")
        .arg(program, said.isEmpty() ? child.errorString() : QString::fromLocal8Bit(said).trimmed());
}

QString systemProgram(const char *name)
{
    return QStandardPaths::findExecutable(
        QString::fromLatin1(name),
        {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

} // namespace

FuseMount::FuseMount(Kind kind, const QString &source, const QString &mountPoint)
    : m_path(QFile::encodeName(mountPoint))
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = QStringLiteral("/dev/fuse cannot be opened here");
        return;
    }
    QDir().mkpath(mountPoint);
    // Each returns once the file system is mounted and serves it from a process of its own, which
    // ends when it is unmounted.
    if (kind == Kind::Bindfs) {
        const QString bindfs = systemProgram("bindfs");
        QDir().mkpath(source);
        m_why = bindfs.isEmpty()
                    ? QStringLiteral("bindfs is not installed (scripts/install-deps.sh installs it)")
                    : run(bindfs, {QStringLiteral("--no-allow-other"), source, mountPoint});
    } else {
        m_why = mountExfat(source, mountPoint);
    }
    m_mounted = m_why.isEmpty();
}

QString FuseMount::mountExfat(const QString &image, const QString &mountPoint)
{
    const QString exfat = systemProgram("mount.exfat-fuse");
    const QString losetup = systemProgram("losetup");
    const QString mkfs = systemProgram("mkfs.exfat");
    if (exfat.isEmpty() || losetup.isEmpty() || mkfs.isEmpty())
        return QStringLiteral(
            "exfat-fuse, exfatprogs or losetup is not installed (scripts/install-deps.sh installs them)");
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return QStringLiteral("/dev/loop-control cannot be opened here");
    // An empty 8 MiB image, formatted by the system's own tool.
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(8 * 1024 * 1024))
            return QStringLiteral("The image %1 could not be made: %2").arg(image, file.errorString());
    }
    if (const QString failed = run(mkfs, {image}); !failed.isEmpty())
        return failed;
    QByteArray device;
    if (const QString failed =
            run(losetup, {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device);
        !failed.isEmpty())
        return failed;
    // losetup prints the device name with a newline, which trimmed() removes. The name is stored
    // before the mount is tried, so the destructor detaches the device even when exfat-fuse fails.
    m_device = QString::fromLocal8Bit(device).trimmed();
    return run(exfat, {m_device, mountPoint});
}

FuseMount::~FuseMount()
{
    // Lazily where a file is still open there.
    if (m_mounted && ::umount2(m_path.constData(), 0) != 0)
        ::umount2(m_path.constData(), MNT_DETACH);
    // A loop device that exfat-fuse still holds is let go of once it closes it.
    if (!m_device.isEmpty())
        run(systemProgram("losetup"), {QStringLiteral("--detach"), m_device});
}

} // namespace QuilletTest

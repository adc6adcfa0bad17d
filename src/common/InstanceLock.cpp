#include "common/InstanceLock.h"

#include "common/FileIO.h"
#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <utility>

namespace {

// What a lock file says of its holder. The file is the one QLockFile writes: the process id, the
// program's name, the computer's name and its machine id, one a line.
struct LockInfo
{
    qint64 pid = 0;
    QString host;
    QByteArray hostId;
    bool read = false;
};

LockInfo readLockInfo(const QString &path)
{
    LockInfo info;
    const FileIO::ReadResult file = FileIO::readFileBounded(path, InstanceLock::kMaxLockBytes);
    if (!file.ok())
        return info;
    const QList<QByteArray> lines = file.data.split('\n');
    if (lines.size() < 3)
        return info;
    bool number = false;
    info.pid = lines.at(0).trimmed().toLongLong(&number);
    info.read = number && info.pid > 0;
    info.host = QString::fromUtf8(lines.at(2).trimmed());
    info.hostId = lines.value(3).trimmed();
    return info;
}

// As QLockFile decides it: the machine id when both tell one, else the computer's name.
bool onAnotherComputer(const LockInfo &info)
{
    const QByteArray ownId = QSysInfo::machineUniqueId();
    if (!info.hostId.isEmpty() && !ownId.isEmpty())
        return info.hostId != ownId;
    return !info.host.isEmpty() && info.host != QSysInfo::machineHostName();
}

// "process 123 on computer \"name\"", or empty when the lock file does not tell.
QString holderOf(const LockInfo &info)
{
    if (!info.read)
        return {};
    return info.host.isEmpty() ? QStringLiteral("process %1").arg(info.pid)
                               : QStringLiteral("process %1 on computer \"%2\"").arg(info.pid).arg(info.host);
}

bool namesThisProgram(const LockInfo &info)
{
    return info.read && info.pid == QCoreApplication::applicationPid() && !onAnotherComputer(info);
}

InstanceLock::Limits &limitsOf()
{
    static InstanceLock::Limits limits;
    return limits;
}

// Empty when path holds nothing or a regular file Qt's lock may read; else what stands there.
QString notPlain(const QString &path)
{
    const PathEntry entry = PathEntry::at(path);
    switch (entry.kind) {
    case PathEntry::Kind::None:
    case PathEntry::Kind::Unknown: // nothing there can be opened either
        return {};
    case PathEntry::Kind::File:
        return entry.size <= InstanceLock::kMaxLockBytes
                   ? QString()
                   : QStringLiteral("a file of %1 bytes").arg(entry.size);
    case PathEntry::Kind::Link: return QStringLiteral("a symbolic link");
    case PathEntry::Kind::Folder: return QStringLiteral("a folder");
    case PathEntry::Kind::Other: return QStringLiteral("a pipe, a device or a socket");
    }
    return {};
}

} // namespace

InstanceLock::Limits InstanceLock::limits()
{
    return limitsOf();
}

void InstanceLock::setLimits(const Limits &limits)
{
    limitsOf() = limits;
}

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::InstanceLock(InstanceLock &&) noexcept = default;
InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_lock = std::move(other.m_lock);
        m_guarded = std::move(other.m_guarded);
        m_lockFile = std::move(other.m_lockFile);
        m_notAFile = std::move(other.m_notAFile);
        m_holder = std::move(other.m_holder);
        m_elsewhere = other.m_elsewhere;
        m_seen = other.m_seen;
        m_watched = other.m_watched;
        m_stale = other.m_stale;
        m_refreshFailed = other.m_refreshFailed;
    }
    return *this;
}

QString InstanceLock::lockPathFor(const QString &guarded)
{
    return QFileInfo(guarded).absoluteFilePath() + QStringLiteral(".lock");
}

QString InstanceLock::lockPathIn(const QString &folder, const QString &guarded)
{
    const QString canonical = canonicalPath(guarded);
    // The file's own name, cut and kept to plain characters, tells the user which file it is; the
    // hash of the whole path tells every path apart.
    QString name;
    for (const QChar c : QFileInfo(canonical).fileName().left(40))
        name += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    return QDir(folder).absoluteFilePath(
        QStringLiteral("%1 %2.lock").arg(name, QString::fromLatin1(hash.left(16).toHex())));
}

QString InstanceLock::canonicalPath(const QString &path)
{
    QString rest;
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    // Up to the nearest part that exists; what is below it has no links yet.
    while (!info.exists() && !info.isRoot()) {
        rest = QLatin1Char('/') + info.fileName() + rest;
        info = QFileInfo(info.absolutePath());
    }
    const QString known = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::cleanPath(known + rest);
}

InstanceLock::Take InstanceLock::take(const QString &guarded, const QString &lockFile)
{
    const Take taken = lookAndTake(guarded, lockFile);
    if (taken == Take::Watch)
        qCWarning(lcApp).noquote()
            << QStringLiteral(
                   "The lock %1 could not be taken (%2); watching for %3 s whether it is refreshed.")
                   .arg(lockFile, describedHolder())
                   .arg(limits().watchMs / 1000.0);
    return taken;
}

InstanceLock::Take InstanceLock::lookAndTake(const QString &guarded, const QString &lockFile)
{
    m_holder.clear();
    m_notAFile.clear();
    m_elsewhere = false;
    m_seen = PathEntry();
    m_watched.invalidate();
    m_stale = false;
    m_refreshFailed = false;
    if (m_lock && m_guarded == guarded && m_lockFile == lockFile)
        return Take::Taken;
    release();
    m_guarded = guarded;
    m_lockFile = lockFile;
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    // Qt's lock reads the lock file, and the one it makes to remove a stale lock, before anything
    // else looks at them. It makes its lock with O_EXCL, so nothing put there after this look is
    // followed when it is made; only what already stands there is read.
    for (const QString &path : {lockFile, QString(lockFile + QStringLiteral(".rmlock"))}) {
        if (const QString what = notPlain(path); !what.isEmpty()) {
            m_notAFile = path;
            qCWarning(lcApp).noquote()
                << QStringLiteral("The lock %1 is not a plain file (%2 stands there): it is not used.")
                       .arg(path, what);
            return Take::NotAFile;
        }
    }
    auto lock = std::make_unique<QLockFile>(lockFile);
    // A program runs for days: its age alone never makes a lock stale here (QLockFile would take
    // over any lock that old, also a running one's); a holder that no longer runs on this computer
    // does, and one elsewhere is watched.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            // No lock file can be written there (a read-only folder): that is no other program. The
            // stores tell the user when they cannot write either; this run goes on without the lock.
            qCWarning(lcApp).noquote()
                << "The lock" << lockFile << "could not be written; going on without it, error"
                << int(lock->error());
            return Take::Taken;
        }
        const LockInfo info = readLockInfo(lockFile);
        m_holder = holderOf(info);
        m_elsewhere = onAnotherComputer(info);
        m_seen = PathEntry::at(lockFile);
        // A lock of this computer that names a program is that running program's (QLockFile took
        // it over otherwise).
        if (!m_elsewhere && info.read) {
            qCWarning(lcApp).noquote()
                << QStringLiteral("The lock %1 could not be taken (%2).").arg(lockFile, describedHolder());
            return Take::Refused;
        }
        m_watched.start();
        return Take::Watch;
    }
    m_lock = std::move(lock);
    return Take::Taken;
}

InstanceLock::Take InstanceLock::watch()
{
    if (!m_watched.isValid())
        return m_lock ? Take::Taken : Take::Refused;
    if (PathEntry::at(m_lockFile) == m_seen) {
        if (m_watched.elapsed() < limits().watchMs)
            return Take::Watch;
        m_watched.invalidate();
        m_stale = true;
        qCWarning(lcApp).noquote() << QStringLiteral(
                                          "The lock %1 (%2) was not refreshed while it was watched.")
                                          .arg(m_lockFile, describedHolder());
        return Take::Stale;
    }
    // Its holder quit, refreshed it, or it was replaced: a new look tells which.
    const QString guarded = m_guarded;
    const QString lockFile = m_lockFile;
    const Take again = lookAndTake(guarded, lockFile);
    if (again != Take::Watch)
        return again;
    m_watched.invalidate();
    qCWarning(lcApp).noquote() << QStringLiteral(
                                      "The lock %1 (%2) was refreshed while it was watched: its holder runs.")
                                      .arg(lockFile, describedHolder());
    return Take::Refused;
}

bool InstanceLock::takeOver()
{
    if (!m_stale || m_lock)
        return false;
    m_stale = false;
    // Only the lock the user was asked about: one refreshed or replaced since has a running holder
    // again, or is no lock.
    if (PathEntry::at(m_lockFile) != m_seen)
        return false;
    QLockFile lock(m_lockFile);
    if (!lock.removeStaleLockFile())
        return false;
    qCWarning(lcApp).noquote()
        << QStringLiteral("The lock %1 (%2) was taken over.").arg(m_lockFile, describedHolder());
    const QString guarded = m_guarded;
    const QString lockFile = m_lockFile;
    return take(guarded, lockFile) == Take::Taken && m_lock;
}

InstanceLock::Refresh InstanceLock::refresh()
{
    if (!m_lock)
        return Refresh::NotHeld;
    const auto failed = [this](const QString &why) {
        if (!std::exchange(m_refreshFailed, true))
            qCWarning(lcApp).noquote() << "The lock" << m_lockFile << "could not be refreshed:" << why;
        return Refresh::Failed;
    };
    // Neither read nor touched when something else stands there now.
    if (const QString what = notPlain(m_lockFile); !what.isEmpty())
        return failed(QStringLiteral("%1 stands there").arg(what));
    const LockInfo info = readLockInfo(m_lockFile);
    if (info.read && !namesThisProgram(info)) {
        m_holder = holderOf(info);
        qCWarning(lcApp).noquote()
            << QStringLiteral("The lock %1 names %2 now: it was taken over.").arg(m_lockFile, m_holder);
        // QLockFile removes its file when it goes, which is the other program's now: this one is let
        // go without being destroyed, on purpose, for the rest of the run.
        static_cast<void>(m_lock.release());
        return Refresh::Lost;
    }
    if (const QString error = PathEntry::touch(m_lockFile); !error.isEmpty())
        return failed(error);
    m_refreshFailed = false;
    return Refresh::Refreshed;
}

void InstanceLock::release()
{
    m_lock.reset();
}

bool InstanceLock::held() const
{
    return bool(m_lock);
}

QString InstanceLock::guarded() const
{
    return m_guarded;
}

QString InstanceLock::lockFile() const
{
    return m_lockFile;
}

QString InstanceLock::notAFile() const
{
    return m_notAFile;
}

QString InstanceLock::holder() const
{
    return m_holder;
}

QString InstanceLock::describedHolder() const
{
    return m_holder.isEmpty() ? QStringLiteral("it names no program") : QStringLiteral("held by ") + m_holder;
}

bool InstanceLock::holderElsewhere() const
{
    return m_elsewhere;
}

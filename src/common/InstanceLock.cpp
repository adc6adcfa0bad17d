#include "common/InstanceLock.h"

#include "common/LogCategories.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

InstanceLock::InstanceLock() = default;

InstanceLock::~InstanceLock() = default;
InstanceLock::InstanceLock(InstanceLock &&) noexcept = default;
InstanceLock &InstanceLock::operator=(InstanceLock &&) noexcept = default;

QString InstanceLock::lockPathFor(const QString &guarded)
{
    return QFileInfo(guarded).absoluteFilePath() + QStringLiteral(".lock");
}

bool InstanceLock::take(const QString &guarded)
{
    m_holder.clear();
    if (m_lock && m_guarded == guarded)
        return true;
    m_lock.reset();
    m_guarded = guarded;
    // At a first start the notes file's folder may not be there yet: its store makes it later.
    QDir().mkpath(QFileInfo(lockPathFor(guarded)).absolutePath());
    auto lock = std::make_unique<QLockFile>(lockPathFor(guarded));
    // A program runs for days: only a holder that no longer runs makes the lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            // No lock file can be written there (a read-only folder): that is no other program. The
            // stores tell the user when they cannot write either; this run goes on without the lock.
            qCWarning(lcApp).noquote()
                << "The lock" << lockPathFor(guarded) << "could not be written; going on without it, error"
                << int(lock->error());
            return true;
        }
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock->getLockInfo(&pid, &host, &application) && pid > 0) {
            m_holder = host.isEmpty() ? QStringLiteral("process %1").arg(pid)
                                      : QStringLiteral("process %1 on computer \"%2\"").arg(pid).arg(host);
        }
        qCWarning(lcApp).noquote() << "The lock" << lockPathFor(guarded) << "could not be taken"
                                   << (m_holder.isEmpty() ? QString()
                                                          : QStringLiteral("(held by %1)").arg(m_holder))
                                   << "error" << int(lock->error());
        return false;
    }
    m_lock = std::move(lock);
    return true;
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

QString InstanceLock::holder() const
{
    return m_holder;
}

#pragma once

#include "platform/PathEntry.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QLockFile;

// One program per data folder and notes file: a lock file beside what it guards. A lock left by a
// program that no longer runs on this computer is taken over; one held by a running program (here
// or on another computer sharing the home) is not. The program refreshes its lock's time while it
// runs, so a lock of another computer that has gone unrefreshed for kStaleAfterMs is known to be
// left behind: it may be taken over once the user agrees.
class InstanceLock final
{
public:
    static constexpr int kRefreshMs = 60 * 1000;
    static constexpr qint64 kStaleAfterMs = 5 * 60 * 1000;
    // The lock file Qt writes holds about a hundred bytes: a larger file there is no lock.
    static constexpr qint64 kMaxLockBytes = 4096;

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    InstanceLock(InstanceLock &&) noexcept;
    InstanceLock &operator=(InstanceLock &&) noexcept;

    // The lock file that guards a file or folder: its path with ".lock" added.
    static QString lockPathFor(const QString &guarded);

    enum class Take
    {
        Taken,   // held now; also where no lock file can be written at all (held() stays false)
        Refused, // a running program holds it; holder() says who, as far as the lock file tells
        Stale,   // another computer's lock (or one that names no program) gone unrefreshed
        NotAFile // no plain lock file stands there (notAFile() says where): nothing was opened
    };
    // Takes the lock of guarded (releasing one this object held before). Only a regular file of at
    // most kMaxLockBytes, or nothing, is handed to Qt's lock, which follows links, waits on a pipe
    // and reads a whole line of whatever it opens.
    Take take(const QString &guarded);
    // After Stale: removes that lock and takes it. False when it changed meanwhile or cannot be
    // taken.
    bool takeOver();

    enum class Refresh
    {
        Refreshed,
        NotHeld,
        Failed, // the time could not be set
        Lost    // the lock file names another program now: it took the lock over
    };
    // Sets the lock's time to now. A lock that was Lost is left to its new holder, also at release.
    Refresh refresh();
    void release();
    bool held() const;
    QString guarded() const;  // what the last take() was for
    QString lockFile() const; // its lock file
    QString notAFile() const; // after NotAFile: the path where no plain lock file stands
    // "process 123 on computer \"name\"", or empty when the lock file does not tell.
    QString holder() const;
    bool holderElsewhere() const; // the holder runs on another computer
    QDateTime refreshed() const;  // when the holder last refreshed its lock

private:
    QString describedHolder() const; // for the log
    std::unique_ptr<QLockFile> m_lock;
    QString m_guarded;
    QString m_notAFile;
    QString m_holder;
    bool m_elsewhere = false;
    QDateTime m_refreshed;
    bool m_stale = false;
    bool m_refreshFailed = false; // told once until a refresh works again
};

#pragma once

#include "platform/PathEntry.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QLockFile;

// One program per data folder and notes file: a lock file for what it guards. A lock held by a
// running program of this computer is refused; one whose program no longer runs here is taken over.
// A running program sets its locks' time every Limits::refreshMs. Whether a lock of another
// computer (sharing the home) still has a running holder shows only by whether that time changes
// while this program watches, as the two computers' clocks may be hours apart: a lock that stood
// unchanged for Limits::watchMs may be taken over once the user agrees.
class InstanceLock final
{
public:
    struct Limits
    {
        int refreshMs = 60 * 1000; // how often a running program sets its locks' time
        int watchMs = 90 * 1000;   // how long another computer's lock is watched for a refresh
        int lookMs = 1000;         // how often its time is looked at meanwhile
    };
    static Limits limits();
    // Tests shorten them; the shipped ones are Limits{}.
    static void setLimits(const Limits &limits);
    // The lock file Qt writes holds about a hundred bytes: a larger file there is no lock.
    static constexpr qint64 kMaxLockBytes = 4096;

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    InstanceLock(InstanceLock &&) noexcept;
    InstanceLock &operator=(InstanceLock &&) noexcept;

    // The lock file beside guarded: its path with ".lock" added (the data folder's).
    static QString lockPathFor(const QString &guarded);
    // The lock file of guarded kept in folder, where a sync client that carries guarded's own
    // folder does not carry it: one plain name made from guarded's canonical path.
    static QString lockPathIn(const QString &folder, const QString &guarded);
    // path with its links resolved as far as it exists (a first start's notes file may not yet).
    static QString canonicalPath(const QString &path);

    enum class Take
    {
        Taken,   // held now; also where no lock file can be written at all (held() stays false)
        Refused, // a running program holds it; holder() says who, as far as the lock file tells
        Watch,   // another computer's lock, or one that names no program: watch() tells
        Stale,   // watch() saw it stand unchanged for limits().watchMs
        NotAFile // no plain lock file stands there (notAFile() says where): nothing was opened
    };
    // Takes the lock file lockFile of guarded (releasing one this object held before). Only a
    // regular file of at most kMaxLockBytes, or nothing, is handed to Qt's lock, which follows links,
    // waits on a pipe and reads a whole line of whatever it opens.
    Take take(const QString &guarded, const QString &lockFile);
    // After Watch, every limits().lookMs from a timer: Watch while the lock stands as take() found
    // it, Stale once it stood so for limits().watchMs, Refused as soon as its holder refreshed it,
    // and what a new take() gives once it is gone or replaced.
    Take watch();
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

private:
    Take lookAndTake(const QString &guarded, const QString &lockFile); // take() without its log
    QString describedHolder() const;                                   // for the log
    std::unique_ptr<QLockFile> m_lock;
    QString m_guarded;
    QString m_lockFile;
    QString m_notAFile;
    QString m_holder;
    bool m_elsewhere = false;
    PathEntry m_seen;        // the lock file as take() found it
    QElapsedTimer m_watched; // since then, while Watch
    bool m_stale = false;
    bool m_refreshFailed = false; // told once until a refresh works again
};

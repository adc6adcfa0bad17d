#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One program per data folder and notes file: a lock file beside what it guards. A lock left by a
// program that no longer runs on this computer is taken over; one held by a running program (here
// or on another computer sharing the home) is not.
class InstanceLock final
{
public:
    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    InstanceLock(InstanceLock &&) noexcept;
    InstanceLock &operator=(InstanceLock &&) noexcept;

    // The lock file that guards a file or folder: its path with ".lock" added.
    static QString lockPathFor(const QString &guarded);

    // Takes the lock of guarded (releasing one this object held before). False only when another
    // program holds it; holder() then says who, as far as the lock file tells. Where no lock file
    // can be written at all, it is true and held() stays false.
    bool take(const QString &guarded);
    void release();
    bool held() const;
    QString guarded() const; // what the last take() was for
    // "process 123 on computer \"name\"", or empty when the lock file does not tell.
    QString holder() const;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_guarded;
    QString m_holder;
};

// The note manager's list guards: the debug check of a change during a walk.
#pragma once

#include <QString>

// The note manager's list guards. Everything runs on the one main thread and nothing yields, so a
// guard never has to block: it counts how deeply it is held, lets its holder enter again (collapse
// re-places the notes from inside a walk, loading one note sorts them), and in debug builds checks
// that no list is changed while a walk over it is running. Walks iterate a snapshot of the list.
class NoteLock final
{
public:
    explicit NoteLock(const char *name) : m_name(name) {}
    NoteLock(const NoteLock &) = delete;
    NoteLock &operator=(const NoteLock &) = delete;

    bool held() const { return m_depth > 0; }
    int depth() const { return m_depth; }

    // Called by code that adds to or removes from the guarded list.
    void assertNoWalk() const;

    // Holds the lock for a scope.
    class Hold final
    {
    public:
        explicit Hold(NoteLock &lock) : m_lock(lock) { ++m_lock.m_depth; }
        ~Hold() { --m_lock.m_depth; }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        NoteLock &m_lock;
    };

    // Holds the lock for a walk: the guarded list must not change until it ends.
    class Walk final
    {
    public:
        explicit Walk(NoteLock &lock) : m_lock(lock)
        {
            ++m_lock.m_depth;
            ++m_lock.m_walks;
        }
        ~Walk()
        {
            --m_lock.m_walks;
            --m_lock.m_depth;
        }
        Walk(const Walk &) = delete;
        Walk &operator=(const Walk &) = delete;

    private:
        NoteLock &m_lock;
    };

private:
    const char *m_name;
    int m_depth = 0;
    int m_walks = 0;
};

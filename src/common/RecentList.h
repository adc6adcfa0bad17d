#pragma once

#include <QList>

#include <utility>

// The last few values used, the latest first: a small cache for what comes again and again (the
// faces and text layouts of notes that look alike). Looked through from the front; meant for a
// handful of entries.
template <typename T> class RecentList
{
public:
    explicit RecentList(qsizetype kept) : m_kept(kept) {}

    // The first entry match accepts, moved to the front; null when none does. Valid until the
    // list changes again.
    template <typename Match> T *find(Match &&match)
    {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (!match(std::as_const(m_items).at(i)))
                continue;
            if (i > 0)
                m_items.move(i, 0);
            return &m_items.first();
        }
        return nullptr;
    }

    // Puts value in front; the least recent goes when more than kept are there.
    T &keep(T value)
    {
        m_items.prepend(std::move(value));
        if (m_items.size() > m_kept)
            m_items.removeLast();
        return m_items.first();
    }

private:
    QList<T> m_items;
    qsizetype m_kept;
};

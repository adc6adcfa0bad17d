/*
 * Collects stream bytes in one buffer and cuts out payloads at each byte 3; m_start and m_scan are
 * offsets into that buffer and must move with it.
 */
#include "net/ServerFrames.h"

#include <cstring>

bool ServerFrames::feed(const QByteArray &bytes, QList<QByteArray> &payloads)
{
    if (m_buffer.isEmpty())
        m_buffer = bytes; // shared, not copied
    else
        m_buffer.append(bytes);
    for (;;) {
        const char *base = m_buffer.constData();
        const void *hit = std::memchr(base + m_scan, 3, size_t(m_buffer.size() - m_scan));
        if (!hit) {
            // The next call searches only the bytes that arrive after these.
            m_scan = m_buffer.size();
            if (pending() > kMaxFrame) {
                clear();
                return false;
            }
            // Drop what was handled once it is the larger part, so a long stream never rescans
            // and never moves its bytes once per frame.
            if (m_start > 0 && m_start >= m_buffer.size() / 2) {
                m_buffer.remove(0, m_start);
                // Both offsets shift by the bytes removed.
                m_scan -= m_start;
                m_start = 0;
            }
            return true;
        }
        const qsizetype end = static_cast<const char *>(hit) - base;
        // The count includes byte 2 but not byte 3. Payloads already appended stay in the list on
        // overflow.
        if (end - m_start > kMaxFrame) {
            clear();
            return false;
        }
        // For bytes 2, 'a', 'b', 3, end is 3 and the payload is "ab"; 2, 3 gives an empty payload.
        if (end > m_start && base[m_start] == 2)
            payloads.append(m_buffer.mid(m_start + 1, end - m_start - 1));
        m_start = end + 1;
        m_scan = m_start;
        if (m_start == m_buffer.size()) {
            m_buffer.clear();
            m_start = m_scan = 0;
            return true;
        }
    }
}

void ServerFrames::clear()
{
    m_buffer.clear();
    m_start = m_scan = 0;
}

QByteArray ServerFrames::frame(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 2);
    out.append(char(2)).append(payload).append(char(3));
    return out;
}

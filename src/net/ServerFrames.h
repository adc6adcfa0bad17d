#pragma once

#include <QByteArray>
#include <QList>

// Cuts the server's byte stream into frames: byte 2, payload, byte 3. Bytes up to a byte 3 that do
// not begin with byte 2 are dropped with it. A frame (or the unfinished rest) larger than
// kMaxFrame is an overflow: the buffer is emptied and the connection must be closed.
class ServerFrames
{
public:
    static constexpr qsizetype kMaxFrame = 4 * 1024 * 1024;

    // Appends the bytes and adds every complete payload to payloads, in order. False on overflow.
    bool feed(const QByteArray &bytes, QList<QByteArray> &payloads);
    // Bytes kept for a frame whose end has not arrived.
    qsizetype pending() const { return m_buffer.size() - m_start; }
    void clear();

    // One frame holding payload.
    static QByteArray frame(const QByteArray &payload);

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // first byte of the unfinished frame
    qsizetype m_scan = 0;  // where the search for byte 3 goes on
};

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// Serves one incoming connection: collects one request, answers it once and closes. Bytes after
// the request are ignored.
class cBonjourReceiver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourReceiver)

public:
    // Why a connection was closed without an answer.
    enum class Closed
    {
        NotAPacket, // the first bytes are not "<root>"
        TooLarge,   // the request passed its limit
        Idle,       // nothing arrived for too long
        BadPacket,  // not a packet that can be stored
        NotStored,  // storing failed
        Crowded,    // the limits of open connections or buffered bytes
        PeerClosed  // the peer went before the request was whole
    };

    cBonjourReceiver(QTcpSocket *socket, QObject *parent);
    ~cBonjourReceiver() override;

    QString peerAddress() const { return m_address; }
    qint64 buffered() const { return BufferReceived.size(); }
    qint64 idleMs() const { return m_lastByte.elapsed(); }
    // May make room for a newcomer: it still waits for its request and has nothing unread. One
    // that has answered is only handing its answer over, and one with bytes waiting is not idle.
    bool evictable() const;
    // Closes at once, for the given reason.
    void drop(Closed reason);
    // Takes the bytes of one read: the request's framing and limits, then its command once whole.
    void DataReceived(const QByteArray &bytes);

signals:
    // The buffer grew or shrank by delta bytes.
    void bufferChanged(qint64 delta);
    void closedWithoutAnswer(Closed reason, const QString &address);
    void gone();

private:
    void Event_DataAvailable();
    void DoCommand(const QByteArray &text);
    void answer(const QByteArray &bytes);
    void finish();

    QTcpSocket *m_socket = nullptr;
    QByteArray BufferReceived;
    QString m_address;
    QElapsedTimer m_lastByte;
    QTimer m_idle;
    bool m_done = false;
    bool m_pending = false; // the note is stored; its answer waits for the notes file's write
    bool m_finished = false;
};

#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class cBonjourCommunicator;
class cBonjourPacket;

// Carries one note to one peer: connects, writes the packet once, reads the answer and ends with
// a result within the delivery deadline.
class cBonjourSender final : public QTcpSocket
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourSender)

public:
    cBonjourSender(cBonjourCommunicator *parent, quint32 number, const QString &name, const QString &category,
                   const QString &priority, const QString &note, const QString &theme, const QString &alarm);
    ~cBonjourSender() override;

    quint32 number() const { return m_number; }
    // Connects to the peer and starts the deadline.
    void start(const QString &address, quint16 port, int deadlineMs);
    bool ended() const { return m_ended; }
    // Takes the bytes of one read of the peer's answer: ends once they are an answer, or can no
    // longer become one.
    void DataReceived(const QByteArray &bytes);

    QByteArray BufferReceived;
    std::unique_ptr<cBonjourPacket> Packet;
    cBonjourCommunicator *Parent = nullptr;

signals:
    void finished(quint32 number, qint32 result);

private:
    void Event_Connected();
    void Event_DataAvailable();
    void end(qint32 result);

    QByteArray m_request;
    quint32 m_number = 0;
    bool m_connected = false;
    bool m_ended = false;
    QTimer m_deadline;
};

#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// One fetch of the chosen sub-server's user list from its port + 1: one line per user ("display
// name,account", ended by a carriage return), then the character with code 1. The list is emptied
// when the connection stands and filled line by line; at the end mark the refresher's period becomes
// 200 ms and the connection closes. A list over 4 MiB, or 30 s without data, closes the connection:
// what came stays, but the list is not complete. Past kMaxUsers lines the rest of the list is read
// but not kept: the list is cut, the list says how many were left out (gQLSSUserlistLeftOut, which
// the send window shows) and the log says so (once, until a list comes whole again).
class cUserListRequest final : public QTcpSocket
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cUserListRequest)

public:
    explicit cUserListRequest(QObject *parent = nullptr);
    ~cUserListRequest() override;

    QByteArray BufferReceived;
    QPointer<QTimer> Refresher;

    void start(const QString &address, quint16 port);
    bool complete() const { return m_complete; }
    // Lines past kMaxUsers came and were left out.
    bool cut() const { return m_dropped > 0; }
    // Takes the bytes of one read: the whole lines go to the user list, the end mark ends the fetch.
    void DataReceived(const QByteArray &data);

    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    // A million short names fit in the byte cap; each kept line costs a recipient row.
    static constexpr int kMaxUsers = 10000;
    static constexpr int kSilenceMs = 30000;
    // Tests shorten the silence limit.
    void setSilenceLimit(int ms) { m_silence.setInterval(ms); }

signals:
    void finished(bool complete);

private:
    void Event_Connected();
    void Event_DataAvailable();
    void Event_Error();
    void end();

    QTimer m_silence;
    qint64 m_total = 0;
    int m_kept = 0;
    qint64 m_dropped = 0;
    bool m_complete = false;
    bool m_ended = false;
};

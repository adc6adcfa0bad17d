#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QTcpSocket;
class QTimer;

// One fetch of a sub-server's user list from its port + 1: the server sends one line per user,
// each ended by a carriage return, then the character with code 1. The list is emptied when the
// connection is made and filled line by line; at the end mark the refresher's period becomes
// 200 ms and the connection is closed. A list that runs over 1 MiB or 60 s is dropped.
class cSubServerUserlistFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cSubServerUserlistFetch)

public:
    explicit cSubServerUserlistFetch(QObject *parent = nullptr);
    ~cSubServerUserlistFetch() override;
    void start(const QString &address, int port, QTimer *refresher);

    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kTimeLimitMs = 60000;

signals:
    void finished(bool complete);

private:
    void read();
    void end(bool complete);

    QTcpSocket *m_socket = nullptr;
    QTimer *m_limit = nullptr;
    QPointer<QTimer> Refresher;
    QByteArray m_buffer;
    qint64 m_total = 0;
    bool m_ended = false;
};

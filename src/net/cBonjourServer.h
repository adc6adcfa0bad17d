#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <vector>

class cBonjourReceiver;

// The listener on the note port. It bounds what strangers can hold: connections served at once
// per address, connections open in all, bytes buffered together; closures are logged at most once
// a minute per reason and address. A connection beyond an address's share is not dropped: it waits,
// unread, until one of that address's connections ends; beyond the limit in all, new connections
// wait in the system's queue until a place frees up.
class cBonjourServer final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourServer)

public:
    explicit cBonjourServer(QObject *parent = nullptr);
    ~cBonjourServer() override;

    // Connections being served.
    int connections() const { return int(m_receivers.size()); }
    // Connections taken in and waiting for their turn.
    int waiting() const { return m_waitingCount; }
    // Stops listening and ends every open connection now.
    void Close();
    qint64 bufferedBytes() const { return m_buffered; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(qintptr descriptor);
    void receiverGone(cBonjourReceiver *receiver);
    void bufferChanged(qint64 delta);
    void logClosure(int reason, const QString &address);
    int open() const { return int(m_receivers.size()) + m_waitingCount; }
    // Makes room for one more connection; false when every open one is busy.
    bool makeRoom();
    void acceptAgainIfRoom();
    void closeWaiting();

    std::vector<cBonjourReceiver *> m_receivers;
    QHash<QString, int> m_perAddress;
    QHash<QString, std::deque<qintptr>> m_waiting; // by address, first come first served
    int m_waitingCount = 0;
    qint64 m_buffered = 0;

    struct LogEntry
    {
        QElapsedTimer since;
        int suppressed = 0;
    };
    QHash<QString, LogEntry> m_logged;
};

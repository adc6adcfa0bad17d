#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTcpServer>

#include <vector>

class cBonjourReceiver;

// The listener on the note port. It bounds what strangers can hold: connections per address and in
// all, bytes buffered together; closures are logged at most once a minute per reason and address.
class cBonjourServer final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourServer)

public:
    explicit cBonjourServer(QObject *parent = nullptr);
    ~cBonjourServer() override;

    int connections() const { return int(m_receivers.size()); }
    // Stops listening and ends every open connection now.
    void Close();
    qint64 bufferedBytes() const { return m_buffered; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void receiverGone(cBonjourReceiver *receiver);
    void bufferChanged(qint64 delta);
    void logClosure(int reason, const QString &address);

    std::vector<cBonjourReceiver *> m_receivers;
    QHash<QString, int> m_perAddress;
    qint64 m_buffered = 0;

    struct LogEntry
    {
        QElapsedTimer since;
        int suppressed = 0;
    };
    QHash<QString, LogEntry> m_logged;
};

#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <vector>

class cBonjourSender;

// The pool of sender connections, one per note on its way. An ended sender leaves the pool at once.
// A peer takes only so many connections at once (gBonjour::limits().perAddress); further notes to it
// wait here, and a delivery's deadline runs from the start of its own connection.
class cBonjourCommunicator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourCommunicator)

public:
    explicit cBonjourCommunicator(QObject *parent = nullptr);
    // Ends every delivery still under way (reported as not answered).
    ~cBonjourCommunicator() override;

    // Clears the status text and the last result.
    void Init();
    // Starts one delivery; returns its number.
    quint32 Add(const QString &address, qint32 port, const QString &name, const QString &category,
                const QString &priority, const QString &note, const QString &theme, const QString &reserved,
                const QString &alarm);
    int count() const { return int(TC.size()); }
    // Ends every delivery still under way now (reported as not answered).
    void Close();

signals:
    void deliveryEnded(quint32 number, qint32 result);

private:
    void senderEnded(cBonjourSender *sender, quint32 number, qint32 result);
    void startNext(const QString &peer);

    struct Queued
    {
        cBonjourSender *sender;
        QString address;
        quint16 port;
    };

    std::vector<cBonjourSender *> TC;
    QHash<QString, int> m_running;               // connections under way, by "address:port"
    QHash<QString, std::deque<Queued>> m_queued; // deliveries waiting for a connection, by the same
};

#pragma once

#include "send/SendPayload.h"
#include "send/cAddressee.h"
#include "send/cDelivery.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

// A note to a peer on the local network, followed to the peer's answer. A recipient listed more
// than once on its computer (at the port of an earlier start too) is given all those rows: they are
// tried in turn while no connection can be made, so the note reaches the recipient once at most.
class cLanDelivery final : public cDelivery
{
    Q_OBJECT

public:
    cLanDelivery(const SendPayload &payload, QList<cAddressee> peers);
    void cancel() override;
    // More rows of the same recipient (the same name on the same computer chosen again): those at a
    // port not listed yet are tried in turn too. Nothing changes once the delivery has started.
    void addPeers(const QList<cAddressee> &peers);

protected:
    void begin() override;

private:
    const cAddressee &peer() const { return m_peers.at(m_at); }
    void tryPeer();
    void handOver();
    void ended(quint32 number, qint32 result);
    // The row could not be reached: the next row, or the failure when none is left.
    void notReached(const QString &message, const QString &explanation);
    SendPayload m_payload;
    QList<cAddressee> m_peers;
    qsizetype m_at = 0;
    quint32 m_number = 0;
    QTimer m_timer;
    QElapsedTimer m_waited;
};

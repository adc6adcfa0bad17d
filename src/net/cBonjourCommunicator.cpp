/*
 * Runs note deliveries with a limit per peer. Add() starts a sender or queues it, senderEnded()
 * removes it and passes its place on through startNext(), and deliveryEnded reports the result by
 * number.
 */
#include "net/cBonjourCommunicator.h"

#include "net/cBonjourSender.h"
#include "net/gBonjour.h"

#include <algorithm>

namespace {

// Shared by all communicators, so numbers do not restart with a new one.
quint32 &lastNumber()
{
    static quint32 number = 0;
    return number;
}

} // namespace

cBonjourCommunicator::cBonjourCommunicator(QObject *parent) : QObject(parent) {}

cBonjourCommunicator::~cBonjourCommunicator()
{
    Close();
}

void cBonjourCommunicator::Close()
{
    // The pool is emptied first, so a slot called by deliveryEnded below finds no old senders in
    // it.
    const std::vector<cBonjourSender *> senders = std::move(TC);
    TC.clear();
    m_running.clear();
    m_queued.clear();
    for (cBonjourSender *sender : senders) {
        // Cut off before abort(), so that ending the sender cannot also reach senderEnded() and
        // report twice.
        disconnect(sender, nullptr, this, nullptr);
        const quint32 number = sender->number();
        sender->abort();
        delete sender;
        emit deliveryEnded(number, gBonjour::kDeliveryNoAnswer);
    }
}

void cBonjourCommunicator::Init()
{
    gBonjour::setBonjourError(gBonjour::kDeliveryAccepted);
}

quint32 cBonjourCommunicator::Add(const QString &address, qint32 port, const QString &name,
                                  const QString &category, const QString &priority, const QString &note,
                                  const QString &theme, const QString &reserved, const QString &alarm)
{
    Q_UNUSED(reserved);
    quint32 &number = lastNumber();
    // After 4294967295 the count wraps to 0, which is skipped.
    if (++number == 0)
        number = 1;
    auto *sender = new cBonjourSender(this, number, name, category, priority, note, theme, alarm);
    TC.push_back(sender);
    connect(sender, &cBonjourSender::finished, this,
            [this, sender](quint32 ended, qint32 result) { senderEnded(sender, ended, result); });
    // A port out of range, such as 70000, becomes 0.
    const quint16 to = port > 0 && port <= 65535 ? quint16(port) : quint16(0);
    const QString peer = address + QLatin1Char(':') + QString::number(to);
    sender->setProperty("peer", peer);
    // A limit below 1 counts as 1; otherwise notes would queue with no running delivery to release
    // them.
    if (m_running.value(peer) >= std::max(1, gBonjour::limits().perAddress)) {
        m_queued[peer].push_back(Queued{sender, address, to});
        return number;
    }
    m_running[peer] += 1;
    sender->start(address, to, gBonjour::limits().deliveryDeadlineMs);
    return number;
}

void cBonjourCommunicator::startNext(const QString &peer)
{
    const auto queue = m_queued.find(peer);
    if (queue == m_queued.end()) {
        // Nobody waits, so the place is given up, and the entry goes with the last one.
        if (--m_running[peer] <= 0)
            m_running.remove(peer);
        return;
    }
    // The place goes on to the next note for that peer.
    const Queued next = queue->front();
    queue->pop_front();
    if (queue->empty())
        m_queued.erase(queue);
    // m_running stays unchanged, since one delivery replaces another.
    next.sender->start(next.address, next.port, gBonjour::limits().deliveryDeadlineMs);
}

void cBonjourCommunicator::senderEnded(cBonjourSender *sender, quint32 number, qint32 result)
{
    const auto at = std::find(TC.begin(), TC.end(), sender);
    if (at != TC.end()) {
        TC.erase(at);
        startNext(sender->property("peer").toString());
    }
    // Deferred, because this runs inside the sender's own signal.
    sender->deleteLater();
    emit deliveryEnded(number, result);
}

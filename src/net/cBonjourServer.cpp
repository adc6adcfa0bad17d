#include "net/cBonjourServer.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "net/cBonjourReceiver.h"
#include "net/gBonjour.h"
#include "platform/SocketDescriptors.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

constexpr qint64 kLogIntervalMs = 60 * 1000;

QString reasonText(int reason)
{
    switch (static_cast<cBonjourReceiver::Closed>(reason)) {
    case cBonjourReceiver::Closed::NotAPacket: return QStringLiteral("not a note packet");
    case cBonjourReceiver::Closed::TooLarge: return QStringLiteral("request too large");
    case cBonjourReceiver::Closed::Idle: return QStringLiteral("silent too long");
    case cBonjourReceiver::Closed::BadPacket: return QStringLiteral("packet not readable");
    case cBonjourReceiver::Closed::NotStored: return QStringLiteral("note could not be stored");
    case cBonjourReceiver::Closed::Crowded: return QStringLiteral("too many connections or bytes");
    case cBonjourReceiver::Closed::PeerClosed: return QStringLiteral("closed by the peer");
    }
    return QString();
}

} // namespace

cBonjourServer::cBonjourServer(QObject *parent) : QTcpServer(parent)
{
    // A burst of connections waits in the system's queue, not refused by it.
    setListenBacklogSize(gBonjour::limits().total);
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        // Out of descriptors, for instance: taken up again when a connection ends.
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: accepting paused: %1").arg(errorString()));
        pauseAccepting();
    });
}

cBonjourServer::~cBonjourServer()
{
    close();
    closeWaiting();
    // The receivers are children and go with the server; they must not call back into it.
    for (cBonjourReceiver *receiver : m_receivers)
        disconnect(receiver, nullptr, this, nullptr);
}

void cBonjourServer::Close()
{
    close();
    closeWaiting();
    const std::vector<cBonjourReceiver *> receivers = m_receivers;
    for (cBonjourReceiver *receiver : receivers)
        receiver->drop(cBonjourReceiver::Closed::PeerClosed);
}

void cBonjourServer::closeWaiting()
{
    for (std::deque<qintptr> &queue : m_waiting) {
        for (const qintptr descriptor : queue)
            SocketDescriptors::close(descriptor);
    }
    m_waiting.clear();
    m_waitingCount = 0;
}

bool cBonjourServer::makeRoom()
{
    // The connection silent longest goes. Never one that has answered (its peer would lose the
    // answer of a stored note), has a request waiting to be read, or waits for its turn.
    cBonjourReceiver *idlest = nullptr;
    for (cBonjourReceiver *receiver : m_receivers) {
        if (receiver->evictable() && (!idlest || receiver->idleMs() > idlest->idleMs()))
            idlest = receiver;
    }
    if (!idlest)
        return false;
    idlest->drop(cBonjourReceiver::Closed::Crowded);
    return true;
}

void cBonjourServer::incomingConnection(qintptr descriptor)
{
    const gBonjour::Limits &limits = gBonjour::limits();
    const QString address = SocketDescriptors::peerAddress(descriptor);
    if (address.isEmpty()) {
        SocketDescriptors::close(descriptor);
        return;
    }
    if (open() >= limits.total && !makeRoom()) {
        // Every place is busy: this one is kept, and the next ones wait in the system's queue
        // until a connection ends.
        logClosure(int(cBonjourReceiver::Closed::Crowded), address);
        pauseAccepting();
    }
    if (m_perAddress.value(address) >= limits.perAddress) {
        // Its turn comes when one of its address's connections ends.
        m_waiting[address].push_back(descriptor);
        ++m_waitingCount;
        return;
    }
    serve(descriptor);
}

void cBonjourServer::serve(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        SocketDescriptors::close(descriptor);
        delete socket;
        acceptAgainIfRoom();
        return;
    }
    const QString address = socket->peerAddress().toString();
    auto *receiver = new cBonjourReceiver(socket, this);
    m_receivers.push_back(receiver);
    m_perAddress[address] += 1;
    connect(receiver, &cBonjourReceiver::bufferChanged, this, &cBonjourServer::bufferChanged);
    connect(receiver, &cBonjourReceiver::closedWithoutAnswer, this,
            [this](cBonjourReceiver::Closed reason, const QString &from) { logClosure(int(reason), from); });
    connect(receiver, &cBonjourReceiver::gone, this, [this, receiver] { receiverGone(receiver); });
}

void cBonjourServer::receiverGone(cBonjourReceiver *receiver)
{
    const auto at = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    if (at == m_receivers.end())
        return;
    m_receivers.erase(at);
    const QString address = receiver->peerAddress();
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
    // The next connection of that address takes the place.
    const auto queue = m_waiting.find(address);
    if (queue != m_waiting.end()) {
        const qintptr next = queue->front();
        queue->pop_front();
        --m_waitingCount;
        if (queue->empty())
            m_waiting.erase(queue);
        serve(next);
    }
    acceptAgainIfRoom();
}

void cBonjourServer::acceptAgainIfRoom()
{
    if (isListening() && open() < gBonjour::limits().total)
        resumeAccepting();
}

void cBonjourServer::bufferChanged(qint64 delta)
{
    m_buffered += delta;
    // Too much held together: the largest buffers go first.
    while (m_buffered > gBonjour::limits().maxBufferedBytes && !m_receivers.empty()) {
        const auto largest = std::max_element(m_receivers.begin(), m_receivers.end(),
                                              [](const cBonjourReceiver *a, const cBonjourReceiver *b) {
                                                  return a->buffered() < b->buffered();
                                              });
        if ((*largest)->buffered() == 0)
            break;
        (*largest)->drop(cBonjourReceiver::Closed::Crowded);
    }
}

void cBonjourServer::logClosure(int reason, const QString &address)
{
    const QString key = QString::number(reason) + QLatin1Char('|') + address;
    auto it = m_logged.find(key);
    if (it != m_logged.end() && it->since.elapsed() < kLogIntervalMs) {
        ++it->suppressed;
        return;
    }
    const int earlier = it != m_logged.end() ? it->suppressed : 0;
    LogEntry &entry = m_logged[key];
    entry.since.start();
    entry.suppressed = 0;
    QString line =
        QStringLiteral("Local network: closed a connection from %1 (%2)").arg(address, reasonText(reason));
    if (earlier > 0)
        line += QStringLiteral(", and %1 more since the last report").arg(earlier);
    gApp::gAppLogInfo(lcNet(), line);
}

#include "net/cBonjourServer.h"

#include "common/gAppBase.h"
#include "net/cBonjourReceiver.h"
#include "net/gBonjour.h"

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
    setMaxPendingConnections(gBonjour::limits().total);
}

cBonjourServer::~cBonjourServer()
{
    close();
    // The receivers are children and go with the server; they must not call back into it.
    for (cBonjourReceiver *receiver : m_receivers)
        disconnect(receiver, nullptr, this, nullptr);
}

void cBonjourServer::Close()
{
    close();
    const std::vector<cBonjourReceiver *> receivers = m_receivers;
    for (cBonjourReceiver *receiver : receivers)
        receiver->drop(cBonjourReceiver::Closed::PeerClosed);
}

void cBonjourServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const gBonjour::Limits &limits = gBonjour::limits();
    const QString address = socket->peerAddress().toString();
    if (m_perAddress.value(address) >= limits.perAddress) {
        logClosure(int(cBonjourReceiver::Closed::Crowded), address);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (int(m_receivers.size()) >= limits.total) {
        // Room for the newcomer: the connection silent longest goes. Never one that has answered
        // (its peer would lose the answer of a stored note) or has a request waiting to be read;
        // when every one is busy so, the newcomer is turned away instead.
        cBonjourReceiver *idlest = nullptr;
        for (cBonjourReceiver *receiver : m_receivers) {
            if (receiver->evictable() && (!idlest || receiver->idleMs() > idlest->idleMs()))
                idlest = receiver;
        }
        if (!idlest) {
            logClosure(int(cBonjourReceiver::Closed::Crowded), address);
            socket->abort();
            socket->deleteLater();
            return;
        }
        idlest->drop(cBonjourReceiver::Closed::Crowded);
    }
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
    QString line = QStringLiteral("Local network: closed a connection from %1 (%2)").arg(address, reasonText(reason));
    if (earlier > 0)
        line += QStringLiteral(", and %1 more since the last report").arg(earlier);
    gApp::gAppLogX(line);
}

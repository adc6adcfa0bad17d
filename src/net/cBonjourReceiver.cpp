#include "net/cBonjourReceiver.h"

#include "common/gAppBase.h"
#include "net/cBonjourEvents.h"
#include "net/cBonjourPacket.h"
#include "net/gBonjour.h"
#include "platform/SocketDescriptors.h"

#include <QPointer>
#include <QTcpSocket>

#include <memory>

namespace {

const QByteArray kOpen = QByteArrayLiteral("<root>");
const QByteArray kClose = QByteArrayLiteral("</root>");

bool startsLikeAPacket(const QByteArray &buffer)
{
    const qsizetype n = std::min(buffer.size(), kOpen.size());
    return buffer.first(n).compare(kOpen.first(n), Qt::CaseInsensitive) == 0;
}

bool endsAPacket(const QByteArray &buffer)
{
    return buffer.size() >= kOpen.size() + kClose.size() &&
           buffer.last(kClose.size()).compare(kClose, Qt::CaseInsensitive) == 0;
}

} // namespace

cBonjourReceiver::cBonjourReceiver(QTcpSocket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_address = m_socket->peerAddress().toString();
    m_lastByte.start();
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] { drop(Closed::Idle); });
    m_idle.start(gBonjour::limits().idleMs);
    connect(m_socket, &QTcpSocket::readyRead, this, &cBonjourReceiver::Event_DataAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_done)
            drop(Closed::PeerClosed);
        else
            finish();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!m_done)
            drop(Closed::PeerClosed);
    });
}

cBonjourReceiver::~cBonjourReceiver()
{
    if (!BufferReceived.isEmpty())
        emit bufferChanged(-BufferReceived.size());
}

bool cBonjourReceiver::evictable() const
{
    if (m_done || m_socket->bytesAvailable() > 0)
        return false;
    // Bytes may have arrived that the socket has not taken in yet (a busy event loop).
    return SocketDescriptors::bytesWaiting(m_socket->socketDescriptor()) <= 0;
}

void cBonjourReceiver::Event_DataAvailable()
{
    gApp::gAppGuard(QStringLiteral("cBonjourReceiver/E/DataAvailable"), [this] {
        if (m_done) {
            // One request per connection: what follows it is not read.
            m_socket->skip(m_socket->bytesAvailable());
            return;
        }
        DataReceived(m_socket->readAll());
    });
}

void cBonjourReceiver::DataReceived(const QByteArray &bytes)
{
    gApp::gAppGuard(QStringLiteral("cBonjourReceiver/E/DataAvailable"), [this, &bytes] {
        if (m_done || bytes.isEmpty())
            return;
        m_lastByte.restart();
        m_idle.start(gBonjour::limits().idleMs);
        BufferReceived.append(bytes);
        emit bufferChanged(bytes.size());
        if (m_done)
            return; // the buffer limit closed us
        if (!startsLikeAPacket(BufferReceived)) {
            drop(Closed::NotAPacket);
            return;
        }
        if (BufferReceived.size() > gBonjour::limits().maxRequestBytes) {
            drop(Closed::TooLarge);
            return;
        }
        // A request ends where its root ends; a second one behind it on the connection is ignored.
        if (endsAPacket(BufferReceived)) {
            const qsizetype end =
                QLatin1StringView(BufferReceived).indexOf(QLatin1StringView(kClose), 0, Qt::CaseInsensitive) +
                kClose.size();
            DoCommand(end == BufferReceived.size() ? BufferReceived : BufferReceived.first(end));
        }
    });
}

void cBonjourReceiver::DoCommand(const QByteArray &text)
{
    m_done = true;
    m_idle.stop();
    cBonjourPacket packet;
    if (!packet.Packet2Xml(text)) {
        drop(Closed::BadPacket);
        return;
    }
    if (!packet.SenderOK()) {
        answer(cBonjourPacket::refuseAnswer());
        return;
    }
    // The peer hears "ok" only once the note is safely in the notes file; notes received together
    // share one write.
    QString id;
    const QString sender = packet.name();
    QPointer<cBonjourReceiver> self(this);
    const auto written = [self, sender](const QString &stored, bool ok) {
        if (stored.isEmpty())
            return; // the note was not made after all
        if (ok)
            emit gBonjour::events()->noteStored(stored, sender);
        if (!self || !self->m_pending)
            return;
        self->m_pending = false;
        if (ok)
            self->answer(cBonjourPacket::acceptAnswer());
        else
            self->drop(Closed::NotStored);
    };
    auto holder = std::make_shared<QString>();
    switch (packet.Save(
        &id, [written, holder](bool ok) { written(*holder, ok); }, m_address)) {
    case cBonjourPacket::SaveResult::Stored:
        answer(cBonjourPacket::acceptAnswer());
        if (!id.isEmpty()) // storing off (the test peer) stores nothing
            emit gBonjour::events()->noteStored(id, sender);
        break;
    case cBonjourPacket::SaveResult::Pending:
        *holder = id;
        m_pending = true;
        break;
    case cBonjourPacket::SaveResult::Refused: answer(cBonjourPacket::refuseAnswer()); break;
    case cBonjourPacket::SaveResult::Failed: drop(Closed::NotStored); break;
    }
}

void cBonjourReceiver::answer(const QByteArray &bytes)
{
    if (!BufferReceived.isEmpty()) {
        emit bufferChanged(-BufferReceived.size());
        BufferReceived.clear();
        BufferReceived.squeeze();
    }
    // The answer leaves now, not at the socket's next turn in the event loop, and the connection
    // closes with it.
    m_socket->write(bytes);
    m_socket->flush();
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        finish();
        return;
    }
    // Closes once the answer is written; the idle limit ends a peer that never reads it.
    m_idle.start(gBonjour::limits().idleMs);
}

void cBonjourReceiver::drop(Closed reason)
{
    if (m_finished)
        return;
    m_done = true;
    m_idle.stop();
    if (!BufferReceived.isEmpty()) {
        emit bufferChanged(-BufferReceived.size());
        BufferReceived.clear();
        BufferReceived.squeeze();
    }
    if (reason != Closed::PeerClosed)
        emit closedWithoutAnswer(reason, m_address);
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    finish();
}

void cBonjourReceiver::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_idle.stop();
    emit gone();
    deleteLater();
}

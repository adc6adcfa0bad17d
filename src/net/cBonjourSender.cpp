#include "net/cBonjourSender.h"

#include "common/gAppBase.h"
#include "net/cBonjourCommunicator.h"
#include "net/cBonjourPacket.h"
#include "net/gBonjour.h"
#include "notes/stores/gTheme.h"

#include <QHostAddress>

cBonjourSender::cBonjourSender(cBonjourCommunicator *parent, quint32 number, const QString &name,
                               const QString &category, const QString &priority, const QString &note,
                               const QString &theme, const QString &alarm)
    : QTcpSocket(parent), Packet(std::make_unique<cBonjourPacket>()), Parent(parent), m_number(number)
{
    Packet->Load(name, category, priority, note, theme, gTheme::ThemePack(theme), alarm);
    // Made before connecting, so the request follows the connection without a pause the peer would
    // spend waiting for it.
    m_request = Packet->Xml2Packet();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { end(m_connected ? gBonjour::kDeliveryNoAnswer : gBonjour::kDeliveryNotFound); });
    connect(this, &QTcpSocket::connected, this, &cBonjourSender::Event_Connected);
    connect(this, &QTcpSocket::readyRead, this, &cBonjourSender::Event_DataAvailable);
    connect(this, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // Refused or unreachable before connecting; closed by the peer without an answer after.
        end(m_connected ? gBonjour::kDeliveryNoAnswer : gBonjour::kDeliveryNotFound);
    });
    connect(this, &QTcpSocket::disconnected, this, [this] { end(gBonjour::kDeliveryNoAnswer); });
}

cBonjourSender::~cBonjourSender() = default;

void cBonjourSender::start(const QString &address, quint16 port, int deadlineMs)
{
    m_deadline.start(deadlineMs);
    const QHostAddress host(address);
    if (host.isNull() || port == 0) {
        // Reported from the event loop like any other failure, never inside the caller's call.
        QTimer::singleShot(0, this, [this] { end(gBonjour::kDeliveryNotFound); });
        return;
    }
    connectToHost(host, port);
}

void cBonjourSender::Event_Connected()
{
    gApp::gAppGuard(QStringLiteral("cBonjourSender/E/Connected"), [this] {
        m_connected = true;
        // The request leaves now rather than at the socket's next turn in the event loop.
        write(m_request);
        flush();
        m_request.clear();
    });
}

void cBonjourSender::Event_DataAvailable()
{
    DataReceived(readAll());
}

void cBonjourSender::DataReceived(const QByteArray &bytes)
{
    gApp::gAppGuard(QStringLiteral("cBonjourSender/E/DataAvailable"), [this, &bytes] {
        if (m_ended)
            return;
        BufferReceived.append(bytes);
        // No answer is longer than the refusal: more bytes can never become one.
        if (BufferReceived.size() > cBonjourPacket::longestAnswer()) {
            end(gBonjour::kDeliveryNoAnswer);
            return;
        }
        switch (cBonjourPacket::answerOf(BufferReceived)) {
        case 0: end(gBonjour::kDeliveryAccepted); break;
        case 3: end(gBonjour::kDeliveryRefused); break;
        default: break; // not (yet) an answer
        }
    });
}

void cBonjourSender::end(qint32 result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_deadline.stop();
    disconnect(this, nullptr, this, nullptr);
    abort();
    emit finished(m_number, result);
}

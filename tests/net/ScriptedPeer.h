#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

// A server on loopback that speaks the frame protocol from a script: the greeting bytes go out as a
// client connects, and each request frame it receives is handed to the script with its socket, which
// writes whatever the case needs (a reply, nothing, a trickle).
class ScriptedPeer
{
public:
    using OnFrame = std::function<void(QTcpSocket *socket, const QByteArray &payload)>;

    ScriptedPeer(QByteArray greeting, OnFrame onFrame)
        : m_greeting(std::move(greeting)), m_onFrame(std::move(onFrame))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    qsizetype end;
                    while ((end = buffer->indexOf('\x03')) >= 0) {
                        const QByteArray frame = buffer->left(end);
                        buffer->remove(0, end + 1);
                        const QByteArray payload = frame.startsWith('\x02') ? frame.mid(1) : frame;
                        m_received << payload;
                        if (m_onFrame)
                            m_onFrame(socket, payload);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++m_closed;
                    socket->deleteLater();
                });
                if (!m_greeting.isEmpty())
                    socket->write(m_greeting);
            }
        });
    }

    static QByteArray frame(const QByteArray &payload) { return '\x02' + payload + '\x03'; }

    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }
    // The request payloads in the order they came, over all connections.
    const QList<QByteArray> &received() const { return m_received; }
    QList<QByteArray> words() const
    {
        QList<QByteArray> out;
        for (const QByteArray &payload : m_received)
            out << payload.left(payload.indexOf(':'));
        return out;
    }

private:
    QTcpServer m_server;
    QByteArray m_greeting;
    OnFrame m_onFrame;
    int m_connections = 0;
    int m_closed = 0;
    QList<QByteArray> m_received;
};

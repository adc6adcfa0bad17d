#pragma once

#include "EventPeer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The loopback peers of the send tests: the Python SMTP and SMS gateway peers in processes of
// their own, and a throw-away certificate for them.
namespace SendPeers {

inline QString script(const QString &name)
{
    return QStringLiteral(QUILLET_SOURCE_DIR "/tools/send-peers/") + name;
}

// A self-signed certificate for localhost and 127.0.0.1, made for this run.
class Certificate
{
public:
    Certificate()
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key(),
                       QStringLiteral("-out"), cert(), QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
        m_ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
    bool ok() const { return m_ok; }
    QString cert() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// A Python peer; its JSON event lines are collected as they come. Stopped by its process id.
class Peer
{
public:
    Peer(const QString &name, const QStringList &arguments)
    {
        m_peer.start(QStringLiteral("/usr/bin/python3"), QStringList{script(name)} + arguments);
    }
    // Waits for the "ready" line; the port it names.
    int waitReady()
    {
        (void)QTest::qWaitFor(
            [this] { return !events(QStringLiteral("ready")).isEmpty() || !m_peer.running(); }, 30000);
        const QList<QJsonObject> ready = events(QStringLiteral("ready"));
        return ready.isEmpty() ? 0 : ready.constFirst().value(QStringLiteral("port")).toInt();
    }
    QList<QJsonObject> events(const QString &kind) const { return m_peer.events(kind); }

private:
    QuilletTest::EventPeer m_peer;
};

} // namespace SendPeers

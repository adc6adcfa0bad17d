#pragma once

#include "EventPeer.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "send/SendConfig.h"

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

// A mail server on loopback over TLS (SMTPS or STARTTLS, as its arguments say) with a certificate of
// this run, which the send code is told to trust once the server is ready.
class TlsMailServer
{
public:
    explicit TlsMailServer(const QStringList &arguments)
        : m_smtp(QStringLiteral("smtp_peer.py"),
                 arguments + QStringList{QStringLiteral("--cert"), m_certificate.cert(),
                                         QStringLiteral("--key"), m_certificate.key()})
    {}
    // Waits for the server; its port, 0 when it did not start.
    int start()
    {
        if (!m_certificate.ok())
            return 0;
        m_port = m_smtp.waitReady();
        if (m_port > 0) {
            SendConfig config = SendConfigs::current();
            config.caFile = m_certificate.cert();
            SendConfigs::replace(config);
        }
        return m_port;
    }
    // Names the server in the preferences as the user's mail server.
    void useInPreferences() const
    {
        gPreferences::gPref().SMTPServer = QStringLiteral("localhost");
        gPreferences::gPref().SMTPServerPort = m_port;
    }
    int port() const { return m_port; }
    QList<QJsonObject> events(const QString &kind) const { return m_smtp.events(kind); }

private:
    Certificate m_certificate; // made before the server that reads it
    Peer m_smtp;
    int m_port = 0;
};

} // namespace SendPeers

#pragma once

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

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
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert(),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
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
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{script(name)} + arguments);
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(5000);
        }
    }
    // Waits for the "ready" line; the port it names.
    int waitReady()
    {
        (void)QTest::qWaitFor([this] { return !events(QStringLiteral("ready")).isEmpty() || m_process.state() == QProcess::NotRunning; },
                        30000);
        const QList<QJsonObject> ready = events(QStringLiteral("ready"));
        return ready.isEmpty() ? 0 : ready.constFirst().value(QStringLiteral("port")).toInt();
    }
    QList<QJsonObject> events(const QString &kind) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &event : m_events)
            if (event.value(QStringLiteral("event")).toString() == kind)
                out << event;
        return out;
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_pending.indexOf('\n')) >= 0) {
            m_events << QJsonDocument::fromJson(m_pending.left(nl)).object();
            m_pending.remove(0, nl + 1);
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
};

} // namespace SendPeers

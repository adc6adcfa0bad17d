#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTest>

#include <signal.h>

// quillet-testserver in a process of its own; its JSON event lines are collected as they come.
class TestServer
{
public:
    explicit TestServer(QStringList arguments = {})
    {
        const QString program = qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") +
                                QStringLiteral("/tools/quillet-testserver/quillet-testserver");
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
        m_process.start(program, arguments << QStringLiteral("--port") << QStringLiteral("0") << QStringLiteral("--http")
                                           << QStringLiteral("0") << QStringLiteral("--stdin-bound"));
        // A loaded machine (two sanitizer builds side by side) may take seconds to start a process.
        QTRY_VERIFY_WITH_TIMEOUT(!events(QStringLiteral("listening")).isEmpty(), 30000);
        const QJsonObject listening = events(QStringLiteral("listening")).constFirst();
        m_port = listening.value(QStringLiteral("port")).toInt();
        m_http = listening.value(QStringLiteral("http")).toInt();
    }
    ~TestServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    int httpPort() const { return m_http; }
    void verb(const QString &line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }
    QList<QJsonObject> events(const QString &kind) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &event : m_events)
            if (event.value(QStringLiteral("event")).toString() == kind)
                out << event;
        return out;
    }
    // The payloads the server received, in order.
    QStringList received() const
    {
        QStringList out;
        for (const QJsonObject &event : events(QStringLiteral("in")))
            out << event.value(QStringLiteral("frame")).toString();
        return out;
    }
    QStringList receivedWords() const
    {
        QStringList out;
        for (const QString &frame : received())
            out << frame.section(QLatin1Char(':'), 0, 0);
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
    int m_port = 0;
    int m_http = 0;
};

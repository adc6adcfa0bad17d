#pragma once

#include "EventPeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>

// quillet-testserver in a process of its own; its JSON event lines are collected as they come.
class TestServer
{
public:
    explicit TestServer(QStringList arguments = {})
    {
        const QString program = qEnvironmentVariable("QUILLET_TEST_BINARY_DIR") +
                                QStringLiteral("/tools/quillet-testserver/quillet-testserver");
        m_peer.start(program, arguments << QStringLiteral("--port") << QStringLiteral("0")
                                        << QStringLiteral("--http") << QStringLiteral("0")
                                        << QStringLiteral("--stdin-bound"));
        // A loaded machine (two sanitizer builds side by side) may take seconds to start a process.
        QTRY_VERIFY_WITH_TIMEOUT(!events(QStringLiteral("listening")).isEmpty(), 30000);
        const QJsonObject listening = events(QStringLiteral("listening")).constFirst();
        m_port = listening.value(QStringLiteral("port")).toInt();
        m_http = listening.value(QStringLiteral("http")).toInt();
    }
    int port() const { return m_port; }
    int httpPort() const { return m_http; }
    void verb(const QString &line) { m_peer.writeLine(line); }
    QList<QJsonObject> events(const QString &kind) const { return m_peer.events(kind); }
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
    QuilletTest::EventPeer m_peer;
    int m_port = 0;
    int m_http = 0;
};

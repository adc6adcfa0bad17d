#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace QuilletTest {

// A peer program in a process of its own that reports what happens as JSON lines on its standard
// output ({"event": "<kind>", ...}); the lines are collected as they come. The process is stopped
// by its id when the object goes.
class EventPeer
{
public:
    EventPeer();
    ~EventPeer();
    Q_DISABLE_COPY_MOVE(EventPeer)

    void start(const QString &program, const QStringList &arguments);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Writes one line to the peer's standard input.
    void writeLine(const QString &line);
    // The events of that kind, in the order they came.
    QList<QJsonObject> events(const QString &kind) const;

private:
    void read();

    QProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_events;
};

} // namespace QuilletTest

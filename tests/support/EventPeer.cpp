/*
 * Runs a child process and turns its standard output into JSON objects: whenever output arrives,
 * read() adds it to a buffer and takes out the finished lines. Nothing arrives unless the Qt event
 * loop or a QProcess wait runs.
 */
#include "EventPeer.h"

#include <QJsonDocument>

#include <signal.h>

namespace QuilletTest {

EventPeer::EventPeer()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
}

EventPeer::~EventPeer()
{
    if (running()) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(5000);
    }
}

void EventPeer::start(const QString &program, const QStringList &arguments)
{
    m_process.start(program, arguments);
}

void EventPeer::writeLine(const QString &line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
}

QList<QJsonObject> EventPeer::events(const QString &kind) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &event : m_events)
        if (event.value(QStringLiteral("event")).toString() == kind)
            out << event;
    return out;
}

void EventPeer::read()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype nl;
    // A chunk may end inside a line: "{..}\n{.." gives one event and leaves "{.." for the next
    // call.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        m_events << QJsonDocument::fromJson(m_pending.left(nl)).object();
        m_pending.remove(0, nl + 1);
    }
}

} // namespace QuilletTest

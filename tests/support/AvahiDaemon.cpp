/*
 * Runs avahi-daemon as a child process and takes it as ready once an avahi-browse probe succeeds.
 * One object can be started and stopped repeatedly; the derived configuration is written once and
 * reused.
 */
#include "AvahiDaemon.h"

#include "QuilletTest.h"

namespace QuilletTest {

namespace {

// The daemon answers on the bus (as scripts/test-env.sh waits for it).
bool answers()
{
    QProcess browse;
    browse.setStandardOutputFile(QProcess::nullDevice());
    browse.setStandardErrorFile(QProcess::nullDevice());
    browse.start(QStringLiteral("avahi-browse"),
                 {QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("-p")});
    // With -t avahi-browse exits after listing what it knows, so exit code 0 means the daemon
    // replied; a probe that hangs counts as no answer after 10 s.
    return browse.waitForFinished(10000) && browse.exitStatus() == QProcess::NormalExit &&
           browse.exitCode() == 0;
}

} // namespace

bool AvahiDaemon::start()
{
    QString config = qEnvironmentVariable("QUILLET_OWN_AVAHI_CONF");
    if (config.isEmpty() || m_process.state() != QProcess::NotRunning)
        return false;
    if (!m_serverSettings.isEmpty()) {
        if (m_config.isEmpty()) {
            // Beside the one own-dnssd.sh wrote, in the folder it removes at the end.
            m_config = config + QStringLiteral(".own");
            QByteArray text = readBytes(config);
            const QByteArray settings =
                "[server]\n" + m_serverSettings.join(QLatin1Char('\n')).toUtf8() + '\n';
            // The settings land right under the header: cache-entries-max=16384 becomes the line
            // after [server]. Text without that exact header line is copied unchanged.
            text.replace(QByteArrayLiteral("[server]\n"), settings);
            writeBytes(m_config, text);
        }
        config = m_config;
    }
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("avahi-daemon"),
                    {QStringLiteral("-f"), config, QStringLiteral("--no-drop-root"),
                     QStringLiteral("--no-chroot"), QStringLiteral("--no-rlimits")});
    if (!m_process.waitForStarted(10000))
        return false;
    // A daemon that exits early ends the wait at once instead of using up the 30 s; the state
    // check then turns that into false.
    return waitFor([this] { return m_process.state() == QProcess::NotRunning || answers(); }, 30000) &&
           m_process.state() == QProcess::Running;
}

bool AvahiDaemon::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    return m_process.waitForFinished(20000);
}

} // namespace QuilletTest

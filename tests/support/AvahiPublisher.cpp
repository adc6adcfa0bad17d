/*
 * Keeps avahi-publish running as a child process and reads its output to learn whether the record
 * was registered.
 */
#include "AvahiPublisher.h"

#include "QuilletTest.h"

namespace QuilletTest {

AvahiPublisher::AvahiPublisher(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("avahi-publish"), arguments);
    m_process.waitForStarted(5000);
}

void AvahiPublisher::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_process.waitForFinished(5000);
}

bool AvahiPublisher::established()
{
    return waitFor([this] {
               // readAll() drains the process, so output is accumulated: the word may arrive in
               // pieces, and a repeated call still finds it.
               m_output += m_process.readAll();
               return m_output.contains("Established") || m_process.state() == QProcess::NotRunning;
           }) &&
           m_output.contains("Established");
}

} // namespace QuilletTest

#pragma once

#include <QProcess>
#include <QStringList>

namespace QuilletTest {

// The avahi-daemon of a test's own DNS-SD (runWithOwnDnsSd), with the configuration that
// tests/support/own-dnssd.sh wrote: started, stopped as a restart or a package upgrade stops it
// (SIGTERM), and started again the same way. Stopped when the object goes.
class AvahiDaemon
{
public:
    // serverSettings go into the configuration's [server] part ("cache-entries-max=16384").
    explicit AvahiDaemon(const QStringList &serverSettings = {}) : m_serverSettings(serverSettings) {}
    ~AvahiDaemon() { stop(); }
    Q_DISABLE_COPY_MOVE(AvahiDaemon)

    // Starts it and waits until it answers on the bus; false when it did not.
    bool start();
    // Stops it and waits for its end; false when it would not end.
    bool stop();

private:
    QStringList m_serverSettings;
    QString m_config; // the configuration with those settings, written at the first start
    QProcess m_process;
};

} // namespace QuilletTest

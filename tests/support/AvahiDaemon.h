#pragma once

#include <QProcess>

namespace QuilletTest {

// The avahi-daemon of a test's own DNS-SD (runWithOwnDnsSd), with the configuration that
// tests/support/own-dnssd.sh wrote: started, stopped as a restart or a package upgrade stops it
// (SIGTERM), and started again the same way. Stopped when the object goes.
class AvahiDaemon
{
public:
    AvahiDaemon() = default;
    ~AvahiDaemon() { stop(); }
    Q_DISABLE_COPY_MOVE(AvahiDaemon)

    // Starts it and waits until it answers on the bus; false when it did not.
    bool start();
    // Stops it and waits for its end; false when it would not end.
    bool stop();

private:
    QProcess m_process;
};

} // namespace QuilletTest

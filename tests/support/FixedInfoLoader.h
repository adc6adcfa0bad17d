#pragma once

#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

#include <QString>

#include <memory>

namespace QuilletTest {

// The online server's address as the information loader would have found it: host:port, or no
// address at all when port is 0.
class FixedInfoLoader final : public ConnectionPoints::InfoLoader
{
public:
    FixedInfoLoader(int port, const QString &host) : m_host(host), m_port(port) {}
    void arm(int) override {}
    bool IPOK() const override { return m_port != 0; }
    QString Version() const override { return {}; }
    int MajorVersion() const override { return 0; }
    int MinorVersion() const override { return 0; }
    QString IPAddress() const override { return m_port ? m_host : QString(); }
    int IPPort() const override { return m_port; }

private:
    QString m_host;
    int m_port;
};

// Every information loader from now on finds the online server at host:port (port 0: no address
// known); the loader starts afresh.
inline void useInfoLoaderAt(int port, const QString &host = QStringLiteral("127.0.0.1"))
{
    ConnectionPoints::points().makeInfoLoader = [port, host] {
        return std::make_unique<FixedInfoLoader>(port, host);
    };
    gBackgroundJob::QLSInfoLoaderInit();
}

} // namespace QuilletTest

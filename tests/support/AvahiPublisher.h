#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace QuilletTest {

// avahi-publish running for as long as the object lives (or until stop()), with these arguments
// ("-s", "<name>", "<type>", "<port>" for a service).
class AvahiPublisher
{
public:
    explicit AvahiPublisher(const QStringList &arguments);
    ~AvahiPublisher() { stop(); }
    Q_DISABLE_COPY_MOVE(AvahiPublisher)

    void stop();
    // Waits until the daemon took the record (avahi-publish says "Established"); false when it
    // refused it or ended.
    bool established();

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace QuilletTest

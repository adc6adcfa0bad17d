#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace QuilletTest {

// A second computer on a test's own network (runWithOwnDnsSd): the far end of the veth pair
// (qv1, 10.250.0.2) moves into a network namespace of its own, with a system bus and an
// avahi-daemon of its own there, so this computer (qv0, 10.250.0.1) and that one each have their
// DNS-SD daemon and meet only on the link. The namespace and what runs in it go with the object.
class SecondComputer
{
public:
    SecondComputer() = default;
    ~SecondComputer();
    Q_DISABLE_COPY_MOVE(SecondComputer)

    // Moves qv1 over and starts its bus and daemon, waiting until the daemon answers.
    bool start();
    // The command that runs a program on it ("ip netns exec <name>"), and its system bus address
    // (for DBUS_SYSTEM_BUS_ADDRESS).
    QStringList through() const;
    QString systemBus() const;

private:
    QString m_name;
    QTemporaryDir m_folder;
    QProcess m_bus;
    QProcess m_daemon;
};

} // namespace QuilletTest

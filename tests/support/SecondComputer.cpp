/*
 * Builds a second network host from child processes: ip makes a network namespace, and a
 * dbus-daemon and an avahi-daemon run inside it. start() works in a fixed order of name, link,
 * addresses, configurations, bus and daemon, since each step uses what the one before it made. The
 * first step that fails ends it with false, and whatever exists by then is left to the destructor.
 */
#include "SecondComputer.h"

#include "QuilletTest.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace QuilletTest {

namespace {

// Runs a command to its end, what it says on standard output left unread; true when it ended well.
bool run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    // A command still running after 20 seconds counts as failed, and QProcess kills it when this
    // local object goes.
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool SecondComputer::start()
{
    // A name already set marks an earlier start(), even a failed one, so an object can be started
    // only once.
    if (qEnvironmentVariableIsEmpty("QUILLET_OWN_AVAHI_CONF") || !m_folder.isValid() || !m_name.isEmpty())
        return false;
    m_name = QStringLiteral("quillet-second-%1").arg(QCoreApplication::applicationPid());
    // through() puts m_name into the command, so it is asked only after the name is set.
    const QStringList inside = through();
    const auto there = [&](const QStringList &command) {
        return run(inside.first(), inside.mid(1) + command);
    };
    // The address and the up state come after the move, because an interface loses both when it
    // changes namespace.
    if (!run("ip", {"netns", "add", m_name}) || !run("ip", {"link", "set", "qv1", "netns", m_name}) ||
        !there({"ip", "addr", "add", "10.250.0.2/24", "dev", "qv1"}) ||
        !there({"ip", "link", "set", "qv1", "up"}) || !there({"ip", "link", "set", "lo", "up"}))
        return false;
    // The same configurations as this computer's, its daemon on qv1.
    const QString folder = m_folder.path();
    // The "sh" after the script becomes $0, which makes the support folder $1 and the temporary
    // folder $2.
    if (!run("sh", {"-c",
                    ". \"$1/private-services.sh\" && write_private_service_configs \"$2\" && "
                    "sed -i 's/^allow-interfaces=qv0$/allow-interfaces=qv1/' \"$2/avahi.conf\"",
                    "sh", QStringLiteral(QUILLET_TEST_SUPPORT_DIR), folder}))
        return false;
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(inside.first(),
                inside.mid(1) +
                    QStringList{"dbus-daemon", "--config-file=" + folder + "/system-bus.conf", "--nofork"});
    // A started process may not be listening yet; the socket file shows that the bus is.
    if (!m_bus.waitForStarted() ||
        !waitFor([&] { return QFileInfo::exists(folder + "/system_bus_socket"); }, 20000))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus());
    // Its own run folder: the daemon keeps its pid file and socket there.
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    // The exec puts avahi-daemon in the shell's place, so terminate() reaches the daemon itself.
    m_daemon.start(inside.first(),
                   inside.mid(1) +
                       QStringList{"sh", "-c",
                                   "mount -t tmpfs quillet-second-avahi /run/avahi-daemon && exec "
                                   "avahi-daemon -f \"$1\" --no-drop-root --no-chroot --no-rlimits",
                                   "sh", folder + "/avahi.conf"});
    if (!m_daemon.waitForStarted())
        return false;
    // A daemon that dies ends the wait early instead of using up the 30 seconds, and the state
    // check after it turns that case into false.
    return waitFor(
               [&] {
                   return m_daemon.state() == QProcess::NotRunning ||
                          run(inside.first(), inside.mid(1) + QStringList{"avahi-browse", "-a", "-t", "-p"},
                              environment);
               },
               30000) &&
           m_daemon.state() == QProcess::Running;
}

SecondComputer::~SecondComputer()
{
    // The daemon stops before the bus it is connected to, and the namespace goes last, once both
    // have ended.
    for (QProcess *process : {&m_daemon, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    if (!m_name.isEmpty())
        run("ip", {"netns", "delete", m_name});
}

QStringList SecondComputer::through() const
{
    return {"ip", "netns", "exec", m_name};
}

QString SecondComputer::systemBus() const
{
    return "unix:path=" + m_folder.path() + "/system_bus_socket";
}

} // namespace QuilletTest

// A stand-in for NetworkManager on a private system bus, for the tests of the information loader:
// it owns "org.freedesktop.NetworkManager" and offers the overall state and connectivity, which it
// sets from "online", "offline" or "local" lines on standard input (saying "set <word>" on standard
// output once the change is announced).
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>
#include <QVariantMap>

#include <cstdio>
#include <unistd.h>

namespace {

// NetworkManager's own numbers for its state and its connectivity.
constexpr uint kStateDisconnected = 20;
constexpr uint kStateConnectedLocal = 50;
constexpr uint kStateConnectedGlobal = 70;
constexpr uint kConnectivityNone = 1;
constexpr uint kConnectivityFull = 4;

const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");

// Takes bytes that end in a null, as QByteArray guarantees, and flushes so that a test reading
// through a pipe gets the line at once.
void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

// An adaptor attached to a plain object: exporting that object puts this interface on the bus, and
// property reads there are answered by the getters below.
class Manager final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
    Q_PROPERTY(QDBusObjectPath PrimaryConnection READ primaryConnection)
    Q_PROPERTY(QList<QDBusObjectPath> Devices READ devices)

public:
    explicit Manager(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    uint state() const { return m_state; }
    uint connectivity() const { return m_connectivity; }
    // This path and the empty device list are fixed; they stay the same whichever word is read.
    QDBusObjectPath primaryConnection() const { return QDBusObjectPath(QStringLiteral("/")); }
    QList<QDBusObjectPath> devices() const { return {}; }

    // Stores the new values first and announces them afterwards, so a client that reads the
    // properties back on a signal gets the new ones. Nothing is compared with the old values: the
    // same word twice is announced twice. "local" arrives here as 50 and 1, for instance.
    void set(uint state, uint connectivity)
    {
        m_state = state;
        m_connectivity = connectivity;
        // The values stay unsigned in the map, matching the type of the declared properties.
        const QVariantMap changed{{QStringLiteral("State"), state},
                                  {QStringLiteral("Connectivity"), connectivity}};
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        // The standard signal carries the interface, the changed values and the names of
        // properties that are invalidated without a value; none are, so the last list is empty.
        signal << kInterface << changed << QStringList();
        QDBusConnection::systemBus().send(signal);
        // The older form, on the interface itself.
        QDBusMessage own = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("PropertiesChanged"));
        own << changed;
        QDBusConnection::systemBus().send(own);
        // Qt relays an adaptor's signals to the bus under the adaptor's interface, so no message
        // is built by hand for this one.
        emit StateChanged(state);
    }

signals:
    void StateChanged(uint state);

private:
    // Until the first command a client sees a disconnected machine without connectivity.
    uint m_state = kStateDisconnected;
    uint m_connectivity = kConnectivityNone;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    QObject root;
    // The adaptor has to be a child of the object that is registered; root also deletes it.
    auto *manager = new Manager(&root);
    // The same string serves as service name and interface name. The name is claimed last, when
    // the object can already answer.
    if (!bus.isConnected() || !bus.registerObject(kPath, &root) || !bus.registerService(kInterface)) {
        std::fprintf(stderr, "fakenetworkmanager: cannot own %s\n", qPrintable(kInterface));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        // End of input ends the program, so it does not outlive a test that closes the pipe.
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        const QByteArray word = QByteArray(line).trimmed();
        if (word == "online")
            manager->set(kStateConnectedGlobal, kConnectivityFull);
        else if (word == "offline")
            manager->set(kStateDisconnected, kConnectivityNone);
        else if (word == "local")
            manager->set(kStateConnectedLocal, kConnectivityNone);
        else
            return;
        // Reached only for a known word, after the signals have been handed to the bus; an unknown
        // word returns above without a reply.
        say("set " + word);
    });
    say("ready");
    return app.exec();
}

#include "main.moc"

// A stand-in for logind on a private system bus, for the sleep tests. It owns
// "org.freedesktop.login1", answers Inhibit with the write end of a pipe (and says "released" on
// standard output when the caller closes it), and emits PrepareForSleep when it reads "sleep" or
// "wake" on standard input.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

class Manager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    using QObject::QObject;

public slots:
    // The four arguments are ignored. Each call gets a pipe of its own: the caller holds the write
    // end as its lock, and the read end stays here to notice when that lock is let go. If no pipe
    // can be made, the reply carries an invalid descriptor.
    QDBusUnixFileDescriptor Inhibit(const QString &, const QString &, const QString &, const QString &)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        auto *watch = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
        connect(watch, &QSocketNotifier::activated, this, [watch, fd = fds[0]] {
            char byte;
            // A read of 0 means end of file, which comes only once the last copy of the write end
            // is closed. A byte that is written is swallowed and the watch goes on.
            if (::read(fd, &byte, 1) <= 0) {
                // The notifier is switched off before its descriptor is closed, and deleted later
                // because this runs inside its own signal.
                watch->setEnabled(false);
                ::close(fd);
                say("released");
                watch->deleteLater();
            }
        });
        // Since the reply holds a duplicate, the original has to be closed here; otherwise this
        // process would keep the pipe open and "released" would never be printed.
        QDBusUnixFileDescriptor handed(fds[1]); // dups the descriptor
        ::close(fds[1]);
        say("inhibit");
        return handed;
    }

    static void say(const char *line)
    {
        // Flushed at once, because standard output into a pipe is buffered in blocks and a waiting
        // test would not see the line.
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    Manager manager;
    // The object is registered before the name is claimed, so whoever waits for the name to appear
    // finds the object already there.
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "fakelogind: cannot own org.freedesktop.login1\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            app.quit();
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command != "sleep" && command != "wake")
            return;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        // The signal's one argument is true before sleep and false after waking.
        signal << (command == "sleep");
        bus.send(signal);
        Manager::say(command == "sleep" ? "sent sleep" : "sent wake");
    });
    Manager::say("ready");
    return app.exec();
}

#include "main.moc"

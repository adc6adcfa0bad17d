// lanflood: many hostile connections to a note port, from 127.0.0.1 and 127.0.1.1-127.0.1.100.
//
//   lanflood <port> <connections> <seconds>
//
// The connections take turns at seven behaviours: idle; a byte every 200 ms; random bytes; "<root>"
// and 2 MiB; half a packet, then close; half a packet, then silence; a declaration first. After the
// given seconds every connection is closed and "done <opened> <closed-by-peer>" is printed.
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

namespace {

// Stops inside the note's text, with both the note and the root element still open, so a reader
// has to wait for more.
const QByteArray kHalf = QByteArrayLiteral("<root><name>flood</name><category>x</category><note>aGk");

// Each connection needs a descriptor, and the soft limit is often low. A process may raise it as
// far as the hard limit without privileges; if that fails, the old limit simply stays.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        QTextStream(stderr) << "usage: lanflood <port> <connections> <seconds>\n";
        return 2;
    }
    raiseDescriptorLimit();
    const quint16 port = quint16(args.at(1).toUInt());
    const int count = args.at(2).toInt();
    const int seconds = args.at(3).toInt();
    int opened = 0;
    int closedByPeer = 0;
    QList<QTcpSocket *> sockets;

    for (int i = 0; i < count; ++i) {
        auto *socket = new QTcpSocket(&app);
        sockets << socket;
        const int source = i % 101;
        const QHostAddress from(source == 0 ? QStringLiteral("127.0.0.1")
                                            : QStringLiteral("127.0.1.%1").arg(source));
        // Binding before connecting sets the source address, so the port sees many senders
        // although all of them are on this machine.
        socket->bind(from);
        const int mode = i % 7;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [&closedByPeer] { ++closedByPeer; });
        // Answers are read and dropped, so they do not pile up in the socket's buffer.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, mode, &opened] {
            ++opened;
            switch (mode) {
            case 0: break; // idle
            case 1: {
                // The name element is never closed; at one byte every 200 ms it grows by about 50
                // bytes in ten seconds.
                socket->write("<root><name>");
                auto *trickle = new QTimer(socket);
                QObject::connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("a"); });
                trickle->start(200);
                break;
            }
            case 2: {
                QByteArray junk(4096, '\0');
                // The upper bound is exclusive, so bytes from 0 to 255 occur, null bytes included.
                for (char &c : junk)
                    c = char(QRandomGenerator::global()->bounded(256));
                socket->write(junk);
                break;
            }
            // The write only queues the 2,097,152 bytes after the tag; the event loop sends them
            // as the peer takes them.
            case 3: socket->write("<root>" + QByteArray(2 * 1024 * 1024, 'A')); break;
            case 4:
                socket->write(kHalf);
                // Closing waits until the queued half has been written, so the peer does receive
                // it before the end.
                socket->disconnectFromHost();
                break;
            case 5: socket->write(kHalf); break;
            case 6:
                socket->write("<?xml version=\"1.0\"?><root><name>flood</name><note>aGk=</note></root>");
                break;
            }
        });
        // Returns at once. The connections are completed by the event loop, when all handlers are
        // in place.
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    // The time runs from the end of the loop above, not from the moment a connection is made.
    QTimer::singleShot(seconds * 1000, &app, [&] {
        for (QTcpSocket *socket : sockets)
            socket->abort();
        QTextStream(stdout) << "done " << opened << ' ' << closedByPeer << Qt::endl;
        app.quit();
    });
    return app.exec();
}

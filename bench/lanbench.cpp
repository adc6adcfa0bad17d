// The local-network transport against a bare exchange on loopback. The receiver is tools/lanpeer in
// its own process; the sender is this process. Baseline B: raw loops (connect, write the request,
// read the 32-byte answer, close) against a bare answering server in the receiver process.
// Targets: one at a time, time per note <= 3 x B; 16 in flight, notes per second >= B's / 3;
// stored into a store of 1,000 notes, time per note <= 1.5 x the receiver's own note manager
// taking the same elements. Medians of 5 rounds.
//
//   lanbench <path to lanpeer>
#include "LanPeerStores.h"

#include "app/QuilletApplication.h"
#include "net/cBonjourCommunicator.h"
#include "net/cBonjourPacket.h"
#include "net/gBonjour.h"
#include "notes/gTheme.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRounds = 5;
constexpr int kLoops = 2000;
constexpr int kStored = 300;

// Runs `count` operations with `inFlight` at once; each operation calls done() when it ends.
class Runner : public QObject
{
public:
    using Start = std::function<void(std::function<void()> done)>;
    void run(int count, int inFlight, Start start, std::function<void(qint64 us)> finished)
    {
        m_left = count;
        m_running = 0;
        m_start = std::move(start);
        m_finished = std::move(finished);
        m_clock.start();
        for (int i = 0; i < inFlight && m_left > 0; ++i)
            next();
    }

private:
    void next()
    {
        --m_left;
        ++m_running;
        m_start([this] {
            --m_running;
            if (m_left > 0)
                next();
            else if (m_running == 0)
                m_finished(m_clock.nsecsElapsed() / 1000);
        });
    }
    int m_left = 0;
    int m_running = 0;
    Start m_start;
    std::function<void(qint64)> m_finished;
    QElapsedTimer m_clock;
};

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

class Peer
{
public:
    Peer(const QString &program, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
            environment.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_process.waitForStarted(10000);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_buffer.first(end));
                m_buffer.remove(0, end + 1);
                if (m_waiting && line.startsWith(m_prefix)) {
                    auto callback = std::move(m_waiting);
                    m_waiting = {};
                    callback(line);
                }
            }
        });
    }
    ~Peer()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    // Sends a command and calls back with the first answer line beginning with prefix.
    void ask(const QString &command, const QString &prefix, std::function<void(const QString &)> answer)
    {
        m_prefix = prefix;
        m_waiting = std::move(answer);
        m_process.write(command.toUtf8() + '\n');
    }
    void whenReady(std::function<void(const QString &)> ready)
    {
        m_prefix = QStringLiteral("ready");
        m_waiting = std::move(ready);
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_buffer;
    QString m_prefix;
    std::function<void(const QString &)> m_waiting;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sender's stores live in a home of their own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    QuilletApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: lanbench <path to lanpeer>\n");
        return 2;
    }
    const QString lanpeer = app.arguments().at(1);
    LanPeerStores::start(QStringLiteral("bench"));
    const quint16 port = 24301;
    const quint16 barePort = 24302;
    const quint16 storePort = 24303;

    cBonjourPacket packet;
    packet.Load(QStringLiteral("bench"), QStringLiteral("Work"), QString(), QString(1024, QLatin1Char('n')),
                QStringLiteral("Ocean"), gTheme::ThemePack(QStringLiteral("Ocean")), QString());
    const QByteArray request = packet.Xml2Packet();
    cBonjourCommunicator pool;

    const auto raw = [&](std::function<void()> done) {
        auto *socket = new QTcpSocket;
        auto *answer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, &request] { socket->write(request); });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer, done] {
            answer->append(socket->readAll());
            if (answer->size() >= 32) {
                socket->abort();
                socket->deleteLater();
                delete answer;
                done();
            }
        });
        socket->connectToHost(QHostAddress::LocalHost, barePort);
    };
    const auto delivery = [&](quint16 to) {
        return [&pool, to](std::function<void()> done) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            const quint32 number = pool.Add(QStringLiteral("127.0.0.1"), to, QStringLiteral("bench"),
                                            QStringLiteral("Work"), QString(), QString(1024, QLatin1Char('n')),
                                            QStringLiteral("Ocean"), QString(), QString());
            *connection = QObject::connect(&pool, &cBonjourCommunicator::deliveryEnded, &pool,
                                           [connection, number, done](quint32 ended, qint32 result) {
                                               if (ended != number)
                                                   return;
                                               if (result != 0)
                                                   std::fprintf(stderr, "delivery %u ended with %d\n", ended, result);
                                               QObject::disconnect(*connection);
                                               done();
                                           });
        };
    };

    QList<qint64> rawSeq, rawPar, wireSeq, wirePar, stored, loadOne;
    Runner runner;
    auto wire = std::make_unique<Peer>(lanpeer, QStringList{QStringLiteral("--name"), QStringLiteral("wire"),
                                                            QStringLiteral("--port"), QString::number(port),
                                                            QStringLiteral("--storing"), QStringLiteral("off"),
                                                            QStringLiteral("--bare-port"), QString::number(barePort)});
    std::unique_ptr<Peer> store;
    int round = 0;
    std::function<void()> nextRound;
    std::function<void()> storedRound;

    const auto report = [&] {
        const double b = double(median(rawSeq)) / kLoops;
        const double w = double(median(wireSeq)) / kLoops;
        const double bRate = kLoops * 1e6 / double(median(rawPar));
        const double wRate = kLoops * 1e6 / double(median(wirePar));
        const double s = double(median(stored)) / kStored;
        const double l = double(median(loadOne)) / kStored;
        std::printf("baseline one at a time: %.1f us per note; 16 in flight: %.0f notes/s\n", b, bRate);
        std::printf("wire one at a time:     %.1f us per note (%.2f x B, target <= 3)\n", w, w / b);
        std::printf("wire 16 in flight:      %.0f notes/s (%.2f of B's, target >= 0.33)\n", wRate, wRate / bRate);
        std::printf("stored (1,000 notes):   %.1f us per note, %.0f notes/s (%.2f x B); note manager alone %.1f us "
                    "(%.2f x, target <= 1.5)\n",
                    s, 1e6 / s, s / b, l, s / l);
        app.quit();
    };

    storedRound = [&] {
        if (round == kRounds) {
            report();
            return;
        }
        ++round;
        store = std::make_unique<Peer>(lanpeer, QStringList{QStringLiteral("--name"), QStringLiteral("store"),
                                                            QStringLiteral("--port"), QString::number(storePort),
                                                            QStringLiteral("--notes"), QStringLiteral("1000")});
        store->whenReady([&](const QString &) {
            store->ask(QStringLiteral("listen"), QStringLiteral("listening"), [&](const QString &) {
                runner.run(kStored, 1, delivery(storePort), [&](qint64 us) {
                    stored << us;
                    store->ask(QStringLiteral("loadone %1").arg(kStored), QStringLiteral("loadone"),
                               [&](const QString &line) {
                                   loadOne << line.section(QLatin1Char(' '), 2, 2).toLongLong();
                                   QTimer::singleShot(0, &app, [&] {
                                       store.reset();
                                       storedRound();
                                   });
                               });
                });
            });
        });
    };

    nextRound = [&] {
        if (round == kRounds) {
            round = 0;
            wire.reset();
            storedRound();
            return;
        }
        ++round;
        runner.run(kLoops, 1, raw, [&](qint64 us) {
            rawSeq << us;
            runner.run(kLoops, 16, raw, [&](qint64 us) {
                rawPar << us;
                runner.run(kLoops, 1, delivery(port), [&](qint64 us) {
                    wireSeq << us;
                    runner.run(kLoops, 16, delivery(port), [&](qint64 us) {
                        wirePar << us;
                        QTimer::singleShot(0, &app, nextRound);
                    });
                });
            });
        });
    };

    wire->whenReady([&](const QString &) {
        wire->ask(QStringLiteral("listen"), QStringLiteral("listening"), [&](const QString &) { nextRound(); });
    });
    return app.exec();
}

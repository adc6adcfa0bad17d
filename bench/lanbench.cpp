// The local-network transport on loopback against the least work an exchange needs. The receiver
// is tools/lanpeer in its own process, as another computer would be; the sender is this process.
//
// Wire (alternating rounds): a raw POSIX loop (connect, write the request, read the 32-byte answer,
// close) against a bare answering server in the receiver process, then the program's sender pool
// against the program's listener (storing off), one note at a time; then 16 in flight. Only notes
// answered "ok" count as delivered; every other ending is printed and counted as a failure.
// Goal: one at a time, at least 0.5 of the raw rate.
//
// Receiving into a growing store: one note at a time into the program's listener with storing on,
// from an empty store to --grow notes; the mean answer time of the last 250 notes against that of
// the first 250 (goal: at most 1.5), with one category and with a new category per note in turn,
// --grow-rounds runs of each (min/median/max of the ratio over the runs).
#include "BenchReport.h"
#include "LanPeerStores.h"

#include "app/QuilletApplication.h"
#include "net/cBonjourCommunicator.h"
#include "net/cBonjourPacket.h"
#include "net/gBonjour.h"
#include "notes/stores/gTheme.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr double kWireGoal = 0.5;  // one at a time: at least this share of the raw rate
constexpr double kGrowGoal = 1.5;  // last 250 notes' mean answer time over the first 250's
constexpr int kWindow = 250;

struct Stats
{
    double min = 0, median = 0, max = 0;
};

Stats stats(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return {};
    return {values.first(), values.at(values.size() / 2), values.last()};
}

// The floor: blocking POSIX calls, nothing else. Returns microseconds per exchange; failures counted.
double rawLoop(quint16 port, const QByteArray &request, int count, int *failures)
{
    const QByteArray expected = cBonjourPacket::acceptAnswer();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
        for (qsizetype sent = 0; ok && sent < request.size();) {
            const ssize_t n = ::write(fd, request.constData() + sent, size_t(request.size() - sent));
            ok = n > 0;
            sent += n > 0 ? n : 0;
        }
        char answer[64];
        qsizetype got = 0;
        while (ok && got < expected.size()) {
            const ssize_t n = ::read(fd, answer + got, sizeof answer - size_t(got));
            ok = n > 0;
            got += n > 0 ? n : 0;
        }
        if (!ok || QByteArray(answer, got) != expected) {
            ++*failures;
            std::fprintf(stderr, "raw exchange %d failed\n", i + 1);
        }
        if (fd >= 0)
            ::close(fd);
    }
    return double(clock.nsecsElapsed()) / 1000.0 / count;
}

// Runs `count` deliveries through the pool with `inFlight` at once; calls back with the time of
// each delivery's answer (microseconds since its hand-over) and the failures.
class Deliveries : public QObject
{
public:
    using Done = std::function<void(const QList<double> &answerUs, int failures, double totalUs)>;
    using Note = std::function<QString(int index)>; // the category of the note with that index

    Deliveries(cBonjourCommunicator &pool, quint16 port) : m_pool(pool), m_port(port)
    {
        connect(&m_pool, &cBonjourCommunicator::deliveryEnded, this, [this](quint32 number, qint32 result) {
            const auto at = m_started.find(number);
            if (at == m_started.end())
                return;
            const double us = double(m_clock.nsecsElapsed() - at.value()) / 1000.0;
            m_started.erase(at);
            if (result == gBonjour::kDeliveryAccepted) {
                m_answers << us;
            } else {
                ++m_failures;
                std::fprintf(stderr, "delivery %u ended with %d\n", number, result);
            }
            if (m_next < m_count)
                startOne();
            else if (m_started.isEmpty())
                QTimer::singleShot(0, this, [this] { m_done(m_answers, m_failures, m_clock.nsecsElapsed() / 1000.0); });
        });
    }

    void run(int count, int inFlight, Note category, Done done)
    {
        m_count = count;
        m_next = 0;
        m_failures = 0;
        m_answers.clear();
        m_category = std::move(category);
        m_done = std::move(done);
        m_clock.start();
        for (int i = 0; i < inFlight && m_next < m_count; ++i)
            startOne();
    }

private:
    void startOne()
    {
        const int index = m_next++;
        const qint64 at = m_clock.nsecsElapsed();
        const quint32 number = m_pool.Add(QStringLiteral("127.0.0.1"), m_port, QStringLiteral("bench"),
                                          m_category(index), QString(), QString(1024, QLatin1Char('n')),
                                          QStringLiteral("Ocean"), QString(), QString());
        m_started.insert(number, at);
    }

    cBonjourCommunicator &m_pool;
    quint16 m_port;
    int m_count = 0;
    int m_next = 0;
    int m_failures = 0;
    QList<double> m_answers;
    QHash<quint32, qint64> m_started;
    QElapsedTimer m_clock;
    Note m_category;
    Done m_done;
};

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
        m_prefix = QStringLiteral("ready");
        m_process.start(program, arguments);
    }
    ~Peer()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    // Sends a command (none: only waits) and calls back with the first line beginning with prefix.
    void ask(const QString &command, const QString &prefix, std::function<void(const QString &)> answer)
    {
        m_prefix = prefix;
        m_waiting = std::move(answer);
        if (!command.isEmpty())
            m_process.write(command.toUtf8() + '\n');
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_buffer;
    QString m_prefix;
    std::function<void(const QString &)> m_waiting;
};

double mean(const QList<double> &values, qsizetype from, qsizetype count)
{
    double sum = 0;
    for (qsizetype i = from; i < from + count && i < values.size(); ++i)
        sum += values.at(i);
    return count > 0 ? sum / double(count) : 0;
}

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
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local-network transport on loopback against a raw POSIX exchange loop, and receiving into a "
        "growing store. The receiver is tools/lanpeer (build/ci/tools/lanpeer/lanpeer)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("lanpeer"), QStringLiteral("path to the lanpeer program"));
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("alternating wire rounds (default 5)"),
                      QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("notes"), QStringLiteral("notes per wire run (default 1000)"),
                      QStringLiteral("n"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("grow"), QStringLiteral("notes received into the growing store (default "
                                                             "2000; 0 skips it)"),
                      QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("grow-rounds"), QStringLiteral("runs of the growing store, each kind in turn "
                                                                   "(default 1)"),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString lanpeer = parser.positionalArguments().first();
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const int notes = std::max(1, parser.value(QStringLiteral("notes")).toInt());
    const int grow = std::max(0, parser.value(QStringLiteral("grow")).toInt());
    const int growRounds = std::max(1, parser.value(QStringLiteral("grow-rounds")).toInt());
    const BenchReport::LoadWatch loadWatch;

    LanPeerStores::start(QStringLiteral("bench"));
    const quint16 port = 24301;
    const quint16 barePort = 24302;
    const quint16 storePort = 24303;

    cBonjourPacket packet;
    packet.Load(QStringLiteral("bench"), QStringLiteral("Work"), QString(), QString(1024, QLatin1Char('n')),
                QStringLiteral("Ocean"), gTheme::ThemePack(QStringLiteral("Ocean")), QString());
    const QByteArray request = packet.Xml2Packet();
    cBonjourPacket::setStoring(true);
    cBonjourCommunicator pool;
    const auto work = [](int) { return QStringLiteral("Work"); };

    QList<double> ratios, rawRates, wireRates, flightRates;
    int rawFailures = 0, wireFailures = 0, flightFailures = 0, flightDelivered = 0;
    int round = 0;
    auto wirePeer = std::make_unique<Peer>(
        lanpeer, QStringList{QStringLiteral("--name"), QStringLiteral("wire"), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--storing"), QStringLiteral("off"),
                             QStringLiteral("--bare-port"), QString::number(barePort)});
    Deliveries wire(pool, port);
    Deliveries store(pool, storePort);
    std::unique_ptr<Peer> storePeer;
    std::function<void()> nextRound, growRun, report;
    QList<std::pair<double, double>> grown; // first and last window's mean answer, per run
    int growKind = 0; // even: one category, odd: a new category per note
    int result = 0;

    report = [&] {
        const Stats ratio = stats(ratios);
        const Stats raw = stats(rawRates);
        const Stats flight = stats(flightRates);
        std::printf("floor (raw POSIX loop, one at a time): %.0f notes/s median (min %.0f, max %.0f)\n", raw.median,
                    raw.min, raw.max);
        std::printf("wire one at a time / floor: min %.2f  median %.2f  max %.2f  (goal >= %.1f)%s\n", ratio.min,
                    ratio.median, ratio.max, kWireGoal, ratio.median >= kWireGoal ? "" : "  over target");
        std::printf("wire 16 in flight: %.0f notes/s median (min %.0f, max %.0f); %d delivered, %d failed\n",
                    flight.median, flight.min, flight.max, flightDelivered, flightFailures);
        std::printf("failures: raw %d, wire one at a time %d, wire 16 in flight %d\n", rawFailures, wireFailures,
                    flightFailures);
        if (rawFailures + wireFailures + flightFailures > 0 || ratio.median < kWireGoal)
            result = 1;
        for (int kind = 0; kind < 2; ++kind) {
            QList<double> firsts, lasts, growth;
            for (int i = kind; i < int(grown.size()); i += 2) {
                firsts << grown.at(i).first / 1000.0;
                lasts << grown.at(i).second / 1000.0;
                growth << (grown.at(i).first > 0 ? grown.at(i).second / grown.at(i).first : 0);
            }
            if (growth.isEmpty())
                continue;
            const Stats r = stats(growth);
            std::printf("growing store%s, %d run(s): notes 1-%d %.2f ms median, notes %d-%d %.2f ms median; "
                        "last/first min %.2f  median %.2f  max %.2f (goal <= %.1f)%s\n",
                        kind == 1 ? ", a new category per note" : "", int(growth.size()), kWindow,
                        stats(firsts).median, grow - kWindow + 1, grow, stats(lasts).median, r.min, r.median, r.max,
                        kGrowGoal, r.median <= kGrowGoal && r.median > 0 ? "" : "  over target");
            if (!(r.median <= kGrowGoal && r.median > 0))
                result = 1;
        }
        app.exit(result);
    };

    growRun = [&] {
        if (grow < kWindow || growKind == 2 * growRounds) {
            report();
            return;
        }
        QStringList arguments{QStringLiteral("--name"), QStringLiteral("store"), QStringLiteral("--port"),
                              QString::number(storePort)};
        if (growKind % 2 == 1)
            arguments << QStringLiteral("--keep-sent"); // the sent category is kept, so it is added
        storePeer = std::make_unique<Peer>(lanpeer, arguments);
        storePeer->ask(QString(), QStringLiteral("ready"), [&](const QString &) {
            storePeer->ask(QStringLiteral("listen"), QStringLiteral("listening"), [&](const QString &) {
                const auto category = growKind % 2 == 1
                                          ? Deliveries::Note([](int i) { return QStringLiteral("c%1").arg(i); })
                                          : Deliveries::Note(work);
                store.run(grow, 1, category, [&](const QList<double> &answers, int failures, double) {
                    if (failures > 0 || answers.size() != grow) {
                        std::printf("growing store: %d of %d notes failed\n", failures, grow);
                        result = 1;
                    }
                    grown << std::make_pair(mean(answers, 0, kWindow), mean(answers, answers.size() - kWindow, kWindow));
                    std::printf("growing store run %d%s: notes 1-%d %.2f ms, notes %d-%d %.2f ms: %.2f x\n",
                                growKind / 2 + 1, growKind % 2 == 1 ? ", a new category per note" : "", kWindow,
                                grown.last().first / 1000.0, grow - kWindow + 1, grow, grown.last().second / 1000.0,
                                grown.last().first > 0 ? grown.last().second / grown.last().first : 0.0);
                    std::fflush(stdout);
                    ++growKind;
                    QTimer::singleShot(0, &app, [&] {
                        storePeer.reset();
                        growRun();
                    });
                });
            });
        });
    };

    nextRound = [&] {
        if (round == rounds) {
            wirePeer.reset();
            growRun();
            return;
        }
        ++round;
        // The floor and the program's path alternate within each round.
        const double rawUs = rawLoop(barePort, request, notes, &rawFailures);
        wire.run(notes, 1, work, [&, rawUs](const QList<double> &answers, int failures, double totalUs) {
            wireFailures += failures;
            const double wireRate = double(answers.size()) * 1e6 / totalUs;
            const double rawRate = 1e6 / rawUs;
            rawRates << rawRate;
            wireRates << wireRate;
            ratios << wireRate / rawRate;
            wire.run(notes, 16, work, [&, rawRate, wireRate](const QList<double> &inFlight, int failed, double us) {
                flightFailures += failed;
                flightDelivered += int(inFlight.size());
                flightRates << double(inFlight.size()) * 1e6 / us;
                std::printf("round %d: raw %.0f/s, wire one at a time %.0f/s (%.2f), 16 in flight %.0f/s, %d failed\n",
                            round, rawRate, wireRate, wireRate / rawRate, flightRates.last(), failed);
                std::fflush(stdout);
                QTimer::singleShot(0, &app, nextRound);
            });
        });
    };

    wirePeer->ask(QString(), QStringLiteral("ready"), [&](const QString &) {
        wirePeer->ask(QStringLiteral("listen"), QStringLiteral("listening"), [&](const QString &) { nextRound(); });
    });
    return app.exec();
}

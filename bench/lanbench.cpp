// The local-network transport on loopback, as a user runs it, against the least work a durable
// receive needs. The receiver is tools/lanpeer in its own process, as another computer would be,
// with the bundled preferences (those a first start loads), storing every note durably before it
// answers (a note received alone into the journal beside the notes file, which the receiver writes
// into the file now and then); the sender is this process, through the program's sender pool.
//
// Durable receive (alternating rounds, the program first in even rounds, the floor first in odd
// ones): N notes one at a time, then N notes 16 in flight, each into a fresh receiver. The floor is a
// bare POSIX server in a process of its own (this program with --floor-server): it reads the same
// request bytes, appends them to a file and fsyncs it, per note, then answers; its senders are raw
// POSIX loops (one, or 16 threads). Only notes answered "ok" count as delivered; a run with any
// other ending is printed and counted as failed. Goals: one at a time, at most 2x the floor's time
// per note; 16 in flight, all delivered at least 0.5x the floor's rate (at most 2x its time). The
// receiver opens the windows of a stream of notes once it pauses: the time from the last answer to
// the last window shown is printed as well.
//
// Receiving into a growing store: one note at a time into the receiver, from an empty store to
// --grow notes; the mean answer time of the last 250 notes against that of the first 250 (goal: at
// most 1.5), with one category and with a new category per note in turn, --grow-rounds runs of each
// (min/median/max of the ratio over the runs).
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

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr double kDurableGoal = 2.0; // the program's time per note over the durable floor's
constexpr double kGrowGoal = 1.5;    // last 250 notes' mean answer time over the first 250's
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

// The floor's answer, the accept answer of the protocol.
constexpr char kAccept[] = "<root><result>ok</result></root>";

// The floor's receiver (its own process): accepts one connection after another, reads the request
// to its end, appends the bytes to the file and fsyncs it, answers and closes. Ends on SIGTERM.
int floorServer(quint16 port, const char *path)
{
    const int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (file < 0 || listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr *>(&at), sizeof at) != 0 ||
        ::listen(listener, 64) != 0) {
        std::perror("floor server");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    static const char end[] = "</root>";
    const size_t endLength = sizeof end - 1;
    std::vector<char> request;
    char buffer[65536];
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        request.clear();
        bool complete = false;
        while (!complete) {
            const ssize_t n = ::read(c, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.insert(request.end(), buffer, buffer + n);
            complete = request.size() >= endLength &&
                       std::memcmp(request.data() + request.size() - endLength, end, endLength) == 0;
        }
        bool stored = complete;
        for (size_t written = 0; stored && written < request.size();) {
            const ssize_t n = ::write(file, request.data() + written, request.size() - written);
            stored = n > 0;
            written += n > 0 ? size_t(n) : 0;
        }
        if (stored && ::fsync(file) == 0)
            (void)!::write(c, kAccept, sizeof kAccept - 1);
        ::close(c);
    }
}

// The floor's sender: blocking POSIX exchanges (connect, write the request, read the answer, close),
// `count` in all over `inFlight` threads. Returns the microseconds for all; failures counted.
double rawExchanges(quint16 port, const QByteArray &request, int count, int inFlight, int *failures)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string expected(kAccept);
    std::atomic<int> failed{0};
    const auto exchanges = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
            for (qsizetype sent = 0; ok && sent < request.size();) {
                const ssize_t w = ::write(fd, request.constData() + sent, size_t(request.size() - sent));
                ok = w > 0;
                sent += w > 0 ? w : 0;
            }
            char answer[64];
            size_t got = 0;
            while (ok && got < sizeof answer) {
                const ssize_t r = ::read(fd, answer + got, sizeof answer - got);
                if (r == 0)
                    break;
                ok = r > 0;
                got += r > 0 ? size_t(r) : 0;
            }
            if (!ok || std::string(answer, got) != expected)
                ++failed;
            if (fd >= 0)
                ::close(fd);
        }
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < inFlight; ++t)
        threads.emplace_back(exchanges, count / inFlight + (t < count % inFlight ? 1 : 0));
    for (std::thread &thread : threads)
        thread.join();
    const double us = double(clock.nsecsElapsed()) / 1000.0;
    *failures += failed;
    return us;
}

// The floor's receiver process on a fresh file; ends when this goes.
class FloorServer
{
public:
    FloorServer(quint16 port, const QString &file)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--floor-server"), QString::number(port), file});
        m_ready = m_process.waitForReadyRead(10000) && m_process.readLine().startsWith("ready");
    }
    ~FloorServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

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
                QTimer::singleShot(
                    0, this, [this] { m_done(m_answers, m_failures, m_clock.nsecsElapsed() / 1000.0); });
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
    if (argc == 4 && std::strcmp(argv[1], "--floor-server") == 0)
        return floorServer(quint16(std::atoi(argv[2])), argv[3]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sender's stores live in a home of their own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
        qunsetenv(name);
    QuilletApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The local-network transport on loopback as a user runs it: the receiver is tools/lanpeer\n"
        "(build/ci/tools/lanpeer/lanpeer) with the bundled preferences (those a first start loads),\n"
        "storing every note durably before it answers (a note received alone into the journal beside\n"
        "its notes file, written into the file now and then, as the program does); the sender is the\n"
        "program's sender pool with its own limits. The floor: a bare POSIX server in its own process that "
        "reads the same request bytes,\n"
        "appends them to a file and fsyncs it per note before it answers, fed by raw POSIX loops.\n"
        "Alternating rounds (the program first in even rounds), each into a fresh receiver: N notes one\n"
        "at a time (goal <= 2x the floor's time per note) and N notes 16 in flight (goal: all delivered\n"
        "at >= 0.5x the floor's rate). The receiver opens the notes' windows once the stream pauses;\n"
        "how long after the last answer the last window shows is printed too (no goal). Then receiving\n"
        "into a growing store (goal: the last 250 notes' mean answer <= 1.5x the first 250's).\n"
        "Exit status: 0 every goal met; 1 a goal missed or a delivery failed; 2 wrong arguments."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("lanpeer"), QStringLiteral("path to the lanpeer program"));
    parser.addOption({QStringLiteral("rounds"),
                      QStringLiteral("alternating durable-receive rounds (default 5)"), QStringLiteral("n"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("notes"), QStringLiteral("notes per durable-receive run (default 1000)"),
                      QStringLiteral("n"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("grow"),
                      QStringLiteral("notes received into the growing store (default "
                                     "2000; 0 skips it)"),
                      QStringLiteral("n"), QStringLiteral("2000")});
    parser.addOption({QStringLiteral("grow-rounds"),
                      QStringLiteral("runs of the growing store, each kind in turn "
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
    const quint16 floorPort = 24302;
    const quint16 storePort = 24303;

    cBonjourPacket packet;
    packet.Load(QStringLiteral("bench"), QStringLiteral("Work"), QString(), QString(1024, QLatin1Char('n')),
                QStringLiteral("Ocean"), gTheme::ThemePack(QStringLiteral("Ocean")), QString());
    const QByteArray request = packet.Xml2Packet();
    cBonjourCommunicator pool;
    const auto work = [](int) {
        return QStringLiteral("Work");
    };
    const QStringList receiverArguments{QStringLiteral("--name"),        QStringLiteral("receiver"),
                                        QStringLiteral("--port"),        QString::number(port),
                                        QStringLiteral("--preferences"), QStringLiteral("bundled"),
                                        QStringLiteral("--no-stored")};
    QTemporaryDir floorFolder;
    const QString floorFile = floorFolder.filePath(QStringLiteral("received"));

    constexpr int kInFlight = 16;
    BenchReport::Comparison single(
        QStringLiteral("durable receive of %1 notes one at a time, ms per note").arg(notes), kDurableGoal);
    BenchReport::Comparison flight(
        QStringLiteral("durable receive of %1 notes %2 in flight, ms per note (goal: "
                       "rate >= 0.5x the floor's)")
            .arg(notes)
            .arg(kInFlight),
        kDurableGoal);
    // The floor's two runs, each into a fresh file; nothing for a run with a failure.
    const auto floorRuns = [&](BenchReport::Figure &one, BenchReport::Figure &many) {
        for (int inFlight : {1, kInFlight}) {
            FloorServer server(floorPort, floorFile);
            int failures = 0;
            const double us =
                server.ready() ? rawExchanges(floorPort, request, notes, inFlight, &failures) : 0;
            if (!server.ready() || failures > 0)
                std::printf("  floor, %d in flight: %s%d of %d failed\n", inFlight,
                            server.ready() ? "" : "the server did not start; ",
                            server.ready() ? failures : notes, notes);
            (inFlight == 1 ? one : many) =
                server.ready() && failures == 0 ? BenchReport::Figure(us / 1000.0 / notes) : std::nullopt;
        }
    };

    Deliveries wire(pool, port);
    Deliveries store(pool, storePort);
    std::unique_ptr<Peer> receiver, storePeer;
    QList<double>
        windowsAfter[2]; // ms from the last answer to the last window shown: one at a time, in flight
    std::function<void()> nextRound, growRun, report;
    // The program's two runs, each into a fresh receiver, then `done`.
    std::function<void(int, BenchReport::Figure &, BenchReport::Figure &, std::function<void()>)> programRuns;
    programRuns = [&](int inFlight, BenchReport::Figure &one, BenchReport::Figure &many,
                      std::function<void()> done) {
        // The receiver goes, then the next run (16 in flight after one at a time) or `done`.
        const auto next = [&, inFlight, done] {
            QTimer::singleShot(0, &app, [&, inFlight, done] {
                receiver.reset();
                if (inFlight == 1)
                    programRuns(kInFlight, one, many, done);
                else
                    done();
            });
        };
        receiver = std::make_unique<Peer>(lanpeer, receiverArguments);
        receiver->ask(QString(), QStringLiteral("ready"), [&, inFlight, next](const QString &) {
            receiver->ask(
                QStringLiteral("listen"), QStringLiteral("listening"),
                [&, inFlight, next](const QString &line) {
                    if (!line.endsWith(QLatin1String(" 1"))) {
                        std::printf("  program: the receiver did not listen\n");
                        (inFlight == 1 ? one : many) = std::nullopt;
                        next();
                        return;
                    }
                    receiver->ask(
                        QStringLiteral("windows"), QStringLiteral("windows"),
                        [&, inFlight, next](const QString &before) {
                            const int target = before.section(QLatin1Char(' '), 1).toInt() + notes;
                            wire.run(
                                notes, inFlight, work,
                                [&, inFlight, next, target](const QList<double> &answers, int failures,
                                                            double totalUs) {
                                    if (failures > 0 || answers.size() != notes)
                                        std::printf("  program, %d in flight: %d of %d failed\n", inFlight,
                                                    notes - int(answers.size()), notes);
                                    (inFlight == 1 ? one : many) =
                                        failures == 0 && answers.size() == notes
                                            ? BenchReport::Figure(totalUs / 1000.0 / notes)
                                            : std::nullopt;
                                    // The windows open once the stream pauses: how long after the last
                                    // answer the last one shows (reported; the goal is the durable receive).
                                    auto sinceLast = std::make_shared<QElapsedTimer>();
                                    sinceLast->start();
                                    auto poll = std::make_shared<std::function<void()>>();
                                    *poll = [&, inFlight, next, target, sinceLast, poll] {
                                        receiver->ask(
                                            QStringLiteral("windows"), QStringLiteral("windows"),
                                            [&, inFlight, next, target, sinceLast,
                                             poll](const QString &reply) {
                                                const int shown = reply.section(QLatin1Char(' '), 1).toInt();
                                                const bool late = sinceLast->elapsed() > 60000;
                                                if (shown < target && !late) {
                                                    QTimer::singleShot(2, &app, *poll);
                                                    return;
                                                }
                                                if (shown < target)
                                                    std::printf("  program, %d in flight: %d of %d windows "
                                                                "shown a minute "
                                                                "after the last answer\n",
                                                                inFlight, shown - (target - notes), notes);
                                                else
                                                    windowsAfter[inFlight == 1 ? 0 : 1]
                                                        << double(sinceLast->elapsed());
                                                *poll = {}; // it held itself
                                                next();
                                            });
                                    };
                                    (*poll)();
                                });
                        });
                });
        });
    };

    QList<std::pair<double, double>> grown; // first and last window's mean answer, per run
    int growKind = 0;                       // even: one category, odd: a new category per note
    int result = 0;
    int round = 0;
    BenchReport::Figure programOne, programMany, floorOne, floorMany;

    report = [&] {
        single.print();
        flight.print();
        if (flight.rounds() > 0)
            std::printf("  16 in flight: floor %.0f notes/s, program %.0f notes/s (medians)\n",
                        1000.0 / flight.floorMedian(), 1000.0 / flight.programMedian());
        for (int i = 0; i < 2; ++i) {
            if (windowsAfter[i].isEmpty())
                continue;
            const Stats w = stats(windowsAfter[i]);
            std::printf("  %s: every window shown %.0f / %.0f / %.0f ms (min / median / max) after the last "
                        "answer (the windows open once the stream pauses; reported, no goal)\n",
                        i == 0 ? "one at a time" : "16 in flight", w.min, w.median, w.max);
        }
        if (!single.met() || !flight.met())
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
                        stats(firsts).median, grow - kWindow + 1, grow, stats(lasts).median, r.min, r.median,
                        r.max, kGrowGoal, r.median <= kGrowGoal && r.median > 0 ? "" : "  over target");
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
        QStringList arguments{QStringLiteral("--name"),        QStringLiteral("store"),
                              QStringLiteral("--port"),        QString::number(storePort),
                              QStringLiteral("--preferences"), QStringLiteral("bundled"),
                              QStringLiteral("--no-stored")};
        if (growKind % 2 == 1)
            arguments << QStringLiteral("--keep-sent"); // the sent category is kept, so it is added
        storePeer = std::make_unique<Peer>(lanpeer, arguments);
        storePeer->ask(QString(), QStringLiteral("ready"), [&](const QString &) {
            storePeer->ask(QStringLiteral("listen"), QStringLiteral("listening"), [&](const QString &) {
                const auto category =
                    growKind % 2 == 1 ? Deliveries::Note([](int i) { return QStringLiteral("c%1").arg(i); })
                                      : Deliveries::Note(work);
                store.run(grow, 1, category, [&](const QList<double> &answers, int failures, double) {
                    if (failures > 0 || answers.size() != grow) {
                        std::printf("growing store: %d of %d notes failed\n", failures, grow);
                        result = 1;
                    }
                    grown << std::make_pair(mean(answers, 0, kWindow),
                                            mean(answers, answers.size() - kWindow, kWindow));
                    std::printf("growing store run %d%s: notes 1-%d %.2f ms, notes %d-%d %.2f ms: %.2f x\n",
                                growKind / 2 + 1, growKind % 2 == 1 ? ", a new category per note" : "",
                                kWindow, grown.last().first / 1000.0, grow - kWindow + 1, grow,
                                grown.last().second / 1000.0,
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

    const auto roundLine = [&] {
        const auto ms = [](const BenchReport::Figure &f) {
            return f ? *f : -1.0;
        };
        std::printf(
            "round %d (%s first): ms per note, one at a time: program %.3f, floor %.3f; %d in flight: "
            "program %.3f, floor %.3f (-1: failed)\n",
            round, round % 2 == 1 ? "program" : "floor", ms(programOne), ms(floorOne), kInFlight,
            ms(programMany), ms(floorMany));
        std::fflush(stdout);
        single.add(programOne, floorOne);
        flight.add(programMany, floorMany);
        QTimer::singleShot(0, &app, nextRound);
    };
    nextRound = [&] {
        if (round == rounds) {
            growRun();
            return;
        }
        ++round;
        programOne = programMany = floorOne = floorMany = std::nullopt;
        if (round % 2 == 1) {
            programRuns(1, programOne, programMany, [&] {
                floorRuns(floorOne, floorMany);
                roundLine();
            });
        } else {
            floorRuns(floorOne, floorMany);
            programRuns(1, programOne, programMany, roundLine);
        }
    };
    nextRound();
    return app.exec();
}

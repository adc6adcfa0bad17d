// The music player window's list load against reading the same files with QDir and QFile, in
// alternating rounds, and the longest gap a 10-ms timer sees while the window loads.
#include "BenchHome.h"
#include "BenchReport.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "shell/gApp.h"
#include "sync/giPod.h"
#include "sync/wiPodSync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: ipodload [--files N] [--rounds N]\n"
    "The music player window's list load of N note files of 2 KB (5,000) against listing and reading\n"
    "the same files with QDir and QFile (the floor), in alternating rounds (7). Goals: <= 2x the floor,\n"
    "no event-loop gap of 50 ms or more. The preferences a first start loads. The files go to /dev/shm\n"
    "when it exists. Runs offscreen.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed; 2 the benchmark could not run\n"
    "(its fixture could not be written).\n";

constexpr double kGapGoalMs = 50;

// What the window's load must at least do: list the folder and read every file as text.
qint64 bareRead(const QString &folder, int expected)
{
    // The directory listing is inside the timed span, as it is part of what the window's load has
    // to do.
    QElapsedTimer timer;
    timer.start();
    QStringList texts;
    // Unsorted keeps the cost of ordering the names out of the floor.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        // A file that can't be opened adds no text, so the count below comes up short and the
        // round yields -1 instead of a flattering time.
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    const qint64 elapsed = timer.nsecsElapsed();
    return texts.size() == expected ? elapsed : -1;
}

// One window load, run from the event loop; the gap timer ticks beside it.
class LoadRound : public QObject
{
public:
    // One window serves all rounds, so both connections take this object as context: they end with
    // the round, and a later load can't call into a destroyed one.
    LoadRound(wiPodSync *window, int expected) : m_window(window), m_expected(expected)
    {
        m_ticks.setInterval(10);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // Ticks at 10, 20 and 75 ms give a largest gap of 55 ms. The timer's own 10 ms is part
            // of every figure, so an idle loop shows about 10, not 0.
            m_maxGap = std::max(m_maxGap, now - m_lastTick);
            m_lastTick = now;
        });
        connect(window, &wiPodSync::listLoaded, this, [this] {
            m_elapsed = m_clock.nsecsElapsed();
            // The piece of work that ends the load is a gap too, though no tick follows it.
            m_maxGap = std::max(m_maxGap, m_elapsed - m_lastTick);
            m_ticks.stop();
            // A load that missed files did not do the work.
            if (m_window->model()->rowCount() != m_expected)
                m_elapsed = -1;
            // Ends the exec() in run(). Called with no loop running it would have no effect, and
            // run() would then wait forever.
            QCoreApplication::exit(0);
        });
    }

    void run()
    {
        // The zero timer holds the load back until exec() runs, so even a load that finishes
        // inside doLoadList() finds a loop to leave.
        QTimer::singleShot(0, this, [this] {
            m_clock.start();
            // Gaps count from the start of the clock, so the time doLoadList() holds the loop
            // before the first tick is measured too.
            m_lastTick = 0;
            m_ticks.start();
            m_window->doLoadList();
        });
        QCoreApplication::exec();
    }

    qint64 elapsed() const { return m_elapsed; }
    qint64 maxGap() const { return m_maxGap; }

private:
    wiPodSync *m_window;
    int m_expected;
    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_maxGap = 0;
    // Nanoseconds, or -1 when the row count was wrong.
    qint64 m_elapsed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int count = BenchReport::intOption(argc, argv, "--files", 5000);
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 7);
    QTemporaryDir home;
    useBenchHome(home.path());
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    QTemporaryDir volumes(QDir(QStringLiteral("/dev/shm")).exists()
                              ? QStringLiteral("/dev/shm/ipodload-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/ipodload-XXXXXX"));
    // Two volume roots are offered, but only the player gets an iPod_Control folder and notes.
    const QString system = volumes.path() + QStringLiteral("/system");
    const QString player = volumes.path() + QStringLiteral("/player");
    const QString folder = player + QStringLiteral("/Notes/Quillet");
    QDir().mkpath(system);
    QDir().mkpath(player + QStringLiteral("/iPod_Control"));
    QDir().mkpath(folder);
    QByteArray body;
    // Whole lines are added until 2048 bytes are reached: 56 lines make 2062 bytes, and the
    // truncation drops the last 14.
    for (int i = 0; body.size() < 2048; ++i)
        body += "line " + QByteArray::number(i) + " of a note kept on the player\n";
    body.truncate(2048);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/Note %1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            BenchReport::couldNotRun("ipodload: the fixture could not be written");
    }

    giPod::iPodInit();
    giPod::iPodSetVolumeRootsForTest({system, player});
    wiPodSync *window = wiPodSync::accessor();

    // A first pass of each warms the page cache and the window's first load.
    bareRead(folder, count);
    {
        // This round's time and gap are both discarded; worstGap starts after it.
        LoadRound warm(window, count);
        warm.run();
    }

    qint64 worstGap = 0;
    // Turns 12,500,000 ns into 12.5 ms, and the -1 of a failed round into an empty figure.
    const auto figure = [](qint64 ns) {
        return ns < 0 ? std::nullopt : BenchReport::Figure(ns / 1e6);
    };
    BenchReport::Comparison comparison(QStringLiteral("player list of %1 files of 2 KB").arg(count), 2.0);
    comparison.alternate(
        rounds,
        [&] {
            LoadRound load(window, count);
            load.run();
            // Taken before the time is judged, so a load that missed files still counts towards
            // the longest gap.
            worstGap = std::max(worstGap, load.maxGap());
            return figure(load.elapsed());
        },
        [&] { return figure(bareRead(folder, count)); });
    comparison.print();
    // The bound is strict: exactly 50 ms misses the goal.
    const bool gapMet = worstGap / 1e6 < kGapGoalMs;
    std::printf("  longest event-loop gap %.1f ms (goal < %.0f ms)%s\n", worstGap / 1e6, kGapGoalMs,
                gapMet ? "" : "  over target");
    window->close();
    return comparison.met() && gapMet ? 0 : 1;
}

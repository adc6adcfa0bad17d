// Start-up at scale: the real program with N notes against the floor, N bare frameless Qt windows of
// the same size that draw nothing but a fill. Both run on a private Xvfb with a tray, on a bare X
// server or under a window manager (openbox) with or without a compositor (xcompmgr -c).
//
// The program runs as users start it: its bundled default preferences, written by the program
// itself. Each round has
//   first start      a home holding only the notes file: the program writes its preferences (and
//                    shows its welcome);
//   returning start  the same home again: the preferences and the notes file as the first start
//                    left them;
//   floor            the bare windows;
// with the floor first in every other round. Per run, from the process start:
//   visible  until N windows of the notes' width are mapped inside the screen (watched through the
//            X server's structure events, no polling of the window tree);
//   idle     until the process uses under 2% of a core for a whole second;
//   settled  until the process and the display (the X server, and the window manager and
//            compositor when they run) each use under 2% of a core for a whole second;
//   memory   the resident size at visible and at settled;
//   quit     from SIGTERM until the process has ended (and the notes the file holds afterwards);
//   after    from the end until the display is quiet again: the window manager and compositor drop
//            the windows of an ended client one by one, for many seconds at a thousand windows.
//            Every run starts on a quiet display, so no run pays for the one before it;
//   cpu      the process's own CPU time until visible and until settled, and the display's from
//            the start until visible (the wall times move with the machine's load; these less).
// Prints every run, the min/median/max of the rounds, the ratios program/floor per round with their
// targets, "over target" for each median that misses, and the growth of the ratios per doubling of
// the notes. A run that does not finish (it ended by itself, or never settled), or that lost notes,
// is a failure: it gives no figures and no ratio. Exit status: 2 when a run failed or the benchmark
// could not run, 1 when a median is over its target, 0 otherwise.
#include "BareWindow.h"
#include "BenchReport.h"
#include "XWatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

const char *const kUsage =
    "usage: bench_startup [--notes 1000[,2000,5000]] [--rounds 5] [--desktop bare[,wm,compositor]]\n"
    "                     [--program path/to/quillet] [--categories C] [--alarms A [--alarm-category NAME]]\n"
    "                     [--quit-at MS] [--unplaced] [--help]\n"
    "\n"
    "Starts the program with N notes and its bundled default preferences (a first start, then a\n"
    "returning user's start in the same home) against N bare Qt windows (the floor), in alternating\n"
    "rounds, on a private Xvfb with a tray. Each run starts on a quiet display: a window manager and\n"
    "compositor drop an ended run's windows for many seconds (reported as \"display busy after end\").\n"
    "  --notes        note counts, one run of rounds each (default 1000)\n"
    "  --rounds       rounds per count (default 5)\n"
    "  --desktop      bare: no window manager; wm: openbox; compositor: openbox and xcompmgr -c\n"
    "                 (default bare; a list runs each in turn)\n"
    "  --program      the program (default ../src/quillet beside this benchmark)\n"
    "  --categories   write C categories, the notes taking them in turn\n"
    "  --alarms       give the first A notes an alarm long past (--alarm-category: one that moves\n"
    "                 the note to that category when it rings)\n"
    "  --quit-at      add a returning start per round sent SIGTERM MS after its start; reports how\n"
    "                 long it took to end and how many notes were saved\n"
    "  --unplaced     the notes file holds no places (coordinates=\"0,0,0,0\", as from another\n"
    "                 computer or an upgrade), at the first and again at the returning start: the\n"
    "                 program places and sizes the notes itself; a run is visible once N windows of\n"
    "                 one width are mapped\n"
    "Targets (program / floor, median of the rounds): visible <= 1.5, idle <= 2, settled <= 2,\n"
    "memory <= 2, growth of each ratio per doubling of the notes <= 1.10; a quit ends within 1 s.\n"
    "A run that does not finish or loses notes is a failure (no figures, no ratio). Exit status: 2 a\n"
    "failed run (or the benchmark could not run), 1 a median over its target, 0 every target met.\n";

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr qint64 kGiveUpMs = 300000;

// Targets: the program against the floor at the median of the rounds.
constexpr double kVisibleTarget = 1.5;
constexpr double kIdleTarget = 2.0;
constexpr double kSettledTarget = 2.0;
constexpr double kMemoryTarget = 2.0;
constexpr double kGrowthTarget = 1.10; // per doubling of the notes
constexpr double kQuitTarget = 1.0;    // seconds from SIGTERM to the end

// What the exit status reports: runs that failed, medians over their targets.
int g_failedRuns = 0;
int g_overTarget = 0;

// What the program's data holds besides the notes.
struct Store
{
    int categories = 0; // 0: the program's own default categories file
    int alarms = 0;
    QString alarmCategory;
    bool unplaced = false; // no saved places: coordinates="0,0,0,0"
};

QPoint placeOf(int i)
{
    // A grid that fills a 1920 x 1080 screen with overlapping windows.
    return {10 + (i % 43) * 40, 30 + ((i / 43) % 26) * 36};
}

// ---- the floor: bare windows ----

int runFloor(int argc, char **argv, int count)
{
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<BareWindow>> windows;
    QTimer::singleShot(0, &app, [&] {
        for (int i = 0; i < count; ++i) {
            auto window = std::make_unique<BareWindow>();
            window->setGeometry(QRect(placeOf(i), QSize(kWidth, kHeight)));
            window->show();
            windows.push_back(std::move(window));
        }
    });
    return app.exec();
}

// ---- the program's data ----

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QString categoryName(int i)
{
    return QStringLiteral("Category %1").arg(i);
}

// The notes file (where the program looks for it when no preferences name one) and the categories;
// no preferences: the program's first start writes its own.
void writeProgramData(const QString &home, int count, const Store &store)
{
    const QString notesPath = home + QStringLiteral("/Documents/Quillets");
    QByteArray notes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray message =
            QStringLiteral("Note %1\nsecond line\nthird line").arg(i).toUtf8().toBase64();
        const QPoint at = store.unplaced ? QPoint() : placeOf(i);
        const QString category =
            store.categories > 0 ? categoryName(i % store.categories) : QStringLiteral("Default");
        QString alarm;
        if (i < store.alarms) {
            alarm = QStringLiteral(
                " alarmactive=\"True\" alarmdate=\"2024-03-01 09:00:00\" alarmanimation=\"2\"");
            if (!store.alarmCategory.isEmpty())
                alarm += QStringLiteral(" alarmcategory=\"%1\"").arg(store.alarmCategory);
        }
        notes +=
            QStringLiteral("<note id=\"%1\" from=\"Bench\" message=\"%2\" theme=\"Default\" category=\"%7\" "
                           "origin=\"H\" isnew=\"False\" datecreated=\"2025-01-01 10:00:00\" "
                           "coordinates=\"%3,%4,%5,%6\"%8/>\n")
                .arg(100000000000LL + i)
                .arg(QString::fromLatin1(message))
                .arg(at.x())
                .arg(at.y())
                .arg(store.unplaced ? 0 : kWidth)
                .arg(store.unplaced ? 0 : kHeight)
                .arg(category, alarm)
                .toUtf8();
    }
    notes += "</notes></root>\n";
    writeFile(notesPath, notes);
    const QString data = home + QStringLiteral("/.config/Quillet3");
    if (store.categories > 0 || !store.alarmCategory.isEmpty()) {
        QByteArray categories = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><categories>\n"
                                "<category name=\"Default\" layer=\"Default\" sync=\"False\"/>\n";
        for (int i = 0; i < store.categories; ++i)
            categories += QStringLiteral("<category name=\"%1\" layer=\"Default\" sync=\"False\"/>\n")
                              .arg(categoryName(i))
                              .toUtf8();
        if (!store.alarmCategory.isEmpty())
            categories += QStringLiteral("<category name=\"%1\" layer=\"Default\" sync=\"False\"/>\n")
                              .arg(store.alarmCategory)
                              .toUtf8();
        categories += "</categories></root>\n";
        writeFile(data + QStringLiteral("/QuilletCategories"), categories);
    }
}

// ---- one process ----

double rssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The display's processes: the private Xvfb, and the window manager and compositor when they run.
std::vector<qint64> displayPids;

double displayCpuMs()
{
    double sum = 0;
    for (qint64 pid : displayPids)
        sum += std::max(0.0, cpuMs(pid));
    return sum;
}

struct Run
{
    double visibleS = 0, idleS = 0, settledS = 0, rssVisible = 0, rssSettled = 0, quitS = 0;
    double cpuVisibleS = 0, cpuSettledS = 0; // the process's own CPU time until then: steadier under load
    double displayVisibleS = 0;              // the display's CPU time from the start until visible
    double afterS = 0;                       // from the end until the display is quiet again
    bool complete = false;
    int notesSaved = -1; // notes in the notes file after the program ended
};

// Waits until the display (the X server, and the window manager and compositor when they run) has
// used under 2% of a core for a whole quiet window; returns the seconds until that window began.
double waitForQuietDisplay(XWatch &x)
{
    QElapsedTimer clock;
    clock.start();
    qint64 from = 0;
    double cpuFrom = displayCpuMs();
    while (clock.elapsed() < kGiveUpMs) {
        x.pump(50);
        const qint64 now = clock.elapsed();
        if (now - from < kQuietWindowMs)
            continue;
        const double cpu = displayCpuMs();
        if (cpu - cpuFrom <= kQuietCpuMs)
            return from / 1000.0;
        from = now;
        cpuFrom = cpu;
    }
    return clock.elapsed() / 1000.0;
}

// quitAtMs >= 0: SIGTERM that long after the start instead of waiting for settled; quitS is then the
// time from the signal to the end.
// anyWidth: the windows count whatever their width, as long as they share one.
Run runOne(XWatch &x, const QString &program, const QStringList &args, const QProcessEnvironment &env,
           int count, qint64 quitAtMs = -1, bool anyWidth = false)
{
    const auto mapped = [&x, anyWidth] {
        return anyWidth ? x.mappedOfOneWidth() : x.mappedOfWidth(kWidth);
    };
    Run run;
    // A run that followed another on a busy display would pay for its predecessor's windows.
    waitForQuietDisplay(x);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const double displayFrom = displayCpuMs();
    child.start(program, args);
    if (!child.waitForStarted(10000))
        return run;
    const qint64 pid = child.processId();
    struct Sample
    {
        qint64 ms;
        double cpu, display, rss;
    };
    std::vector<Sample> samples;
    qint64 visibleMs = -1;
    std::size_t idleFrom = 0, settledFrom = 0;
    bool idle = false;
    // The first sample at or after visible from which a whole quiet window passed with `quiet`.
    auto scan = [&](std::size_t &from, auto quiet) {
        while (from < samples.size()) {
            const Sample &start = samples[from];
            if (start.ms < visibleMs) {
                ++from;
                continue;
            }
            if (samples.back().ms - start.ms < kQuietWindowMs)
                return false;
            auto end = std::find_if(samples.begin() + qsizetype(from), samples.end(),
                                    [&](const Sample &s) { return s.ms - start.ms >= kQuietWindowMs; });
            if (quiet(start, *end))
                return true;
            ++from;
        }
        return false;
    };
    // Without an event loop QProcess learns of the child's end only when asked.
    while (clock.elapsed() < kGiveUpMs && !child.waitForFinished(0) && child.state() == QProcess::Running) {
        if (quitAtMs >= 0 && clock.elapsed() >= quitAtMs) {
            run.complete = true;
            break;
        }
        x.pump(visibleMs < 0 ? 10 : 50);
        if (visibleMs < 0 && mapped() >= count) {
            visibleMs = clock.elapsed();
            run.visibleS = visibleMs / 1000.0;
            run.rssVisible = rssMiB(pid);
            run.cpuVisibleS = cpuMs(pid) / 1000.0;
            run.displayVisibleS = (displayCpuMs() - displayFrom) / 1000.0;
        }
        samples.push_back({clock.elapsed(), cpuMs(pid), displayCpuMs(), rssMiB(pid)});
        if (visibleMs < 0)
            continue;
        if (!idle &&
            scan(idleFrom, [](const Sample &a, const Sample &b) { return b.cpu - a.cpu <= kQuietCpuMs; })) {
            idle = true;
            run.idleS = samples[idleFrom].ms / 1000.0;
        }
        if (scan(settledFrom, [](const Sample &a, const Sample &b) {
                return b.cpu - a.cpu <= kQuietCpuMs && b.display - a.display <= kQuietCpuMs;
            })) {
            const Sample &at = samples[settledFrom];
            run.settledS = at.ms / 1000.0;
            run.rssSettled = at.rss;
            run.cpuSettledS = at.cpu / 1000.0;
            if (!idle) // quiet with the display is quiet on its own
                run.idleS = run.settledS;
            run.complete = true;
            break;
        }
    }
    QElapsedTimer quit;
    quit.start();
    if (child.state() != QProcess::Running) {
        run.complete = false; // it ended by itself
        std::printf("  the run ended by itself after %.2f s: %s %d\n", clock.elapsed() / 1000.0,
                    child.exitStatus() == QProcess::CrashExit ? "crashed, signal" : "exit code",
                    child.exitCode());
    }
    child.terminate();
    if (!child.waitForFinished(int(kGiveUpMs))) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.quitS = quit.elapsed() / 1000.0;
    QElapsedTimer ended;
    ended.start();
    // Let the server report the windows' end before the next run counts.
    for (int i = 0; i < 40 && mapped() > 0; ++i)
        x.pump(50);
    const double reported = ended.elapsed() / 1000.0;
    run.afterS = reported + waitForQuietDisplay(x);
    return run;
}

// ---- figures ----

struct Spread
{
    double min = 0, median = 0, max = 0;
    int n = 0; // how many figures: none when every run failed
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back(), int(n)};
}

void printSpread(const char *what, const Spread &s, const char *unit)
{
    if (s.n == 0) {
        std::printf("  %-24s no run finished\n", what);
        return;
    }
    std::printf("  %-24s %8.2f %8.2f %8.2f %s\n", what, s.min, s.median, s.max, unit);
}

void printRatio(const char *what, const Spread &s, double target)
{
    if (s.n == 0) {
        std::printf("  %-24s no ratio: no round finished   (target <= %.2f)  FAILED\n", what, target);
        return;
    }
    const bool over = s.median > target;
    g_overTarget += over ? 1 : 0;
    std::printf("  %-24s %8.2f %8.2f %8.2f   (target <= %.2f)%s\n", what, s.min, s.median, s.max, target,
                over ? "  over target" : "");
}

// Figures of one kind of run over the rounds.
struct Series
{
    std::vector<double> visible, idle, settled, rssVisible, rssSettled, quit, after, cpuVisible, cpuSettled,
        display;
    void add(const Run &r)
    {
        visible.push_back(r.visibleS), idle.push_back(r.idleS), settled.push_back(r.settledS);
        rssVisible.push_back(r.rssVisible), rssSettled.push_back(r.rssSettled), quit.push_back(r.quitS);
        after.push_back(r.afterS);
        cpuVisible.push_back(r.cpuVisibleS), cpuSettled.push_back(r.cpuSettledS),
            display.push_back(r.displayVisibleS);
    }
    void print(const char *who) const
    {
        std::printf(" %s\n", who);
        printSpread("visible", spread(visible), "s");
        printSpread("idle", spread(idle), "s");
        printSpread("settled", spread(settled), "s");
        printSpread("memory at visible", spread(rssVisible), "MiB");
        printSpread("memory at settled", spread(rssSettled), "MiB");
        printSpread("quit", spread(quit), "s");
        printSpread("display busy after end", spread(after), "s");
        printSpread("cpu until visible", spread(cpuVisible), "s");
        printSpread("cpu until settled", spread(cpuSettled), "s");
        printSpread("display until visible", spread(display), "s");
    }
};

// Program / floor, per round.
struct Ratios
{
    std::vector<double> visible, idle, settled, memory, cpuVisible;
    void add(const Run &p, const Run &f)
    {
        visible.push_back(p.visibleS / f.visibleS);
        idle.push_back(p.idleS / f.idleS);
        settled.push_back(p.settledS / f.settledS);
        memory.push_back(p.rssSettled / f.rssSettled);
        if (f.cpuVisibleS > 0)
            cpuVisible.push_back(p.cpuVisibleS / f.cpuVisibleS);
    }
    void print(const char *who) const
    {
        std::printf(" %s / floor (per round)\n", who);
        printRatio("time to visible", spread(visible), kVisibleTarget);
        printRatio("time to idle", spread(idle), kIdleTarget);
        printRatio("time to settled", spread(settled), kSettledTarget);
        printRatio("memory at settled", spread(memory), kMemoryTarget);
        // No target: the process's own CPU, which a loaded machine moves less than the wall time.
        printSpread("cpu until visible", spread(cpuVisible), "");
    }
};

enum Kind
{
    First,
    Returning,
    KindCount
};
const char *const kKindName[KindCount] = {"first start", "returning start"};

struct CountResult
{
    int count = 0;
    Spread visible[KindCount], settled[KindCount], memory[KindCount];
};

QProcessEnvironment homeEnvironment(const QProcessEnvironment &base, const QString &home)
{
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("XDG_DESKTOP_DIR"), home + QStringLiteral("/Desktop"));
    return env;
}

int notesIn(const QString &home)
{
    QFile saved(home + QStringLiteral("/Documents/Quillets"));
    return saved.open(QIODevice::ReadOnly) ? int(saved.readAll().count("<note ")) : -1;
}

// A run that did not finish or lost notes: counted as a failure, printed without figures.
bool failed(const Run &r, int count)
{
    return !r.complete || (r.notesSaved >= 0 && r.notesSaved != count);
}

void printRun(const char *who, const Run &r, int count)
{
    if (!r.complete) {
        std::printf("  %-16s FAILED: did not finish\n", who);
        return;
    }
    std::printf(
        "  %-16s visible %6.2f s  idle %6.2f s  settled %6.2f s  memory %6.1f / %6.1f MiB  quit %5.2f s  "
        "after %5.2f s  cpu %5.2f / %5.2f s  display %5.2f s",
        who, r.visibleS, r.idleS, r.settledS, r.rssVisible, r.rssSettled, r.quitS, r.afterS, r.cpuVisibleS,
        r.cpuSettledS, r.displayVisibleS);
    if (r.notesSaved >= 0)
        std::printf("  %d notes saved%s", r.notesSaved, r.notesSaved == count ? "" : "  NOTES LOST: FAILED");
    std::printf("\n");
}

CountResult benchCount(XWatch &x, const QString &program, const QString &self,
                       const QProcessEnvironment &base, int count, int rounds, const Store &store,
                       qint64 quitAtMs)
{
    std::printf("== %d notes%s, %d categories, %d alarms%s%s, %d alternating rounds ==\n", count,
                store.unplaced ? " without saved places" : "", store.categories, store.alarms,
                store.alarmCategory.isEmpty() ? "" : " moving to ", qPrintable(store.alarmCategory), rounds);
    Series starts[KindCount], floor;
    Ratios ratios[KindCount];
    std::vector<double> early;
    for (int round = 0; round < rounds; ++round) {
        Run p[KindCount], f;
        auto runFloorChild = [&] {
            f = runOne(x, self, {QStringLiteral("--floor"), QString::number(count)}, base, count);
        };
        auto runProgram = [&] {
            QTemporaryDir home;
            writeProgramData(home.path(), count, store);
            const QProcessEnvironment env = homeEnvironment(base, home.path());
            for (int kind = First; kind < KindCount; ++kind) {
                // Without places, the returning user's notes file has none again (one from another
                // computer); the preferences stay as the first start left them.
                if (kind == Returning && store.unplaced)
                    writeProgramData(home.path(), count, store);
                p[kind] = runOne(x, program, {}, env, count, -1, store.unplaced);
                p[kind].notesSaved = notesIn(home.path());
            }
            if (quitAtMs >= 0) {
                const Run q = runOne(x, program, {}, env, count, quitAtMs, store.unplaced);
                const int saved = notesIn(home.path());
                if (!q.complete) {
                    std::printf(
                        "  returning start to be sent SIGTERM at %.2f s: FAILED: had ended by itself\n",
                        quitAtMs / 1000.0);
                } else {
                    std::printf("  returning start sent SIGTERM at %.2f s: ended %.2f s later, %d of %d "
                                "notes saved%s\n",
                                quitAtMs / 1000.0, q.quitS, saved, count,
                                saved == count ? "" : "  NOTES LOST: FAILED");
                }
                if (!q.complete || saved != count)
                    ++g_failedRuns;
                else
                    early.push_back(q.quitS);
            }
        };
        std::printf("round %d\n", round + 1);
        if (round % 2 == 0) {
            runFloorChild();
            runProgram();
        } else {
            runProgram();
            runFloorChild();
        }
        printRun("floor", f, count);
        for (int kind = First; kind < KindCount; ++kind)
            printRun(kKindName[kind], p[kind], count);
        std::fflush(stdout);
        // A failed run gives neither figures nor a ratio, and fails the benchmark.
        const bool floorOk = !failed(f, count);
        g_failedRuns += floorOk ? 0 : 1;
        if (floorOk)
            floor.add(f);
        for (int kind = First; kind < KindCount; ++kind) {
            if (failed(p[kind], count)) {
                ++g_failedRuns;
                continue;
            }
            starts[kind].add(p[kind]);
            if (floorOk)
                ratios[kind].add(p[kind], f);
        }
    }
    std::printf("%-27s %8s %8s %8s\n", "", "min", "median", "max");
    floor.print("floor");
    for (int kind = First; kind < KindCount; ++kind)
        starts[kind].print(kKindName[kind]);
    CountResult result;
    result.count = count;
    for (int kind = First; kind < KindCount; ++kind) {
        ratios[kind].print(kKindName[kind]);
        result.visible[kind] = spread(ratios[kind].visible);
        result.settled[kind] = spread(ratios[kind].settled);
        result.memory[kind] = spread(ratios[kind].memory);
    }
    // A quit once the notes are up is held to the same second as one during the opening.
    for (int kind = First; kind < KindCount; ++kind) {
        std::printf(" SIGTERM to the %s once settled\n", kKindName[kind]);
        printRatio("time to end (s)", spread(starts[kind].quit), kQuitTarget);
    }
    if (quitAtMs >= 0) {
        std::printf(" SIGTERM %.2f s after a returning start\n", quitAtMs / 1000.0);
        printRatio("time to end (s)", spread(early), kQuitTarget);
    }
    for (int kind = First; kind < KindCount; ++kind) {
        if (!starts[kind].rssSettled.empty())
            std::printf("  memory per note, %s: %.0f KiB, floor %.0f KiB\n", kKindName[kind],
                        spread(starts[kind].rssSettled).median * 1024 / count,
                        spread(floor.rssSettled).median * 1024 / count);
    }
    std::fflush(stdout);
    return result;
}

// Growth of a ratio's median from one count to the next, per doubling of the notes.
void printGrowth(const QList<CountResult> &results)
{
    for (int i = 1; i < results.size(); ++i) {
        const CountResult &a = results.at(i - 1), &b = results.at(i);
        const double doublings = std::log2(double(b.count) / double(a.count));
        if (doublings <= 0)
            continue;
        std::printf("growth from %d to %d notes, per doubling (target <= %.2f):\n", a.count, b.count,
                    kGrowthTarget);
        for (int kind = First; kind < KindCount; ++kind) {
            const struct
            {
                const char *what;
                Spread from, to;
            } rows[] = {{"visible", a.visible[kind], b.visible[kind]},
                        {"settled", a.settled[kind], b.settled[kind]},
                        {"memory", a.memory[kind], b.memory[kind]}};
            for (const auto &row : rows) {
                if (row.from.median <= 0 || row.to.median <= 0)
                    continue;
                const double growth = std::pow(row.to.median / row.from.median, 1.0 / doublings);
                g_overTarget += growth > kGrowthTarget ? 1 : 0;
                std::printf("  %-16s %-8s %6.2f%s\n", kKindName[kind], row.what, growth,
                            growth > kGrowthTarget ? "  over target" : "");
            }
        }
    }
}

// ---- the desktop ----

// A window manager and compositor as a user runs them, started on the display and stopped after.
class Desktop
{
public:
    Desktop(const QString &kind, const QProcessEnvironment &env, XWatch &x) : m_kind(kind)
    {
        if (kind == QLatin1String("bare"))
            return;
        m_wm.setProcessEnvironment(env);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.setStandardErrorFile(QProcess::nullDevice());
        m_wm.start(QStringLiteral("openbox"), {});
        if (!m_wm.waitForStarted(10000)) {
            m_error = QStringLiteral("openbox did not start (Debian package 'openbox')");
            return;
        }
        if (!waitForOwner(x, "WM_S0")) {
            m_error = QStringLiteral("openbox did not take the screen");
            return;
        }
        displayPids.push_back(m_wm.processId());
        if (kind == QLatin1String("wm"))
            return;
        m_compositor.setProcessEnvironment(env);
        m_compositor.setStandardOutputFile(QProcess::nullDevice());
        m_compositor.setStandardErrorFile(QProcess::nullDevice());
        m_compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-c")});
        if (!m_compositor.waitForStarted(10000) || !waitForOwner(x, "_NET_WM_CM_S0")) {
            m_error = QStringLiteral("xcompmgr did not start (Debian package 'xcompmgr')");
            return;
        }
        displayPids.push_back(m_compositor.processId());
    }
    ~Desktop()
    {
        for (QProcess *process : {&m_compositor, &m_wm}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            displayPids.erase(std::remove(displayPids.begin(), displayPids.end(), process->processId()),
                              displayPids.end());
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    QString error() const { return m_error; }
    QString name() const
    {
        return m_kind == QLatin1String("bare") ? QStringLiteral("no window manager")
               : m_kind == QLatin1String("wm") ? QStringLiteral("openbox")
                                               : QStringLiteral("openbox and xcompmgr -c");
    }

private:
    static bool waitForOwner(XWatch &x, const char *selection)
    {
        QElapsedTimer wait;
        wait.start();
        while (!x.ownerOf(selection) && wait.elapsed() < 10000)
            x.pump(20);
        return x.ownerOf(selection);
    }

    QString m_kind;
    QString m_error;
    QProcess m_wm, m_compositor;
};

int usageError(const QString &what)
{
    std::fprintf(stderr, "bench_startup: %s\n%s", qPrintable(what), kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--floor")
        return runFloor(argc, argv, QByteArray(argv[2]).toInt());

    QCoreApplication app(argc, argv);
    QList<int> counts{1000};
    int rounds = 5;
    Store store;
    qint64 quitAtMs = -1;
    QStringList desktops{QStringLiteral("bare")};
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/quillet"));
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); i += 2) {
        const QString &name = args.at(i);
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            std::printf("%s", kUsage);
            return 0;
        }
        static const QStringList known{
            QStringLiteral("--notes"),   QStringLiteral("--rounds"),         QStringLiteral("--program"),
            QStringLiteral("--desktop"), QStringLiteral("--categories"),     QStringLiteral("--alarms"),
            QStringLiteral("--quit-at"), QStringLiteral("--alarm-category"), QStringLiteral("--unplaced")};
        if (!known.contains(name))
            return usageError(QStringLiteral("unknown argument \"%1\"").arg(name));
        if (name == QLatin1String("--unplaced")) {
            store.unplaced = true;
            --i; // takes no value
            continue;
        }
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("%1 needs a value").arg(name));
        const QString &value = args.at(i + 1);
        bool number = true;
        const int n = value.toInt(&number);
        auto needNumber = [&] {
            return number && n >= 0;
        };
        if (name == QLatin1String("--notes")) {
            counts.clear();
            for (const QString &part : value.split(QLatin1Char(','))) {
                bool ok = false;
                const int c = part.toInt(&ok);
                if (!ok || c < 1)
                    return usageError(
                        QStringLiteral("--notes takes counts of 1 or more, not \"%1\"").arg(value));
                counts << c;
            }
        } else if (name == QLatin1String("--rounds")) {
            if (!needNumber() || n < 1)
                return usageError(QStringLiteral("--rounds takes 1 or more, not \"%1\"").arg(value));
            rounds = n;
        } else if (name == QLatin1String("--program")) {
            program = value;
        } else if (name == QLatin1String("--desktop")) {
            desktops = value.split(QLatin1Char(','));
            for (const QString &d : std::as_const(desktops)) {
                if (d != QLatin1String("bare") && d != QLatin1String("wm") &&
                    d != QLatin1String("compositor"))
                    return usageError(
                        QStringLiteral("--desktop takes bare, wm or compositor, not \"%1\"").arg(d));
            }
        } else if (name == QLatin1String("--categories") || name == QLatin1String("--alarms") ||
                   name == QLatin1String("--quit-at")) {
            if (!needNumber())
                return usageError(QStringLiteral("%1 takes a number, not \"%2\"").arg(name, value));
            if (name == QLatin1String("--categories"))
                store.categories = n;
            else if (name == QLatin1String("--alarms"))
                store.alarms = n;
            else
                quitAtMs = n;
        } else if (name == QLatin1String("--alarm-category")) {
            store.alarmCategory = value;
        } else {
            return usageError(QStringLiteral("unknown argument \"%1\"").arg(name));
        }
    }
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: no program at %s\n", qPrintable(program));
        return 2;
    }
    const BenchReport::LoadWatch loadWatch;

    // A private X server: its display number comes back on the descriptor we name.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(20000)) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 2;
    }
    const QByteArray display = ":" + xvfb.readAllStandardOutput().trimmed();
    displayPids = {xvfb.processId()};
    QProcessEnvironment base = xClientEnvironment(display);

    int status = 0;
    {
        XWatch x(display);
        if (!x.ok()) {
            std::fprintf(stderr, "bench_startup: cannot reach the X server %s\n", display.constData());
            status = 2;
        }
        for (const QString &kind : std::as_const(desktops)) {
            if (status != 0)
                break;
            Desktop desktop(kind, base, x);
            if (!desktop.error().isEmpty()) {
                std::fprintf(stderr, "bench_startup: %s\n", qPrintable(desktop.error()));
                status = 2;
                break;
            }
            // The tray after the window manager, as a session starts them.
            QProcess trayer;
            trayer.setProcessEnvironment(base);
            trayer.start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                          QStringLiteral("--expand"), QStringLiteral("false"), QStringLiteral("--width"),
                          QStringLiteral("10"), QStringLiteral("--height"), QStringLiteral("24")});
            QElapsedTimer wait;
            wait.start();
            while (trayer.waitForStarted(10000) && !x.ownerOf("_NET_SYSTEM_TRAY_S0") &&
                   wait.elapsed() < 10000)
                x.pump(20);
            std::printf("#### %s%s\n", qPrintable(desktop.name()),
                        x.ownerOf("_NET_SYSTEM_TRAY_S0") ? ", with a tray"
                                                         : " (no tray: trayer did not start)");
            QList<CountResult> results;
            for (int count : std::as_const(counts))
                results << benchCount(x, program, QCoreApplication::applicationFilePath(), base, count,
                                      rounds, store, quitAtMs);
            printGrowth(results);
            std::fflush(stdout);
            if (trayer.state() != QProcess::NotRunning) {
                trayer.terminate();
                trayer.waitForFinished(5000);
            }
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    if (status == 0 && g_failedRuns > 0) {
        std::printf("%d run(s) FAILED\n", g_failedRuns);
        status = 2;
    } else if (status == 0 && g_overTarget > 0) {
        std::printf("%d median(s) over target\n", g_overTarget);
        status = 1;
    }
    return status;
}

// Start-up at scale: the real program with N notes against the floor, N bare frameless Qt windows of
// the same size that draw nothing but a fill. Both run on a private Xvfb with a tray, one after
// the other, alternating the order every round. Per run it measures from the process start:
//   visible  until N windows of the notes' width are mapped (watched through the X server's
//            structure events on the root window, no polling of the window tree);
//   idle     until the process uses under 2% of a core for a whole second;
//   memory   the resident size at both moments;
//   quit     from SIGTERM until the process has ended.
//   cpu      the process's own CPU time until visible and until idle (the wall times move with
//            the machine's load; this moves less), and the X server's CPU time from the process's
//            start until visible.
// Prints every run, the min/median/max of 5 rounds (or --rounds), the ratios program/floor per round,
// and "over target" for each target the median misses. It fails only when it cannot run at all.
//
// Large stores: --categories C writes C categories (the notes take them in turn), --alarms A gives
// the first A notes an alarm that is long past (with --alarm-category, one that moves the note to
// that category when it rings). --quit-at MS adds a run per round that is sent SIGTERM MS after its
// start and reports how long it took to end (target: within a second, also in the middle of the
// start-up) and how many notes the notes file holds afterwards (all of them).
//
//   bench_startup [--notes 1000[,2000]] [--rounds 5] [--program path/to/quillet]
//                 [--categories 20000] [--alarms 3000 [--alarm-category Alarm]] [--quit-at 1000]
#include "BareWindow.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr qint64 kGiveUpMs = 300000;
constexpr qint64 kIdleWindowMs = 1000;
constexpr double kIdleCpuMs = 20; // 2% of a core over the idle window

// Targets: the program against the floor at the median of the rounds.
constexpr double kVisibleTarget = 1.5;
constexpr double kIdleTarget = 2.0;
constexpr double kMemoryTarget = 2.0;
constexpr double kGrowthTarget = 1.10; // ratio at 2N over the ratio at N
constexpr double kQuitTarget = 1.0;    // seconds from SIGTERM to the end, during the start-up

// What the program's data holds besides the notes.
struct Store
{
    int categories = 0; // 0: the program's own default categories file
    int alarms = 0;
    QString alarmCategory;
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

void writeProgramData(const QString &home, int count, const Store &store)
{
    const QString notesPath = home + QStringLiteral("/Documents/Quillets");
    QByteArray notes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray message = QStringLiteral("Note %1\nsecond line\nthird line").arg(i).toUtf8().toBase64();
        const QPoint at = placeOf(i);
        const QString category = store.categories > 0 ? categoryName(i % store.categories) : QStringLiteral("Default");
        QString alarm;
        if (i < store.alarms) {
            alarm = QStringLiteral(" alarmactive=\"True\" alarmdate=\"2024-03-01 09:00:00\" alarmanimation=\"2\"");
            if (!store.alarmCategory.isEmpty())
                alarm += QStringLiteral(" alarmcategory=\"%1\"").arg(store.alarmCategory);
        }
        notes += QStringLiteral("<note id=\"%1\" from=\"Bench\" message=\"%2\" theme=\"Default\" category=\"%7\" "
                                "origin=\"H\" isnew=\"False\" datecreated=\"2025-01-01 10:00:00\" "
                                "coordinates=\"%3,%4,%5,%6\"%8/>\n")
                     .arg(100000000000LL + i)
                     .arg(QString::fromLatin1(message))
                     .arg(at.x())
                     .arg(at.y())
                     .arg(kWidth)
                     .arg(kHeight)
                     .arg(category, alarm)
                     .toUtf8();
    }
    notes += "</notes></root>\n";
    writeFile(notesPath, notes);
    // Not a first start: no welcome window, the notes file named.
    const QString data = home + QStringLiteral("/.config/Quillet3");
    writeFile(data + QStringLiteral("/QuilletPrefs"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><localpath>%1</localpath>"
                             "<noteshow>##1##</noteshow></preferences>\n")
                  .arg(notesPath)
                  .toUtf8());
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

// ---- the X server ----

class XWatch
{
public:
    explicit XWatch(const QByteArray &display)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~XWatch() { xcb_disconnect(m_c); }
    bool ok() const { return !xcb_connection_has_error(m_c); }

    bool ownerOf(const char *selection)
    {
        auto *atom = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(selection)), selection), nullptr);
        if (!atom)
            return false;
        auto *owner = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom->atom), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        std::free(atom);
        return owned;
    }

    // Reads what arrived, waiting at most `ms` for the first event.
    void pump(int ms)
    {
        pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        ::poll(&fd, 1, ms);
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
                m_windows[e->window] = {e->width, false};
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                m_windows[e->window].width = e->width;
                break;
            }
            case XCB_MAP_NOTIFY:
                m_windows[reinterpret_cast<xcb_map_notify_event_t *>(event)->window].mapped = true;
                break;
            case XCB_UNMAP_NOTIFY:
                m_windows[reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window].mapped = false;
                break;
            case XCB_DESTROY_NOTIFY:
                m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
                break;
            default:
                break;
            }
            std::free(event);
        }
    }

    // Kept as a running count would be cheaper, but a run is short next to what it measures.
    int mappedOfWidth(int width) const
    {
        int n = 0;
        for (const auto &entry : m_windows)
            n += entry.second.mapped && entry.second.width == width ? 1 : 0;
        return n;
    }

private:
    struct Window
    {
        int width = 0;
        bool mapped = false;
    };
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    std::map<xcb_window_t, Window> m_windows;
};

// ---- one process ----

double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line; the list starts at field 3.
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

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

qint64 serverPid = 0; // the private Xvfb

struct Run
{
    double visibleS = 0, idleS = 0, rssVisible = 0, rssIdle = 0, quitS = 0;
    double cpuVisibleS = 0, cpuIdleS = 0; // the process's own CPU time until then: steadier under load
    double serverVisibleS = 0;            // the X server's CPU time from the start until visible
    bool complete = false;
    int notesSaved = -1; // notes in the notes file after the program ended
};

// quitAtMs >= 0: SIGTERM that long after the start instead of waiting for idle; quitS is then the
// time from the signal to the end.
Run runOne(XWatch &x, const QString &program, const QStringList &args, const QProcessEnvironment &env, int count,
           qint64 quitAtMs = -1)
{
    Run run;
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const double serverFrom = serverPid > 0 ? cpuMs(serverPid) : 0;
    child.start(program, args);
    if (!child.waitForStarted(10000))
        return run;
    const qint64 pid = child.processId();
    struct Sample
    {
        qint64 ms;
        double cpu, rss;
    };
    std::vector<Sample> samples;
    qint64 visibleMs = -1;
    std::size_t scanFrom = 0;
    // Without an event loop QProcess learns of the child's end only when asked.
    while (clock.elapsed() < kGiveUpMs && !child.waitForFinished(0) && child.state() == QProcess::Running) {
        if (quitAtMs >= 0 && clock.elapsed() >= quitAtMs) {
            run.complete = true;
            break;
        }
        x.pump(visibleMs < 0 ? 10 : 50);
        if (visibleMs < 0 && x.mappedOfWidth(kWidth) >= count) {
            visibleMs = clock.elapsed();
            run.visibleS = visibleMs / 1000.0;
            run.rssVisible = rssMiB(pid);
            run.cpuVisibleS = cpuMs(pid) / 1000.0;
            if (serverPid > 0)
                run.serverVisibleS = (cpuMs(serverPid) - serverFrom) / 1000.0;
        }
        samples.push_back({clock.elapsed(), cpuMs(pid), rssMiB(pid)});
        if (visibleMs < 0)
            continue;
        // The first moment after "visible" from which a whole idle window passed nearly unused.
        bool found = false;
        while (scanFrom < samples.size() && !found) {
            const Sample &from = samples[scanFrom];
            if (from.ms < visibleMs) {
                ++scanFrom;
                continue;
            }
            if (samples.back().ms - from.ms < kIdleWindowMs)
                break;
            auto end = std::find_if(samples.begin() + qsizetype(scanFrom), samples.end(),
                                    [&](const Sample &s) { return s.ms - from.ms >= kIdleWindowMs; });
            if (end->cpu - from.cpu <= kIdleCpuMs) {
                run.idleS = from.ms / 1000.0;
                run.rssIdle = from.rss;
                run.cpuIdleS = from.cpu / 1000.0;
                found = true;
            } else {
                ++scanFrom;
            }
        }
        if (found) {
            run.complete = true;
            break;
        }
    }
    QElapsedTimer quit;
    quit.start();
    if (child.state() != QProcess::Running) {
        run.complete = false; // it ended by itself
        std::printf("  the run ended by itself after %.2f s: %s %d\n", clock.elapsed() / 1000.0,
                    child.exitStatus() == QProcess::CrashExit ? "crashed, signal" : "exit code", child.exitCode());
    }
    child.terminate();
    if (!child.waitForFinished(int(kGiveUpMs))) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.quitS = quit.elapsed() / 1000.0;
    // Let the server report the windows' end before the next run counts.
    for (int i = 0; i < 20 && x.mappedOfWidth(kWidth) > 0; ++i)
        x.pump(50);
    return run;
}

// ---- figures ----

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

void printSpread(const char *what, const Spread &s, const char *unit)
{
    std::printf("  %-22s %8.2f %8.2f %8.2f %s\n", what, s.min, s.median, s.max, unit);
}

bool printRatio(const char *what, const Spread &s, double target)
{
    const bool over = s.median > target;
    std::printf("  %-22s %8.2f %8.2f %8.2f   (target <= %.2f)%s\n", what, s.min, s.median, s.max, target,
                over ? "  over target" : "");
    return !over;
}

struct CountResult
{
    Spread visibleRatio;
};

CountResult benchCount(XWatch &x, const QString &program, const QString &self, const QProcessEnvironment &base,
                       int count, int rounds, const Store &store, qint64 quitAtMs)
{
    std::printf("== %d notes, %d categories, %d alarms%s%s, %d alternating rounds ==\n", count, store.categories,
                store.alarms, store.alarmCategory.isEmpty() ? "" : " moving to ",
                qPrintable(store.alarmCategory), rounds);
    std::vector<double> pv, pi, pmv, pmi, pq, fv, fi, fmv, fmi, fq, rv, ri, rm, early;
    std::vector<double> pcv, pci, fcv, fci, rcv, psv, fsv;
    for (int round = 0; round < rounds; ++round) {
        Run p, f;
        auto runProgram = [&](qint64 quitAt) {
            QTemporaryDir home;
            writeProgramData(home.path(), count, store);
            QProcessEnvironment env = base;
            env.insert(QStringLiteral("HOME"), home.path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
            env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
            env.insert(QStringLiteral("XDG_DESKTOP_DIR"), home.path() + QStringLiteral("/Desktop"));
            Run run = runOne(x, program, {}, env, count, quitAt);
            QFile saved(home.path() + QStringLiteral("/Documents/Quillets"));
            if (saved.open(QIODevice::ReadOnly))
                run.notesSaved = int(saved.readAll().count("<note "));
            return run;
        };
        auto runFloorChild = [&] {
            f = runOne(x, self, {QStringLiteral("--floor"), QString::number(count)}, base, count);
        };
        if (round % 2 == 0) {
            p = runProgram(-1);
            runFloorChild();
        } else {
            runFloorChild();
            p = runProgram(-1);
        }
        if (quitAtMs >= 0) {
            const Run q = runProgram(quitAtMs);
            std::printf("round %d  program sent SIGTERM at %.2f s: ended %.2f s later, %d of %d notes saved%s%s\n",
                        round + 1, quitAtMs / 1000.0, q.quitS, q.notesSaved, count,
                        q.notesSaved == count ? "" : "  NOTES LOST", q.complete ? "" : "  (had ended by itself)");
            if (q.complete)
                early.push_back(q.quitS);
        }
        std::printf("round %d  program: visible %6.2f s  idle %6.2f s  memory %6.1f / %6.1f MiB  quit %6.2f s  "
                    "cpu %5.2f / %5.2f s  X server %5.2f s%s\n",
                    round + 1, p.visibleS, p.idleS, p.rssVisible, p.rssIdle, p.quitS, p.cpuVisibleS, p.cpuIdleS,
                    p.serverVisibleS,
                    p.complete ? "" : "  (did not finish)");
        std::printf("         floor:   visible %6.2f s  idle %6.2f s  memory %6.1f / %6.1f MiB  quit %6.2f s  "
                    "cpu %5.2f / %5.2f s  X server %5.2f s%s\n",
                    f.visibleS, f.idleS, f.rssVisible, f.rssIdle, f.quitS, f.cpuVisibleS, f.cpuIdleS, f.serverVisibleS,
                    f.complete ? "" : "  (did not finish)");
        std::fflush(stdout);
        if (!p.complete || !f.complete)
            continue;
        pv.push_back(p.visibleS), pi.push_back(p.idleS), pmv.push_back(p.rssVisible), pmi.push_back(p.rssIdle);
        pq.push_back(p.quitS);
        fv.push_back(f.visibleS), fi.push_back(f.idleS), fmv.push_back(f.rssVisible), fmi.push_back(f.rssIdle);
        fq.push_back(f.quitS);
        rv.push_back(p.visibleS / f.visibleS);
        ri.push_back(p.idleS / f.idleS);
        rm.push_back(p.rssIdle / f.rssIdle);
        pcv.push_back(p.cpuVisibleS), pci.push_back(p.cpuIdleS), fcv.push_back(f.cpuVisibleS), fci.push_back(f.cpuIdleS);
        psv.push_back(p.serverVisibleS), fsv.push_back(f.serverVisibleS);
        if (f.cpuVisibleS > 0)
            rcv.push_back(p.cpuVisibleS / f.cpuVisibleS);
    }
    std::printf("%-24s %8s %8s %8s\n", "", "min", "median", "max");
    const struct
    {
        const char *who;
        const std::vector<double> *v, *i, *mv, *mi, *q, *cv, *ci, *sv;
    } sides[] = {{"program", &pv, &pi, &pmv, &pmi, &pq, &pcv, &pci, &psv},
                 {"floor", &fv, &fi, &fmv, &fmi, &fq, &fcv, &fci, &fsv}};
    for (const auto &side : sides) {
        std::printf(" %s\n", side.who);
        printSpread("visible", spread(*side.v), "s");
        printSpread("idle", spread(*side.i), "s");
        printSpread("memory at visible", spread(*side.mv), "MiB");
        printSpread("memory at idle", spread(*side.mi), "MiB");
        printSpread("quit", spread(*side.q), "s");
        printSpread("cpu until visible", spread(*side.cv), "s");
        printSpread("cpu until idle", spread(*side.ci), "s");
        printSpread("X server until visible", spread(*side.sv), "s");
    }
    std::printf(" program / floor (per round)\n");
    printRatio("time to visible", spread(rv), kVisibleTarget);
    printRatio("time to idle", spread(ri), kIdleTarget);
    printRatio("memory at idle", spread(rm), kMemoryTarget);
    // No target: the process's own CPU, which a loaded machine moves less than the wall time.
    printSpread("cpu until visible", spread(rcv), "");
    if (quitAtMs >= 0) {
        std::printf(" SIGTERM %.2f s after the start\n", quitAtMs / 1000.0);
        printRatio("time to end (s)", spread(early), kQuitTarget);
    }
    if (!pmi.empty())
        std::printf("  memory per note: program %.0f KiB, floor %.0f KiB\n", spread(pmi).median * 1024 / count,
                    spread(fmi).median * 1024 / count);
    std::fflush(stdout);
    return {spread(rv)};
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
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/quillet"));
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--notes")) {
            counts.clear();
            for (const QString &n : args.at(i + 1).split(QLatin1Char(',')))
                counts << std::max(1, n.toInt());
        } else if (args.at(i) == QLatin1String("--rounds")) {
            rounds = std::max(1, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--program")) {
            program = args.at(i + 1);
        } else if (args.at(i) == QLatin1String("--categories")) {
            store.categories = std::max(0, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--alarms")) {
            store.alarms = std::max(0, args.at(i + 1).toInt());
        } else if (args.at(i) == QLatin1String("--alarm-category")) {
            store.alarmCategory = args.at(i + 1);
        } else if (args.at(i) == QLatin1String("--quit-at")) {
            quitAtMs = std::max(0, args.at(i + 1).toInt());
        }
    }
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: no program at %s\n", qPrintable(program));
        return 1;
    }

    // A private X server: its display number comes back on the descriptor we name.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(10000) || !xvfb.waitForReadyRead(20000)) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ":" + xvfb.readAllStandardOutput().trimmed();
    serverPid = xvfb.processId();
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus: another running copy must not take the start over, and none is launched.
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bench-bus"));

    int status = 0;
    {
        XWatch x(display);
        QProcess trayer;
        if (!x.ok()) {
            std::fprintf(stderr, "bench_startup: cannot reach the X server %s\n", display.constData());
            status = 1;
        } else {
            trayer.setProcessEnvironment(base);
            trayer.start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                          QStringLiteral("--expand"), QStringLiteral("false"), QStringLiteral("--width"),
                          QStringLiteral("10"), QStringLiteral("--height"), QStringLiteral("24")});
            QElapsedTimer wait;
            wait.start();
            while (trayer.waitForStarted(10000) && !x.ownerOf("_NET_SYSTEM_TRAY_S0") && wait.elapsed() < 10000)
                x.pump(20);
            if (!x.ownerOf("_NET_SYSTEM_TRAY_S0"))
                std::printf("(no tray: trayer did not start; measuring without one)\n");
            QList<CountResult> results;
            for (int count : std::as_const(counts))
                results << benchCount(x, program, QCoreApplication::applicationFilePath(), base, count, rounds, store,
                                      quitAtMs);
            if (counts.size() == 2 && results.at(0).visibleRatio.median > 0) {
                const double growth = results.at(1).visibleRatio.median / results.at(0).visibleRatio.median;
                std::printf("growth of the visible ratio from %d to %d notes: %.2f (target <= %.2f)%s\n",
                            counts.at(0), counts.at(1), growth, kGrowthTarget,
                            growth > kGrowthTarget ? "  over target" : "");
            }
        }
        if (trayer.state() != QProcess::NotRunning) {
            trayer.terminate();
            trayer.waitForFinished(5000);
        }
    }
    xvfb.terminate();
    xvfb.waitForFinished(10000);
    return status;
}

// The show filters at scale under a window manager: Show New (half the notes are new: the other half
// is hidden) and then Show All (they show again) over N note windows, against the floor, as many bare
// Qt windows of the same frames hidden and shown again in the same turns. Both sides run in a
// process of their own on the X server that tests/support/with-openbox.sh starts, with openbox
// managing their windows; the benchmark watches that server from a connection of its own.
//
// Per filter, from the command to the side:
//   shown    until the X server has mapped exactly the windows the filter shows (watched through its
//            structure events);
//   settled  until the side and the display (the X server and the window manager) each use under 2%
//            of a core for a whole second: the windows are painted and the window manager is done.
// And where the keyboard focus is once it settled: a key typed then must reach a window that shows
// (the filter starts with a note that Show New hides in the front, as if the user had clicked it).
#include "BareWindow.h"
#include "BenchHome.h"
#include "BenchReport.h"
#include "XWatch.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: showfilters [--notes N] [--rounds N]\n"
    "Run it under tests/support/with-openbox.sh (an Xvfb of its own with openbox):\n"
    "  tests/support/with-openbox.sh taskset -c 12-15 build/release/bench/showfilters\n"
    "Opens N notes (1,000; every second one new) with the preferences a first start loads, then\n"
    "times Show New (the notes that are not new are hidden) and Show All (they show again), against\n"
    "the floor: N bare Qt windows of the same frames, hidden and shown again in the same turns. Each\n"
    "side runs in a process of its own, a fresh one per round; alternating rounds (5), the program\n"
    "first in even rounds. Per filter: until the X server maps exactly the windows it shows\n"
    "(\"shown\"), and until the side and the display (Xvfb, openbox) use under 2% of a core for a\n"
    "whole second (\"settled\"). Goals: each at most the floor's time (<= 1x). The keyboard focus\n"
    "starts on a note that Show New hides; once a filter settled, the program's focus must be on a\n"
    "window that shows. Exit status: 0 every goal met and the focus kept; 1 a goal missed or the\n"
    "focus lost; 2 the benchmark could not run (no X server, a side that did not start or finish).\n";

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr qint64 kGiveUpMs = 180000;

QPoint placeOf(int i, const QSize &screen)
{
    // A grid of overlapping windows over the whole screen.
    const int across = std::max(1, (screen.width() - kWidth - 20) / 40);
    const int down = std::max(1, (screen.height() - kHeight - 40) / 36);
    return {10 + (i % across) * 40, 30 + ((i / across) % down) * 36};
}

bool isNew(int i)
{
    return i % 2 == 1;
}

// ---- the sides (child processes) ----

// Commands arrive on standard input, one a line; each is answered on standard output once it ran.
void readCommands(QObject *context, const std::function<void(const QByteArray &)> &run)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, buffer, run] {
        char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        buffer->append(bytes, n);
        qsizetype end;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QByteArray line = buffer->left(end).trimmed();
            buffer->remove(0, end + 1);
            run(line);
            std::printf("done %s\n", line.constData());
            std::fflush(stdout);
        }
    });
}

void writeNotes(const QString &path, int count, const QSize &screen)
{
    QByteArray notes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>\n";
    for (int i = 0; i < count; ++i) {
        const QPoint at = placeOf(i, screen);
        notes += QStringLiteral("<note id=\"%1\" from=\"Bench\" message=\"%2\" theme=\"Default\" "
                                "category=\"Default\" origin=\"H\" isnew=\"%3\" datecreated=\"2025-01-01 "
                                "10:00:00\" coordinates=\"%4,%5,%6,%7\"/>\n")
                     .arg(100000000000LL + i)
                     .arg(QString::fromLatin1(
                         QStringLiteral("Note %1\nsecond line\nthird line").arg(i).toUtf8().toBase64()))
                     .arg(isNew(i) ? QStringLiteral("True") : QStringLiteral("False"))
                     .arg(at.x())
                     .arg(at.y())
                     .arg(kWidth)
                     .arg(kHeight)
                     .toUtf8();
    }
    notes += "</notes></root>\n";
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(notes) != notes.size())
        BenchReport::couldNotRun("showfilters: the notes file could not be written");
}

// The program: its notes opened as its start-up opens them, the filters as the Show menu runs them.
int programSide(int argc, char **argv, int count, const QString &frames)
{
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gApp::gAppLocalize();
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    gWindow::gWinInit();
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gTheme::ThemeInit();
    gContacts::ContactsInit();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    writeNotes(gPreferences::gPref().LocalPath, count, QGuiApplication::primaryScreen()->size());

    QTimer::singleShot(0, &app, [&] {
        zOrovGlobals::zOrovInit();
        const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
        // The frames the floor's windows take, and which of them Show New shows.
        QFile out(frames);
        if (!out.open(QIODevice::WriteOnly))
            BenchReport::couldNotRun("showfilters: the frames could not be written");
        NoteWindowBase *front = nullptr;
        for (const QPointer<NoteWindowBase> &window : windows) {
            const QRect r = window->geometry();
            const bool shownByNew = window->Note && window->Note->IsNew;
            // Frame, whether Show New shows it, and the shape a window without a compositor is cut
            // to (none where the window shows whole), rectangle by rectangle.
            QByteArray line = QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' ' +
                              QByteArray::number(r.width()) + ' ' + QByteArray::number(r.height()) + ' ' +
                              (shownByNew ? '1' : '0');
            for (const QRect &part : window->mask())
                line += ' ' + QByteArray::number(part.x()) + ' ' + QByteArray::number(part.y()) + ' ' +
                        QByteArray::number(part.width()) + ' ' + QByteArray::number(part.height());
            out.write(line + '\n');
            if (!front && !shownByNew)
                front = window;
        }
        out.close();
        // The user clicked a note that Show New hides.
        if (front) {
            front->raise();
            front->activateWindow();
        }
        std::printf("ready %lld %d\n", static_cast<long long>(windows.size()), windows.value(0)->width());
        std::fflush(stdout);
    });
    readCommands(&app, [](const QByteArray &command) {
        cPreferences &prefs = gPreferences::gPref();
        if (command == "new")
            prefs.NoteShow = cPreferences::kNoteShowNew;
        else if (command == "all")
            prefs.NoteShow = cPreferences::kNoteShowAll;
        else if (command == "quit")
            QCoreApplication::exit(0);
        if (command == "new" || command == "all")
            zOrovGlobals::zOrovShowChosen();
    });
    const int status = app.exec();
    // The windows go with the process.
    std::fflush(stdout);
    ::_exit(status);
}

// The floor: bare windows of the program's frames, hidden and shown again in the same turns.
int floorSide(int argc, char **argv, const QString &frames)
{
    QApplication app(argc, argv);
    QFile in(frames);
    if (!in.open(QIODevice::ReadOnly))
        BenchReport::couldNotRun("showfilters: the frames could not be read");
    std::vector<std::unique_ptr<BareWindow>> windows;
    std::vector<bool> shownByNew;
    for (const QByteArray &line : in.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || (f.size() - 5) % 4 != 0)
            continue;
        auto window = std::make_unique<BareWindow>();
        window->setGeometry(f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt());
        QRegion shape;
        for (qsizetype i = 5; i + 3 < f.size(); i += 4)
            shape += QRect(f.at(i).toInt(), f.at(i + 1).toInt(), f.at(i + 2).toInt(), f.at(i + 3).toInt());
        if (!shape.isEmpty())
            window->setMask(shape);
        windows.push_back(std::move(window));
        shownByNew.push_back(f.at(4) == "1");
    }
    QTimer::singleShot(0, &app, [&] {
        for (const auto &window : windows)
            window->show();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (!shownByNew[i]) {
                windows[i]->raise();
                windows[i]->activateWindow();
                break;
            }
        }
        std::printf("ready %lld %d\n", static_cast<long long>(windows.size()),
                    windows.empty() ? 0 : windows.front()->width());
        std::fflush(stdout);
    });
    readCommands(&app, [&](const QByteArray &command) {
        if (command == "new") {
            for (std::size_t i = 0; i < windows.size(); ++i)
                windows[i]->setVisible(shownByNew[i]);
        } else if (command == "all") {
            for (const auto &window : windows)
                window->setVisible(true);
        } else if (command == "quit") {
            QCoreApplication::exit(0);
        }
    });
    const int status = app.exec();
    std::fflush(stdout);
    ::_exit(status);
}

// ---- the benchmark ----

// The display's processes: the X server and window manager that tests/support/with-openbox.sh
// started beside this benchmark (children of the same shell).
std::vector<qint64> displayProcesses()
{
    std::vector<qint64> pids;
    const pid_t parent = ::getppid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = text.mid(open + 1, close - open - 1);
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.value(1).toLongLong() == parent && (name == "Xvfb" || name == "openbox"))
            pids.push_back(pid);
    }
    return pids;
}

struct Desktop
{
    XWatch &x;
    std::vector<qint64> pids;

    double cpu() const
    {
        double sum = 0;
        for (qint64 pid : pids)
            sum += std::max(0.0, cpuMs(pid));
        return sum;
    }
};

// One side in its own process, driven line by line.
class Side
{
public:
    Side(const QString &self, const QStringList &arguments, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(self, arguments);
    }
    ~Side()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    Side(const Side &) = delete;
    Side &operator=(const Side &) = delete;

    qint64 pid() const { return m_process.processId(); }
    void send(const QByteArray &command)
    {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(1000);
    }
    // The next line the side wrote that begins with prefix; nothing when it ended or took too long.
    std::optional<QByteArray> line(const QByteArray &prefix, XWatch &x)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kGiveUpMs) {
            while (m_process.canReadLine()) {
                const QByteArray read = m_process.readLine().trimmed();
                if (read.startsWith(prefix))
                    return read;
            }
            if (m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(20);
            x.pump(0);
        }
        return std::nullopt;
    }

private:
    QProcess m_process;
};

// The moment (ms on the clock) from which the side and the display used under 2% of a core for a
// whole quiet window, or nothing before kGiveUpMs.
std::optional<double> settle(Desktop &display, qint64 pid, const QElapsedTimer &clock)
{
    struct Sample
    {
        qint64 ms;
        double cpu;
    };
    std::vector<Sample> samples;
    std::size_t from = 0;
    while (clock.elapsed() < kGiveUpMs) {
        display.x.pump(50);
        samples.push_back({clock.elapsed(), cpuMs(pid) + display.cpu()});
        while (from < samples.size() && samples.back().ms - samples[from].ms >= kQuietWindowMs) {
            const auto end =
                std::find_if(samples.begin() + qsizetype(from), samples.end(),
                             [&](const Sample &s) { return s.ms - samples[from].ms >= kQuietWindowMs; });
            if (end->cpu - samples[from].cpu <= kQuietCpuMs)
                return double(samples[from].ms);
            ++from;
        }
    }
    return std::nullopt;
}

struct Step
{
    const char *command;
    BenchReport::Figure shownMs, settledMs;
    bool focusKept = false;
    double sideCpuMs = 0, displayCpuMs = 0; // used from the command until settled
    int activeChanges = 0;                  // times the window manager named another active window
};

// One run of a side: opened and settled, then each filter in turn.
bool runSide(Desktop &display, const QString &self, const QStringList &arguments,
             const QProcessEnvironment &env, int count, std::vector<Step> &steps)
{
    QElapsedTimer clock;
    clock.start();
    Side side(self, arguments, env);
    const std::optional<QByteArray> ready = side.line("ready", display.x);
    if (!ready || ready->split(' ').value(1).toInt() != count) {
        std::printf("  the side did not open its %d windows\n", count);
        return false;
    }
    const int width = ready->split(' ').value(2).toInt();
    while (display.x.mappedOfWidth(width) < count && clock.elapsed() < kGiveUpMs)
        display.x.pump(20);
    if (display.x.mappedOfWidth(width) < count || !settle(display, side.pid(), clock)) {
        std::printf("  the side's %d windows did not show and settle\n", count);
        return false;
    }
    for (Step &step : steps) {
        const int target = std::strcmp(step.command, "new") == 0 ? count / 2 : count;
        QElapsedTimer filter;
        filter.start();
        const double sideFrom = cpuMs(side.pid()), displayFrom = display.cpu();
        const int activeFrom = display.x.activeWindowChanges();
        side.send(step.command);
        while (display.x.mappedOfWidth(width) != target && filter.elapsed() < kGiveUpMs)
            display.x.pump(5);
        if (display.x.mappedOfWidth(width) != target) {
            std::printf("  %s: %d windows shown, not %d\n", step.command, display.x.mappedOfWidth(width),
                        target);
            return false;
        }
        step.shownMs = filter.nsecsElapsed() / 1e6;
        const std::optional<double> settled = settle(display, side.pid(), filter);
        if (!settled || !side.line("done", display.x)) {
            std::printf("  %s: the side did not settle\n", step.command);
            return false;
        }
        step.settledMs = std::max(*settled, *step.shownMs);
        step.sideCpuMs = cpuMs(side.pid()) - sideFrom;
        step.displayCpuMs = display.cpu() - displayFrom;
        step.activeChanges = display.x.activeWindowChanges() - activeFrom;
        step.focusKept = display.x.focusOnMappedOfWidth(width);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const int count = std::max(2, BenchReport::intOption(argc, argv, "--notes", 1000));
    if (argc >= 4 && std::strcmp(argv[1], "--side") == 0) {
        const QString frames = QString::fromLocal8Bit(argv[3]);
        return std::strcmp(argv[2], "program") == 0 ? programSide(argc, argv, count, frames)
                                                    : floorSide(argc, argv, frames);
    }
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    const QByteArray display = qgetenv("QUILLET_X11_DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "showfilters: no X server; run it under tests/support/with-openbox.sh\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const BenchReport::LoadWatch loadWatch;
    XWatch x(display);
    if (!x.ok() || !x.ownerOf("WM_S0")) {
        std::fprintf(stderr, "showfilters: no window manager on %s\n", display.constData());
        return 2;
    }
    Desktop screen{x, displayProcesses()};
    std::printf("display processes watched: %lld (the X server and openbox)\n",
                static_cast<long long>(screen.pids.size()));

    QTemporaryDir work;
    const QString frames = work.filePath(QStringLiteral("frames"));
    const QString self = QCoreApplication::applicationFilePath();
    QProcessEnvironment base = xClientEnvironment(display);

    const char *const names[] = {"Show New", "Show All"};
    BenchReport::Comparison shown[] = {
        {QStringLiteral("%1, %2 notes: shown").arg(QLatin1String(names[0])).arg(count), 1.0},
        {QStringLiteral("%1, %2 notes: shown").arg(QLatin1String(names[1])).arg(count), 1.0}};
    BenchReport::Comparison settled[] = {
        {QStringLiteral("%1, %2 notes: settled").arg(QLatin1String(names[0])).arg(count), 1.0},
        {QStringLiteral("%1, %2 notes: settled").arg(QLatin1String(names[1])).arg(count), 1.0}};
    int focusLost[2] = {0, 0};
    int floorFocusLost[2] = {0, 0};
    bool ran = true;
    const auto run = [&](bool program, std::vector<Step> &steps) {
        QTemporaryDir home;
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char *name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"})
            env.remove(QString::fromLatin1(name));
        const QStringList arguments{QStringLiteral("--side"),
                                    program ? QStringLiteral("program") : QStringLiteral("floor"), frames,
                                    QStringLiteral("--notes"), QString::number(count)};
        if (!runSide(screen, self, arguments, env, count, steps)) {
            ran = false;
            for (Step &step : steps)
                step.shownMs = step.settledMs = std::nullopt;
        }
        // The window manager drops an ended side's windows for a while: the next run starts quiet.
        QElapsedTimer clock;
        clock.start();
        settle(screen, ::getpid(), clock);
    };
    for (int round = 0; round < rounds; ++round) {
        std::vector<Step> program{{"new", {}, {}, false}, {"all", {}, {}, false}};
        std::vector<Step> floor = program;
        if (round % 2 == 0) {
            run(true, program);
            run(false, floor);
        } else {
            run(false, floor);
            run(true, program);
        }
        for (int i = 0; i < 2; ++i) {
            shown[i].add(program[i].shownMs, floor[i].shownMs);
            settled[i].add(program[i].settledMs, floor[i].settledMs);
            focusLost[i] += program[i].focusKept ? 0 : 1;
            floorFocusLost[i] += floor[i].focusKept ? 0 : 1;
            std::printf(
                "round %d (%s first), %s: program shown %.0f ms, settled %.0f ms (cpu %.0f ms, display "
                "%.0f ms), focus %s after %d changes; floor shown %.0f ms, settled %.0f ms (cpu %.0f ms, "
                "display %.0f ms), focus %s after %d changes\n",
                round + 1, round % 2 == 0 ? "program" : "floor", names[i], program[i].shownMs.value_or(-1),
                program[i].settledMs.value_or(-1), program[i].sideCpuMs, program[i].displayCpuMs,
                program[i].focusKept ? "on a shown window" : "LOST", program[i].activeChanges,
                floor[i].shownMs.value_or(-1), floor[i].settledMs.value_or(-1), floor[i].sideCpuMs,
                floor[i].displayCpuMs, floor[i].focusKept ? "on a shown window" : "lost",
                floor[i].activeChanges);
            std::fflush(stdout);
        }
    }
    bool met = true;
    for (int i = 0; i < 2; ++i) {
        shown[i].print();
        settled[i].print();
        std::printf("%s: the program's keyboard focus on a shown window in %d of %d rounds%s (the floor's in "
                    "%d)\n",
                    names[i], rounds - focusLost[i], rounds, focusLost[i] ? "  FOCUS LOST" : "",
                    rounds - floorFocusLost[i]);
        met = met && shown[i].met() && settled[i].met() && focusLost[i] == 0;
    }
    if (!ran)
        return 2;
    return met ? 0 : 1;
}

// Note windows against bare windows. Each workload runs in a fresh child process:
//   (a) 1,000 default notes, 180 pixels wide, three lines, opened by the note manager's real road
//       until each has painted once;
//   (b) 1,000 bare frameless translucent tool windows of the same sizes, shown and filled once.
// Reports per-window open time, memory growth and the time to repaint all, and the ratios a/b.
//
//   bench_notewindows [count]          (runs on the offscreen platform unless one is set)
#include "BareWindow.h"

#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Resident memory of this process in KiB.
long residentKiB()
{
    // The line looks like "VmRSS:   51200 kB": the six characters of the label are cut off, the
    // blanks trimmed, and the first field, 51200, is the result. Where the file or the line is
    // missing the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Counts first paints of top-level windows.
class PaintCounter final : public QObject
{
public:
    // A set, so a window that paints several times counts once. The pointers are only counted, not
    // followed.
    QSet<QObject *> painted;

protected:
    // Installed on the application, the filter sees events before their receivers do. It returns
    // false to let each one through, so the windows still paint. The isWidgetType test comes first
    // because the cast is valid only for widgets.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            painted.insert(watched);
        return false;
    }
};

// Runs the event loop until that many windows have painted, or for two minutes at most. Running
// out of time is not reported here; it shows as painted being lower than windows in the printed
// line.
void waitForPaints(PaintCounter &counter, int count)
{
    QElapsedTimer guard;
    guard.start();
    while (int(counter.painted.size()) < count && guard.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs one side and prints its figures as a single line for runChild. The height matters to the
// bare windows only, as the notes find their own.
int runWorkload(const QString &which, int count, int height)
{
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    // Owns the bare windows until the function returns; the list below only borrows pointers, for
    // either kind of window.
    std::vector<std::unique_ptr<QWidget>> bare;
    QList<QWidget *> windows;
    // Taken before the themes are loaded and the notes text is built, so the memory growth of the
    // notes includes both. The open time starts later and leaves them out.
    const long before = residentKiB();
    QElapsedTimer open;

    if (which == QLatin1String("a")) {
        gApp::gAppLocalize();
        gTheme::ThemeInit();
        wNote::wNoteInit();
        const QString folder = QDir::homePath() + QStringLiteral("/Documents");
        QDir().mkpath(folder);
        QByteArray notes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>";
        const QByteArray message = QByteArray("first line\nsecond line\nthird line").toBase64();
        for (int i = 0; i < count; ++i) {
            // The literal 1 in front of the number makes 13-digit ids, 1100000000000 and up, one
            // for each note. Positions form a grid of 40 columns, 25 pixels apart: note 45 is in
            // column 5 of row 1, at 155,55.
            notes += QStringLiteral("<note id=\"1%1\" from=\"Bench\" message=\"%2\" theme=\"Default\" "
                                    "category=\"Default\" origin=\"H\" coordinates=\"%3,%4,180,0\"/>")
                         .arg(100000000000LL + i)
                         .arg(QString::fromLatin1(message))
                         .arg(30 + (i % 40) * 25)
                         .arg(30 + (i / 40) * 25)
                         .toUtf8();
        }
        notes += "</notes></root>";
        QFile file(folder + QStringLiteral("/Quillets"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(notes);
        file.close();
        // The manager has to find the file and these preferences in place when zOrovInit runs, so
        // they are set first.
        gPreferences::gPref().LocalPath = file.fileName();
        gPreferences::gPref().NoteShow = QStringLiteral("##1##");
        open.start();
        zOrovGlobals::zOrovInit();
        for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows())
            windows << window.data();
    } else {
        open.start();
        for (int i = 0; i < count; ++i) {
            auto window = std::make_unique<BareWindow>();
            // The same grid and width as the notes, with the height measured on them, so that both
            // sides paint equal areas.
            window->setGeometry(30 + (i % 40) * 25, 30 + (i / 40) * 25, 180, height);
            window->show();
            windows << window.get();
            bare.push_back(std::move(window));
        }
    }
    // Waits for the windows that were really opened, not for the number asked for, so missing ones
    // do not use up the two minutes. The first paints are part of the open time.
    waitForPaints(counter, int(windows.size()));
    const double openMs = double(open.nsecsElapsed()) / 1e6;
    const long after = residentKiB();

    QElapsedTimer repaint;
    repaint.start();
    // repaint paints a visible window at once, where update would only queue the work, so the
    // loop's time is the painting itself.
    for (QWidget *window : windows)
        window->repaint();
    const double repaintMs = double(repaint.nsecsElapsed()) / 1e6;

    // runChild reads these names back, so a renamed field must change there too, and no value may
    // contain a space.
    std::printf("windows=%lld painted=%lld open_ms=%.3f rss_kib=%ld repaint_ms=%.3f height=%d\n",
                static_cast<long long>(windows.size()), static_cast<long long>(counter.painted.size()), openMs,
                after - before, repaintMs, windows.isEmpty() ? 0 : windows.constFirst()->height());
    return 0;
}

// The zeros stay when a child fails or prints nothing, and main takes zero windows as a failure.
struct Result
{
    double windows = 0, openMs = 0, rssKiB = 0, repaintMs = 0, height = 0;
};

Result runChild(const QString &program, const QString &which, int count, int height)
{
    QProcess child;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's errors go straight to this process's error output, while its standard output is
    // kept for the parsing below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--workload"), which, QString::number(count), QString::number(height)});
    child.waitForFinished(-1);
    Result r;
    // A field such as open_ms=812.500 splits into name and value. Pieces without exactly one
    // equals sign are passed over, as are names not listed here, such as painted.
    for (const QByteArray &field : child.readAllStandardOutput().trimmed().split(' ')) {
        const QList<QByteArray> kv = field.split('=');
        if (kv.size() != 2)
            continue;
        const double v = kv.at(1).toDouble();
        if (kv.at(0) == "windows")
            r.windows = v;
        else if (kv.at(0) == "open_ms")
            r.openMs = v;
        else if (kv.at(0) == "rss_kib")
            r.rssKiB = v;
        else if (kv.at(0) == "repaint_ms")
            r.repaintMs = v;
        else if (kv.at(0) == "height")
            r.height = v;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // The program starts itself again with --workload, followed by the side, the count and the
    // height. Only this branch opens windows; the parent gets by with a QCoreApplication.
    if (argc >= 3 && QByteArray(argv[1]) == "--workload") {
        QuilletApplication app(argc, argv);
        gApp::gAppInitResources();
        const int count = argc >= 4 ? QByteArray(argv[3]).toInt() : 1000;
        const int height = argc >= 5 ? QByteArray(argv[4]).toInt() : 80;
        return runWorkload(QString::fromLatin1(argv[2]), count, height);
    }
    QCoreApplication app(argc, argv);
    const int count = argc >= 2 ? QByteArray(argv[1]).toInt() : 1000;
    const QString program = QCoreApplication::applicationFilePath();
    // The bare windows take the notes' size.
    const Result a = runChild(program, QStringLiteral("a"), count, 0);
    // Has to run second, since it needs the height the first child reported.
    const Result b = runChild(program, QStringLiteral("b"), count, int(a.height));
    // Also keeps the divisions per window below from dividing by zero.
    if (a.windows < 1 || b.windows < 1) {
        std::fprintf(stderr, "a workload opened no windows\n");
        return 1;
    }
    auto per = [](double total, double n) { return total / n; };
    std::printf("%-26s %14s %14s %10s\n", "", "note windows", "bare windows", "ratio a/b");
    std::printf("%-26s %14.3f %14.3f %10.2f\n", "open per window (ms)", per(a.openMs, a.windows),
                per(b.openMs, b.windows), per(a.openMs, a.windows) / per(b.openMs, b.windows));
    // The ratio is taken from the totals. The bare side counts as at least 1 KiB, because resident
    // memory may not grow at all, or may even shrink.
    std::printf("%-26s %14.1f %14.1f %10.2f\n", "memory per window (KiB)", per(a.rssKiB, a.windows),
                per(b.rssKiB, b.windows), a.rssKiB / std::max(b.rssKiB, 1.0));
    std::printf("%-26s %14.2f %14.2f %10.2f\n", "repaint all (ms)", a.repaintMs, b.repaintMs,
                a.repaintMs / std::max(b.repaintMs, 0.001));
    return 0;
}

// The music player window's list load against reading the same files with QDir and QFile, in the
// same run, and the longest gap a 10-ms timer sees while the window loads.
// Usage: ipodload [files] [rounds]   (the files go to /dev/shm when it exists)
#include "BenchHome.h"
#include "app/gAlert.h"
#include "app/gApp.h"
#include "common/gPreferences.h"
#include "sync/giPod.h"
#include "sync/wiPodSync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// What the window's load must at least do: list the folder and read every file as text.
qint64 bareRead(const QString &folder, int expected)
{
    QElapsedTimer timer;
    timer.start();
    QStringList texts;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            texts << QString::fromUtf8(file.readAll());
    }
    const qint64 elapsed = timer.nsecsElapsed();
    if (texts.size() != expected)
        qFatal("bare read saw %lld files", qlonglong(texts.size()));
    return elapsed;
}

// One window load, run from the event loop; the gap timer ticks beside it.
class LoadRound : public QObject
{
public:
    LoadRound(wiPodSync *window, int expected) : m_window(window), m_expected(expected)
    {
        m_ticks.setInterval(10);
        connect(&m_ticks, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_maxGap = std::max(m_maxGap, now - m_lastTick);
            m_lastTick = now;
        });
        connect(window, &wiPodSync::listLoaded, this, [this] {
            m_elapsed = m_clock.nsecsElapsed();
            m_ticks.stop();
            if (m_window->model()->rowCount() != m_expected)
                qFatal("window listed %d files", m_window->model()->rowCount());
            QCoreApplication::exit(0);
        });
    }

    void run()
    {
        QTimer::singleShot(0, this, [this] {
            m_clock.start();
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
    qint64 m_elapsed = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7;
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    QTemporaryDir volumes(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/ipodload-XXXXXX")
                                                    : QDir::tempPath() + QStringLiteral("/ipodload-XXXXXX"));
    const QString system = volumes.path() + QStringLiteral("/system");
    const QString player = volumes.path() + QStringLiteral("/player");
    const QString folder = player + QStringLiteral("/Notes/Quillet");
    QDir().mkpath(system);
    QDir().mkpath(player + QStringLiteral("/iPod_Control"));
    QDir().mkpath(folder);
    QByteArray body;
    for (int i = 0; body.size() < 2048; ++i)
        body += "line " + QByteArray::number(i) + " of a note kept on the player\n";
    body.truncate(2048);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/Note %1.txt").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            qFatal("cannot write the fixture");
    }

    giPod::iPodInit();
    giPod::iPodSetVolumeRootsForTest({system, player});
    wiPodSync *window = wiPodSync::accessor();

    // A first pass of each warms the page cache and the window's first load.
    bareRead(folder, count);
    {
        LoadRound warm(window, count);
        warm.run();
    }

    QList<qint64> windowTimes, bareTimes, gaps;
    for (int round = 0; round < rounds; ++round) {
        LoadRound load(window, count);
        load.run();
        windowTimes << load.elapsed();
        gaps << load.maxGap();
        bareTimes << bareRead(folder, count);
    }

    const qint64 w = median(windowTimes);
    const qint64 b = median(bareTimes);
    const qint64 worstGap = *std::max_element(gaps.cbegin(), gaps.cend());
    QTextStream out(stdout);
    out << "files " << count << " of 2 KB, medians of " << rounds << " rounds\n"
        << "window load:        " << QString::number(w / 1e6, 'f', 1) << " ms\n"
        << "QDir + QFile read:  " << QString::number(b / 1e6, 'f', 1) << " ms\n"
        << "ratio: " << QString::number(double(w) / double(b), 'f', 2) << " (target <= 2)\n"
        << "longest event-loop gap: " << QString::number(worstGap / 1e6, 'f', 1) << " ms (target <= 50)\n";
    window->close();
    return 0;
}

// Measures the archive window's folder load and searches on an archive of 100,000 received notes,
// against the same statements stepped through SQLite's C API with the same matching.
//   archive_bench [runs]      (offscreen; works in a temporary home)
#include "app/QuilletApplication.h"
#include "app/gApp.h"
#include "archive/cArchiveFill.h"
#include "archive/cArchiveListModel.h"
#include "archive/gArchive.h"
#include "archive/wNoteArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRecords = 100000;
// The longest the event loop may wait on the archive window while it fills.
constexpr double kPauseTargetMs = 50;

const char *const kWords[] = {"note",   "meeting", "call",   "buy",      "milk",   "project",
                              "report", "send",    "plan",   "garden",   "friday", "review",
                              "ticket", "draft",   "budget", "lunch",    "train",  "station",
                              "letter", "paint",   "window", "remember", "parcel", "phone"};

void makeArchive()
{
    gArchive::gArchiveOpen();
    gArchive::gArchiveClose();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
    db.setDatabaseName(gArchive::gArchivePath());
    db.open();
    db.transaction();
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO notereceived VALUES (?, ?, '', ?, ?, ?, 'Default', ?, 'R', '0', '0')"));
    QRandomGenerator random(20110304);
    QStringList categories;
    for (int i = 0; i < 40; ++i)
        categories << (i < 4 ? QStringLiteral("Work %1").arg(i) : QStringLiteral("Category %1").arg(i));
    const QDateTime start(QDate(2005, 1, 1), QTime(0, 0));
    const qint64 span = start.secsTo(QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    for (int i = 0; i < kRecords; ++i) {
        const int length = 50 + int(random.bounded(1951));
        QString text;
        while (text.size() < length) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QLatin1String(kWords[random.bounded(int(std::size(kWords)))]);
        }
        text.truncate(length);
        if (random.bounded(100) == 0)
            text.replace(random.bounded(std::max(1, length - 8)), 7, QStringLiteral("Harbour"));
        const QDateTime created = start.addSecs(random.bounded(span));
        const QDateTime modified = created.addSecs(random.bounded(86400 * 30));
        query.addBindValue(gArchive::gArchiveKeyOf(created));
        query.addBindValue(QStringLiteral("sender%1").arg(random.bounded(300)));
        query.addBindValue(text);
        query.addBindValue(created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        query.addBindValue(modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        query.addBindValue(categories.at(random.bounded(40)));
        query.exec();
    }
    db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
}

struct Cells
{
    qint64 rowid;
    QString key, person, category, restored;
};

// The same statement through the C API: step every row, read the searched columns, match, and keep
// the matching rows' cells.
double baseline(const QString &statement, const QRegularExpression *pattern, bool date, int *count,
                double *firstStep = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(gArchive::gArchivePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &stmt, nullptr);
    std::vector<Cells> rows;
    const auto text = [stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    };
    bool first = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (first && firstStep)
            *firstStep = clock.nsecsElapsed() / 1e6;
        first = false;
        if (pattern) {
            bool match = pattern->match(text(5)).hasMatch();
            if (!match && date)
                match = pattern->match(text(6)).hasMatch();
            if (!match)
                continue;
        }
        rows.push_back({sqlite3_column_int64(stmt, 0), text(1), text(2), text(3), text(4)});
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    *count = int(rows.size());
    return clock.nsecsElapsed() / 1e6;
}

// Runs one fill of the window and measures it, with the longest pause of the event loop meanwhile.
struct WindowRun
{
    double ms = 0;
    double longestPause = 0;
    int rows = 0;
};

WindowRun measure(wNoteArchive *window, const std::function<void()> &start)
{
    WindowRun run;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestPause = std::max(run.longestPause, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    const auto connection = QObject::connect(window, &wNoteArchive::fillFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    ticker.start();
    sinceTick.start();
    clock.start();
    start();
    loop.exec();
    run.ms = clock.nsecsElapsed() / 1e6;
    run.longestPause = std::max(run.longestPause, sinceTick.nsecsElapsed() / 1e6);
    QObject::disconnect(connection);
    run.rows = window->model()->rowCount();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppLocalize();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    std::printf("Making an archive of %d received notes...\n", kRecords);
    makeArchive();
    gArchive::gArchiveOpen();

    gPreferences::gPref().ArchiveType = QStringLiteral("Received");
    wNoteArchive *window = wNoteArchive::accessor();
    window->tmLoadFolder->stop();

    // The folder load.
    std::vector<double> windowLoad, cLoad, pauses, loadFirstSteps;
    int loaded = 0, cCount = 0;
    for (int i = 0; i < runs; ++i) {
        const WindowRun run = measure(window, [window] { window->doLoadList(); });
        windowLoad.push_back(run.ms);
        pauses.push_back(run.longestPause);
        loaded = run.rows;
        double firstStep = 0;
        cLoad.push_back(baseline(cArchiveFill::statementFor(QStringLiteral("Received"), false, {}), nullptr,
                                 false, &cCount, &firstStep));
        loadFirstSteps.push_back(firstStep);
    }
    std::printf("\n%-22s %10s %10s %7s %7s %14s\n", "run (median of 5)", "window ms", "C API ms", "ratio",
                "rows", "longest pause");
    const double loadRatio = median(windowLoad) / median(cLoad);
    const double loadPause = *std::max_element(pauses.begin(), pauses.end());
    bool allMet = loadRatio <= 2.0 && loadPause < kPauseTargetMs;
    std::printf("%-22s %10.1f %10.1f %7.2f %7d %11.1f ms   (target <= 2.0, pause < %.0f ms)%s\n", "folder load",
                median(windowLoad), median(cLoad), loadRatio, loaded, loadPause, kPauseTargetMs,
                loadRatio <= 2.0 && loadPause < kPauseTargetMs ? "" : "  over target");
    if (loaded != cCount)
        std::printf("  row counts differ: window %d, C API %d\n", loaded, cCount);
    std::printf("  (SQLite sorts the folder before its first row: %.1f ms in the C API)\n",
                median(loadFirstSteps));

    struct Search
    {
        const char *name;
        cArchiveFill::Field field;
        int menuItem;
        const char *pattern;
    };
    const Search searches[] = {{"Text harbour", cArchiveFill::Field::Text, 1, "harbour"},
                               {"Category ^Work", cArchiveFill::Field::Category, 4, "^Work"},
                               {"Date 2011-03", cArchiveFill::Field::Date, 5, "2011-03"}};
    for (const Search &search : searches) {
        window->hisSearch_MenuItemSelected(search.menuItem);
        const QString pattern = QLatin1String(search.pattern);
        const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        std::vector<double> windowTimes, cTimes, firstSteps;
        pauses.clear();
        int found = 0;
        for (int i = 0; i < runs; ++i) {
            const WindowRun run = measure(window, [window, pattern] { window->doSearch(pattern); });
            windowTimes.push_back(run.ms);
            pauses.push_back(run.longestPause);
            found = run.rows;
            double firstStep = 0;
            cTimes.push_back(
                baseline(cArchiveFill::statementFor(QStringLiteral("Received"), true, search.field),
                         &expression, search.field == cArchiveFill::Field::Date, &cCount, &firstStep));
            firstSteps.push_back(firstStep);
        }
        const double ratio = median(windowTimes) / median(cTimes);
        const double pause = *std::max_element(pauses.begin(), pauses.end());
        const bool met = ratio <= 1.5 && pause < kPauseTargetMs;
        allMet = allMet && met;
        std::printf("%-22s %10.1f %10.1f %7.2f %7d %11.1f ms   (target <= 1.5, pause < %.0f ms)%s\n", search.name,
                    median(windowTimes), median(cTimes), ratio, found, pause, kPauseTargetMs,
                    met ? "" : "  over target");
        if (found != cCount)
            std::printf("  row counts differ: window %d, C API %d\n", found, cCount);
        std::printf("  (SQLite sorts the folder before its first row: %.1f ms in the C API)\n",
                    median(firstSteps));
    }
    window->close();
    gArchive::gArchiveClose();
    return allMet ? 0 : 1;
}

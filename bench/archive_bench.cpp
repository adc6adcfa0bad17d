// Measures the archive window's folder load and searches on an archive of 100,000 received notes,
// against the direct queries through SQLite's C API with the filter inside SQLite, in alternating
// rounds.
#include "BenchReport.h"
#include "app/QuilletApplication.h"
#include "archive/cArchiveFill.h"
#include "archive/cArchiveListModel.h"
#include "archive/stores/gArchive.h"
#include "archive/wNoteArchive.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "shell/gApp.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// The usage text below spells this number out as 100,000, so the two change together.
constexpr int kRecords = 100000;

const char kUsage[] =
    "usage: archive_bench [--rounds N] [--cpu]\n"
    "Fills the archive window with a folder of 100,000 received notes and four searches, against the\n"
    "direct SQLite queries written out plainly, with the filter inside SQLite (the floor), in N\n"
    "alternating rounds (5). The window runs with the preferences a first start loads (the archive\n"
    "type set to Received).\n"
    "Goals: folder load <= 2.0x, searches <= 1.5x the floor, the window never pausing 50 ms.\n"
    "--cpu: both sides in CPU time of the process instead of time on the clock (pauses stay on the\n"
    "clock), for a machine whose other load makes clock times wander.\n"
    "Runs offscreen in a temporary home.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed.\n";

// Set from the command line before the first measurement and left alone after that, so both sides
// of a comparison use the same clock.
bool g_cpuTime = false;

// Milliseconds on the clock, or of the process's CPU time with --cpu.
double nowMs()
{
    // Neither clock has a useful zero, so callers subtract two readings. The CPU clock adds up all
    // threads of the process: two threads busy for 10 ms each count as 20 ms, even if they ran
    // side by side.
    timespec t{};
    clock_gettime(g_cpuTime ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
// The longest the event loop may wait on the archive window while it fills.
constexpr double kPauseTargetMs = 50;

// No word here contains "harbour" or "quay". The Text searches rely on that: one may find only the
// records makeArchive plants a word in, the other none.
const char *const kWords[] = {"note",   "meeting", "call",   "buy",      "milk",   "project",
                              "report", "send",    "plan",   "garden",   "friday", "review",
                              "ticket", "draft",   "budget", "lunch",    "train",  "station",
                              "letter", "paint",   "window", "remember", "parcel", "phone"};

// Fills the notes table through a database connection of its own. HOME must already point at the
// temporary folder, since the archive path is asked for here.
void makeArchive()
{
    // The code below inserts into notereceived without creating it, so it needs this open and
    // close to have left an archive with its tables.
    gArchive::gArchiveOpen();
    gArchive::gArchiveClose();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
    db.setDatabaseName(gArchive::gArchivePath());
    db.open();
    // One transaction around all the inserts: without it SQLite would commit each of the 100,000
    // records on its own, which takes far longer.
    db.transaction();
    QSqlQuery query(db);
    // The statement names no columns, so its eleven values must match the table's columns in
    // number and order. The six placeholders are bound in the loop in this order: key, sender,
    // text, created, modified, category.
    query.prepare(
        QStringLiteral("INSERT INTO notereceived VALUES (?, ?, '', ?, ?, ?, 'Default', ?, 'R', '0', '0')"));
    // A fixed seed gives the same archive in each run, so figures from different runs compare.
    // Adding or reordering a draw in the loop changes all the records after it.
    QRandomGenerator random(20110304);
    QStringList categories;
    // Four of the 40 names start with "Work", so the ^Work search finds about a tenth of the
    // archive, some 10,000 records.
    for (int i = 0; i < 40; ++i)
        categories << (i < 4 ? QStringLiteral("Work %1").arg(i) : QStringLiteral("Category %1").arg(i));
    const QDateTime start(QDate(2005, 1, 1), QTime(0, 0));
    const qint64 span = start.secsTo(QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    for (int i = 0; i < kRecords; ++i) {
        // bounded leaves out its upper limit, so lengths run from 50 to 2,000 characters. The loop
        // adds whole words until the length is reached or passed, and truncate then cuts the last
        // one to fit.
        const int length = 50 + int(random.bounded(1951));
        QString text;
        while (text.size() < length) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QLatin1String(kWords[random.bounded(int(std::size(kWords)))]);
        }
        text.truncate(length);
        // About one record in a hundred gets the word the Text search looks for. It overwrites
        // seven characters, so the length stays: with 50 characters it starts at 0 to 41 and ends
        // inside the text. The capital H is no obstacle to the floor, as SQLite's LIKE ignores
        // case for ASCII letters.
        if (random.bounded(100) == 0)
            text.replace(random.bounded(std::max(1, length - 8)), 7, QStringLiteral("Harbour"));
        const QDateTime created = start.addSecs(random.bounded(span));
        // Up to 30 days after the creation, so a note made in late February 2011 can match the
        // 2011-03 search by its modified date alone.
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
    // The handle lets go of the connection first, because removeDatabase warns about one that a
    // QSqlDatabase still refers to.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
}

// One row as the floor keeps it. The fields follow the column order of the floor's statements, so
// each statement must select rowid, xname, xuserfrom, xcategory and xtolocalagain in that order.
struct Cells
{
    qint64 rowid;
    QString key, person, category, restored;
};

// The least work a fill needs: the statement through the C API, SQLite doing the filtering, each
// row's cells read. Nothing when the statement fails.
BenchReport::Figure floorRun(const QString &statement, int *count)
{
    // The time covers opening the file, preparing, reading and closing. Freeing the rows falls
    // outside it, as they live until the return.
    const double start = nowMs();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(gArchive::gArchivePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it has to be closed too;
        // closing a null one does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return std::nullopt;
    }
    std::vector<Cells> rows;
    // The cell is copied into a QString at once, since SQLite's pointer is good only until the
    // next step.
    const auto text = [stmt](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    };
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(stmt, 0), text(1), text(2), text(3), text(4)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    *count = int(rows.size());
    // An error part of the way gives no figure, as a short read would pass for a fast one. The
    // count is already written by then, so callers look at the figure first.
    if (step != SQLITE_DONE)
        return std::nullopt;
    return nowMs() - start;
}

// Runs one fill of the window and measures it, with the longest pause of the event loop meanwhile.
struct WindowRun
{
    double ms = 0;
    double longestPause = 0;
    int rows = 0;
};

// Calls start and runs an event loop until the window emits fillFinished. The signal has to come
// after start returns: a quit before exec has no effect, and the loop would then wait on.
WindowRun measure(wNoteArchive *window, const std::function<void()> &start)
{
    WindowRun run;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // A tick is due each millisecond, so a longer gap between two ticks is time in which the event
    // loop was held up. Work that blocks for 30 ms shows as a gap of at least 30.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestPause = std::max(run.longestPause, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    const auto connection = QObject::connect(window, &wNoteArchive::fillFinished, &loop, &QEventLoop::quit);
    ticker.start();
    // Started before the fill, so that time spent inside start itself counts as a pause.
    sinceTick.start();
    const double begun = nowMs();
    start();
    loop.exec();
    run.ms = nowMs() - begun;
    // The fill can end before another tick comes; this counts the last stretch as well.
    run.longestPause = std::max(run.longestPause, sinceTick.nsecsElapsed() / 1e6);
    QObject::disconnect(connection);
    run.rows = window->model()->rowCount();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    for (int i = 1; i < argc; ++i)
        g_cpuTime = g_cpuTime || std::strcmp(argv[i], "--cpu") == 0;
    QTemporaryDir home;
    // The environment is set before the application exists: Qt picks its platform during
    // construction, and the preferences and archive must land in the temporary home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    // The preferences a first start loads: the window as users run it.
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    std::printf("Making an archive of %d received notes...%s\n", kRecords,
                g_cpuTime ? " (figures in CPU time)" : "");
    makeArchive();
    gArchive::gArchiveOpen();

    // Set after gPrefInit, so that loading the preferences does not replace it. The floor reads
    // notereceived alone, and the row counts agree only if the window shows the same notes.
    gPreferences::gPref().ArchiveType = QStringLiteral("Received");
    wNoteArchive *window = wNoteArchive::accessor();
    window->tmLoadFolder->stop();

    // A window run counts only when it read what the floor read.
    bool allMet = true;
    const auto compare = [&](BenchReport::Comparison &comparison, const std::function<void()> &start,
                             const QString &floorStatement) {
        double longestPause = 0;
        // Two different impossible values. While windowRows is -1 no window round has run, and the
        // floor's check is skipped.
        int windowRows = -1, floorRows = -2;
        comparison.alternate(
            rounds,
            [&]() -> BenchReport::Figure {
                const WindowRun run = measure(window, start);
                longestPause = std::max(longestPause, run.longestPause);
                windowRows = run.rows;
                return run.ms;
            },
            [&]() -> BenchReport::Figure {
                const BenchReport::Figure ms = floorRun(floorStatement, &floorRows);
                // Only the number of rows is compared. When it differs, the floor's round yields
                // no figure.
                if (ms && windowRows >= 0 && windowRows != floorRows) {
                    std::printf("  rows differ: window %d, floor %d\n", windowRows, floorRows);
                    return std::nullopt;
                }
                return ms;
            });
        comparison.print();
        // The worst pause of all rounds decides, and exactly 50 ms already misses.
        const bool pauseMet = longestPause < kPauseTargetMs;
        std::printf("  %d rows; longest pause of the window %.1f ms (goal < %.0f ms)%s\n", windowRows,
                    longestPause, kPauseTargetMs, pauseMet ? "" : "  over target");
        allMet = allMet && comparison.met() && pauseMet;
    };

    // The floor's statements are written out as anyone would: the simplest SQL that returns the rows,
    // with the filters straight on the stored text.
    BenchReport::Comparison load(QStringLiteral("folder load"), 2.0);
    compare(
        load, [window] { window->doLoadList(); },
        QStringLiteral("SELECT rowid, xname, xuserfrom, xcategory, xtolocalagain FROM notereceived "
                       "ORDER BY xname, rowid"));

    struct Search
    {
        const char *name;
        cArchiveFill::Field field;
        int menuItem;
        const char *pattern;
        // Must pick the rows the window finds for the pattern: ^Work is tied to the start, so it
        // becomes 'Work%', while an untied pattern has a % at both ends.
        const char *condition;
    };
    const Search searches[] = {
        {"search Text harbour", cArchiveFill::Field::Text, 1, "harbour", "xmessage LIKE '%harbour%'"},
        {"search Category ^Work", cArchiveFill::Field::Category, 4, "^Work", "xcategory LIKE 'Work%'"},
        {"search Date 2011-03", cArchiveFill::Field::Date, 5, "2011-03",
         "xdatecreated LIKE '%2011-03%' OR xdatemodified LIKE '%2011-03%'"},
        // Nothing matches: SQLite walks every record before its first row.
        {"search Text quay (no match)", cArchiveFill::Field::Text, 1, "quay", "xmessage LIKE '%quay%'"}};
    for (const Search &search : searches) {
        // Chosen ahead of compare, so this call is not part of the timed search.
        window->hisSearch_MenuItemSelected(search.menuItem);
        const QString pattern = QLatin1String(search.pattern);
        BenchReport::Comparison comparison(QLatin1String(search.name), 1.5);
        compare(
            comparison, [window, pattern] { window->doSearch(pattern); },
            QStringLiteral(
                "SELECT rowid, xname, xuserfrom, xcategory, xtolocalagain FROM notereceived WHERE ") +
                QLatin1String(search.condition) + QStringLiteral(" ORDER BY xname, rowid"));
    }
    window->close();
    gArchive::gArchiveClose();
    return allMet ? 0 : 1;
}

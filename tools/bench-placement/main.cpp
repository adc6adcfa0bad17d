// Times the placement of 1,000 real note windows in 30 categories over four layers (Fill by rows
// 400, Fill by columns 300, Stagger 200, Free 100), with the bundled default preferences (a pass that
// moves many shown windows slides them together), against the least any placement must do: move
// each window once to a place computed beforehand and let it store that place. In alternating
// rounds: a forced pass from shuffled places, its slides finished at once (goal at most 2 x that), an
// unforced pass right after (at most 0.3 x), 1,000 re-placements asked for inside one batch (at most
// 1.2 x one forced pass and one save of the notes file), and the forced pass as a user sees it, its
// slides played out, against the same windows slid by bare timers in the same steps (at most 1.2 x).
// Not run by CTest; run on the offscreen platform.
#include "BenchReport.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kNotes = 1000;
// How the program slides many windows together: 2,000 window moves per slide at most, in steps
// 30 ms apart, 8 steps at most.
constexpr int kSlideMoves = 2000;
constexpr int kSlideSteps = 8;
constexpr int kSlideStepMs = 30;

const char kUsage[] =
    "usage: bench-placement [--rounds N]\n"
    "Places 1,000 note windows in 30 categories over four layers with the bundled default preferences,\n"
    "against moving each window once to a place computed beforehand and storing it (the floor), in N\n"
    "alternating rounds (7): a forced pass, its slides finished at once (goal <= 2x), an unforced pass\n"
    "right after (goal <= 0.3x), 1,000 re-placements in one batch (goal <= 1.2x one forced pass and\n"
    "one save), and the forced pass with its slides played out against bare timers sliding the same\n"
    "windows in the same steps (goal <= 1.2x). Run it on the offscreen platform.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed; 2 the benchmark could not run\n"
    "(its notes file could not be written or its windows did not open).\n";

// Milliseconds of work, after prepare (not timed).
double millis(const std::function<void()> &prepare, const std::function<void()> &work)
{
    prepare();
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Runs the main loop until done() holds, looking at every turn of a 1-ms timer.
void runUntil(const std::function<bool()> &done)
{
    if (done())
        return;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            QCoreApplication::exit(0);
    });
    check.start(1);
    QCoreApplication::exec();
}

QString layerOf(int note)
{
    if (note < 400)
        return QStringLiteral("Rows");
    if (note < 700)
        return QStringLiteral("Columns");
    if (note < 900)
        return QStringLiteral("Stagger");
    return QStringLiteral("Loose");
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 7);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gWindow::gWinInit();
    gTheme::ThemeInit();
    // The preferences a first start writes: the program as users run it.
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();

    gLayers::LayerTable layers;
    layers.append({QStringLiteral("Rows"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1600"), QStringLiteral("1000"),
                   QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("H")});
    layers.append({QStringLiteral("Columns"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                   QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("1200"),
                   QStringLiteral("900"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("V")});
    layers.append({QStringLiteral("Stagger"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"),
                   QStringLiteral("200"), QStringLiteral("50"), QStringLiteral("1400"), QStringLiteral("900"),
                   QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("V")});
    layers.append({QStringLiteral("Loose"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("100"),
                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("V")});
    gLayers::gLayersReplaceAll(layers);

    // 30 categories: 12 on the rows layer, 9 on the columns, 6 staggered, 3 free.
    QStringList names;
    QStringList categoryLayers;
    for (int i = 0; i < 30; ++i) {
        names << QStringLiteral("Category %1").arg(i);
        categoryLayers << (i < 12   ? QStringLiteral("Rows")
                           : i < 21 ? QStringLiteral("Columns")
                           : i < 27 ? QStringLiteral("Stagger")
                                    : QStringLiteral("Loose"));
    }
    CategoriesGlobals::CategoriesReplaceAll(names, categoryLayers, {});

    QRandomGenerator random(11);
    QString notes;
    for (int i = 0; i < kNotes; ++i) {
        const QString layer = layerOf(i);
        const int first = layer == QLatin1String("Rows")      ? 0
                          : layer == QLatin1String("Columns") ? 12
                          : layer == QLatin1String("Stagger") ? 21
                                                              : 27;
        const int count = layer == QLatin1String("Rows")      ? 12
                          : layer == QLatin1String("Columns") ? 9
                          : layer == QLatin1String("Stagger") ? 6
                                                              : 3;
        const QString category = names.at(first + int(random.bounded(count)));
        notes += QStringLiteral("<note id=\"1%1\" message=\"%2\" theme=\"Default\" category=\"%3\" "
                                "datecreated=\"2024-01-01 00:%4:%5\" coordinates=\"%6,%7,160,0\"/>")
                     .arg(i, 12, 10, QLatin1Char('0'))
                     .arg(QString::fromLatin1(QStringLiteral("Note %1").arg(i).toUtf8().toBase64()), category)
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(random.bounded(1200))
                     .arg(random.bounded(800));
    }
    const QString path = home.path() + QStringLiteral("/Documents/Quillets");
    QDir().mkpath(home.path() + QStringLiteral("/Documents"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        BenchReport::couldNotRun("bench-placement: the notes file could not be written");
    file.write((QStringLiteral("<root><notes>") + notes + QStringLiteral("</notes></root>")).toUtf8());
    file.close();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().LocalPath = path;
    wNote::wNoteInit();
    zOrovGlobals::zOrovInit();
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    std::printf("%lld note windows\n", static_cast<long long>(windows.size()));
    if (windows.size() != kNotes)
        BenchReport::couldNotRun("bench-placement: the note windows did not open");

    // Places computed beforehand, and shuffled starting places.
    QList<QPoint> targets;
    for (int i = 0; i < kNotes; ++i)
        targets << QPoint(int(random.bounded(1400)), int(random.bounded(900)) + 22);
    const auto shuffle = [&] {
        for (const QPointer<NoteWindowBase> &w : windows)
            w->setGeometry(
                QRect(QPoint(int(random.bounded(1400)), int(random.bounded(900)) + 22), w->size()));
    };

    const auto baseline = [&]() -> BenchReport::Figure {
        return millis(shuffle, [&] {
            for (int i = 0; i < kNotes; ++i) {
                windows.at(i)->setGeometry(QRect(targets.at(i), windows.at(i)->size()));
                windows.at(i)->DoSavePos();
            }
        });
    };
    // A forced pass puts the windows of the arranged layers (all but the last 100, which are free)
    // where the first one put them, whatever their places before; a pass that left one elsewhere, or
    // left a slide running, did not do the work.
    zOrovGlobals::zOrovPosition(true);
    zOrovGlobals::zOrovSlidesFinish();
    QList<QPoint> arranged;
    for (const QPointer<NoteWindowBase> &w : windows)
        arranged << w->pos();
    const auto placed = [&] {
        if (zOrovGlobals::zOrovSlidesPending())
            return false;
        for (int i = 0; i < 900; ++i) {
            if (windows.at(i)->pos() != arranged.at(i))
                return false;
        }
        return true;
    };
    const auto forced = [&]() -> BenchReport::Figure {
        const double ms = millis(shuffle, [] {
            zOrovGlobals::zOrovPosition(true);
            zOrovGlobals::zOrovSlidesFinish();
        });
        return placed() ? BenchReport::Figure(ms) : std::nullopt;
    };
    BenchReport::Comparison forcedPass(QStringLiteral("forced pass from shuffled places"), 2.0);
    forcedPass.alternate(rounds, forced, baseline);
    BenchReport::Comparison unforcedPass(QStringLiteral("unforced pass right after"), 0.3);
    unforcedPass.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            const double ms = millis(
                [] {
                    zOrovGlobals::zOrovPosition(true);
                    zOrovGlobals::zOrovSlidesFinish();
                },
                [] { zOrovGlobals::zOrovPosition(false); });
            return placed() ? BenchReport::Figure(ms) : std::nullopt;
        },
        baseline);
    // One re-placement is a forced pass and a save of the notes file; a batch of them costs one.
    BenchReport::Comparison batch(
        QStringLiteral("1,000 re-placements in one batch, against one forced pass and one save"), 1.2);
    batch.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            const double ms = millis(shuffle, [] {
                {
                    zOrovGlobals::PlacementBatch held;
                    for (int i = 0; i < kNotes; ++i)
                        zOrovGlobals::zOrovReposition();
                }
                zOrovGlobals::zOrovSlidesFinish();
            });
            return placed() ? BenchReport::Figure(ms) : std::nullopt;
        },
        [&]() -> BenchReport::Figure {
            const double ms = millis(shuffle, [] {
                zOrovGlobals::zOrovPosition(true);
                zOrovGlobals::zOrovSlidesFinish();
                zOrovGlobals::zOrovSave();
            });
            return placed() ? BenchReport::Figure(ms) : std::nullopt;
        });
    // As a user sees it: the slides played out by the main loop, against bare timers moving the same
    // windows from the same places in the same steps.
    BenchReport::Comparison played(
        QStringLiteral("forced pass with its slides played out, against a bare slide"), 1.2);
    const int steps = std::clamp(kSlideMoves / kNotes, 1, kSlideSteps);
    played.alternate(
        rounds,
        [&]() -> BenchReport::Figure {
            const double ms = millis(shuffle, [] {
                zOrovGlobals::zOrovPosition(true);
                runUntil([] { return !zOrovGlobals::zOrovSlidesPending(); });
            });
            return placed() ? BenchReport::Figure(ms) : std::nullopt;
        },
        [&]() -> BenchReport::Figure {
            QList<QRect> from;
            return millis(
                [&] {
                    shuffle();
                    from.clear();
                    for (const QPointer<NoteWindowBase> &w : windows)
                        from << w->geometry();
                },
                [&] {
                    int step = 0;
                    QTimer timer;
                    QObject::connect(&timer, &QTimer::timeout, [&] {
                        ++step;
                        const double t = 1.0 - std::pow(1.0 - double(step) / steps, 3);
                        for (int i = 0; i < kNotes; ++i) {
                            const QRect to(targets.at(i), from.at(i).size());
                            const auto mix = [t](int a, int b) {
                                return a + int(std::lround((b - a) * t));
                            };
                            windows.at(i)->setGeometry(QRect(mix(from.at(i).x(), to.x()),
                                                             mix(from.at(i).y(), to.y()), to.width(),
                                                             to.height()));
                            if (step == steps)
                                windows.at(i)->DoSavePos();
                        }
                        if (step == steps)
                            QCoreApplication::exit(0);
                    });
                    timer.start(kSlideStepMs);
                    QCoreApplication::exec();
                });
        });
    const double reposition = millis(shuffle, [] {
        zOrovGlobals::zOrovReposition();
        zOrovGlobals::zOrovSlidesFinish();
    });
    const double save = millis([] {}, [] { zOrovGlobals::zOrovSave(); });
    forcedPass.print();
    unforcedPass.print();
    batch.print();
    played.print();
    std::printf("  (one zOrovReposition, pass and save: %.2f ms; the save alone %.2f ms)\n", reposition,
                save);
    zOrovGlobals::zOrovCloseAll();
    return forcedPass.met() && unforcedPass.met() && batch.met() && played.met() ? 0 : 1;
}

// Times the placement of 1,000 real note windows in 30 categories over four layers (Fill by rows
// 400, Fill by columns 300, Stagger 200, Free 100), slides off, against the least any placement
// must do: move each window once to a place computed beforehand and let it store that place.
// Prints the median of several runs of: a forced pass from shuffled places (expected at most 2 x
// that), an unforced pass right after (at most 0.3 x), and 1,000 re-placements asked for inside
// one batch (at most 1.2 x the forced pass). Not run by CTest; run on the offscreen platform.
#include "app/App.h"
#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/CategoriesGlobals.h"
#include "notes/NoteWindowBase.h"
#include "notes/gLayers.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kNotes = 1000;
constexpr int kRuns = 7;

double medianMillis(const std::function<void()> &prepare, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(kRuns / 2);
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
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QApplication app(argc, argv);
    gApp::gAppInitResources();
    gApp::gAppLocalize();
    gWindow::gWinInit();
    gWindow::SmoothMovementSetEnabled(false);
    gTheme::ThemeInit();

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
        return 1;
    file.write((QStringLiteral("<root><notes>") + notes + QStringLiteral("</notes></root>")).toUtf8());
    file.close();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().LocalPath = path;
    gPreferences::gPref().WindowDrop = false;
    wNote::wNoteInit();
    zOrovGlobals::zOrovInit();
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    std::printf("%lld note windows\n", static_cast<long long>(windows.size()));
    if (windows.size() != kNotes)
        return 1;

    // Places computed beforehand, and shuffled starting places.
    QList<QPoint> targets;
    for (int i = 0; i < kNotes; ++i)
        targets << QPoint(int(random.bounded(1400)), int(random.bounded(900)) + 22);
    const auto shuffle = [&] {
        for (const QPointer<NoteWindowBase> &w : windows)
            w->setGeometry(
                QRect(QPoint(int(random.bounded(1400)), int(random.bounded(900)) + 22), w->size()));
    };

    const double baseline = medianMillis(shuffle, [&] {
        for (int i = 0; i < kNotes; ++i) {
            windows.at(i)->setGeometry(QRect(targets.at(i), windows.at(i)->size()));
            windows.at(i)->DoSavePos();
        }
    });
    const double forced = medianMillis(shuffle, [] { zOrovGlobals::zOrovPosition(true); });
    const double unforced =
        medianMillis([] { zOrovGlobals::zOrovPosition(true); }, [] { zOrovGlobals::zOrovPosition(false); });
    const double reposition = medianMillis(shuffle, [] { zOrovGlobals::zOrovReposition(); });
    const double save = medianMillis([] {}, [] { zOrovGlobals::zOrovSave(); });
    const double batch = medianMillis(shuffle, [] {
        zOrovGlobals::PlacementBatch batch;
        for (int i = 0; i < kNotes; ++i)
            zOrovGlobals::zOrovReposition();
    });
    const auto over = [](double ratio, double limit) { return ratio > limit ? "  over target" : ""; };
    std::printf("baseline (move + store each window): %8.2f ms\n", baseline);
    std::printf("forced pass from shuffled places:    %8.2f ms  (%.2f x baseline, limit 2)%s\n", forced,
                forced / baseline, over(forced / baseline, 2));
    std::printf("unforced pass right after:           %8.2f ms  (%.2f x baseline, limit 0.3)%s\n", unforced,
                unforced / baseline, over(unforced / baseline, 0.3));
    std::printf("1,000 re-placements in one batch:    %8.2f ms  (%.2f x forced pass, limit 1.2)%s\n", batch,
                batch / forced, over(batch / forced, 1.2));
    std::printf(
        "  one zOrovReposition (pass + save): %8.2f ms  (the batch is %.2f x that); the save alone %.2f ms\n",
        reposition, batch / reposition, save);
    zOrovGlobals::zOrovCloseAll();
    return 0;
}

// Resource pictures: 10,000 kind-0 and 10,000 kind-2 loads of one button picture, each drawn once,
// through the picture cache, against the floor of drawing the already decoded pictures (what a
// caller must do anyway), in alternating rounds. Decoding every time is shown for scale only.
#include "BenchReport.h"
#include "app/QuilletApplication.h"
#include "common/gGraph.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

constexpr int kLoads = 10000;
constexpr double kGoal = 1.5;
const QString kName = QStringLiteral("silverbuttonaddidle.png");

const char kUsage[] =
    "usage: pictures_bench [--rounds N]\n"
    "Draws 10,000 kind-0 and 10,000 kind-2 loads of one button picture through the picture\n"
    "cache against drawing the decoded pictures (the floor), in N alternating rounds (5).\n"
    "Goal: through the cache <= 1.5x the floor. The cache has no setting: no preferences\n"
    "are loaded. Runs offscreen.\n"
    "Exit status: 0 every goal met; 1 a goal missed or a round failed.\n";

// Milliseconds for kLoads draws of each kind, the picture got by `picture`; nothing when the
// picture was not found.
BenchReport::Figure measure(const std::function<QImage(int kind)> &picture)
{
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    bool found = true;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLoads; ++i) {
        for (int kind : {0, 2}) {
            const QImage image = picture(kind);
            p.drawImage(0, 0, image);
            found = found && !image.isNull();
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!found)
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (BenchReport::helpAsked(argc, argv, kUsage))
        return 0;
    const BenchReport::LoadWatch loadWatch;
    const int rounds = BenchReport::intOption(argc, argv, "--rounds", 5);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    const QImage decoded[] = {gGraph::gGraphBundlePNG2Picture(kName, 0), QImage(),
                              gGraph::gGraphBundlePNG2Picture(kName, 2)};
    BenchReport::Comparison cached(QStringLiteral("picture cache, %1 loads of each kind").arg(kLoads), kGoal);
    gGraph::gGraphClearPictureCache();
    cached.alternate(
        rounds, [] { return measure([](int kind) { return gGraph::gGraphBundlePNG2Picture(kName, kind); }); },
        [&] { return measure([&](int kind) { return decoded[kind]; }); });
    const BenchReport::Figure everyTime = measure([](int kind) {
        gGraph::gGraphClearPictureCache();
        return gGraph::gGraphBundlePNG2Picture(kName, kind);
    });
    cached.print();
    if (everyTime)
        std::printf("  (decoded every time: %.1f ms, for scale)\n", *everyTime);
    return cached.met() ? 0 : 1;
}

// Resource pictures: 10,000 kind-0 and 10,000 kind-2 loads of one button picture, each drawn once,
// through the picture cache, against the floor of drawing the already decoded pictures (what a
// caller must do anyway). Decoding every time is shown for scale only.
//   pictures_bench            (offscreen; target: through the cache <= 1.5 x the floor)
#include "app/QuilletApplication.h"
#include "common/gGraph.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>
#include <functional>

namespace {

constexpr int kLoads = 10000;
constexpr double kTarget = 1.5;
const QString kName = QStringLiteral("silverbuttonaddidle.png");

// Milliseconds for kLoads draws of each kind, the picture got by `picture`.
double measure(const std::function<QImage(int kind)> &picture)
{
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    qint64 checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLoads; ++i) {
        for (int kind : {0, 2}) {
            const QImage image = picture(kind);
            p.drawImage(0, 0, image);
            checksum += image.width();
        }
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (checksum == 0)
        std::printf("the picture was not found\n");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuilletApplication app(argc, argv);
    const QImage decoded[] = {gGraph::gGraphBundlePNG2Picture(kName, 0), QImage(),
                              gGraph::gGraphBundlePNG2Picture(kName, 2)};
    const double floor = measure([&](int kind) { return decoded[kind]; });
    gGraph::gGraphClearPictureCache();
    const double cached = measure([](int kind) { return gGraph::gGraphBundlePNG2Picture(kName, kind); });
    const double uncached = measure([](int kind) {
        gGraph::gGraphClearPictureCache();
        return gGraph::gGraphBundlePNG2Picture(kName, kind);
    });
    const double ratio = cached / floor;
    const bool met = ratio <= kTarget;
    std::printf("%d kind-0 and %d kind-2 draws of %s: through the cache %.1f ms, decoded pictures drawn %.1f ms "
                "(floor), ratio %.2f (target at most %.1f)%s; decoded every time %.1f ms\n",
                kLoads, kLoads, qPrintable(kName), cached, floor, ratio, kTarget, met ? "" : "  over target",
                uncached);
    return met ? 0 : 1;
}

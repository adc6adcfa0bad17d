// Resource pictures: 10,000 kind-0 and 10,000 kind-2 loads of one button picture, kept after the
// first decoding, against decoding every time.
//   pictures_bench            (offscreen; target: kept <= 0.2 x decoded every time)
#include "app/QuilletApplication.h"
#include "common/gGraph.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kLoads = 10000;
const QString kName = QStringLiteral("silverbuttonaddidle.png");

// Milliseconds for kLoads loads of each kind; clearCache decodes every time.
double measure(bool clearCache)
{
    qint64 checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kLoads; ++i) {
        for (int kind : {0, 2}) {
            if (clearCache)
                gGraph::gGraphClearPictureCache();
            checksum += gGraph::gGraphBundlePNG2Picture(kName, kind).width();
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
    const double uncached = measure(true);
    gGraph::gGraphClearPictureCache();
    const double cached = measure(false);
    const double ratio = cached / uncached;
    std::printf("%d kind-0 and %d kind-2 loads of %s: kept %.1f ms, decoded every time %.1f ms, ratio %.3f "
                "(target at most 0.2)\n",
                kLoads, kLoads, qPrintable(kName), cached, uncached, ratio);
    return ratio <= 0.2 ? 0 : 1;
}

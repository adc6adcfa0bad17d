// Drawing into a face's pixels: rounded rectangles, ellipses and gradients filled through their
// coverage, tiles, pictures blended over and copied in, level lines.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "common/gGraph.h"
#include "notes/faces/gNoteBuild_p.h"

#include <algorithm>

#include <QPainter>

#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#endif

namespace gNoteBuild {

namespace detail {

QPainterPath roundRect(const QRectF &r, double arcWidth, double arcHeight)
{
    QPainterPath path;
    path.addRoundedRect(r, arcWidth / 2, arcHeight / 2, Qt::AbsoluteSize);
    return path;
}

namespace {

using Run = CoverRun;

QPainterPath pathOf(const Shape &shape)
{
    switch (shape.kind) {
    case Shape::RoundRect: return roundRect(shape.rect, shape.arc, shape.arc);
    case Shape::Ring: {
        QPainterPath ring = roundRect(shape.rect, shape.arc, shape.arc);
        const double inner = std::max(0.0, shape.arc - 2.0 * shape.pen);
        const double pen = shape.pen;
        ring.addPath(roundRect(shape.rect.adjusted(pen, pen, -pen, -pen), inner, inner));
        ring.setFillRule(Qt::OddEvenFill);
        return ring;
    }
    case Shape::Outside: {
        // One hole: the even-odd rule cuts it out.
        QPainterPath outside;
        outside.addRect(QRect(QPoint(), shape.size).adjusted(-1, -1, 1, 1));
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRoundedRect(shape.rect, shape.arc / 2.0, shape.arc / 2.0);
        return outside;
    }
    case Shape::OutsideDouble: {
        // The same rounded rectangle at the top and at the bottom.
        QPainterPath outside;
        outside.addRect(QRect(QPoint(), shape.size).adjusted(-1, -1, 1, 1));
        QPainterPath inside;
        const QRectF r = shape.rect;
        inside.addRoundedRect(r, shape.arc / 2.0, shape.arc / 2.0);
        inside.addRoundedRect(QRectF(r.x(), shape.size.height() - r.height(), r.width(), r.height()),
                              shape.arc / 2.0, shape.arc / 2.0);
        return outside.subtracted(inside);
    }
    case Shape::Ellipse: {
        QPainterPath ellipse;
        ellipse.addEllipse(shape.rect);
        return ellipse;
    }
    }
    return {};
}

Coverage rasterize(const Shape &shape)
{
    // The shape in opaque white over nothing: each pixel's alpha is its coverage.
    QImage cover(shape.size, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::transparent);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(pathOf(shape), Qt::white);
    }
    Coverage coverage;
    std::vector<Run> &runs = coverage.runs;
    coverage.rowStart.reserve(size_t(cover.height()) + 1);
    for (int y = 0; y < cover.height(); ++y) {
        coverage.rowStart.push_back(uint32_t(runs.size()));
        const auto *row = reinterpret_cast<const QRgb *>(cover.constScanLine(y));
        for (int x = 0; x < cover.width();) {
            const uint a = qAlpha(row[x]);
            int end = x + 1;
            while (end < cover.width() && uint(qAlpha(row[end])) == a)
                ++end;
            if (a > 0)
                runs.push_back({y, x, end - x, a});
            x = end;
        }
    }
    coverage.rowStart.push_back(uint32_t(runs.size()));
    coverage.finish(cover.width());
    return coverage;
}

const std::vector<Run> &runsOf(const Shape &shape)
{
    return coverageOf(shape)->runs;
}

// x * a + y * b (a + b = 255) per channel, rounded once, as QPainter interpolates.
inline uint interpolate255(uint x, uint a, uint y, uint b)
{
    uint t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// The 32-bit pixels of a picture of its own, row by row.
bool writable(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Paints colour (premultiplied) through the shape's coverage, replacing what is under it where the
// coverage is full and mixed by coverage elsewhere: QPainter's Source mode, and its SourceOver for
// an opaque colour.
// Gives image pixels of its own before runs are painted into it. A fresh white picture is made
// white only where no full run will cover it: most of a mask is then written once, not twice.
// (The runs come row by row, left to right.)
void ownPixelsUnder(QImage &image, const std::vector<Run> &runs)
{
    if (!isBlank(image)) {
        ownPixels(image);
        return;
    }
    ownBlank(image);
    const int w = image.width(), h = image.height();
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    size_t i = 0;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
        int x = 0;
        for (; i < runs.size() && runs[i].y == y; ++i) {
            if (runs[i].cover != 255)
                continue;
            fillPixels(row + x, row + runs[i].x, 0xffffffffu);
            x = runs[i].x + runs[i].length;
        }
        fillPixels(row + x, row + w, 0xffffffffu);
    }
}

void paintShape(QImage &image, const Shape &shape, QRgb colour)
{
    const std::vector<Run> &runs = runsOf(shape);
    ownPixelsUnder(image, runs);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const Run &run : runs) {
        auto *to = reinterpret_cast<QRgb *>(bits + run.y * stride) + run.x;
        if (run.cover == 255) {
            fillPixels(to, to + run.length, colour);
            continue;
        }
        const uint c = byteMul(colour, run.cover);
        const uint rest = 255 - run.cover;
        for (int i = 0; i < run.length; ++i)
            to[i] = c + byteMul(to[i], rest);
    }
}

// Whether paintShape stands in for QPainter here: a 32-bit picture of the shape's size, and an
// opaque colour unless it replaces.
bool paintable(const QImage &image, const QColor &colour, bool replaces)
{
    return writable(image) && !image.isNull() && (replaces || colour.alpha() == 255);
}

} // namespace

std::shared_ptr<const Coverage> coverageOf(const Shape &shape)
{
    struct Kept
    {
        Shape shape;
        std::shared_ptr<const Coverage> coverage;
    };
    // A face uses a few shapes; a handful of sizes and themes are built again and again.
    thread_local RecentList<Kept> kept(32);
    if (const Kept *found = kept.find([&](const Kept &k) { return k.shape == shape; }))
        return found->coverage;
    return kept.keep({shape, std::make_shared<const Coverage>(rasterize(shape))}).coverage;
}

std::shared_ptr<const Coverage> rectsCoverage(const std::vector<QRect> &rects, const QSize &size)
{
    struct Kept
    {
        QSize size;
        std::vector<QRect> rects;
        std::shared_ptr<const Coverage> coverage;
    };
    thread_local RecentList<Kept> kept(16);
    if (const Kept *found = kept.find([&](const Kept &k) { return k.size == size && k.rects == rects; }))
        return found->coverage;
    // Each row's runs, left to right, overlapping rectangles joined.
    auto coverage = std::make_shared<Coverage>();
    const int w = size.width(), h = size.height();
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < h; ++y) {
        coverage->rowStart.push_back(uint32_t(coverage->runs.size()));
        spans.clear();
        for (const QRect &r : rects) {
            const QRect in = r & QRect(0, 0, w, h);
            if (!in.isEmpty() && y >= in.top() && y <= in.bottom())
                spans.emplace_back(in.left(), in.right() + 1);
        }
        std::sort(spans.begin(), spans.end());
        for (const auto &[from, to] : spans) {
            if (coverage->runs.size() > coverage->rowStart.back() &&
                coverage->runs.back().x + coverage->runs.back().length >= from) {
                CoverRun &last = coverage->runs.back();
                last.length = std::max(last.length, to - last.x);
            } else {
                coverage->runs.push_back({y, from, to - from, 255});
            }
        }
    }
    coverage->rowStart.push_back(uint32_t(coverage->runs.size()));
    coverage->finish(w);
    return kept.keep({size, rects, std::move(coverage)}).coverage;
}

void Coverage::finish(int width)
{
    const int h = int(rowStart.size()) - 1;
    gapFrom.assign(size_t(h), 0);
    gapTo.assign(size_t(h), 0);
    sameAsAbove.assign(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t begin = rowStart[size_t(y)], end = rowStart[size_t(y) + 1];
        int x = 0;
        for (uint32_t i = begin; i <= end; ++i) {
            const int next = i < end ? runs[i].x : width;
            if (next - x > gapTo[size_t(y)] - gapFrom[size_t(y)]) {
                gapFrom[size_t(y)] = x;
                gapTo[size_t(y)] = next;
            }
            if (i < end)
                x = runs[i].x + runs[i].length;
        }
        if (y == 0)
            continue;
        const uint32_t above = rowStart[size_t(y) - 1];
        bool same = end - begin == begin - above;
        for (uint32_t i = 0; same && i < end - begin; ++i) {
            const CoverRun &a = runs[begin + i], &b = runs[above + i];
            same = a.x == b.x && a.length == b.length && a.cover == b.cover;
        }
        sameAsAbove[size_t(y)] = same;
    }
}

void Coverage::fullRun(int y, int &from, int &to) const
{
    from = to = 0;
    if (y < 0 || size_t(y) + 1 >= rowStart.size())
        return;
    for (uint32_t i = rowStart[size_t(y)]; i < rowStart[size_t(y) + 1]; ++i) {
        if (runs[i].cover == 255) {
            from = runs[i].x;
            to = from + runs[i].length;
            return;
        }
    }
}

void Same::narrow(QRgb *row, int a, int b)
{
    if (from >= to)
        return;
    const int keepFrom = std::max(from, a), keepTo = std::min(to, b);
    if (keepFrom >= keepTo) {
        fillPixels(row + from, row + to, value);
        from = to = 0;
        return;
    }
    fillPixels(row + from, row + keepFrom, value);
    fillPixels(row + keepTo, row + to, value);
    from = keepFrom;
    to = keepTo;
}

void paintRow(QRgb *row, int y, int x0, int x1, const Coverage &shape, QRgb colour)
{
    if (y < 0 || size_t(y) + 1 >= shape.rowStart.size())
        return;
    const Run *run = shape.runs.data() + shape.rowStart[size_t(y)];
    const Run *end = shape.runs.data() + shape.rowStart[size_t(y) + 1];
    for (; run != end; ++run) {
        const int from = std::max(x0, run->x), to = std::min(x1, run->x + run->length);
        if (from >= to)
            continue;
        if (run->cover == 255) {
            fillPixels(row + from, row + to, colour);
            continue;
        }
        const uint c = byteMul(colour, run->cover);
        const uint rest = 255 - run->cover;
        for (int x = from; x < to; ++x)
            row[x] = c + byteMul(row[x], rest);
    }
}

void paintRowOver(QRgb *row, int y, int x0, int x1, const Coverage &shape, QRgb colour, QRgb under)
{
    if (y < 0 || size_t(y) + 1 >= shape.rowStart.size()) {
        fillPixels(row + x0, row + x1, under);
        return;
    }
    const Run *run = shape.runs.data() + shape.rowStart[size_t(y)];
    const Run *end = shape.runs.data() + shape.rowStart[size_t(y) + 1];
    // The runs before x0 and from x1 on are passed over; the first and the last one kept may be cut.
    while (run != end && run->x + run->length <= x0)
        ++run;
    while (end != run && (end - 1)->x >= x1)
        --end;
    int x = x0;
    for (; run != end; ++run) {
        const int from = std::max(x, run->x), to = std::min(x1, run->x + run->length);
        fillPixels(row + x, row + from, under);
        fillPixels(row + from, row + to,
                   run->cover == 255 ? colour
                                     : byteMul(colour, run->cover) + byteMul(under, 255 - run->cover));
        x = to;
    }
    fillPixels(row + x, row + x1, under);
}

QRgb premultiplied(const QColor &colour)
{
    return qPremultiply(colour.rgba64()).toArgb32();
}

QRgb filled(const QColor &colour)
{
    // The colour's own channels, made opaque (as the picture's fill writes them).
    return colour.rgba() | 0xff000000u;
}

void fillRoundRect(QImage &image, const QRectF &r, double arc, const QColor &colour)
{
    if (!paintable(image, colour, false)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(roundRect(r, arc, arc), colour);
        return;
    }
    paintShape(image, {Shape::RoundRect, r, arc, 0, image.size()}, premultiplied(colour));
}

void fillRoundRects(QImage &image, const std::vector<RoundFill> &fills)
{
    const bool direct = !fills.empty() && std::all_of(fills.begin(), fills.end(), [&](const RoundFill &f) {
        return paintable(image, f.colour, false);
    });
    if (!direct) {
        for (const RoundFill &f : fills)
            fillRoundRect(image, f.rect, f.arc, f.colour);
        return;
    }
    // Where the last one covers a row fully it replaces whatever lay there: the ones before it
    // are painted only outside that stretch of the row.
    const std::vector<Run> &last =
        runsOf({Shape::RoundRect, fills.back().rect, fills.back().arc, 0, image.size()});
    std::vector<int> coverFrom(size_t(image.height()), 0), coverTo(size_t(image.height()), 0);
    for (const Run &run : last) {
        if (run.cover == 255 && coverFrom[size_t(run.y)] == coverTo[size_t(run.y)]) {
            coverFrom[size_t(run.y)] = run.x;
            coverTo[size_t(run.y)] = run.x + run.length;
        }
    }
    for (size_t i = 0; i + 1 < fills.size(); ++i) {
        const std::vector<Run> &runs =
            runsOf({Shape::RoundRect, fills[i].rect, fills[i].arc, 0, image.size()});
        if (i == 0)
            ownPixelsUnder(image, runs);
        const QRgb colour = premultiplied(fills[i].colour);
        uchar *bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (const Run &run : runs) {
            auto *row = reinterpret_cast<QRgb *>(bits + run.y * stride);
            const int from = coverFrom[size_t(run.y)], to = coverTo[size_t(run.y)];
            const auto paint = [&](int x0, int x1) {
                if (run.cover == 255) {
                    fillPixels(row + x0, row + x1, colour);
                    return;
                }
                const uint c = byteMul(colour, run.cover);
                const uint rest = 255 - run.cover;
                for (int x = x0; x < x1; ++x)
                    row[x] = c + byteMul(row[x], rest);
            };
            const int end = run.x + run.length;
            if (from >= to || end <= from || run.x >= to) {
                paint(run.x, end);
                continue;
            }
            if (run.x < from)
                paint(run.x, from);
            if (end > to)
                paint(to, end);
        }
    }
    paintShape(image, {Shape::RoundRect, fills.back().rect, fills.back().arc, 0, image.size()},
               premultiplied(fills.back().colour));
}

void strokeRoundRectInside(QImage &image, const QRectF &r, double arc, double pen, const QColor &colour)
{
    const Shape ring{Shape::Ring, r, arc, pen, image.size()};
    if (!paintable(image, colour, false)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(pathOf(ring), colour);
        return;
    }
    paintShape(image, ring, premultiplied(colour));
}

namespace {

// Whether a tile's every pixel is opaque: a premultiplied one then tiles as its colours do. The
// answer for the last tile is kept (a face tiles the same picture build after build).
bool opaqueTile(const QImage &tile)
{
    if (tile.format() == QImage::Format_RGB32)
        return true;
    if (tile.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    thread_local qint64 lastKey = 0;
    thread_local bool lastOpaque = false;
    if (tile.cacheKey() == lastKey)
        return lastOpaque;
    bool opaque = true;
    for (int y = 0; y < tile.height() && opaque; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
        for (int x = 0; x < tile.width(); ++x)
            opaque = opaque && qAlpha(row[x]) == 255;
    }
    lastKey = tile.cacheKey();
    lastOpaque = opaque;
    return opaque;
}

} // namespace

void fillTiledRoundRect(QImage &image, const QRectF &r, double arc, const QImage &tile)
{
    // (A painter fills a tiled shape on several threads: the pixels would then come to the window
    // image from other processors' caches, which costs more than filling them here.)
    if (!writable(image) || tile.isNull() || !opaqueTile(tile)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(roundRect(r, arc, arc), QBrush(tile));
        return;
    }
    // The tile repeated from the top-left corner: an opaque picture replaces what is under it
    // where the coverage is full, and is mixed by coverage elsewhere.
    const std::vector<Run> &runs = runsOf({Shape::RoundRect, r, arc, 0, image.size()});
    ownPixelsUnder(image, runs);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int tw = tile.width(), th = tile.height();
    const bool premultipliedTile = tile.format() != QImage::Format_RGB32;
    for (const Run &run : runs) {
        auto *to = reinterpret_cast<QRgb *>(bits + run.y * stride);
        const auto *from = reinterpret_cast<const QRgb *>(tile.constScanLine(run.y % th));
        const uint rest = 255 - run.cover;
        int tx = run.x % tw;
        if (run.cover == 255) {
            // A full run is the tile's row copied piece by piece.
            for (int x = run.x, end = run.x + run.length; x < end;) {
                const int n = std::min(end - x, tw - tx);
                std::copy(from + tx, from + tx + n, to + x);
                x += n;
                tx = 0;
            }
            continue;
        }
        // The painter mixes a colour-only tile with what is under it in one rounding, and lays a
        // premultiplied one over it with two.
        for (int x = run.x; x < run.x + run.length; ++x) {
            to[x] = premultipliedTile ? byteMul(from[tx], run.cover) + byteMul(to[x], rest)
                                      : interpolate255(from[tx], run.cover, to[x], rest);
            if (++tx == tw)
                tx = 0;
        }
    }
}

void fillEllipseSource(QImage &image, const QRectF &r, const QColor &colour)
{
    if (!paintable(image, colour, true)) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(r);
        return;
    }
    paintShape(image, {Shape::Ellipse, r, 0, 0, image.size()}, premultiplied(colour));
}

void clearOutsideRoundRect(QImage &image, const QRect &r, int arc)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    paintShape(image, {Shape::Outside, QRectF(r), double(arc), 0, image.size()}, 0);
}

void clearOutsideRoundRectDouble(QImage &image, const QRect &r, int arc)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    paintShape(image, {Shape::OutsideDouble, QRectF(r), double(arc), 0, image.size()}, 0);
}

void fillGradient(QImage &image, const QColor &top, const QColor &bottom)
{
    if (!writable(image)) {
        QPainter p(&image);
        gGraph::gGraphFillGradient(p, top, bottom);
        return;
    }
    ownBlank(image);
    const int h = image.height(), w = image.width();
    const Gradient gradient(top, bottom, h);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        fillPixels(row, row + w, gradient.at(y));
    }
}

Gradient::Gradient(const QColor &top, const QColor &bottom, int h) : m_rows(size_t(std::max(0, h)))
{
    // Row y of H is top and bottom mixed y : H - y, each channel cut to a whole number, as the
    // row-by-row gradient of the graphics helpers has it: from * (H - y) / H + to * y / H in
    // floating point. Where that is no whole number it is at least 1 / H off the next one, far
    // beyond the arithmetic's error: it is the whole quotient of (from * (H - y) + to * y) / H,
    // kept row by row without a division. Where it is a whole number the floating point sum may
    // fall just below it, and is worked out as the helpers work it out.
    if (h <= 0)
        return;
    struct Channel
    {
        int from, to, whole, rest = 0, stepWhole, stepRest;
        Channel(int f, int t, int h) : from(f), to(t), whole(f), stepWhole((t - f) / h), stepRest((t - f) % h)
        {}
        // The quotient of row y (rest 0: the floating point sum decides), then on to the next row.
        int next(int h)
        {
            const int v = whole;
            rest += stepRest;
            whole += stepWhole;
            const int over = rest >= h, under = rest < 0;
            rest += (under - over) * h;
            whole += over - under;
            return v;
        }
    };
    Channel r(top.red(), bottom.red(), h), g(top.green(), bottom.green(), h), b(top.blue(), bottom.blue(), h);
    for (int y = 0; y < h; ++y) {
        // (A channel that is 0 at both ends is 0 in floating point too.)
        const bool wholeR = r.rest == 0 && (r.from | r.to) != 0, wholeG = g.rest == 0 && (g.from | g.to) != 0,
                   wholeB = b.rest == 0 && (b.from | b.to) != 0;
        int vr = r.next(h), vg = g.next(h), vb = b.next(h);
        if (wholeR || wholeG || wholeB) {
            const double toWeight = double(y) / h;
            const double fromWeight = double(h - y) / h;
            const auto mix = [&](const Channel &c) {
                return int(std::trunc(fromWeight * c.from + toWeight * c.to));
            };
            vr = wholeR ? mix(r) : vr;
            vg = wholeG ? mix(g) : vg;
            vb = wholeB ? mix(b) : vb;
        }
        m_rows[size_t(y)] = qRgb(vr, vg, vb);
    }
}

// Blends the premultiplied pixels from[x0..x1) over to[x0..x1), eight a step: a clear step (most
// of a light) is passed over, the others blended without a test per pixel (an opaque pixel
// replaces, a clear one keeps what is under it, as the blend itself has it).
void blendSpan(QRgb *to, const QRgb *from, int x0, int x1)
{
    int x = x0;
#if defined(__SSE2__)
    // Four at once: what is under times 255 - the alpha, at 16 bits a channel, rounded as
    // byteMul rounds.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi32(255);
    const auto times = [&](__m128i channels, __m128i alpha) {
        const __m128i t = _mm_mullo_epi16(channels, alpha);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, half), _mm_srli_epi16(t, 8)), 8);
    };
    for (; x + 4 <= x1; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, zero)) == 0xffff)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to + x));
        const __m128i rest = _mm_sub_epi32(full, _mm_srli_epi32(c, 24));
        const __m128i both = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
        const __m128i low = times(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(both, both));
        const __m128i high = times(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(both, both));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + x), _mm_add_epi32(c, _mm_packus_epi16(low, high)));
    }
#endif
    constexpr int kStep = 8;
    for (; x + kStep <= x1; x += kStep) {
        QRgb c[kStep], t[kStep];
        QRgb any = 0;
        for (int i = 0; i < kStep; ++i) {
            c[i] = from[x + i];
            any |= c[i];
        }
        if (any == 0)
            continue;
        for (int i = 0; i < kStep; ++i)
            t[i] = to[x + i];
        for (int i = 0; i < kStep; ++i)
            to[x + i] = c[i] + byteMul(t[i], qAlpha(~c[i]));
    }
    for (; x < x1; ++x) {
        const QRgb c = from[x];
        to[x] = c + byteMul(to[x], qAlpha(~c));
    }
}

Spans spansOf(const QImage &picture)
{
    Spans spans;
    const int w = picture.width();
    spans.first.assign(size_t(picture.height()), 0);
    spans.end.assign(size_t(picture.height()), 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        int first = 0, end = w;
        while (first < w && row[first] == 0)
            ++first;
        while (end > first && row[end - 1] == 0)
            --end;
        spans.first[size_t(y)] = first;
        spans.end[size_t(y)] = end;
    }
    return spans;
}

void drawOver(QImage &image, const QPoint &at, const QImage &picture, const Spans *spans)
{
    if (!writable(image) || picture.format() != QImage::Format_ARGB32_Premultiplied) {
        QPainter p(&image);
        p.drawImage(at, picture);
        return;
    }
    const QRect area = QRect(at, picture.size()) & image.rect();
    if (area.isEmpty())
        return;
    ownPixels(image);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *to = reinterpret_cast<QRgb *>(bits + y * stride);
        const auto *from = reinterpret_cast<const QRgb *>(picture.constScanLine(y - at.y())) - at.x();
        int x0 = area.left(), x1 = area.right() + 1;
        if (spans) {
            // Only the part of the row that is not clear.
            x0 = std::max(x0, spans->first[size_t(y - at.y())] + at.x());
            x1 = std::min(x1, spans->end[size_t(y - at.y())] + at.x());
        }
        if (x0 < x1)
            blendSpan(to, from, x0, x1);
    }
}

void copyPiece(QImage &image, const QRect &to, const QImage &picture, const QRect &from)
{
    // Straight into the pixels when each side is copied as it is or stretched from one pixel (a
    // painter stretching a piece costs more than the face). A premultiplied piece is taken as
    // opaque, as the bundled pieces are.
    const bool plain = image.format() == QImage::Format_RGB32 &&
                       (picture.format() == QImage::Format_RGB32 ||
                        picture.format() == QImage::Format_ARGB32_Premultiplied) &&
                       picture.rect().contains(from) && (from.width() == 1 || from.width() == to.width()) &&
                       (from.height() == 1 || from.height() == to.height());
    if (!plain) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(to, picture, from);
        return;
    }
    const QRect area = to & image.rect();
    if (area.isEmpty())
        return;
    ownPixels(image);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int sy = from.y() + (from.height() == 1 ? 0 : y - to.y());
        const auto *in = reinterpret_cast<const QRgb *>(picture.constScanLine(sy));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (from.width() == 1)
            fillPixels(out + area.left(), out + area.right() + 1, in[from.x()] | 0xff000000u);
        else if (picture.format() == QImage::Format_RGB32) // opaque already: copied as it is
            std::memcpy(out + area.left(), in + from.x() + area.left() - to.x(),
                        size_t(area.width()) * sizeof(QRgb));
        else
            for (int x = area.left(); x <= area.right(); ++x)
                out[x] = in[from.x() + x - to.x()] | 0xff000000u;
    }
}

void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour)
{
    // A level line of an opaque colour straight into the pixels of a plain picture: the painter
    // draws it pixel by pixel the long way, slower than a whole face.
    if (y1 == y2 && colour.alpha() == 255 && p.device() && p.device()->devType() == QInternal::Image &&
        p.transform().isIdentity() && !p.hasClipping() && p.opacity() == 1.0 &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto *image = static_cast<QImage *>(p.device());
        if (writable(*image) && image->isDetached() && y1 >= 0 && y1 < image->height()) {
            const int from = std::max(0, std::min(x1, x2)),
                      to = std::min(image->width() - 1, std::max(x1, x2));
            auto *row = reinterpret_cast<QRgb *>(image->scanLine(y1));
            if (from <= to)
                fillPixels(row + from, row + to + 1, colour.rgb());
            return;
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour, 0);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
    p.drawPoint(x2, y2);
    p.restore();
}

void rows(QPainter &p, int x1, int x2, Band rows, const QColor &colour)
{
    for (int y = rows.top; y < rows.bottom; ++y)
        line(p, x1, y, x2, y, colour);
}

void drawPicture(QPainter &p, int x, int y, const QImage &picture)
{
    p.save();
    // Drawn at a pixel ratio that is not a whole number, a picture's pixels would come out one and
    // two pixels wide by turns.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setCompositionMode(picture.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                   : QPainter::CompositionMode_Source);
    p.drawImage(x, y, picture);
    p.restore();
}

} // namespace detail

} // namespace gNoteBuild

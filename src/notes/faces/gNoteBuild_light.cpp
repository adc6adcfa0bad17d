// The light effects laid over a face. A light picture is white, its alpha the sheen: where the
// old mask was grey g, the alpha is 255 - g. Each effect is computed per pixel from the run of
// lines or ovals that the old drawing painted one over another: the step drawn last over a pixel
// decides it.
#include "notes/faces/gNoteBuild.h"

#include "notes/faces/gNoteBuild_p.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace gNoteBuild {

namespace {

QImage whiteLight(int w, int h)
{
    QImage light = detail::newPicture(QSize(w, h), QImage::Format_ARGB32_Premultiplied);
    light.fill(Qt::transparent);
    return light;
}

// A mask grey of the old form as the light's premultiplied white.
inline QRgb sheen(int grey)
{
    const int a = std::clamp(255 - grey, 0, 255);
    return qRgba(a, a, a, a);
}

// grey = a * k / N + b * (N - k) / N, the fraction dropped.
inline int step(double a, double b, double k, double n)
{
    return n > 0 ? int(a * k / n + b * (n - k) / n) : int(a);
}

// The sheen of every step 0..n of a run from a (step n) to b (step 0): looked up per pixel.
std::vector<QRgb> sheens(double a, double b, int n)
{
    std::vector<QRgb> table(size_t(std::max(0, n) + 1));
    for (int k = 0; k <= n; ++k)
        table[size_t(k)] = sheen(step(a, b, k, n));
    return table;
}

// std::ceil without a library call per pixel, the same for every value an int holds.
inline int ceilInt(double v)
{
    const int t = int(v); // towards zero
    return t + (double(t) < v ? 1 : 0);
}

// Each column's half height of the unit oval 80 pixels wider than the note on either side,
// worked out once; 0 where no oval reaches.
std::vector<double> ovalColumnRoots(int w)
{
    const double cx = w / 2.0;
    const double rx = (w + detail::units(160)) / 2.0;
    std::vector<double> root(size_t(std::max(0, w)));
    for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5 - cx) / rx;
        const double room = 1.0 - u * u;
        root[size_t(x)] = room > 0 ? std::sqrt(room) : 0.0;
    }
    return root;
}

} // namespace

QImage gNoteBuild_CreateReflection(int type, int width, int height, int corner)
{
    switch (type) {
    case 0: return gNoteBuild_CreateReflectionMac(width, height, corner);
    case 1: return gNoteBuild_CreateReflectionTop(width, height, corner);
    case 2: return gNoteBuild_CreateReflectionTopBig(width, height, corner);
    case 3: return gNoteBuild_CreateReflectionCurve(width, height, corner);
    case 4: return gNoteBuild_CreateReflectionTopBottom(width, height, corner);
    default: return whiteLight(width, height);
    }
}

QImage gNoteBuild_CreateReflectionMac(int w, int h, int c)
{
    // Lines from (-1, n) to (W + 2, n - I) with a 3 x 3 pen hanging below them, n from I down to
    // 0: a pixel takes the level of the lowest n whose line covers it, which is
    // ceil(y - 2.5 + rise(x)) (never below 0); pixels whose n passes I stay clear. One row down
    // is one step more, so each column's step at row 0 is worked out once.
    QImage light = whiteLight(w, h);
    const int big = std::min(w, h);
    if (big <= 0)
        return light;
    const double slope = double(big) / double(w + 3);
    // (The pen and the line's ends in the note's pixels.)
    const double pen = detail::units(2.5);
    std::vector<int> first(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        first[size_t(x)] = ceilInt(-pen + slope * (x + 1));
    const std::vector<QRgb> level = sheens(255, 102, big);
    for (int y = 0; y < std::min(h, big + detail::pixels(3)); ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = std::max(0, y + first[size_t(x)]);
            if (n > big)
                break; // the steps only grow along a row
            row[x] = level[size_t(n)];
        }
    }
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, big), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTop(int w, int h, int c)
{
    const QImage left = detail::picture(QStringLiteral("reflectionleft.png"), 0);
    const QImage mid = detail::picture(QStringLiteral("reflectionmid.png"), 0);
    const QImage right = detail::picture(QStringLiteral("reflectionright.png"), 0);
    const int ph = mid.isNull() ? detail::pixels(32) : mid.height();
    QImage light = whiteLight(w, ph);
    QPainter p(&light);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!left.isNull() && !right.isNull()) {
        if (left.width() + right.width() < w) {
            p.drawImage(0, 0, left);
            if (!mid.isNull())
                p.drawImage(QRect(left.width(), 0, w - right.width(), ph), mid, QRect(0, 0, mid.width(), ph));
            p.drawImage(w - right.width(), 0, right);
        } else {
            const int half = (w + 1) / 2;
            p.drawImage(QPoint(0, 0), left, QRect(0, 0, half, ph));
            p.drawImage(QPoint(w - half, 0), right, QRect(right.width() - half, 0, half, ph));
        }
    }
    p.end();
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, h), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTopBig(int w, int h, int c)
{
    // Ovals (-80, -n, W + 160, 2n), n from A down to 0: the smallest oval holding a pixel decides.
    QImage light = whiteLight(w, h);
    const int a = h / 3;
    const std::vector<double> root = ovalColumnRoots(w);
    const std::vector<QRgb> level = sheens(204, 136, a);
    for (int y = 0; y <= std::min(a, h - 1); ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double r = root[size_t(x)];
            if (r <= 0)
                continue;
            const int n = ceilInt((y + 0.5) / r);
            if (n > a)
                continue;
            row[x] = level[size_t(n)];
        }
    }
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, a), c);
    return light;
}

QImage gNoteBuild_CreateReflectionCurve(int w, int h, int c)
{
    // Lines from (i, -1) to (i + W + 2, H) with a 3 x 3 pen, i from -2 up to W + 2: the highest i
    // whose line covers a pixel decides; then the rim and the clear inside of the big oval.
    QImage light = whiteLight(w, h);
    if (w <= 0 || h <= 0)
        return light;
    const double run = double(w + 2) / double(h + 1);
    const double pen = detail::units(2.5); // the lines' pen hangs this far
    // The level of each line i from -2 to W + 2, looked up per pixel.
    std::vector<QRgb> level(size_t(w + 5));
    for (int i = -2; i <= w + 2; ++i)
        level[size_t(i + 2)] = sheen(std::min(255, step(255, 170, i, w)));
    // The clear oval drawn last covers all but the top right corner: pixels well inside it are
    // cleared whatever the lines left there, so the lines are worked out from its edge on (less
    // two pixels, and one row up, for the edge's antialiasing).
    const double ovalX = w + 5.0, ovalY = h + 5.0;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        const double shift = run * (y + 1);
        const double up = (h - (y - 1)) / ovalY;
        const int from = up < 1 ? std::max(0, int(ovalX * std::sqrt(1 - up * up)) - 3) : 0;
        for (int x = from; x < w; ++x) {
            const double at = x - shift + 0.5;
            const int down = int(at); // towards zero: floor for at >= 0, one over it below 0
            const int i = std::min(w + 2, down - (double(down) > at ? 1 : 0));
            if (i < -2 || x - (i + shift) > pen)
                continue;
            row[x] = level[size_t(i + 2)];
        }
    }
    const double rim = detail::units(6), inside = detail::units(5);
    detail::fillEllipseSource(light, QRectF(-w - rim, -rim, 2.0 * w + 2 * rim, 2.0 * h + 2 * rim),
                              QColor::fromRgba(sheen(119)));
    detail::fillEllipseSource(light, QRectF(-w - inside, -inside, 2.0 * w + 2 * inside, 2.0 * h + 2 * inside),
                              Qt::transparent);
    detail::clearOutsideRoundRect(light, QRect(0, 0, w, h), c);
    return light;
}

QImage gNoteBuild_CreateReflectionTopBottom(int w, int h, int c)
{
    // Ovals 30 deep (in the note's pixels) hanging from the top edge and rising from the bottom edge.
    QImage light = whiteLight(w, h);
    const int deep = detail::pixels(30);
    const std::vector<double> root = ovalColumnRoots(w);
    const std::vector<QRgb> level = sheens(221, 170, deep);
    for (int y = 0; y < h; ++y) {
        const double fromTop = y + 0.5;
        const double fromBottom = h - (y + 0.5);
        if (std::min(fromTop, fromBottom) > deep)
            continue;
        auto *row = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double r = root[size_t(x)];
            if (r <= 0)
                continue;
            const int n = ceilInt(std::min(fromTop, fromBottom) / r);
            if (n > deep)
                continue;
            row[x] = level[size_t(n)];
        }
    }
    detail::clearOutsideRoundRectDouble(light, QRect(0, 0, w, deep), c);
    return light;
}

struct detail::KeptLight
{
    int type, width, height, corner, generation;
    double scale;
    QImage light;
    detail::Spans spans;
    // Its alphas row by row when every pixel is white at its alpha (most lights), else empty.
    std::vector<uchar> alpha;
    // Then also each row's part that is not clear as runs of one alpha (alpha -1: pixel by pixel):
    // a light stretched across the note is one alpha along most of a row.
    struct Run
    {
        int x0, x1, alpha;
    };
    std::vector<Run> runs;
    std::vector<uint32_t> rowStart;
};

namespace {

// Runs this long of one alpha are filled; shorter stretches are blended pixel by pixel (eight a
// step: a fill of a few pixels costs more).
constexpr int kLightRun = 32;

// The runs of each row's part that is not clear, of a white light's alphas.
void lightRuns(detail::KeptLight &k)
{
    if (k.alpha.empty())
        return;
    const int w = k.light.width();
    for (int y = 0; y < k.light.height(); ++y) {
        k.rowStart.push_back(uint32_t(k.runs.size()));
        const uchar *alpha = k.alpha.data() + size_t(y) * size_t(w);
        const int first = k.spans.first[size_t(y)], end = k.spans.end[size_t(y)];
        int pixels = -1; // where a stretch blended pixel by pixel began
        for (int x = first; x < end;) {
            int to = x + 1;
            while (to < end && alpha[to] == alpha[x])
                ++to;
            if (to - x >= kLightRun) {
                if (pixels >= 0)
                    k.runs.push_back({pixels, x, -1});
                pixels = -1;
                k.runs.push_back({x, to, alpha[x]});
            } else if (pixels < 0) {
                pixels = x;
            }
            x = to;
        }
        if (pixels >= 0)
            k.runs.push_back({pixels, end, -1});
    }
    k.rowStart.push_back(uint32_t(k.runs.size()));
}

std::vector<uchar> whiteAlphas(const QImage &light)
{
    if (light.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const int w = light.width();
    std::vector<uchar> alpha(size_t(w) * size_t(light.height()));
    for (int y = 0; y < light.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(light.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint a = row[x] >> 24;
            if (row[x] != a * 0x01010101u)
                return {};
            alpha[size_t(y) * size_t(w) + size_t(x)] = uchar(a);
        }
    }
    return alpha;
}

using detail::KeptLight;

// A light depends on its type, size, corner and scale only: the lights of the last few are kept,
// with the parts of their rows that are not clear, so a build at a size seen before blends only
// those.
std::shared_ptr<const KeptLight> keptLight(int type, const QSize &size, int corner)
{
    constexpr size_t kKept = 6;
    constexpr qsizetype kKeptBytes = 24 * 1024 * 1024;
    thread_local std::vector<std::shared_ptr<const KeptLight>> kept; // the latest last
    const int generation = detail::pictureGeneration();              // the top light is made from pictures
    const auto *found = detail::latestOf(kept, [&](const auto &k) {
        return k->type == type && k->width == size.width() && k->height == size.height() &&
               k->corner == corner && k->generation == generation && k->scale == detail::scale();
    });
    if (!found) {
        QImage light = gNoteBuild_CreateReflection(type, size.width(), size.height(), corner);
        detail::Spans spans = detail::spansOf(light);
        std::vector<uchar> alpha = whiteAlphas(light);
        const auto bytesOf = [](const KeptLight &k) {
            return k.light.sizeInBytes() + qsizetype(k.alpha.size() + k.runs.size() * sizeof(KeptLight::Run));
        };
        qsizetype bytes = light.sizeInBytes() + qsizetype(alpha.size());
        for (const auto &k : kept)
            bytes += bytesOf(*k);
        while (!kept.empty() && (kept.size() >= kKept || bytes > kKeptBytes)) {
            bytes -= bytesOf(*kept.front());
            kept.erase(kept.begin());
        }
        auto made = std::make_shared<KeptLight>(KeptLight{type,
                                                          size.width(),
                                                          size.height(),
                                                          corner,
                                                          generation,
                                                          detail::scale(),
                                                          std::move(light),
                                                          std::move(spans),
                                                          std::move(alpha),
                                                          {},
                                                          {}});
        lightRuns(*made);
        kept.push_back(std::move(made));
    }
    return kept.back();
}

} // namespace

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLET_LIT_WIDE 1
namespace {

// A light pixel c laid over one colour (its channels at 16 bits, the first two and the last two
// pixels of each half): c plus the colour times 255 - its alpha, rounded as over() rounds.
__attribute__((target("avx2"), always_inline)) inline __m256i litOver(__m256i c, __m256i colourLow,
                                                                      __m256i colourHigh)
{
    const __m256i half = _mm256_set1_epi16(0x80);
    // 255 - the alpha in byte 3 of each pixel, spread over the 16-bit channels of the first two
    // and of the last two pixels of each half.
    const __m256i spreadLow = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1,
                                               3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i spreadHigh =
        _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11, -1, 11,
                         -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    const __m256i rest = _mm256_xor_si256(c, _mm256_set1_epi32(-1)); // 255 - each byte
    const __m256i tLow = _mm256_mullo_epi16(colourLow, _mm256_shuffle_epi8(rest, spreadLow));
    const __m256i tHigh = _mm256_mullo_epi16(colourHigh, _mm256_shuffle_epi8(rest, spreadHigh));
    const __m256i low =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(tLow, half), _mm256_srli_epi16(tLow, 8)), 8);
    const __m256i high =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(tHigh, half), _mm256_srli_epi16(tHigh, 8)), 8);
    return _mm256_add_epi32(c, _mm256_packus_epi16(low, high));
}

// Opaque pixels times an opacity (at 16 bits a channel), as timesOpacity: each channel x a / 255
// rounded down, the alpha the opacity.
__attribute__((target("avx2"), always_inline)) inline __m256i timesOne(__m256i c, __m256i opacity)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i by255 = _mm256_set1_epi16(short(0x8081));
    const auto times = [&](__m256i channels) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(channels, opacity), by255), 7);
    };
    c = _mm256_or_si256(c, _mm256_set1_epi32(int(0xff000000u))); // taken as opaque, as timesOpacity does
    return _mm256_packus_epi16(times(_mm256_unpacklo_epi8(c, zero)), times(_mm256_unpackhi_epi8(c, zero)));
}

// The light's pixels from[x0..x1) laid over one colour, eight a step on processors with AVX2
// (picked at run time), made see-through by an opacity below 255 (kSeeThrough: chosen outside the
// loop). Answers where it stopped.
template <bool kSeeThrough>
__attribute__((target("avx2"))) int litWideAs(QRgb *row, const QRgb *from, int x0, int x1, QRgb under,
                                              uint opacity)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(int(under));
    const __m256i colourLow = _mm256_unpacklo_epi8(colour, zero),
                  colourHigh = _mm256_unpackhi_epi8(colour, zero);
    const __m256i seeThrough = _mm256_set1_epi16(short(opacity));
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + x));
        const __m256i lit = litOver(c, colourLow, colourHigh);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(row + x),
                            kSeeThrough ? timesOne(lit, seeThrough) : lit);
    }
    return x;
}

// The same for a white light kept as its alphas alone (a quarter of the memory read): pixel x's
// alpha is alpha[x - shift].
template <bool kSeeThrough>
__attribute__((target("avx2"))) int litWideWhiteAs(QRgb *row, const uchar *alpha, int shift, int x0, int x1,
                                                   QRgb under, uint opacity)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(int(under));
    const __m256i colourLow = _mm256_unpacklo_epi8(colour, zero),
                  colourHigh = _mm256_unpackhi_epi8(colour, zero);
    const __m256i seeThrough = _mm256_set1_epi16(short(opacity));
    // Each pixel's alpha in all four of its bytes: premultiplied white.
    const __m256i white = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4,
                                           4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i a =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(alpha + (x - shift))));
        const __m256i lit = litOver(_mm256_shuffle_epi8(a, white), colourLow, colourHigh);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(row + x),
                            kSeeThrough ? timesOne(lit, seeThrough) : lit);
    }
    return x;
}

int litWide(QRgb *row, const QRgb *from, int x0, int x1, QRgb under, uint opacity)
{
    return opacity == 255 ? litWideAs<false>(row, from, x0, x1, under, opacity)
                          : litWideAs<true>(row, from, x0, x1, under, opacity);
}

int litWideWhite(QRgb *row, const uchar *alpha, int shift, int x0, int x1, QRgb under, uint opacity)
{
    return opacity == 255 ? litWideWhiteAs<false>(row, alpha, shift, x0, x1, under, opacity)
                          : litWideWhiteAs<true>(row, alpha, shift, x0, x1, under, opacity);
}

// A white light kept as its alphas laid over the pixels to[x0..x1), eight a step: each is the
// light pixel plus what is under it times 255 - its alpha, as drawOver blends. Eight clear ones in a
// row are passed over. Pixel x's alpha is alpha[x - shift]; answers where it stopped.
__attribute__((target("avx2"))) int blendWhiteWide(QRgb *to, const uchar *alpha, int shift, int x0, int x1)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i white = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4,
                                           4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    // 255 - the alpha in byte 0 of each pixel, over the 16-bit channels of the first two and of the
    // last two pixels of each half.
    const __m256i spreadLow = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1,
                                               0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8,
                                                -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const __m256i full = _mm256_set1_epi32(255);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(alpha + (x - shift)));
        if (_mm_cvtsi128_si64(eight) == 0)
            continue;
        const __m256i a = _mm256_cvtepu8_epi32(eight);
        const __m256i rest = _mm256_sub_epi32(full, a);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(to + x));
        const __m256i tLow =
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_shuffle_epi8(rest, spreadLow));
        const __m256i tHigh =
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_shuffle_epi8(rest, spreadHigh));
        const __m256i low =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(tLow, half), _mm256_srli_epi16(tLow, 8)), 8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(tHigh, half), _mm256_srli_epi16(tHigh, 8)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + x),
                            _mm256_add_epi32(_mm256_shuffle_epi8(a, white), _mm256_packus_epi16(low, high)));
    }
    return x;
}

bool litWideHere()
{
    static const bool here = __builtin_cpu_supports("avx2");
    return here;
}

} // namespace
#endif

detail::LightRows::LightRows(int type, const QRect &area, int corner)
    : m_light(keptLight(type, area.size(), corner)), m_at(area.topLeft()), m_width(m_light->light.width()),
      m_height(m_light->light.height()), m_first(m_light->spans.first.data()),
      m_end(m_light->spans.end.data())
{
#if defined(QUILLET_LIT_WIDE)
    m_wide = litWideHere();
#endif
}

detail::LightRows::~LightRows() = default;

void detail::LightRows::over(QRgb *row, int y, int x0, int x1) const
{
    if (!span(y, x0, x1))
        return;
    const KeptLight &k = *m_light;
    const int ly = y - m_at.y();
    if (!k.alpha.empty()) {
        // A white light: only its alphas are read.
        const uchar *alpha = k.alpha.data() + size_t(ly) * size_t(k.light.width());
#if defined(QUILLET_LIT_WIDE)
        if (m_wide) {
            for (int x = blendWhiteWide(row, alpha, m_at.x(), x0, x1); x < x1; ++x)
                row[x] = detail::over(uint(alpha[x - m_at.x()]) * 0x01010101u, row[x]);
            return;
        }
#endif
    }
    blendSpan(row, reinterpret_cast<const QRgb *>(k.light.constScanLine(ly)) - m_at.x(), x0, x1);
}

void detail::LightRows::overColour(QRgb *row, int y, int x0, int x1, QRgb under, Same *same,
                                   uint opacity) const
{
    // A pixel as the window takes it.
    const auto seen = [opacity](QRgb v) {
        return opacity == 255 ? v : timesOpacity(v, opacity);
    };
    int l0 = x0, l1 = x1;
    if (!span(y, l0, l1)) {
        if (same)
            *same = {x0, x1, seen(under)};
        else
            fillPixels(row + x0, row + x1, seen(under));
        return;
    }
    const KeptLight &k = *m_light;
    const int ly = y - m_at.y();
    // The longest stretch of one value is told rather than written: the clear parts at either
    // end, or a run of one alpha.
    Same longest{x0, l0, seen(under)};
    if (x1 - l1 > longest.to - longest.from)
        longest = {l1, x1, seen(under)};
    if (same && !k.runs.empty()) {
        for (uint32_t i = k.rowStart[size_t(ly)]; i < k.rowStart[size_t(ly) + 1]; ++i) {
            const KeptLight::Run &run = k.runs[i];
            const int a = std::max(l0, run.x0 + m_at.x()), b = std::min(l1, run.x1 + m_at.x());
            if (run.alpha >= 0 && b - a > longest.to - longest.from)
                longest = {a, b, seen(detail::over(uint(run.alpha) * 0x01010101u, under))};
        }
    }
    if (!same)
        longest = {};
    const auto fill = [&](int a, int b, QRgb value) {
        if (longest.from >= longest.to || b <= longest.from || a >= longest.to) {
            fillPixels(row + a, row + b, value);
            return;
        }
        fillPixels(row + a, row + std::max(a, longest.from), value);
        fillPixels(row + std::min(b, longest.to), row + b, value);
    };
    fill(x0, l0, seen(under));
    fill(l1, x1, seen(under));
    const auto *from = reinterpret_cast<const QRgb *>(k.light.constScanLine(ly)) - m_at.x();
    // What a light pixel of alpha a leaves of the colour under it: the light pixel plus the
    // colour times 255 - a, as drawOver blends it.
    const auto blend = [&](int a, int b) {
        int x = a;
#if defined(QUILLET_LIT_WIDE)
        if (m_wide && !k.alpha.empty()) {
            const uchar *alpha = k.alpha.data() + size_t(ly) * size_t(k.light.width());
            x = litWideWhite(row, alpha, m_at.x(), a, b, under, opacity);
            // The last few as the last eight again: each is worked out from the light and the
            // colour alone, so the ones written twice come out the same.
            if (x < b && b - a >= 8)
                x = litWideWhite(row, alpha, m_at.x(), b - 8, b, under, opacity);
        } else if (m_wide) {
            x = litWide(row, from, a, b, under, opacity);
            if (x < b && b - a >= 8)
                x = litWide(row, from, b - 8, b, under, opacity);
        }
#endif
        for (; x < b; ++x)
            row[x] = seen(detail::over(from[x], under));
    };
    if (k.runs.empty()) {
        blend(l0, l1);
    } else {
        // A white light's runs of one alpha are one colour each.
        for (uint32_t i = k.rowStart[size_t(ly)]; i < k.rowStart[size_t(ly) + 1]; ++i) {
            const KeptLight::Run &run = k.runs[i];
            const int a = std::max(l0, run.x0 + m_at.x()), b = std::min(l1, run.x1 + m_at.x());
            if (a >= b)
                continue;
            if (run.alpha < 0)
                blend(a, b);
            else
                fill(a, b, seen(detail::over(uint(run.alpha) * 0x01010101u, under)));
        }
    }
    if (same)
        *same = longest;
}

void detail::drawLight(QImage &face, int type, const QRect &area, int corner)
{
    const LightRows light(type, area, corner);
    if ((face.format() != QImage::Format_RGB32 && face.format() != QImage::Format_ARGB32_Premultiplied) ||
        light.picture().format() != QImage::Format_ARGB32_Premultiplied) {
        drawOver(face, area.topLeft(), light.picture(), &light.spans());
        return;
    }
    ownPixels(face);
    for (int y = 0; y < face.height(); ++y)
        light.over(reinterpret_cast<QRgb *>(face.scanLine(y)), y, 0, face.width());
}

void detail::fillLit(QImage &face, const QColor &colour, int type, const QRect &area, int corner)
{
    ownBlank(face);
    const LightRows light(type, area, corner);
    if (face.format() != QImage::Format_RGB32 || face.isNull() ||
        light.picture().format() != QImage::Format_ARGB32_Premultiplied) {
        face.fill(colour);
        drawOver(face, area.topLeft(), light.picture(), &light.spans());
        return;
    }
    // One pass: each row is the colour, with the light's part that is not clear laid over it.
    const QRgb under = filled(colour);
    for (int y = 0; y < face.height(); ++y)
        light.overColour(reinterpret_cast<QRgb *>(face.scanLine(y)), y, 0, face.width(), under);
}

const QImage &detail::LightRows::picture() const
{
    return m_light->light;
}

const detail::Spans &detail::LightRows::spans() const
{
    return m_light->spans;
}

} // namespace gNoteBuild

// The window image: a face's colours times the opacity of its mask, row by row (with SSE2, and
// AVX2 where the processor has it).
#include "notes/faces/gNoteBuild.h"

#include "notes/faces/gNoteBuild_p.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#endif

namespace gNoteBuild {

namespace {

// One row of the window image: out may be the face's own row (each pixel is read before it is
// written). Runs of clear and of opaque mask pixels, most of a face, take a short way.
// One window pixel: the face's colour times the opacity of the mask's grey (255 - its lightness).
inline QRgb composed(QRgb c, QRgb g)
{
    return detail::timesOpacity(c, detail::opacityOf(g));
}

#if defined(__SSE2__)
// composed() for four pixels at once, and their four at once where the mask is clear or opaque
// (most of a face); answers how many pixels it did. The channels are multiplied at 16 bits: the
// face's alpha taken as 255 comes out as the opacity itself.
// Also built for processors with AVX2, picked at load time: the same steps in their three-operand
// form need fewer register copies.
__attribute__((target_clones("avx2", "default"))) int composeSteps(const QRgb *face, const QRgb *mask,
                                                                   QRgb *out, int masked)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i white = _mm_set1_epi32(-1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i grey = _mm_set1_epi32(0x00ffffff);
    const __m128i full = _mm_set1_epi32(255);
    const __m128i lowByte = _mm_set1_epi32(0xff);
    const __m128i twoLow = _mm_set1_epi32(0xffff);
    // p / 255 rounded down is p * 0x8081 >> 23 for every p of 16 bits: the same as composed()'s
    // (p + 1 + p / 256) / 256 in three steps instead of five.
    const __m128i by255 = _mm_set1_epi16(short(0x8081));
    // Blue, green and red weigh 5, 16 and 11 of 32 in the lightness.
    const __m128i weights = _mm_setr_epi16(5, 16, 11, 0, 5, 16, 11, 0);
    const auto times = [&](__m128i channels, __m128i alpha) __attribute__((always_inline))
    {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(channels, alpha), by255), 7);
    };
    // Four face pixels times one opacity in every channel (a in each 16-bit lane).
    const auto timesOne = [&](__m128i f, __m128i a) __attribute__((always_inline))
    {
        const __m128i c = _mm_or_si128(f, opaque);
        return _mm_packus_epi16(times(_mm_unpacklo_epi8(c, zero), a), times(_mm_unpackhi_epi8(c, zero), a));
    };
    // The opacity of two pixels, spread over their four channels.
    const auto opacity = [&](__m128i twoMask) {
        const __m128i sums = _mm_madd_epi16(twoMask, weights);
        const __m128i light = _mm_srli_epi32(_mm_add_epi32(sums, _mm_srli_epi64(sums, 32)), 5);
        const __m128i a = _mm_sub_epi32(full, light); // in lanes 0 and 2
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0), 0);
    };
    // A see-through face is mostly one grey over one colour: four pixels like the four before
    // them give the same four (the last ones are never clear, so clear stands for none yet).
    __m128i lastMask = white, lastFace = zero, lastMade = zero;
    const auto general = [&](__m128i m, __m128i f) __attribute__((always_inline))
    {
        const __m128i c = _mm_or_si128(f, opaque);
        // Four greys (red, green and blue alike, most masks): the opacity is 255 - the blue.
        const bool greys =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(m, _mm_srli_epi32(m, 8)), twoLow),
                                              zero)) == 0xffff;
        const __m128i a = _mm_sub_epi32(full, _mm_and_si128(m, lowByte));
        if (greys && _mm_movemask_epi8(_mm_cmpeq_epi32(c, white)) == 0xffff) {
            // Over white every channel is the opacity itself.
            const __m128i two = _mm_or_si128(a, _mm_slli_epi32(a, 8));
            return _mm_or_si128(two, _mm_slli_epi32(two, 16));
        }
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(m, lastMask), _mm_cmpeq_epi32(f, lastFace))) ==
            0xffff)
            return lastMade;
        __m128i low, high;
        if (greys) {
            const __m128i both = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            low = times(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi32(both, both));
            high = times(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi32(both, both));
        } else {
            low = times(_mm_unpacklo_epi8(c, zero), opacity(_mm_unpacklo_epi8(m, zero)));
            high = times(_mm_unpackhi_epi8(c, zero), opacity(_mm_unpackhi_epi8(m, zero)));
        }
        lastMask = m;
        lastFace = f;
        lastMade = _mm_packus_epi16(low, high);
        return lastMade;
    };
    const auto load = [](const QRgb *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    };
    const auto store = [](QRgb *p, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    };
    // Sixteen pixels are looked at together: whether a block is all clear or all opaque is then
    // foreseeable where a mask's grain mixes opaque and grey pixels at random.
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= masked; x += kBlock) {
        __m128i m[4], f[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = load(mask + x + 4 * i);
            f[i] = load(face + x + 4 * i);
        }
        const __m128i all = _mm_and_si128(_mm_and_si128(m[0], m[1]), _mm_and_si128(m[2], m[3]));
        const __m128i any = _mm_or_si128(_mm_or_si128(m[0], m[1]), _mm_or_si128(m[2], m[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, white)) == 0xffff) {
            for (int i = 0; i < 4; ++i)
                store(out + x + 4 * i, zero);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, grey), zero)) == 0xffff) {
            for (int i = 0; i < 4; ++i)
                store(out + x + 4 * i, _mm_or_si128(f[i], opaque));
        } else {
            // Sixteen like the four worked out last (a see-through sheet of one colour) are those.
            __m128i same = _mm_set1_epi32(-1);
            for (int i = 0; i < 4; ++i)
                same = _mm_and_si128(
                    same, _mm_and_si128(_mm_cmpeq_epi32(m[i], lastMask), _mm_cmpeq_epi32(f[i], lastFace)));
            // Sixteen of one grey (a see-through sheet under a light or a picture): one opacity.
            const __m128i first = _mm_shuffle_epi32(m[0], 0);
            const __m128i uniform =
                _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(m[0], first), _mm_cmpeq_epi32(m[1], first)),
                              _mm_and_si128(_mm_cmpeq_epi32(m[2], first), _mm_cmpeq_epi32(m[3], first)));
            const bool oneGrey =
                _mm_movemask_epi8(uniform) == 0xffff &&
                _mm_cvtsi128_si32(_mm_and_si128(_mm_xor_si128(first, _mm_srli_epi32(first, 8)), twoLow)) == 0;
            if (_mm_movemask_epi8(same) == 0xffff) {
                for (int i = 0; i < 4; ++i)
                    store(out + x + 4 * i, lastMade);
            } else if (oneGrey) {
                const __m128i a = _mm_set1_epi16(short(255 - (_mm_cvtsi128_si32(first) & 0xff)));
                for (int i = 0; i < 4; ++i)
                    store(out + x + 4 * i, timesOne(f[i], a));
            } else {
                for (int i = 0; i < 4; ++i)
                    store(out + x + 4 * i, general(m[i], f[i]));
            }
        }
    }
    for (; x + 4 <= masked; x += 4)
        store(out + x, general(load(mask + x), load(face + x)));
    return x;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUILLET_COMPOSE_WIDE 1
// composed() for eight pixels a step on processors with AVX2, picked at run time: a grain mask
// that changes pixel by pixel (the paper, the socks) takes no shortcut, so every step is the
// general one, here without a test per step. Lightness as composed() weighs it, for greys and
// colours alike (r * 11 + g * 16 + b * 5 of a grey v is 32 * v); the division by 255 as above.
__attribute__((target("avx2"))) int composeWide(const QRgb *face, const QRgb *mask, QRgb *out, int masked)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i white = _mm256_set1_epi32(-1);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i grey = _mm256_set1_epi32(0x00ffffff);
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i by255 = _mm256_set1_epi16(short(0x8081));
    const __m256i ones = _mm256_set1_epi16(1);
    // Blue, green, red and the unused alpha byte weigh 5, 16, 11 and 0 (of 32).
    const __m256i weights = _mm256_set1_epi32(0x000b1005);
    // The opacity in byte 0 of each pixel spread over the four 16-bit channels of the first two
    // and of the last two pixels of each half (the halves of a 256-bit register go apart).
    const __m256i spreadLow = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1,
                                               0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8,
                                                -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const auto times = [&](__m256i channels, __m256i alpha) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(channels, alpha), by255), 7);
    };
    const auto general = [&](__m256i m, __m256i f) __attribute__((always_inline, target("avx2")))
    {
        const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(m, weights), ones);
        const __m256i a = _mm256_sub_epi32(full, _mm256_srli_epi32(sums, 5));
        const __m256i c = _mm256_or_si256(f, opaque);
        const __m256i low = times(_mm256_unpacklo_epi8(c, zero), _mm256_shuffle_epi8(a, spreadLow));
        const __m256i high = times(_mm256_unpackhi_epi8(c, zero), _mm256_shuffle_epi8(a, spreadHigh));
        return _mm256_packus_epi16(low, high);
    };
    const auto load = [&](const QRgb *p) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    };
    const auto store = [&](QRgb * p, __m256i v) __attribute__((always_inline, target("avx2")))
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    };
    const auto all = [&](__m256i v) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_movemask_epi8(v) == -1;
    };
    // Sixteen like the sixteen before them (a see-through sheet of one colour) give those again;
    // the last ones are never all clear, so clear stands for none yet.
    __m256i lastMask[2] = {white, white}, lastFace[2] = {zero, zero}, lastMade[2] = {zero, zero};
    constexpr int kBlock = 16;
    int x = 0;
    for (; x + kBlock <= masked; x += kBlock) {
        const __m256i m0 = load(mask + x), m1 = load(mask + x + 8);
        const __m256i f0 = load(face + x), f1 = load(face + x + 8);
        if (all(_mm256_cmpeq_epi32(_mm256_and_si256(m0, m1), white))) {
            store(out + x, zero);
            store(out + x + 8, zero);
        } else if (all(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_or_si256(m0, m1), grey), zero))) {
            store(out + x, _mm256_or_si256(f0, opaque));
            store(out + x + 8, _mm256_or_si256(f1, opaque));
        } else {
            const __m256i same = _mm256_and_si256(
                _mm256_and_si256(_mm256_cmpeq_epi32(m0, lastMask[0]), _mm256_cmpeq_epi32(m1, lastMask[1])),
                _mm256_and_si256(_mm256_cmpeq_epi32(f0, lastFace[0]), _mm256_cmpeq_epi32(f1, lastFace[1])));
            if (!all(same)) {
                lastMask[0] = m0;
                lastMask[1] = m1;
                lastFace[0] = f0;
                lastFace[1] = f1;
                lastMade[0] = general(m0, f0);
                lastMade[1] = general(m1, f1);
            }
            store(out + x, lastMade[0]);
            store(out + x + 8, lastMade[1]);
        }
    }
    for (; x + 8 <= masked; x += 8)
        store(out + x, general(load(mask + x), load(face + x)));
    return x;
}

bool composeWideHere()
{
    static const bool here = __builtin_cpu_supports("avx2");
    return here;
}
#endif
#endif

void composeRow(const QRgb *face, const QRgb *mask, QRgb *out, int masked, int width)
{
    int x = 0;
#if defined(QUILLET_COMPOSE_WIDE)
    x = composeWideHere() ? composeWide(face, mask, out, masked) : composeSteps(face, mask, out, masked);
#elif defined(__SSE2__)
    x = composeSteps(face, mask, out, masked);
#endif
    for (; x < masked; ++x)
        out[x] = composed(face[x], mask[x]);
    if (x < width)
        detail::fillPixels(out + x, out + width, QRgb(0));
}

// Composes into out from face, or from out's own pixels (still the face's) when face is null.
void composeInto(QImage &out, const QImage *face, const QImage &mask)
{
    const QImage m =
        mask.format() == QImage::Format_RGB32 ? mask : mask.convertToFormat(QImage::Format_RGB32);
    const int width = out.width();
    const int masked = std::min(width, m.width());
    for (int y = 0; y < out.height(); ++y) {
        auto *ol = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *fl = face ? reinterpret_cast<const QRgb *>(face->constScanLine(y)) : ol;
        if (y < m.height())
            composeRow(fl, reinterpret_cast<const QRgb *>(m.constScanLine(y)), ol, masked, width);
        else
            detail::fillPixels(ol, ol + width, QRgb(0));
    }
}

#if defined(QUILLET_COMPOSE_WIDE)
// Pixels times their opacities, eight a step on processors with AVX2: each channel x a / 255
// rounded down, the alpha the opacity (the pixels' own alpha taken as 255).
__attribute__((target("avx2"))) int timesWide(QRgb *pixels, const uchar *opacity, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i by255 = _mm256_set1_epi16(short(0x8081));
    const __m256i spreadLow = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1,
                                               0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8,
                                                -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const auto times = [&](__m256i channels, __m256i alpha) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(channels, alpha), by255), 7);
    };
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i a =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(opacity + x)));
        const __m256i c =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + x)), opaque);
        const __m256i low = times(_mm256_unpacklo_epi8(c, zero), _mm256_shuffle_epi8(a, spreadLow));
        const __m256i high = times(_mm256_unpackhi_epi8(c, zero), _mm256_shuffle_epi8(a, spreadHigh));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + x), _mm256_packus_epi16(low, high));
    }
    return x;
}

// Pixels times one opacity, eight a step: as timesWide.
__attribute__((target("avx2"))) int timesOneWide(QRgb *pixels, uint opacity, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i by255 = _mm256_set1_epi16(short(0x8081));
    const __m256i a = _mm256_set1_epi16(short(opacity));
    const auto times = [&](__m256i channels) __attribute__((always_inline, target("avx2")))
    {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(channels, a), by255), 7);
    };
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i c =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + x)), opaque);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(pixels + x),
            _mm256_packus_epi16(times(_mm256_unpacklo_epi8(c, zero)), times(_mm256_unpackhi_epi8(c, zero))));
    }
    return x;
}
#endif

} // namespace

void detail::timesOpacitiesWide(QRgb *pixels, const uchar *opacity, int n)
{
    int x = 0;
#if defined(QUILLET_COMPOSE_WIDE)
    if (composeWideHere())
        x = timesWide(pixels, opacity, n);
#endif
    for (; x < n; ++x)
        pixels[x] = timesOpacity(pixels[x], opacity[x]);
}

void detail::timesOpacityWide(QRgb *pixels, uint opacity, int n)
{
    int x = 0;
#if defined(QUILLET_COMPOSE_WIDE)
    if (composeWideHere())
        x = timesOneWide(pixels, opacity, n);
#endif
#if defined(__SSE2__)
    // Four at once, each channel at 16 bits (the pixels' own alpha taken as 255).
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i by255 = _mm_set1_epi16(short(0x8081));
    const __m128i a = _mm_set1_epi16(short(opacity));
    const auto times = [&](__m128i channels) {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(channels, a), by255), 7);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i c =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + x)), opaque);
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(pixels + x),
            _mm_packus_epi16(times(_mm_unpacklo_epi8(c, zero)), times(_mm_unpackhi_epi8(c, zero))));
    }
#endif
    for (; x < n; ++x)
        pixels[x] = timesOpacity(pixels[x], opacity);
}

QImage gNoteBuild_Compose(const QImage &face, const QImage &mask)
{
    const QImage f =
        face.format() == QImage::Format_RGB32 ? face : face.convertToFormat(QImage::Format_RGB32);
    QImage out = detail::newPicture(f.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(face.devicePixelRatio());
    composeInto(out, &f, mask);
    return out;
}

QImage gNoteBuild_Compose(QImage &&face, const QImage &mask)
{
    // A face nobody else holds becomes the window image in its own memory: no second picture of
    // the window's size is made (and its pages touched) for every build.
    if (face.format() != QImage::Format_RGB32 || !face.isDetached() || &face == &mask)
        return gNoteBuild_Compose(std::as_const(face), mask);
    QImage out = std::move(face);
    // The same 32 bits a pixel: each row is read as the face and rewritten as the window image.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    composeInto(out, nullptr, mask);
    return out;
}

} // namespace gNoteBuild

#pragma once

// The two strips of preset colour pairs beside the background swatches of the theme editor. The
// strip pictures are drawn from this table at build time and a press reads the same table, so the
// picture and the colours a press sets cannot disagree. Header only: the artwork generator
// includes it.
namespace ThemePresetColors {

struct Rgb
{
    int red;
    int green;
    int blue;
};

struct Pair
{
    Rgb top;    // the note colour ("stickycolor")
    Rgb bottom; // the bottom colour ("stickycolorbottom")
};

inline constexpr int kCells = 7;
inline constexpr int kStripWidth = 123;
inline constexpr int kStripHeight = 12;
// Cell k (0 to 6) covers x from cellLeft(k) to cellRight(k) and y from kTop to kBottom, ends included.
inline constexpr int kTop = 2;
inline constexpr int kBottom = 11;
constexpr int cellLeft(int k)
{
    return 2 + 18 * k;
}
constexpr int cellRight(int k)
{
    return 12 + 18 * k;
}

inline constexpr Pair kStrip1[kCells] = {
    {{255, 76, 96}, {255, 24, 59}},     {{255, 191, 46}, {245, 136, 34}}, {{240, 236, 42}, {214, 196, 17}},
    {{157, 232, 40}, {113, 198, 7}},    {{79, 172, 226}, {41, 120, 196}}, {{240, 109, 188}, {209, 43, 143}},
    {{169, 169, 169}, {118, 118, 118}},
};
inline constexpr Pair kStrip2[kCells] = {
    {{131, 155, 255}, {67, 106, 255}},  {{170, 106, 255}, {88, 45, 255}}, {{212, 96, 255}, {169, 40, 232}},
    {{231, 96, 217}, {201, 42, 167}},   {{220, 237, 107}, {177, 205, 0}}, {{160, 221, 248}, {82, 179, 221}},
    {{165, 172, 182}, {165, 172, 182}},
};

// The cell under a press in strip coordinates, or -1.
constexpr int cellAt(int x, int y)
{
    if (y < kTop || y > kBottom)
        return -1;
    for (int k = 0; k < kCells; ++k) {
        if (x >= cellLeft(k) && x <= cellRight(k))
            return k;
    }
    return -1;
}

} // namespace ThemePresetColors

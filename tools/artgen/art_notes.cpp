// Pictures of the note faces: light-effect pieces, torn edges, paper grain, glass, imprint, candy,
// bevel and button balls, the emboss rim, the socks pattern, and the small header icons.
#include "ArtRegistry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

// Rounds to the nearest whole number first and clamps afterwards, so a level function may
// overshoot a little: -3.2 becomes 0 and 254.6 becomes 255.
int clampByte(double v)
{
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Hands back the painter it was given, so a caller can start painting and bind a short reference
// in one line. Callers declare the image before the painter; the painter is then destroyed first
// and ends while its image still exists.
QPainter *begin(QImage &image, QPainter &painter)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    return &painter;
}

// Coverage (0..1) of the pixel (x, y) by a rounded square 0..size with corner radius r: 1 inside,
// 0 outside, fractional along the arc.
double roundedCoverage(double x, double y, double size, double r)
{
    // Moves the pixel's centre to the nearest point of the inner block r..size-r; the distance to
    // that point decides the coverage. With size 41 and r 12, pixel (0, 20) is 11.5 away and gets
    // 12 - 11.5 + 0.5 = 1, while pixel (0, 0) is about 16.3 away and gets 0. r must not exceed
    // half of size, or std::clamp receives crossed bounds.
    const double cx = std::clamp(x + 0.5, r, size - r);
    const double cy = std::clamp(y + 0.5, r, size - r);
    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::clamp(r - d + 0.5, 0.0, 1.0);
}

// Distance of the pixel's centre inward from the edge of that rounded square (negative outside).
double roundedDepth(double x, double y, double size, double r)
{
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double cx = std::clamp(px, r, size - r);
    const double cy = std::clamp(py, r, size - r);
    // Exact comparison works here because clamp returns a value within its bounds unchanged.
    // Inside the inner block the depth is the distance to the nearest side; in the outer band it
    // is r minus the distance to the block, so a pixel centre at 0.5 beside a straight side gives
    // 12 - 11.5 = 0.5.
    if (cx == px && cy == py)
        return std::min({px, py, size - px, size - py});
    return r - std::hypot(px - cx, py - cy);
}

// Turns a level function into an opaque grey picture. qRgb sets alpha to 255, so the premultiplied
// format needs no scaling of the channels.
QImage greyImage(int w, int h, const std::function<double(int, int)> &level)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = clampByte(level(x, y));
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// Every pixel gets the same red, green and blue, and only alpha varies; the alpha of the colour
// argument is ignored. The format must stay non-premultiplied, because the channels are written at
// full strength even where alpha is low.
QImage colourWithAlpha(int w, int h, const QColor &colour, const std::function<double(int, int)> &alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), clampByte(alpha(x, y)));
    }
    return image;
}

// Smooth periodic noise: a sum of a few sine waves with random phases, period n.
struct PeriodicNoise
{
    struct Wave
    {
        // Whole cycles per period. Being an integer is what makes at(t) and at(t + period) equal,
        // so the ends of the profile meet.
        int k;
        double amplitude;
        double phase;
    };
    std::vector<Wave> waves;
    int period;

    // The seed alone decides the phases, so a given seed repeats the same curve. Higher waves get
    // weaker: k = 1 has amplitude 1, k = 2 about 0.54. At least one harmonic is needed, since at()
    // divides by the sum of the amplitudes.
    PeriodicNoise(int periodLength, int harmonics, uint32_t seed) : period(periodLength)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> phase(0, 2 * pi);
        for (int k = 1; k <= harmonics; ++k)
            waves.push_back({k, 1.0 / std::pow(k, 0.9), phase(rng)});
    }
    double at(double t) const
    {
        double v = 0;
        double norm = 0;
        for (const Wave &w : waves) {
            v += w.amplitude * std::sin(2 * pi * w.k * t / period + w.phase);
            norm += w.amplitude;
        }
        return v / norm; // about -1..1
    }
};

// ---- light effect pieces ----

// How far down the sheen reaches in a column, curving up into the outer corner.
double sheenBottom(double fromOuterEdge)
{
    // The reach grows from about 14 px at the outer edge to 34 px at 26 px inward and stays there.
    // The picture is 36 px high, so its last two rows remain fully transparent.
    const double t = std::clamp(fromOuterEdge / 26.0, 0.0, 1.0);
    return 14.0 + 20.0 * std::sin(t * pi / 2);
}

// Fades from almost 150 at the top to 0 at bottom; halfway down the factor is 0.5 to the power
// 1.35, giving about 59. The early return also keeps a negative base away from std::pow, which
// would yield NaN for this exponent.
double sheenAlpha(double y, double bottom)
{
    if (y >= bottom)
        return 0;
    const double t = 1.0 - y / bottom;
    return 150.0 * std::pow(t, 1.35);
}

// Three pieces that join without a step: from column 26 on the left piece has the same 34 px reach
// as the middle one, which passes 40 to get the flat part of the curve. The right piece mirrors
// the left, as its column 39 evaluates to the same 0.5 as the left's column 0.
void drawReflection(ArtContext &ctx)
{
    const int h = 36;
    ctx.savePng(QStringLiteral("reflectionleft.png"), colourWithAlpha(40, h, Qt::white, [](int x, int y) {
                    return sheenAlpha(y + 0.5, sheenBottom(x + 0.5));
                }));
    ctx.savePng(QStringLiteral("reflectionmid.png"), colourWithAlpha(8, h, Qt::white, [](int, int y) {
                    return sheenAlpha(y + 0.5, sheenBottom(40));
                }));
    ctx.savePng(QStringLiteral("reflectionright.png"), colourWithAlpha(40, h, Qt::white, [](int x, int y) {
                    return sheenAlpha(y + 0.5, sheenBottom(40 - x - 0.5));
                }));
}

// ---- torn edges ----

// Depth of the tear (1..6 px) along an edge: broad waves plus fine fibres, from a fixed seed.
std::vector<double> tearProfile(int length, uint32_t seed)
{
    PeriodicNoise broad(length, 60, seed);
    // A second generator with a derived seed, so the jitter does not repeat the random sequence
    // that chose the wave phases.
    std::mt19937 rng(seed * 7 + 1);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    std::vector<double> depth(static_cast<size_t>(length));
    double fibre = 0;
    for (int i = 0; i < length; ++i) {
        // Each step keeps 60 % of the last value, so neighbouring depths stay related instead of
        // jumping freely. The blend cannot leave -1..1, which puts d between 0.7 and 6.3 before
        // the clamp.
        fibre = 0.6 * fibre + 0.4 * jitter(rng); // short, ragged fibres
        const double d = 3.5 + 1.9 * broad.at(i) + 0.9 * fibre;
        // The limits fit the 8 px strips: a depth of at least 1 keeps the outermost pixel fully
        // opaque, and at most 6 leaves the two innermost pixels transparent.
        depth[size_t(i)] = std::clamp(d, 1.0, 6.0);
    }
    return depth;
}

// Opaque white where the paper is torn away (depth cells from the outer edge), soft at the tear.
double tornAlpha(double inward, double depth)
{
    // For a depth of 3.4, cells 0 to 2 are opaque, cell 3 gets 0.4 and so alpha 102, and cell 4 is
    // clear.
    const double a = std::clamp(depth - inward, 0.0, 1.0);
    // The last pixel before the paper fades in, like fibres.
    return 255.0 * a;
}

void drawTornEdges(ArtContext &ctx)
{
    // Each profile must be as long as the side of the picture it serves, because the callbacks
    // index it directly by x or y. Different seeds keep the four edges from looking alike. The
    // bottom and right pictures use 7 - y and 7 - x, so that inward still counts from the outer
    // edge.
    const std::vector<double> top = tearProfile(2560, 11);
    const std::vector<double> bottom = tearProfile(2560, 23);
    const std::vector<double> left = tearProfile(4096, 37);
    const std::vector<double> right = tearProfile(4096, 53);
    ctx.savePng(QStringLiteral("xtorntop.png"), colourWithAlpha(2560, 8, Qt::white, [&](int x, int y) {
                    return tornAlpha(y, top[size_t(x)]);
                }));
    ctx.savePng(QStringLiteral("xtornbottom.png"), colourWithAlpha(2560, 8, Qt::white, [&](int x, int y) {
                    return tornAlpha(7 - y, bottom[size_t(x)]);
                }));
    ctx.savePng(QStringLiteral("xtornleft.png"), colourWithAlpha(8, 4096, Qt::white, [&](int x, int y) {
                    return tornAlpha(x, left[size_t(y)]);
                }));
    ctx.savePng(QStringLiteral("xtornright.png"), colourWithAlpha(8, 4096, Qt::white, [&](int x, int y) {
                    return tornAlpha(7 - x, right[size_t(y)]);
                }));
}

// ---- paper grain ----

void drawPaper(ArtContext &ctx)
{
    constexpr int n = 128;
    // Tileable grain: a periodic value field from random lattice values, smoothly interpolated.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> u(0, 1);
    // Draws from the one shared generator, so the order of the calls is part of the picture. An
    // extra random draw anywhere here changes everything generated after it.
    auto lattice = [&](int cells) {
        std::vector<double> v(size_t(cells * cells));
        for (double &x : v)
            x = u(rng);
        return v;
    };
    // Cells per tile side: 32 gives a grain of 4 px, 8 one of 16 px. The pattern repeats at the
    // tile border because sample() wraps the lattice indices.
    const int cellsA = 32, cellsB = 8;
    const std::vector<double> fine = lattice(cellsA);
    const std::vector<double> coarse = lattice(cellsB);
    auto sample = [](const std::vector<double> &v, int cells, double x, double y) {
        const double fx = x * cells / n, fy = y * cells / n;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        // Wraps both indices, negative ones included. At x = 127 with 32 cells, fx is 31.75, so
        // the right neighbour is index 32, which becomes 0: the last column blends towards the
        // first one.
        auto at = [&](int i, int j) {
            return v[size_t(((j % cells + cells) % cells) * cells + (i % cells + cells) % cells)];
        };
        // Has zero slope at 0 and 1, so the interpolation shows no creases along the lattice
        // lines.
        auto smooth = [](double t) {
            return t * t * (3 - 2 * t);
        };
        const double sx = smooth(tx), sy = smooth(ty);
        const double a = at(x0, y0) * (1 - sx) + at(x0 + 1, y0) * sx;
        const double b = at(x0, y0 + 1) * (1 - sx) + at(x0 + 1, y0 + 1) * sx;
        return a * (1 - sy) + b * sy;
    };
    // Grain without speckle lies between 9 and 27. The speckle has a normal distribution and no
    // fixed limit, which is why the levels are clamped when the picture is written.
    std::vector<double> level(size_t(n * n));
    std::normal_distribution<double> speck(0, 1);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x)
            level[size_t(y * n + x)] =
                9 + 10 * sample(fine, cellsA, x, y) + 8 * sample(coarse, cellsB, x, y) + 1.6 * speck(rng);
    }
    // Faint fibres: short curved strokes that wrap around the tile's edges.
    for (int f = 0; f < 26; ++f) {
        double x = u(rng) * n, y = u(rng) * n;
        double angle = u(rng) * 2 * pi;
        // Between 10 and 31 steps of one pixel each. The angle turns by at most 0.175 radians,
        // about 10 degrees, per step, so strokes bend gently.
        const int length = 10 + int(u(rng) * 22);
        const double strength = 6 + u(rng) * 8;
        for (int s = 0; s < length; ++s) {
            angle += (u(rng) - 0.5) * 0.35;
            x += std::cos(angle);
            y += std::sin(angle);
            // x and y run freely past the tile; only the cell index is wrapped. The second modulo
            // is needed because % keeps the sign in C++: -1 becomes 127.
            const int ix = (int(std::floor(x)) % n + n) % n, iy = (int(std::floor(y)) % n + n) % n;
            double &cell = level[size_t(iy * n + ix)];
            // Rounding down can hit the same cell on successive steps, and strokes can cross, so
            // the brightness adds up; the cap stops it at 40.
            cell = std::min(40.0, cell + strength);
        }
    }
    ctx.savePng(QStringLiteral("paper.png"), greyImage(n, n, [&](int x, int y) {
                    return std::clamp(level[size_t(y * n + x)], 0.0, 40.0);
                }));
}

// ---- ball pictures ----

void drawGlass(ArtContext &ctx)
{
    // size and r are constexpr and used only by value, so the lambda can read them without a
    // capture. size has to match the 41 px picture.
    constexpr double size = 41, r = 12;
    ctx.savePng(QStringLiteral("xglass.png"),
                colourWithAlpha(41, 41, QColor(240, 246, 252), [](int x, int y) {
                    const double cover = roundedCoverage(x, y, size, r);
                    if (cover <= 0)
                        return 0.0;
                    const double depth = roundedDepth(x, y, size, r);
                    double a = 160;
                    // The top highlight: brighter frosting in the upper rows, fading by row 14.
                    if (y < 14)
                        a += 60 * std::pow(1.0 - y / 14.0, 1.5);
                    // The outermost 1.5 px replace whatever the highlight gave. The next band only
                    // raises alpha to 195, so a stronger highlight survives: in row 2 it is about
                    // 208 and stays, while lower down 160 becomes 195.
                    if (depth < 1.5)
                        a = 230; // the rim
                    else if (depth < 3)
                        a = std::max(a, 195.0);
                    return a * cover;
                }));
}

// A dark dent on white: 40 at the rim, rising along a quarter sine to 110 from 20 px deep onwards.
// The final blend moves from white to that level by coverage, so the corners come out as 255 and
// the arc is smooth.
void drawImprint(ArtContext &ctx)
{
    constexpr double size = 41, r = 12;
    ctx.savePng(QStringLiteral("ximprint.png"), greyImage(41, 41, [](int x, int y) {
                    const double cover = roundedCoverage(x, y, size, r);
                    const double depth = roundedDepth(x, y, size, r);
                    double level = 40;
                    if (depth > 2)
                        level = 40 + 70 * std::sin(std::clamp((depth - 2) / 18.0, 0.0, 1.0) * pi / 2);
                    return 255 - (255 - level) * cover;
                }));
}

// A 33 x 33 ball: opaque inside the rounded square, its colour from rim(depth, x, y).
QImage ballPicture(const std::function<QColor(double, int, int)> &rim)
{
    // Coverage goes into alpha alone. The depth is held at 0 or more, so a partly covered pixel
    // whose centre lies just outside the arc takes the outermost rim colour.
    constexpr double size = 33, r = 12;
    QImage image(33, 33, QImage::Format_ARGB32);
    for (int y = 0; y < 33; ++y) {
        for (int x = 0; x < 33; ++x) {
            const double cover = roundedCoverage(x, y, size, r);
            const QColor c = rim(std::max(0.0, roundedDepth(x, y, size, r)), x, y);
            image.setPixel(x, y, qRgba(c.red(), c.green(), c.blue(), clampByte(255 * cover)));
        }
    }
    return image;
}

void drawCandyAndBevel(ArtContext &ctx)
{
    ctx.savePng(QStringLiteral("xcandy.png"), ballPicture([](double depth, int, int y) {
                    // A glossy white rim: soft grey outer line, bright top, a touch cooler below.
                    if (depth < 1.0)
                        return QColor(168, 172, 180);
                    if (depth < 1.8)
                        return QColor(214, 218, 224);
                    // The rim darkens from 255 in the top row to 233 in the bottom row.
                    const double t = y / 32.0;
                    const int v = clampByte(255 - 22 * t);
                    // Stays 0 up to depth 3 and reaches 1 at depth 4, a one pixel change to the
                    // fixed inner grey. In row 16 the rim is 244, so at depth 3.5 the result is
                    // halfway to 238, which is 241.
                    const double inner = std::clamp((depth - 3.0) / 1.0, 0.0, 1.0);
                    // Inside the rim (and at the inner block's corners) the rim's inner colour.
                    const int g = clampByte(v * (1 - inner) + 238 * inner);
                    return QColor(g, g, std::min(255, g + 3));
                }));
    ctx.savePng(QStringLiteral("xbevel.png"), ballPicture([](double depth, int x, int y) {
                    // Light from the top left: which side a rim pixel is on decides its shade.
                    const double lx = (16 - x), ly = (16 - y);
                    // Dividing by 22 rather than 32 saturates the shade before the corners. The
                    // middle of the left side gives 16 / 22, about 0.73, while the top right
                    // corner gives 0, halfway between light and dark.
                    const double facing = std::clamp((lx + ly) / 22.0, -1.0, 1.0); // +1 top-left
                    if (depth < 1.0)
                        return QColor(70, 74, 80);
                    // Ranges from 75 at the bottom right to 245 at the top left.
                    const double base = 160 + 85 * facing;
                    const double inner = std::clamp((depth - 3.0) / 1.0, 0.0, 1.0);
                    const int v = clampByte(base * (1 - inner) + 150 * inner);
                    return QColor(v, v, std::min(255, v + 4));
                }));
}

void drawButton(ArtContext &ctx)
{
    // Dark shows the theme colour, light lets the white face through: a gloss over the top half,
    // a faint light rim at the bottom, plain colour in the middle. Square corners.
    ctx.savePng(QStringLiteral("xbutton.png"), greyImage(41, 41, [](int x, int y) {
                    // Rows that no branch below touches, 20 to 36, keep 0. The gloss falls from
                    // 150 in row 1 to 60 in row 19 and then stops sharply; the bottom rim climbs
                    // from 47 in row 37 to 113 in row 40.
                    double level = 0;
                    if (y >= 1 && y <= 19)
                        level = 150 - 90.0 * (y - 1) / 18.0;
                    else if (y == 0)
                        level = 120;
                    if (y >= 37)
                        level = 25 + 22.0 * (y - 36);
                    // A slight shading toward the sides.
                    const double side = std::min(x, 40 - x);
                    // Added on top of the row's level, so it also lightens the plain middle: 18 in
                    // the outermost column, then 12, then 6.
                    if (side < 3)
                        level += 18 * (3 - side) / 3.0;
                    return level;
                }));
}

// ---- emboss rim ----

// Mask level at depth d (0 at the outer edge) of the 12 px rim; strong = top/left profile.
double embossLevel(double d, double strong)
{
    // Both profiles begin with a dark line of 30 in the first pixel and meet at 218 at depth 12.
    // In between the strong one stays dark further in: at depth 6 it gives about 130, the weak one
    // about 182.
    if (d < 0)
        return 255;
    if (d < 1)
        return 30;
    const double t = std::clamp(1.0 - d / 12.0, 0.0, 1.0);
    const double weak = 218 - 188 * std::pow(t, 2.4);
    const double strongLevel = 218 - 188 * std::pow(t, 1.1);
    return strong * strongLevel + (1 - strong) * weak;
}

void drawEmboss(ArtContext &ctx)
{
    // Corners: centre of the arc at the inner corner of the 12 x 12 square.
    auto corner = [](int cx, int cy, double strongX, double strongY) {
        // cx and cy are in pixels of the 12 x 12 picture; (12, 12) places the centre at the lower
        // right and so draws the top left corner.
        return greyImage(12, 12, [=](int x, int y) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double dist = std::hypot(dx, dy);
            const double d = 12.0 - dist;
            if (d < -0.5)
                return 255.0;
            // The direction from the centre weighs the two adjoining sides, so the profile turns
            // gradually around the corner. In the top right picture, pixels almost straight above
            // the centre use the strong top profile and those almost straight beside it the weak
            // right one, matching the strips they meet.
            const double ax = std::abs(dx) / std::max(dist, 0.001), ay = std::abs(dy) / std::max(dist, 0.001);
            const double strong = (ax * strongX + ay * strongY) / std::max(ax + ay, 0.001);
            // Depth is held at 0 here because embossLevel returns white for negative values, which
            // would thin out the outer line. At d = 0 the level is 30 with coverage 0.5, giving
            // 142.5 before rounding.
            const double level = embossLevel(std::max(d, 0.0), strong);
            const double cover = std::clamp(d + 0.5, 0.0, 1.0);
            return 255 - (255 - level) * cover;
        });
    };
    ctx.savePng(QStringLiteral("xembosstopleft.png"), corner(12, 12, 1, 1));
    ctx.savePng(QStringLiteral("xembosstopright.png"), corner(0, 12, 0, 1));
    ctx.savePng(QStringLiteral("xembossbottomleft.png"), corner(12, 0, 1, 0));
    ctx.savePng(QStringLiteral("xembossbottomright.png"), corner(0, 0, 0, 0));
    // One pixel is enough along the edge, as the level depends only on depth. The bottom and right
    // strips count from 11.5 downwards, because their outer edge is the last row or column.
    ctx.savePng(QStringLiteral("xembosstop.png"),
                greyImage(1, 12, [](int, int y) { return embossLevel(y + 0.5, 1); }));
    ctx.savePng(QStringLiteral("xembossbottom.png"),
                greyImage(1, 12, [](int, int y) { return embossLevel(11.5 - y, 0); }));
    ctx.savePng(QStringLiteral("xembossleft.png"),
                greyImage(12, 1, [](int x, int) { return embossLevel(x + 0.5, 1); }));
    ctx.savePng(QStringLiteral("xembossright.png"),
                greyImage(12, 1, [](int x, int) { return embossLevel(11.5 - x, 0); }));
}

// ---- socks ----

void drawSocks(ArtContext &ctx)
{
    constexpr int n = 32;
    ctx.savePng(QStringLiteral("socks.png"), greyImage(n, n, [](int x, int y) {
                    // Supersampled so the diamond edges and the diagonals are smooth yet seamless.
                    double sum = 0;
                    // Sixteen samples per pixel, centred in a 4 x 4 grid; the sum is divided by 16
                    // at the end.
                    for (int sy = 0; sy < 4; ++sy) {
                        for (int sx = 0; sx < 4; ++sx) {
                            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                            // The diamond reaches the middle of each tile side, so neighbouring
                            // tiles touch at their points. Inside it is 0, outside 70.
                            double level = std::abs(px - 16) + std::abs(py - 16) <= 16 ? 0 : 70;
                            // Thin diagonals through the diamonds' centres, wrapping at the tile edge.
                            const double d1 = std::fmod(px - py + 64, 32.0);
                            // This sum is never negative, whereas px - py can approach -32; the
                            // added 64 above keeps fmod's result positive without moving the
                            // lines.
                            const double d2 = std::fmod(px + py, 32.0);
                            // Distance to the nearest line in either direction, so a line also
                            // continues from the far side of the tile. It is measured along an
                            // axis: 0.55 here is about 0.39 px across the line.
                            const double near1 = std::min(d1, 32 - d1), near2 = std::min(d2, 32 - d2);
                            if (near1 < 0.55 || near2 < 0.55)
                                level = 150;
                            sum += level;
                        }
                    }
                    return sum / 16;
                }));
}

// ---- header icons ----

const QColor outline(40, 40, 48, 220);

// The origin at the top centre lets bell() tilt the shape about its handle. The handle reaches
// down to 1.8 and overlaps the dome, which starts at 1.6; simplified() returns a path without
// crossing edges.
QPainterPath bellPath()
{
    // A bell 9 wide and 9 high with its top at (0, 0): handle, dome, flared lip and clapper.
    QPainterPath bell;
    bell.addEllipse(QPointF(0, 0.9), 0.9, 0.9);
    QPainterPath dome;
    dome.moveTo(-1.4, 1.6);
    dome.cubicTo(-3.4, 1.9, -3.3, 5.0, -3.6, 6.0);
    dome.cubicTo(-3.8, 6.6, -4.4, 6.8, -4.5, 7.4);
    dome.lineTo(4.5, 7.4);
    dome.cubicTo(4.4, 6.8, 3.8, 6.6, 3.6, 6.0);
    dome.cubicTo(3.3, 5.0, 3.4, 1.9, 1.4, 1.6);
    dome.closeSubpath();
    bell.addPath(dome);
    bell.addEllipse(QPointF(0, 8.4), 1.1, 0.9);
    return bell.simplified();
}

QImage bell(bool ringing, bool white)
{
    QImage image = newArgbImage(12, 10);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    QTransform t;
    // Qt applies the call made last to the points first, so the bell is rotated about its own top
    // and then moved to (6, 0.4). Swapping the two calls would swing it about the picture's
    // corner.
    t.translate(6, 0.4);
    if (ringing)
        t.rotate(-14);
    const QPainterPath path = t.map(bellPath());
    if (white) {
        p.setPen(QPen(outline, 0.7));
        QLinearGradient shine(3, 0, 9, 0);
        shine.setColorAt(0, QColor(255, 255, 255));
        shine.setColorAt(1, QColor(225, 228, 235));
        p.setBrush(shine);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 210));
    }
    p.drawPath(path);
    if (ringing) {
        // Short arcs on both sides: the bell is ringing.
        p.setBrush(Qt::NoBrush);
        p.setPen(
            QPen(white ? QColor(255, 255, 255) : QColor(0, 0, 0, 210), 0.9, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(-1.2, 2.0, 4, 5), 120 * 16, 120 * 16);
        p.drawArc(QRectF(9.2, 2.6, 4, 5), -60 * 16, 120 * 16);
    }
    return image;
}

QImage dotBlue()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // The light centre lies up and left of the disc's centre (8, 8). The far side of the 4.5 px
    // disc is exactly 7 px from it, so the darkest colour lands on the lower right edge.
    QRadialGradient g(QPointF(6.5, 6), 7);
    g.setColorAt(0, QColor(140, 200, 255));
    g.setColorAt(0.6, QColor(30, 120, 240));
    g.setColorAt(1, QColor(10, 70, 190));
    p.setPen(QPen(QColor(10, 40, 110, 230), 0.9));
    p.setBrush(g);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QRectF(5.5, 4.6, 4, 2.4));
    return image;
}

QImage lockIcon()
{
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    // Shackle.
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice: 3.2 wide in the dark colour, then 1.6 in light grey, leaving
    // a 0.8 px outline on each side.
    p.setPen(QPen(outline, 3.2, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shackle;
    shackle.moveTo(5, 8);
    shackle.lineTo(5, 5.5);
    // Starts at the left end (5, 5.5); the negative sweep goes clockwise over the top to (11,
    // 5.5).
    shackle.arcTo(QRectF(5, 2, 6, 7), 180, -180);
    shackle.lineTo(11, 8);
    p.drawPath(shackle);
    p.setPen(QPen(QColor(205, 208, 214), 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    // Body.
    QLinearGradient body(0, 7, 0, 15);
    body.setColorAt(0, QColor(250, 214, 90));
    body.setColorAt(1, QColor(205, 150, 30));
    p.setPen(QPen(outline, 0.9));
    p.setBrush(body);
    // Painted after the shackle, whose ends at y = 8 disappear under the body's top edge at 7.5.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 10));
    p.drawEllipse(QPointF(8, 10.6), 1.1, 1.1);
    p.drawRect(QRectF(7.5, 11, 1, 2.2));
    return image;
}

QImage iconSubserver()
{
    // A small server tower beside a local-network wave: the sub-server on this network.
    QImage image = newArgbImage(16, 16);
    QPainter painter;
    QPainter &p = *begin(image, painter);
    QLinearGradient body(2, 0, 12, 0);
    body.setColorAt(0, QColor(150, 160, 175));
    body.setColorAt(1, QColor(95, 105, 120));
    p.setPen(QPen(outline, 0.9));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.5, 1.5, 8, 13), 1.5, 1.5);
    p.setPen(QPen(QColor(235, 240, 248), 1.0));
    for (double y : {4.5, 7.0, 9.5})
        p.drawLine(QPointF(5, y), QPointF(10, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 220, 110));
    p.drawEllipse(QPointF(9.2, 12.3), 0.9, 0.9);
    // Painted last, so the green ball covers the tower's lower right edge. It starts at x = 10.5,
    // just right of the small light, which ends at 10.1.
    QRadialGradient dot(QPointF(12.5, 12), 3.5);
    dot.setColorAt(0, QColor(140, 220, 120));
    dot.setColorAt(1, QColor(40, 150, 60));
    p.setPen(QPen(outline, 0.8));
    p.setBrush(dot);
    p.drawEllipse(QRectF(10.5, 10.0, 5, 5));
    return image;
}

void drawIcons(ArtContext &ctx)
{
    // Pictures with "set" in their name get the upright bell, the other two the tilted one with
    // arcs.
    ctx.savePng(QStringLiteral("alarmblack.png"), bell(true, false));
    ctx.savePng(QStringLiteral("alarmwhite.png"), bell(true, true));
    ctx.savePng(QStringLiteral("alarmblackset.png"), bell(false, false));
    ctx.savePng(QStringLiteral("alarmwhiteset.png"), bell(false, true));
    ctx.savePng(QStringLiteral("dotblue.png"), dotBlue());
    ctx.savePng(QStringLiteral("lock.png"), lockIcon());
    ctx.savePng(QStringLiteral("tbiconsubserver.png"), iconSubserver());
}

// The order of these calls does not affect the pictures: each function builds its own images, and
// those using random numbers create their own generators with fixed seeds, so no state passes
// between them.
void drawNoteArt(ArtContext &ctx)
{
    drawReflection(ctx);
    drawTornEdges(ctx);
    drawPaper(ctx);
    drawGlass(ctx);
    drawImprint(ctx);
    drawCandyAndBevel(ctx);
    drawButton(ctx);
    drawEmboss(ctx);
    drawSocks(ctx);
    drawIcons(ctx);
}

// Constructed during static initialisation and the only reference to drawNoteArt, which has
// internal linkage; without this object nothing could reach the drawing code above.
const ArtRegistrar notes("note faces", drawNoteArt);

} // namespace

// Drawing helpers the face builders share (not part of the renderer's interface).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class QPainter;
class cNote;
class cTheme;

namespace gNoteBuild {
struct HeaderDates;
struct StickyType;
} // namespace gNoteBuild

namespace gNoteBuild::detail {

// Sets the pixels [to, end) to one value: a long run through the C library's wide fill (which
// takes the widest stores the processor has), a short one sixteen bytes a store (at the
// optimisation level the program is built with, the compiler's own loop for std::fill writes one
// pixel a step).
inline void fillPixels(QRgb *to, QRgb *end, QRgb value)
{
    static_assert(sizeof(wchar_t) == sizeof(QRgb), "a wide character holds a pixel");
    const std::ptrdiff_t n = end - to;
    if (n <= 4) {
        // An edge's few pixels.
        if (n > 0)
            to[0] = value;
        if (n > 1)
            to[1] = value;
        if (n > 2)
            to[2] = value;
        if (n > 3)
            to[3] = value;
        return;
    }
    if (n >= 32) {
        std::wmemset(reinterpret_cast<wchar_t *>(to), wchar_t(value), size_t(n));
        return;
    }
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(value));
    for (; end - to >= 8; to += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 4), v);
    }
    for (; end - to >= 4; to += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
#endif
    for (; to < end; ++to)
        *to = value;
}

// In a list of kept things, the latest last: the one match accepts, looked for from the latest
// and made the latest; null when none is.
template <typename T, typename Match> T *latestOf(std::vector<T> &kept, Match &&match)
{
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (!match(*it))
            continue;
        const auto found = std::prev(it.base());
        std::rotate(found, found + 1, kept.end());
        return &kept.back();
    }
    return nullptr;
}
// Made kept as the latest, the earliest let go while more than most are kept or they hold more
// than mostBytes (each says its bytes()).
template <typename T>
const std::shared_ptr<const T> &keepLatest(std::vector<std::shared_ptr<const T>> &kept,
                                           std::shared_ptr<const T> made, size_t most, size_t mostBytes)
{
    size_t bytes = made->bytes();
    for (const auto &k : kept)
        bytes += k->bytes();
    while (!kept.empty() && (kept.size() >= most || bytes > mostBytes)) {
        bytes -= kept.front()->bytes();
        kept.erase(kept.begin());
    }
    kept.push_back(std::move(made));
    return kept.back();
}

// The opacity a mask pixel gives the window image: 255 - its lightness (red, green and blue weigh
// 11, 16 and 5 of 32): black opaque, white clear.
inline uint opacityOf(QRgb mask)
{
    return 255 - (((mask >> 16) & 0xffu) * 11 + ((mask >> 8) & 0xffu) * 16 + (mask & 0xffu) * 5) / 32;
}
// A window pixel: the face's colour c times opacity a, each channel x / 255 rounded down as
// (x + 1 + x / 256) / 256 (exact for opaque and clear too), its alpha a.
inline QRgb timesOpacity(QRgb c, uint a)
{
    uint rb = (c & 0x00ff00ffu) * a;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint green = ((c >> 8) & 0xffu) * a;
    green = (green + 1 + (green >> 8)) >> 8;
    return (a << 24) | rb | (green << 8);
}
// x * a / 255 per channel, rounded as QPainter's blending rounds it.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}
// A premultiplied colour painted with a coverage over a pixel, as a painter paints a shape's edge.
inline QRgb coverOver(QRgb colour, uint cover, QRgb under)
{
    return cover == 255 ? colour : byteMul(colour, cover) + byteMul(under, 255 - cover);
}
// Face pixels made window pixels in place: each times its own opacity, or all times one.
void timesOpacitiesWide(QRgb *pixels, const uchar *opacity, int n);
void timesOpacityWide(QRgb *pixels, uint opacity, int n);
inline void timesOpacities(QRgb *pixels, const uchar *opacity, int n)
{
    if (n >= 8) {
        timesOpacitiesWide(pixels, opacity, n);
        return;
    }
    for (int x = 0; x < n; ++x)
        pixels[x] = timesOpacity(pixels[x], opacity[x]);
}
inline void timesOpacity(QRgb *pixels, uint opacity, int n)
{
    if (n >= 8) {
        timesOpacityWide(pixels, opacity, n);
        return;
    }
    for (int x = 0; x < n; ++x)
        pixels[x] = timesOpacity(pixels[x], opacity);
}

// The scale of the build under way: how many of the pictures' pixels make one pixel of the note
// (the device pixel ratio of the screen the face is for, 1.5 at a scale of 150 %). The builders
// draw in the pictures' own pixels, every length of the note's geometry scaled by it; the dispatch
// sets it for a build, and it is 1 outside one.
double scale();
class ScaleScope
{
public:
    explicit ScaleScope(double scale);
    ~ScaleScope();
    ScaleScope(const ScaleScope &) = delete;
    ScaleScope &operator=(const ScaleScope &) = delete;

private:
    double m_before;
};
// A length of the note's geometry in the pictures' pixels, as it is (units) and rounded (pixels).
inline double units(double length)
{
    return length * scale();
}
inline int pixels(double length)
{
    return qRound(length * scale());
}
// The rows [top, bottom) a band of the note's geometry from y, height high, covers: at least one.
struct Band
{
    int top, bottom;
};
inline Band band(double y, double height = 1)
{
    const int top = pixels(y);
    return {top, std::max(top + 1, pixels(y + height))};
}
// A note's face drawn row by row: what a builder paints into its face picture, one row at a time,
// so that the window image is made from it in one pass over its pixels (and the face picture
// alike). Every pixel written is opaque (RGB32). A stretch of a row that is one value may be left
// unwritten and told instead: the window image takes it as one value too (one opacity of the
// mask over it gives one window pixel value).
struct Same
{
    int from = 0, to = 0; // empty when from >= to
    QRgb value = 0;
    // Keeps only the part of it within [a, b), writing the rest of it into row.
    void narrow(QRgb *row, int a, int b);
};
class LayeredRows;
class FaceRows
{
public:
    virtual ~FaceRows() = default;
    // The face as layers, where it is made of them.
    virtual const LayeredRows *layered() const { return nullptr; }
    // Writes the pixels [x0, x1) of row y of the face into row (indexed from the row's start), but
    // for the stretch told in same (within [x0, x1); empty as it comes).
    virtual void row(int y, int x0, int x1, QRgb *row, Same &same) const = 0;
    // Whether row y (> 0) is row y - 1 again, pixel for pixel.
    virtual bool sameAsAbove(int y) const
    {
        (void)y;
        return false;
    }
};
// The face picture (RGB32) of a size, drawn from its rows.
QImage facePicture(const FaceRows &rows, const QSize &size);

// How a sticky type draws a face: its face row by row (null where a theme asks for what only its
// picture builder draws) and its mask painted into a white mask of the face's size. The window
// image is made from both; notes whose masks agree share one mask, worked out once.
struct FaceParts
{
    std::unique_ptr<FaceRows> (*face)(const cTheme &theme, const cNote &note, const QSize &size);
    void (*mask)(QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered);
};
// The sticky type a theme's face is drawn as: its own, or for a type of none of them the default
// theme's ("Aqua", logged once per type).
const StickyType &drawnType(const cTheme &theme);
// The parts of each sticky type.
namespace parts {
extern const FaceParts aqua, bevel, border, button, candy, color, emboss, empty, glass, imprint, leopard,
    list, notepaper, paper, picture, socks, stripes;
}
// The parts of a sticky type by its name in kStickyTypes.
const FaceParts &facePartsOf(const char *type);
// Rows read from a face drawn as a whole picture (RGB32), where a theme asks for a painter.
std::unique_ptr<FaceRows> pictureRows(QImage face);
// Parts more than one type shares: a face of the theme's colour, the same with the theme's light
// over it (none when collapsed or unlit), and the rounded outline with the header's separator.
std::unique_ptr<FaceRows> oneColourFace(const cTheme &theme, const cNote &note, const QSize &size);
std::unique_ptr<FaceRows> litFace(const cTheme &theme, const cNote &note, const QSize &size);
void outlineMask(QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered);
// A face and mask from those parts, as the builders hand them back.
void buildFromParts(const FaceParts &parts, QImage &face, QImage &mask, const cTheme &theme,
                    const cNote &note, bool mouseIsEntered);

// The rows of the vertical two-colour blend fillGradient fills over h rows.
class Gradient
{
public:
    Gradient(const QColor &top, const QColor &bottom, int h);
    QRgb at(int y) const { return m_rows[size_t(y)]; }

private:
    std::vector<QRgb> m_rows;
};

// The rows of gNoteBuild_SplitBall's picture of a ball picture at a size: the ball's centre pixel
// stretched over the middle, its edges over the sides and its corners in the corners.
class BallRows
{
public:
    BallRows(const QImage &source, int width, int height);
    // Writes the pixels [x0, x1) of row y to to[0, x1 - x0); the centre's pixels in [hole0, hole1)
    // are left as they are (what covers them there is drawn by the caller).
    void row(int y, int x0, int x1, QRgb *to, int hole0 = 0, int hole1 = 0) const;
    // The stretch [from, to) of every row that is one value (its middle, between the ends); empty
    // where the pieces are not plain copies.
    int middleFrom() const { return m_stand.isNull() ? m_middle0 : 0; }
    int middleTo() const { return m_stand.isNull() ? m_middle1 : 0; }
    bool isNull() const { return m_source.isNull(); }
    // Whether every row is one value between its two ends, each (source width - 1) / 2 wide.
    bool plain() const { return m_stand.isNull(); }
    // Pixel x of row y.
    QRgb pixel(int y, int x) const;
    // Whether row y (> 0) is row y - 1 again (between the top and bottom ends).
    bool sameAsAbove(int y) const;

private:
    struct Piece
    {
        QRect from, to, area; // area: to within the picture
    };
    // Rows that the same pieces are drawn on: along them, stretches each of one piece (or of the
    // centre, piece -1), left to right; same when every piece is stretched from one row of the ball.
    struct Stretch
    {
        int x0, x1, piece;
    };
    struct Band
    {
        std::vector<Stretch> stretches;
        bool same;
    };
    const QRgb *sourceRow(const Piece &piece, int y) const;
    std::vector<Band> m_bands;
    std::vector<uchar> m_bandOfRow;   // the band of each row
    std::vector<uchar> m_sameAsAbove; // per row
    QImage m_source;                  // RGB32
    QImage m_stand;                   // the whole picture where the pieces are not plain copies
    QSize m_size;                     // the picture's
    QRgb m_centre = 0;                // opaque
    int m_middle0 = 0, m_middle1 = 0;
    std::vector<Piece> m_pieces;
};

// The rows of a ball picture at a size, laid out once and kept for the pictures and sizes of the
// last few builds.
std::shared_ptr<const BallRows> ballRowsOf(const QImage &source, int width, int height);

// A white picture of a size at a device pixel ratio, shared as gNoteBuild_NewFace shares it.
QImage blankPicture(const QSize &size, double ratio);
// The picture at ratio: the white one of that ratio for a white one, else the picture itself
// told its ratio (a picture of its own is not copied for that).
void setRatio(QImage &image, double ratio);

// A picture of a size and format whose pixels are as they come: the caller writes every one. Its
// memory is kept for the next build once it is let go.
QImage newPicture(const QSize &size, QImage::Format format);
// Gives image pixels of its own, of its size and format, for a builder that then draws over every
// one of them: a fresh picture still shared with the white one is not copied first.
void ownBlank(QImage &image);
// Gives image pixels of its own with what it shows, before anything draws on it (what QImage's own
// copy on write would do, in memory that is kept for the next build).
void ownPixels(QImage &image);
// Whether image is one of the white pictures gNoteBuild_NewFace hands out.
bool isBlank(const QImage &image);
// A resource picture through the current picture source, at the build's scale (smoothly scaled
// and kept; a picture of an odd width or height keeps its middle pixel); null when there is none.
QImage picture(const QString &name, int kind);
// Counts the changes of the picture source: what was made from its pictures is made again.
int pictureGeneration();
// Says once per run and name that a face picture is missing.
void reportMissing(const QString &name);

// How an antialiased shape covers the pixels of a picture of a size: runs of one coverage per
// row, as QPainter's rasterizer finds them, and where each row's runs begin. A shape is
// rasterized once per size and kept; each build then only fills its runs (most of a face is one
// long full run per row).
struct Shape
{
    enum Kind
    {
        RoundRect,
        Ring,
        Outside,
        OutsideDouble,
        Ellipse
    };
    Kind kind = RoundRect;
    QRectF rect;
    double arc = 0;
    double pen = 0;
    QSize size;
    bool operator==(const Shape &) const = default;
};
struct CoverRun
{
    int y, x, length;
    uint cover; // 1..255
};
struct Coverage
{
    std::vector<CoverRun> runs;
    std::vector<uint32_t> rowStart; // row y's runs are [rowStart[y], rowStart[y + 1])
    // Per row, the longest stretch between runs (the inside of a ring): [gapFrom, gapTo).
    std::vector<int> gapFrom, gapTo;
    // Per row, whether its runs are the row above's again.
    std::vector<uchar> sameAsAbove;
    // Works out the gaps and the rows like the one above, once the runs are in.
    void finish(int width);
    // The first full run of row y: [from, to), empty when there is none.
    void fullRun(int y, int &from, int &to) const;
};
std::shared_ptr<const Coverage> coverageOf(const Shape &shape);
// The rectangles' pixels in a picture of a size, fully covered (kept per rectangles and size);
// their gaps are not worked out.
std::shared_ptr<const Coverage> rectsCoverage(const std::vector<QRect> &rects, const QSize &size);
// What painting colour (premultiplied, opaque) through the shape does to the pixels [x0, x1) of
// row y (indexed from the row's start): its full runs take the colour, the others are mixed with
// what is there by their coverage, as fillRoundRect paints a picture.
void paintRow(QRgb *row, int y, int x0, int x1, const Coverage &shape, QRgb colour);
// The same where the row is colour under (one value) beneath the shape: the row is written once.
void paintRowOver(QRgb *row, int y, int x0, int x1, const Coverage &shape, QRgb colour, QRgb under);
// A colour as a painter fills it into a 32-bit picture (premultiplied).
QRgb premultiplied(const QColor &colour);
// A colour as QImage::fill writes it into an RGB32 picture.
QRgb filled(const QColor &colour);

// The rounded rectangle of the old drawing model: corner arcs w x h are radii w/2, h/2.
QPainterPath roundRect(const QRectF &r, double arcWidth, double arcHeight);
// Fills it antialiased, for smooth corners.
void fillRoundRect(QImage &image, const QRectF &r, double arc, const QColor &colour);
// Several filled one over another, in order, as fillRoundRect fills them (what the last one
// covers fully is written once).
struct RoundFill
{
    QRectF rect;
    double arc;
    QColor colour;
};
void fillRoundRects(QImage &image, const std::vector<RoundFill> &fills);
// The outline of a rounded rectangle with an n-pixel pen: the n pixels just inside it.
void strokeRoundRectInside(QImage &image, const QRectF &r, double arc, double pen, const QColor &colour);
// Fills it antialiased with a picture repeated from the top-left corner.
void fillTiledRoundRect(QImage &image, const QRectF &r, double arc, const QImage &tile);
// An antialiased oval that replaces what is under it (the Source composition mode).
void fillEllipseSource(QImage &image, const QRectF &r, const QColor &colour);
// Alpha 0 outside one or two rounded rectangles of an ARGB picture.
void clearOutsideRoundRect(QImage &image, const QRect &r, int arc);
void clearOutsideRoundRectDouble(QImage &image, const QRect &r, int arc);
// The vertical two-colour blend over the whole image.
void fillGradient(QImage &image, const QColor &top, const QColor &bottom);
// A premultiplied colour laid over a pixel (QPainter's SourceOver).
inline QRgb over(QRgb colour, QRgb under)
{
    return colour + byteMul(under, qAlpha(~colour));
}
// The columns [first, end) of each row of a picture outside of which the row is clear.
struct Spans
{
    std::vector<int> first, end;
};
Spans spansOf(const QImage &picture);
// Blends the premultiplied pixels from[x0..x1) over to[x0..x1) (QPainter's SourceOver).
void blendSpan(QRgb *to, const QRgb *from, int x0, int x1);
// Draws a premultiplied picture over the image (QPainter's SourceOver); with spans, the picture's
// own (spansOf), only the parts of its rows that are not clear are looked at.
void drawOver(QImage &image, const QPoint &at, const QImage &picture, const Spans *spans = nullptr);
// Puts the part from of a picture in place of the part to of image (QPainter's Source mode, no
// smoothing), stretched where from is one pixel wide or high.
void copyPiece(QImage &image, const QRect &to, const QImage &picture, const QRect &from);
// gNoteBuild_SplitBall, leaving the pixels of hole as they come: the caller covers them.
QImage splitBallAround(const QImage &source, int width, int height, const QRect &hole);
// The light effect of a type (gNoteBuild_CreateReflection) for an area of a face and a corner,
// laid over the face's rows (kept per type, size, corner and scale).
struct KeptLight;
class LightRows
{
public:
    LightRows(int type, const QRect &area, int corner);
    ~LightRows();
    // Lays the light over the pixels [x0, x1) of row y of the face.
    void over(QRgb *row, int y, int x0, int x1) const;
    // Writes the pixels [x0, x1) of row y as the light laid over one colour: the row is the colour
    // where the light is clear. With same, its longest stretch of one value is told there instead
    // of written. With an opacity below 255, each pixel as the window takes it, made see-through
    // by it (timesOpacity), in the same pass.
    void overColour(QRgb *row, int y, int x0, int x1, QRgb under, Same *same = nullptr,
                    uint opacity = 255) const;
    // Whether the light is clear all along row y.
    bool clearAt(int y) const
    {
        int x0 = 0, x1 = std::numeric_limits<int>::max();
        return !span(y, x0, x1);
    }
    const QImage &picture() const;
    const Spans &spans() const;
    // Narrows [x0, x1) to the part of row y the light is not clear in; false when none is.
    bool span(int y, int &x0, int &x1) const
    {
        const int ly = y - m_at.y();
        if (ly < 0 || ly >= m_height)
            return false;
        x0 = std::max({x0, m_at.x(), m_first[ly] + m_at.x()});
        x1 = std::min({x1, m_at.x() + m_width, m_end[ly] + m_at.x()});
        return x0 < x1;
    }

private:
    std::shared_ptr<const KeptLight> m_light;
    QPoint m_at;
    bool m_wide = false;
    // The light's size and the parts of its rows that are not clear.
    int m_width = 0, m_height = 0;
    const int *m_first = nullptr, *m_end = nullptr;
};
// A face of layers: a colour per row (or one for every row), shapes of one colour each painted over
// it in order, and a light between them (the shapes below it and those above it). Along a row the
// light leaves clear, the face is the shapes' runs of one coverage each: the window image takes it
// run by run, one value each (laid out once for a mask and the shapes' sizes).
class LayeredRows final : public FaceRows
{
public:
    struct Layer
    {
        std::shared_ptr<const Coverage> cover;
        QRgb colour; // premultiplied, opaque
    };
    QRgb colour = 0;                                 // of every row, unless
    std::shared_ptr<const std::vector<QRgb>> perRow; // one per row
    std::vector<Layer> below, above;
    std::optional<LightRows> light;

    QRgb baseAt(int y) const { return perRow ? (*perRow)[size_t(y)] : colour; }
    // The light's part of row y that is not clear, within [x0, x1); false when there is none.
    bool lit(int y, int &x0, int &x1) const;
    const LayeredRows *layered() const override { return this; }
    void row(int y, int x0, int x1, QRgb *row, Same &same) const override;
    bool sameAsAbove(int y) const override;
};
// A face of one colour, or one colour per row.
std::unique_ptr<LayeredRows> colourRows(QRgb colour);
std::unique_ptr<LayeredRows> colourRows(std::shared_ptr<const std::vector<QRgb>> perRow);
std::unique_ptr<LayeredRows> colourRows(std::vector<QRgb> perRow);
// The rows of the vertical two-colour blend fillGradient fills over h rows, kept for the last
// few colours and heights.
std::shared_ptr<const std::vector<QRgb>> gradientRows(const QColor &top, const QColor &bottom, int h);

// The light effect of a type (gNoteBuild_CreateReflection) drawn over area of the face.
void drawLight(QImage &face, int type, const QRect &area, int corner);
// The face filled with a colour and that light drawn over it, in one pass.
void fillLit(QImage &face, const QColor &colour, int type, const QRect &area, int corner);
// An aliased 1-pixel line, both end points drawn.
void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour);
// The level rows [rows.top, rows.bottom) from x1 to x2 (both drawn), as lines.
void rows(QPainter &p, int x1, int x2, Band rows, const QColor &colour);
// Draws a picture: one with transparency composites over, an opaque one is copied.
void drawPicture(QPainter &p, int x, int y, const QImage &picture);

QFont pixelFont(const QString &family, int size, bool bold, bool italic);
QString screenFont();
// A stored date text as the header shows it in width pixels of font: the longest whole form that fits.
QString dateText(const QString &sqlDateTime, const QFont &font, int width);
int maxCharInWidth(int width, const QString &text, const QFont &font);
int fontHeight(const QFont &font);

// What drawing a note's text takes besides the theme and the note: the fonts and the pictures it
// shows, gathered on the GUI thread (the screen font is a preference, the pictures come from caches).
// The first body line's baseline, as gNoteBuild_Layout places it (no text measured).
int bodyBaseline(const cTheme &theme, const cNote &note);

struct TextLook
{
    QFont sender;
    QFont small; // the date rows
    QFont body;
    QImage alarmBlack, alarmWhite, origin, dot, lock;
    QString created, modified; // the date rows' texts
};
// For a face of a width; the dates from kept where they still serve (made afresh without it).
TextLook textLook(const cTheme &theme, const cNote &note, bool alarming, int width, HeaderDates *kept);
// Header and body as gNoteBuild_DrawText draws them, on any thread: the body is laid out here and
// kept nowhere; nothing shared is touched but what look holds.
void drawTextAlone(QPainter &g, const cTheme &theme, const cNote &note, int width, int bodyHeight,
                   const TextLook &look);

} // namespace gNoteBuild::detail

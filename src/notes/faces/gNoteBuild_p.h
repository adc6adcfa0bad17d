// Drawing helpers the face builders share (not part of the renderer's interface).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class QPainter;
class cNote;
class cTheme;

namespace gNoteBuild {
struct HeaderDates;
}

namespace gNoteBuild::detail {

// Sets the pixels [to, end) to one value, sixteen bytes a store: at the optimisation level the
// program is built with, the compiler's own loop for std::fill writes one pixel a step.
inline void fillPixels(QRgb *to, QRgb *end, QRgb value)
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(value));
    for (; end - to >= 16; to += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 4), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 12), v);
    }
    for (; end - to >= 4; to += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), v);
#endif
    for (; to < end; ++to)
        *to = value;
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
QRgb over(QRgb colour, QRgb under);
// The columns [first, end) of each row of a picture outside of which the row is clear.
struct Spans
{
    std::vector<int> first, end;
};
Spans spansOf(const QImage &picture);
// Draws a premultiplied picture over the image (QPainter's SourceOver); with spans, the picture's
// own (spansOf), only the parts of its rows that are not clear are looked at.
void drawOver(QImage &image, const QPoint &at, const QImage &picture, const Spans *spans = nullptr);
// Puts the part from of a picture in place of the part to of image (QPainter's Source mode, no
// smoothing), stretched where from is one pixel wide or high.
void copyPiece(QImage &image, const QRect &to, const QImage &picture, const QRect &from);
// gNoteBuild_SplitBall, leaving the pixels of hole as they come: the caller covers them.
QImage splitBallAround(const QImage &source, int width, int height, const QRect &hole);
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

// What every face builder shares: the dispatch by sticky type, the header height and layout, the
// header separator, the header and body text, the window image, and the drawing helpers.
#include "notes/faces/gNoteBuild.h"
#include "common/LogCategories.h"

#include "common/BundleResources.h"
#include "shell/gApp.h"
#include "common/RecentList.h"
#include "common/WorkerChunks.h"
#include "common/gGraph.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"
#include "notes/faces/gNoteBuild_p.h"

#include <algorithm>

#include <QDateTime>
#include <QFontMetricsF>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QSet>
#include <QHash>
#include <QTextLayout>

#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#endif

namespace gNoteBuild {

struct BodyKey
{
    QString message;
    QString font;
    int wrapWidth = 0;
    int maxHeight = 0;
    bool operator==(const BodyKey &) const = default;
};

size_t qHash(const BodyKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.message, key.font, key.wrapWidth, key.maxHeight);
}

// The laid-out beginning of a note's body: enough lines to fill the height it was made for.
struct BodyLayout
{
    BodyKey key; // what it was laid out for
    QTextLayout layout;
    QString text;   // what the layout holds: the text's beginning, ready for wrapping
    int shown = 0;  // lines that fit the height
    bool cut = false;
    int height = 0;
};

namespace {

const QString kZeroDate = QStringLiteral("0000-00-00 00:00:00");

QImage resourcePicture(const QString &name, int kind)
{
    // A missing picture is told apart here: the builders draw a stand-in shape for some of them.
    // The bundle is built into the program, so whether it holds a name is asked once.
    static QHash<QString, bool> held;
    auto known = held.constFind(name);
    if (known == held.cend())
        known = held.insert(name, !BundleResources::resourcePath(name).isEmpty());
    if (!*known)
        return {};
    return gGraph::gGraphBundlePNG2Picture(name, kind);
}

PictureSource &pictureSource()
{
    static PictureSource source;
    return source;
}

bool isType(const cTheme &theme, const char *type)
{
    return theme.stickytype.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

// Header visibility conditions 2 to 5.
bool senderShown(const cTheme &t, const cNote &n)
{
    return t.headerrecipientshow && !n.From.isEmpty();
}
bool createdShown(const cTheme &t, const cNote &n)
{
    return t.headerdatecreatedshow && n.DateCreated.compare(kZeroDate, Qt::CaseInsensitive) != 0;
}
bool modifiedShown(const cTheme &t, const cNote &n)
{
    return t.headerdatemodifiedshow && n.DateModified.compare(kZeroDate, Qt::CaseInsensitive) != 0;
}
bool alarmShown(const cTheme &t, const cNote &n)
{
    return t.headeralarmshow && n.AlarmActive;
}

bool headerShows(const cTheme &t, const cNote &n)
{
    return t.headershow && (t.headericonshow || senderShown(t, n) || createdShown(t, n) ||
                            modifiedShown(t, n) || alarmShown(t, n));
}

QFont bodyFont(const cTheme &theme)
{
    return detail::pixelFont(theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic);
}


// The first beginning of a text that is laid out; it doubles until the height is filled.
constexpr qsizetype kFirstPart = 4096;
// Layouts kept for the next paint: a rebuild draws a note's text twice, and a hover or an alarm
// rebuilds it again.
constexpr qsizetype kCachedLayouts = 16;

// Lays out part (the text's first characters) and counts the lines that fit maxHeight. True when
// those lines are the whole text's own: the part is all of it, or two more lines follow them.
bool layoutPart(BodyLayout &body, const QString &message, qsizetype part, const QFont &font, int wrapWidth,
                int maxHeight)
{
    const bool whole = part >= message.size();
    QString text = gText::gTextLineFeeds(whole ? message : message.left(part));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    body.text = gText::gTextBreakableRuns(text);
    body.layout.setText(body.text);
    body.layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    body.layout.setTextOption(option);
    body.layout.setCacheEnabled(true);
    body.layout.beginLayout();
    qreal top = 0;
    qreal firstTop = 0;
    qreal bottom = 0;
    int fitting = 0;
    int beyond = 0;
    for (QTextLine line = body.layout.createLine(); line.isValid(); line = body.layout.createLine()) {
        line.setLineWidth(std::max(1, wrapWidth));
        if (fitting == 0 && beyond == 0) {
            top = -line.ascent();
            firstTop = top;
        }
        line.setPosition(QPointF(0, top));
        top += line.height();
        if (beyond == 0 && (fitting == 0 || top - firstTop <= maxHeight)) {
            ++fitting;
            bottom = top;
        } else if (++beyond == 2) {
            break;
        }
    }
    body.layout.endLayout();
    body.shown = fitting;
    body.cut = beyond > 0;
    body.height = fitting == 0 ? 0 : int(std::ceil(bottom - firstTop));
    return whole || beyond == 2;
}

// The body of a note laid out as far as maxHeight reaches. Only a beginning of the text is laid
// out, twice as long at each try, so the work follows what is shown, never the whole text.
RecentList<std::shared_ptr<const BodyLayout>> &layoutCache()
{
    static RecentList<std::shared_ptr<const BodyLayout>> cache(kCachedLayouts);
    return cache;
}

// Whether a layout draws a body as one made for key would.
bool serves(const BodyLayout &laid, const BodyKey &key)
{
    // A whole text that fitted its height fits any taller one the same way: the note's height
    // is worked out within the screen's height, then the text drawn within the note's.
    const BodyKey &known = laid.key;
    const bool fitsAsWell = !laid.cut && laid.height <= key.maxHeight;
    return known == key
           || (fitsAsWell && known.wrapWidth == key.wrapWidth && known.font == key.font
               && known.message == key.message);
}

std::shared_ptr<const BodyLayout> keptLayout(const BodyKey &key)
{
    const auto *found = layoutCache().find([&](const auto &laid) { return serves(*laid, key); });
    return found ? *found : nullptr;
}

// The body font's key, worked out again only when the theme's body font differs from the last one
// asked for (every note of a theme asks at its height and at its drawing).
QString bodyFontKey(const cTheme &theme)
{
    struct Last
    {
        QString family;
        int size = 0;
        bool bold = false;
        bool italic = false;
        QString key;
    };
    thread_local Last last;
    if (last.key.isEmpty() || last.family != theme.bodyfont || last.size != theme.bodyfontsize
        || last.bold != theme.bodyfontbold || last.italic != theme.bodyfontitalic)
        last = {theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic, bodyFont(theme).key()};
    return last.key;
}

// Lays out as much of message as fills key's height: only a beginning of the text, twice as long
// at each try, so the work follows what is shown, never the whole text. Touches nothing shared:
// worker threads measure with it too.
void layOut(BodyLayout &body, const QString &message, const QFont &font)
{
    for (qsizetype part = kFirstPart;; part *= 2) {
        // A part never ends between the two halves of a character.
        qsizetype end = std::min(part, message.size());
        if (end < message.size() && end > 0 && message.at(end - 1).isHighSurrogate())
            --end;
        if (layoutPart(body, message, end, font, body.key.wrapWidth, body.key.maxHeight))
            break;
    }
}

// A layout kept for key, else a new one, kept for the next paint.
std::shared_ptr<const BodyLayout> bodyLayoutFor(const BodyKey &key, const QFont &font)
{
    if (auto found = keptLayout(key))
        return found;
    auto body = std::make_shared<BodyLayout>();
    body->key = key;
    layOut(*body, key.message, font);
    layoutCache().keep(body);
    return body;
}

std::shared_ptr<const BodyLayout> bodyLayout(const cTheme &theme, const cNote &note, int wrapWidth, int maxHeight,
                                             const BodyHold &held = {})
{
    const BodyKey key{note.Message, bodyFontKey(theme), wrapWidth, std::max(maxHeight, 1)};
    if (held && serves(*held, key))
        return held;
    if (auto found = keptLayout(key))
        return found;
    return bodyLayoutFor(key, bodyFont(theme));
}

// The extents measured, a few numbers each: the sizes worked out for placement before the windows
// open are what the windows work out again, and need no second layout.
QHash<BodyKey, BodyExtent> &measuredBodies()
{
    static QHash<BodyKey, BodyExtent> measured;
    return measured;
}

void keepMeasured(BodyKey key, const BodyExtent &extent)
{
    constexpr qsizetype kMeasured = 8192;
    QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (measured.size() >= kMeasured)
        measured.clear();
    measured.insert(std::move(key), extent);
}

BodyKey keyOf(const BodyMeasure &measure)
{
    return {measure.message, measure.fontKey, measure.wrapWidth, measure.maxHeight};
}

// The last shown line of a cut body: its text with "…" at the end, within the wrap width.
void drawCutLine(QPainter &g, const BodyLayout &body, const QTextLine &line, const QPointF &origin,
                 const QFont &font, int wrapWidth)
{
    QString text = gText::gTextWithoutRunBreaks(body.text.mid(line.textStart(), line.textLength()));
    text.remove(QChar::LineSeparator);
    const QString ellipsis(QChar(0x2026));
    const QFontMetricsF metrics(font);
    QString shown = metrics.elidedText(text, Qt::ElideRight, wrapWidth - metrics.horizontalAdvance(ellipsis));
    if (!shown.endsWith(ellipsis))
        shown += ellipsis;
    g.setFont(font);
    g.drawText(origin + QPointF(line.x(), line.y() + line.ascent()), shown);
}

} // namespace

namespace {

int &pictureGenerationOf()
{
    static int generation = 0;
    return generation;
}

} // namespace

PictureSource gNoteBuild_SetPictureSource(PictureSource source)
{
    PictureSource previous = pictureSource();
    pictureSource() = std::move(source);
    ++pictureGenerationOf();
    return previous;
}

int detail::pictureGeneration()
{
    return pictureGenerationOf();
}

// ---- helpers ----

namespace detail {

QImage picture(const QString &name, int kind)
{
    if (pictureSource())
        return pictureSource()(name, kind);
    return resourcePicture(name, kind);
}

void reportMissing(const QString &name)
{
    static QSet<QString> reported;
    if (reported.contains(name))
        return;
    reported.insert(name);
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("Note faces: the picture ") + name +
                   QStringLiteral(" is missing; the face is drawn without it"));
}

QPainterPath roundRect(const QRectF &r, double arcWidth, double arcHeight)
{
    QPainterPath path;
    path.addRoundedRect(r, arcWidth / 2, arcHeight / 2, Qt::AbsoluteSize);
    return path;
}

namespace {

// How an antialiased shape covers the pixels of a picture of a size: runs of one coverage per
// row, as QPainter's rasterizer finds them. A shape is rasterized once per size and kept; each
// build then only fills its runs (most of a face is one long full run per row).
struct Run
{
    int y, x, length;
    uint cover; // 1..255
};

struct Shape
{
    enum Kind { RoundRect, Ring, Outside, OutsideDouble, Ellipse };
    Kind kind = RoundRect;
    QRectF rect;
    double arc = 0;
    int pen = 0;
    QSize size;
    bool operator==(const Shape &) const = default;
};

QPainterPath pathOf(const Shape &shape)
{
    switch (shape.kind) {
    case Shape::RoundRect:
        return roundRect(shape.rect, shape.arc, shape.arc);
    case Shape::Ring: {
        QPainterPath ring = roundRect(shape.rect, shape.arc, shape.arc);
        const double inner = std::max(0.0, shape.arc - 2.0 * shape.pen);
        const int pen = shape.pen;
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

std::vector<Run> rasterize(const Shape &shape)
{
    // The shape in opaque white over nothing: each pixel's alpha is its coverage.
    QImage cover(shape.size, QImage::Format_ARGB32_Premultiplied);
    cover.fill(Qt::transparent);
    {
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillPath(pathOf(shape), Qt::white);
    }
    std::vector<Run> runs;
    for (int y = 0; y < cover.height(); ++y) {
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
    return runs;
}

const std::vector<Run> &runsOf(const Shape &shape)
{
    struct Kept
    {
        Shape shape;
        std::shared_ptr<const std::vector<Run>> runs;
    };
    // A face uses a few shapes; a handful of sizes and themes are built again and again.
    thread_local RecentList<Kept> kept(32);
    if (const Kept *found = kept.find([&](const Kept &k) { return k.shape == shape; }))
        return *found->runs;
    return *kept.keep({shape, std::make_shared<const std::vector<Run>>(rasterize(shape))}).runs;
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

// A colour as QPainter blends it into 32-bit pixels (premultiplied at 16 bits a channel).
QRgb premultiplied(const QColor &colour)
{
    return qPremultiply(colour.rgba64()).toArgb32();
}

// Whether paintShape stands in for QPainter here: a 32-bit picture of the shape's size, and an
// opaque colour unless it replaces.
bool paintable(const QImage &image, const QColor &colour, bool replaces)
{
    return writable(image) && !image.isNull() && (replaces || colour.alpha() == 255);
}

} // namespace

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
    const std::vector<Run> &last = runsOf({Shape::RoundRect, fills.back().rect, fills.back().arc, 0, image.size()});
    std::vector<int> coverFrom(size_t(image.height()), 0), coverTo(size_t(image.height()), 0);
    for (const Run &run : last) {
        if (run.cover == 255 && coverFrom[size_t(run.y)] == coverTo[size_t(run.y)]) {
            coverFrom[size_t(run.y)] = run.x;
            coverTo[size_t(run.y)] = run.x + run.length;
        }
    }
    for (size_t i = 0; i + 1 < fills.size(); ++i) {
        const std::vector<Run> &runs = runsOf({Shape::RoundRect, fills[i].rect, fills[i].arc, 0, image.size()});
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

void strokeRoundRectInside(QImage &image, const QRectF &r, double arc, int pen, const QColor &colour)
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
    // Row y of H is top and bottom mixed y : H - y, each channel cut to a whole number, as the
    // row-by-row gradient of the graphics helpers has it; every pixel is written.
    ownBlank(image);
    const int h = image.height(), w = image.width();
    const auto mix = [h](int from, int to, int y) {
        const double toWeight = h > 0 ? double(y) / h : 0.0;
        const double fromWeight = h > 0 ? double(h - y) / h : 1.0;
        return int(std::trunc(fromWeight * from + toWeight * to));
    };
    for (int y = 0; y < h; ++y) {
        const QRgb c = qRgb(mix(top.red(), bottom.red(), y), mix(top.green(), bottom.green(), y),
                            mix(top.blue(), bottom.blue(), y));
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        fillPixels(row, row + w, c);
    }
}

namespace {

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

} // namespace

QRgb over(QRgb colour, QRgb under)
{
    return colour + byteMul(under, qAlpha(~colour));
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
    const bool plain = image.format() == QImage::Format_RGB32
                       && (picture.format() == QImage::Format_RGB32
                           || picture.format() == QImage::Format_ARGB32_Premultiplied)
                       && picture.rect().contains(from) && (from.width() == 1 || from.width() == to.width())
                       && (from.height() == 1 || from.height() == to.height());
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
        else
            for (int x = area.left(); x <= area.right(); ++x)
                out[x] = in[from.x() + x - to.x()] | 0xff000000u;
    }
}

void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour)
{
    // A level line of an opaque colour straight into the pixels of a plain picture: the painter
    // draws it pixel by pixel the long way, slower than a whole face.
    if (y1 == y2 && colour.alpha() == 255 && p.device() && p.device()->devType() == QInternal::Image
        && p.transform().isIdentity() && !p.hasClipping() && p.opacity() == 1.0
        && p.compositionMode() == QPainter::CompositionMode_SourceOver) {
        auto *image = static_cast<QImage *>(p.device());
        if (writable(*image) && image->isDetached() && y1 >= 0 && y1 < image->height()) {
            const int from = std::max(0, std::min(x1, x2)), to = std::min(image->width() - 1, std::max(x1, x2));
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

void drawPicture(QPainter &p, int x, int y, const QImage &picture)
{
    p.save();
    p.setCompositionMode(picture.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                   : QPainter::CompositionMode_Source);
    p.drawImage(x, y, picture);
    p.restore();
}

QFont pixelFont(const QString &family, int size, bool bold, bool italic)
{
    return gGraph::gGraphFont(family, std::max(1, size), bold, italic, false);
}

QString screenFont()
{
    return gWindow::gPrefScreenFont();
}

QString dateText(const QString &sqlDateTime)
{
    return gWindow::gDate2Local(sqlDateTime, 13);
}

int maxCharInWidth(int width, const QString &text, const QFont &font)
{
    return gGraph::gGraphMaxCharInWidth(width, text, font.family(), font.pixelSize(), font.bold(),
                                        font.italic(), font.underline());
}

int fontHeight(const QFont &font)
{
    return gGraph::gGraphFontHeight(font.family(), font.pixelSize(), font.bold(), font.italic(),
                                    font.underline());
}

} // namespace detail

// ---- dispatch ----

bool gNoteBuildFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    using Builder = void (*)(QImage &, QImage &, const cTheme &, const cNote &);
    static const struct
    {
        const char *type;
        Builder builder;
    } table[] = {
        {"Aqua", gNoteBuildAqua},       {"Bevel", gNoteBuildBevel},
        {"Border", gNoteBuildBorder},   {"Button", gNoteBuildButton},
        {"Candy", gNoteBuildCandy},     {"Color", gNoteBuildColor},
        {"Emboss", gNoteBuildEmboss},   {"Empty", nullptr},
        {"Glass", gNoteBuildGlass},     {"Imprint", gNoteBuildImprint},
        {"Leopard", gNoteBuildLeopard}, {"List", gNoteBuildList},
        {"Note", gNoteBuildNotepaper},  {"Paper", gNoteBuildPaper},
        {"Picture", gNoteBuildPicture}, {"Socks", gNoteBuildSocks},
        {"Stripes", gNoteBuildStripes},
    };
    for (const auto &row : table) {
        if (!isType(theme, row.type))
            continue;
        if (row.builder)
            row.builder(face, mask, theme, note);
        else
            gNoteBuildEmpty(face, mask, theme, note, mouseIsEntered);
        return true;
    }
    // A type this program does not know (a damaged or newer themes file, a theme from elsewhere)
    // would leave an invisible window that no click reaches: it gets the default theme's face.
    static QSet<QString> reported;
    const QString type = theme.stickytype.toLower();
    if (!reported.contains(type)) {
        reported.insert(type);
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("Note faces: the sticky type \"") + theme.stickytype +
                       QStringLiteral("\" is unknown; its notes are drawn as \"Aqua\""));
    }
    gNoteBuildAqua(face, mask, theme, note);
    return false;
}

namespace {

// Every field of the theme, so that a theme edited in place builds anew.
QString themeSignature(const cTheme &t)
{
    QString key;
    key.reserve(256);
    const auto add = [&key](const QString &text) {
        key += text;
        key += QChar(0x1f);
    };
    const auto flag = [&add](bool on) { add(on ? QStringLiteral("1") : QStringLiteral("0")); };
    const auto number = [&add](qint64 n) { add(QString::number(n)); };
    const auto colour = [&number](const QColor &c) { number(qint64(c.rgba64())); };
    add(t.stickytype);
    flag(t.stickyresizable);
    number(t.stickydefwidth);
    colour(t.stickycolor);
    colour(t.stickycolortop);
    colour(t.stickycolorbottom);
    number(t.stickybrightness);
    flag(t.stickypuzzleeffect);
    flag(t.stickyscalewidth);
    flag(t.stickyscaleheight);
    add(t.stickypicturepath);
    flag(t.stickyshadow);
    number(t.stickytransparancy);
    flag(t.stickyplaysound);
    add(t.stickysound);
    flag(t.stickytornedges);
    flag(t.stickyborder);
    colour(t.stickybordercolor);
    flag(t.stickylighteffect);
    add(t.bodyfont);
    number(t.bodyfontsize);
    flag(t.bodyfontbold);
    flag(t.bodyfontitalic);
    colour(t.bodyfontcolor);
    flag(t.headershow);
    flag(t.headerrecipientshow);
    colour(t.headerrecipientcolor);
    flag(t.headerdatecreatedshow);
    colour(t.headerdatecreatedcolor);
    flag(t.headerdatemodifiedshow);
    colour(t.headerdatemodifiedcolor);
    flag(t.headericonshow);
    flag(t.headeralarmshow);
    flag(t.headerseparatorshow);
    add(t.headerseparatortype);
    number(t.stickylighteffecttype);
    return key;
}

} // namespace

bool gNoteBuildFaceShared(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    if (isType(theme, "Picture") || face.size() != mask.size())
        return gNoteBuildFace(face, mask, theme, note, mouseIsEntered);
    struct Built
    {
        QString key;
        QImage face, mask;
        bool known = true;
    };
    // The faces built last, the latest first; a handful covers the themes and sizes on a desktop.
    static RecentList<Built> built(8);
    QString key = themeSignature(theme);
    key += QStringLiteral("%1x%2/%3/%4/%5")
               .arg(face.width())
               .arg(face.height())
               .arg(gNoteBuild_HeaderHeight(&theme, &note))
               .arg(note.Collapsed ? 1 : 0)
               .arg(isType(theme, "Empty") && mouseIsEntered ? 1 : 0);
    if (const Built *found = built.find([&](const Built &b) { return b.key == key; })) {
        face = found->face;
        mask = found->mask;
        return found->known;
    }
    const bool known = gNoteBuildFace(face, mask, theme, note, mouseIsEntered);
    built.keep({key, face, mask, known});
    return known;
}

namespace {

struct Blank
{
    QSize size;
    QImage image;
};

RecentList<Blank> &blankPictures()
{
    thread_local RecentList<Blank> blanks(4);
    return blanks;
}

} // namespace

bool detail::isBlank(const QImage &image)
{
    const qint64 key = image.cacheKey();
    return blankPictures().find([&](const Blank &b) { return b.image.cacheKey() == key; }) != nullptr;
}

QImage gNoteBuild_NewFace(int width, int height)
{
    // A copy of one white picture per size: a face that a shared build replaces costs nothing, and
    // a builder that draws detaches its own copy.
    RecentList<Blank> &blanks = blankPictures();
    const QSize size(std::max(1, width), std::max(1, height));
    if (const Blank *found = blanks.find([&](const Blank &b) { return b.size == size; }))
        return found->image;
    QImage face(size, QImage::Format_RGB32);
    face.fill(Qt::white);
    blanks.keep({size, face});
    return face;
}

QImage gNoteBuild_NewMask(int width, int height)
{
    return gNoteBuild_NewFace(width, height);
}

namespace {

// One row of the window image: out may be the face's own row (each pixel is read before it is
// written). Runs of clear and of opaque mask pixels, most of a face, take a short way.
// One window pixel: the face's colour times the opacity of the mask's grey (255 - its lightness),
// red and blue in one multiplication, each channel x / 255 rounded down as (x + 1 + x / 256) / 256.
// Exact for white (clear) and black (opaque) too.
inline QRgb composed(QRgb c, QRgb g)
{
    const uint a = 255 - (((g >> 16) & 0xffu) * 11 + ((g >> 8) & 0xffu) * 16 + (g & 0xffu) * 5) / 32;
    uint rb = (c & 0x00ff00ffu) * a;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint green = ((c >> 8) & 0xffu) * a;
    green = (green + 1 + (green >> 8)) >> 8;
    return (a << 24) | rb | (green << 8);
}

#if defined(__SSE2__)
// composed() for four pixels at once, and their four at once where the mask is clear or opaque
// (most of a face); answers how many pixels it did. The channels are multiplied at 16 bits: the
// face's alpha taken as 255 comes out as the opacity itself.
// Also built for processors with AVX2, picked at load time: the same steps in their three-operand
// form need fewer register copies.
__attribute__((target_clones("avx2", "default"))) int composeSteps(const QRgb *face, const QRgb *mask, QRgb *out,
                                                                    int masked)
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
    const auto times = [&](__m128i channels, __m128i alpha) __attribute__((always_inline)) {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(channels, alpha), by255), 7);
    };
    // Four face pixels times one opacity in every channel (a in each 16-bit lane).
    const auto timesOne = [&](__m128i f, __m128i a) __attribute__((always_inline)) {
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
    const auto general = [&](__m128i m, __m128i f) __attribute__((always_inline)) {
        const __m128i c = _mm_or_si128(f, opaque);
        // Four greys (red, green and blue alike, most masks): the opacity is 255 - the blue.
        const bool greys =
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(m, _mm_srli_epi32(m, 8)), twoLow), zero))
            == 0xffff;
        const __m128i a = _mm_sub_epi32(full, _mm_and_si128(m, lowByte));
        if (greys && _mm_movemask_epi8(_mm_cmpeq_epi32(c, white)) == 0xffff) {
            // Over white every channel is the opacity itself.
            const __m128i two = _mm_or_si128(a, _mm_slli_epi32(a, 8));
            return _mm_or_si128(two, _mm_slli_epi32(two, 16));
        }
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(m, lastMask), _mm_cmpeq_epi32(f, lastFace))) == 0xffff)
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
    const auto load = [](const QRgb *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const auto store = [](QRgb *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); };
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
                same = _mm_and_si128(same, _mm_and_si128(_mm_cmpeq_epi32(m[i], lastMask), _mm_cmpeq_epi32(f[i], lastFace)));
            // Sixteen of one grey (a see-through sheet under a light or a picture): one opacity.
            const __m128i first = _mm_shuffle_epi32(m[0], 0);
            const __m128i uniform =
                _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(m[0], first), _mm_cmpeq_epi32(m[1], first)),
                              _mm_and_si128(_mm_cmpeq_epi32(m[2], first), _mm_cmpeq_epi32(m[3], first)));
            const bool oneGrey =
                _mm_movemask_epi8(uniform) == 0xffff
                && _mm_cvtsi128_si32(_mm_and_si128(_mm_xor_si128(first, _mm_srli_epi32(first, 8)), twoLow)) == 0;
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
    const __m256i spreadLow = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1, 0, -1, 0, -1, 0,
                                               -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8,
                                                -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
    const auto times = [&](__m256i channels, __m256i alpha) __attribute__((always_inline, target("avx2"))) {
        return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(channels, alpha), by255), 7);
    };
    const auto general = [&](__m256i m, __m256i f) __attribute__((always_inline, target("avx2"))) {
        const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(m, weights), ones);
        const __m256i a = _mm256_sub_epi32(full, _mm256_srli_epi32(sums, 5));
        const __m256i c = _mm256_or_si256(f, opaque);
        const __m256i low = times(_mm256_unpacklo_epi8(c, zero), _mm256_shuffle_epi8(a, spreadLow));
        const __m256i high = times(_mm256_unpackhi_epi8(c, zero), _mm256_shuffle_epi8(a, spreadHigh));
        return _mm256_packus_epi16(low, high);
    };
    const auto load = [&](const QRgb *p) __attribute__((always_inline, target("avx2"))) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); };
    const auto store = [&](QRgb *p, __m256i v) __attribute__((always_inline, target("avx2"))) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); };
    const auto all = [&](__m256i v) __attribute__((always_inline, target("avx2"))) { return _mm256_movemask_epi8(v) == -1; };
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
            const __m256i same =
                _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(m0, lastMask[0]), _mm256_cmpeq_epi32(m1, lastMask[1])),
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
    const QImage m = mask.format() == QImage::Format_RGB32 ? mask : mask.convertToFormat(QImage::Format_RGB32);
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

} // namespace

QImage gNoteBuild_Compose(const QImage &face, const QImage &mask)
{
    const QImage f = face.format() == QImage::Format_RGB32 ? face : face.convertToFormat(QImage::Format_RGB32);
    QImage out = detail::newPicture(f.size(), QImage::Format_ARGB32_Premultiplied);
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

// ---- header ----

int gNoteBuild_HeaderHeight(const cTheme *theme, const cNote *note)
{
    if (!theme || !note || !headerShows(*theme, *note))
        return 8;
    int h = 8;
    if (senderShown(*theme, *note))
        h += 16;
    if (createdShown(*theme, *note))
        h += 10;
    if (modifiedShown(*theme, *note))
        h += 10;
    if (alarmShown(*theme, *note))
        h += 10;
    if (theme->headerseparatorshow)
        h += 12;
    if (theme->headericonshow && h < 28)
        h = 28;
    h += theme->headerseparatorshow ? 10 : 6;
    return h;
}

void gNoteBuild_HeaderSeparator(QImage &picture, int headerHeight, const QString &type, bool inset)
{
    if (headerHeight <= 8)
        return;
    const int m = inset ? 2 : 0;
    const int y = headerHeight - 10;
    const bool line = type.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0;
    const bool dots = type.compare(QLatin1String("Dots"), Qt::CaseInsensitive) == 0;
    if ((picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied)
        && y >= 0 && y < picture.height()) {
        // White pixels of one row, set straight into the picture: the line's pixels from m to
        // W - 2m, both ends included, or every second one from m + 2 to W - 2 - 2m.
        const int w = picture.width();
        detail::ownPixels(picture);
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        if (line) {
            const int end = std::min(w - 1, w - 2 * m);
            for (int x = std::max(0, m); x <= end; ++x)
                row[x] = 0xffffffffu;
        } else if (dots) {
            for (int x = m + 2; x <= w - 2 - 2 * m; x += 2)
                row[x] = 0xffffffffu;
        }
        return;
    }
    QPainter p(&picture);
    if (type.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
        detail::line(p, m, y, picture.width() - 2 * m, y, Qt::white);
    } else if (type.compare(QLatin1String("Dots"), Qt::CaseInsensitive) == 0) {
        for (int x = m + 2; x <= picture.width() - 2 - 2 * m; x += 2)
            p.fillRect(x, y, 1, 1, Qt::white);
    }
}

namespace {

// The resource name of the icon for where the note came from; empty when none.
QString originIcon(const cNote &note)
{
    static const struct
    {
        const char *origin;
        const char *icon;
    } icons[] = {{"H", "tbicondesktop.png"},
                 {"S", "tbiconserver.png"},
                 {"R", "tbiconbonjour.png"},
                 {"L", "tbiconsubserver.png"}};
    QString found;
    for (const auto &icon : icons) {
        if (note.Origin.compare(QLatin1String(icon.origin), Qt::CaseInsensitive) == 0)
            found = QLatin1String(icon.icon);
    }
    return found;
}

// The header's rows placed for a width with the given fonts of the sender row and the date rows;
// without fonts only the rows' places, none of their texts measured.
HeaderLayout layoutWith(const cTheme &theme, const cNote &note, int width, const QFont *senderFont,
                        const QFont *small)
{
    HeaderLayout layout;
    layout.x0 = theme.headericonshow ? 30 : 10;
    const int x0 = layout.x0;
    int y = 8;
    if (headerShows(theme, note)) {
        if (senderShown(theme, note)) {
            y += 14;
            layout.senderBaseline = y;
            if (senderFont)
                layout.senderChars = detail::maxCharInWidth(width - x0 + 10, note.senderLine().left(200), *senderFont);
            y += 2;
        }
        if (createdShown(theme, note)) {
            y += 10;
            layout.createdBaseline = y;
            if (small) {
                layout.created = detail::dateText(note.DateCreated);
                layout.createdChars = detail::maxCharInWidth(width - x0 + 10, layout.created, *small);
            }
        }
        if (modifiedShown(theme, note)) {
            y += 10;
            layout.modifiedBaseline = y;
            if (small) {
                layout.modified = detail::dateText(note.DateModified);
                layout.modifiedChars = detail::maxCharInWidth(width - x0 + 10, layout.modified, *small);
            }
        }
        if (alarmShown(theme, note)) {
            y += 5;
            layout.alarmTop = y;
            y += 5;
        }
        if (theme.headericonshow) {
            layout.originIcon = originIcon(note);
            y = std::max(y, 24);
        }
        y += theme.headerseparatorshow ? 10 : 6;
    }
    if (y > 8)
        y += 6;
    y += theme.bodyfontsize;
    layout.bodyBaseline = y;
    return layout;
}

// The header and body drawn with what look holds, from the body laid out as body.
void drawWith(QPainter &g, const cTheme &theme, const cNote &note, int width, const detail::TextLook &look,
              const BodyLayout &body)
{
    const HeaderLayout layout = layoutWith(theme, note, width, &look.sender, &look.small);
    const int x0 = layout.x0;
    g.save();
    if (layout.senderBaseline >= 0) {
        // One line only: the cut text never runs over the date rows below it.
        g.setFont(look.sender);
        g.setPen(theme.headerrecipientcolor);
        g.drawText(QPointF(x0, layout.senderBaseline), note.senderLine().left(200).left(layout.senderChars));
    }
    if (layout.createdBaseline >= 0) {
        g.setFont(look.small);
        g.setPen(theme.headerdatecreatedcolor);
        g.drawText(QPointF(x0, layout.createdBaseline), layout.created.left(layout.createdChars));
    }
    if (layout.modifiedBaseline >= 0) {
        g.setFont(look.small);
        g.setPen(theme.headerdatemodifiedcolor);
        g.drawText(QPointF(x0, layout.modifiedBaseline), layout.modified.left(layout.modifiedChars));
    }
    if (layout.alarmTop >= 0) {
        detail::drawPicture(g, x0 - 7, layout.alarmTop, look.alarmBlack);
        detail::drawPicture(g, x0 - 6, layout.alarmTop, look.alarmWhite);
    }
    if (!layout.originIcon.isEmpty())
        detail::drawPicture(g, 8, 8, look.origin);

    g.setPen(theme.bodyfontcolor);
    const QPointF origin(10, layout.bodyBaseline);
    for (int i = 0; i < body.shown; ++i) {
        const QTextLine line = body.layout.lineAt(i);
        if (body.cut && i == body.shown - 1)
            drawCutLine(g, body, line, origin, look.body, width - 20);
        else
            line.draw(&g, origin);
    }

    if (note.IsNew)
        detail::drawPicture(g, width - 20, 4, look.dot);
    if (note.Locked)
        detail::drawPicture(g, width - 20, 4, look.lock);
    g.restore();
}

} // namespace

HeaderLayout gNoteBuild_Layout(const cTheme &theme, const cNote &note, int width)
{
    const QFont sender = detail::pixelFont(detail::screenFont(), 13, false, false);
    const QFont small = detail::pixelFont(detail::screenFont(), 9, false, false);
    return layoutWith(theme, note, width, &sender, &small);
}

namespace detail {

int bodyBaseline(const cTheme &theme, const cNote &note)
{
    return layoutWith(theme, note, 0, nullptr, nullptr).bodyBaseline;
}

TextLook textLook(const cTheme &theme, const cNote &note, bool alarming)
{
    TextLook look;
    look.sender = pixelFont(screenFont(), 13, false, false);
    look.small = pixelFont(screenFont(), 9, false, false);
    look.body = bodyFont(theme);
    // Only the pictures this note shows.
    if (headerShows(theme, note) && alarmShown(theme, note)) {
        look.alarmBlack = picture(alarming ? QStringLiteral("alarmblack.png") : QStringLiteral("alarmblackset.png"), 0);
        look.alarmWhite = picture(alarming ? QStringLiteral("alarmwhite.png") : QStringLiteral("alarmwhiteset.png"), 0);
    }
    if (headerShows(theme, note) && theme.headericonshow) {
        const QString icon = originIcon(note);
        if (!icon.isEmpty())
            look.origin = picture(icon, 0);
    }
    if (note.IsNew)
        look.dot = picture(QStringLiteral("dotblue.png"), 0);
    if (note.Locked)
        look.lock = picture(QStringLiteral("lock.png"), 0);
    return look;
}

void drawTextAlone(QPainter &g, const cTheme &theme, const cNote &note, int width, int bodyHeight, const TextLook &look)
{
    BodyLayout body;
    body.key = {note.Message, QString(), width - 20, std::max(bodyHeight, 1)};
    layOut(body, note.Message, look.body);
    drawWith(g, theme, note, width, look, body);
}

} // namespace detail

void gNoteBuild_DrawText(QPainter &g, const cTheme &theme, const cNote &note, bool alarming, int width,
                         int bodyHeight, const BodyHold &held)
{
    if (width < 0)
        width = g.device() ? g.device()->width() : 0;
    if (bodyHeight < 0)
        bodyHeight = g.device() ? g.device()->height() : kMaxBodyHeight;
    const auto body = bodyLayout(theme, note, width - 20, bodyHeight, held);
    drawWith(g, theme, note, width, detail::textLook(theme, note, alarming), *body);
}

qreal gNoteBuild_BodyLineHeight(const cTheme &theme)
{
    cNote one;
    one.Message = QStringLiteral("x");
    const auto body = bodyLayout(theme, one, 100, kMaxBodyHeight);
    return body->shown > 0 ? body->layout.lineAt(0).height() : 0;
}

BodyMeasure gNoteBuild_BodyMeasure(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return {note.Message, bodyFont(theme), bodyFontKey(theme), width - 20, std::max(maxHeight, 1)};
}

std::optional<BodyExtent> gNoteBuild_KnownBody(const BodyMeasure &measure)
{
    const QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (const auto known = measured.constFind(keyOf(measure)); known != measured.cend())
        return *known;
    return std::nullopt;
}

BodyExtent gNoteBuild_MeasureAlone(const BodyMeasure &measure)
{
    // A font of its own: a font's resolved engine is cached in the font's shared data for the thread
    // that used it last, so two threads must not use one copy.
    QFont font = measure.font;
    font.setStyleHint(measure.font.styleHint(), measure.font.styleStrategy());
    BodyLayout body;
    body.key = keyOf(measure);
    layOut(body, measure.message, font);
    return {body.height, body.shown, body.cut};
}

QList<BodyExtent> gNoteBuild_MeasureBodies(const QList<BodyMeasure> &bodies)
{
    // A chunk is a few milliseconds of layout; fewer bodies than two chunks are laid out here, and
    // their layouts kept for the first paints as a window's own measuring keeps them.
    constexpr qsizetype kChunk = 16;
    // Each worker keeps the fonts it used (some hundred KiB): a few do the work of many here.
    constexpr int kHelpers = 3;
    QList<BodyExtent> extents(bodies.size());
    QList<qsizetype> unknown;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        if (const std::optional<BodyExtent> known = gNoteBuild_KnownBody(bodies.at(i)))
            extents[i] = *known;
        else
            unknown << i;
    }
    if (unknown.size() < 2 * kChunk) {
        for (const qsizetype i : std::as_const(unknown)) {
            BodyKey key = keyOf(bodies.at(i));
            const auto body = bodyLayoutFor(key, bodies.at(i).font);
            extents[i] = {body->height, body->shown, body->cut};
            keepMeasured(std::move(key), extents.at(i));
        }
        return extents;
    }
    // Each chunk writes its own slots; the workers read the measures, which nobody changes meanwhile.
    std::vector<BodyExtent> measured(size_t(unknown.size()));
    WorkerChunks::run(WorkerChunks::chunksOf(unknown.size(), kChunk), [&](qsizetype chunk) {
        const qsizetype end = std::min(unknown.size(), (chunk + 1) * kChunk);
        for (qsizetype j = chunk * kChunk; j < end; ++j)
            measured[size_t(j)] = gNoteBuild_MeasureAlone(bodies.at(unknown.at(j)));
    }, kHelpers);
    for (qsizetype j = 0; j < unknown.size(); ++j) {
        const qsizetype i = unknown.at(j);
        extents[i] = measured[size_t(j)];
        keepMeasured(keyOf(bodies.at(i)), extents.at(i));
    }
    return extents;
}

void gNoteBuild_ForgetMeasured()
{
    measuredBodies().clear();
    layoutCache() = RecentList<std::shared_ptr<const BodyLayout>>(kCachedLayouts);
}

BodyExtent gNoteBuild_Body(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    BodyKey key{note.Message, bodyFontKey(theme), width - 20, std::max(maxHeight, 1)};
    const QHash<BodyKey, BodyExtent> &measured = measuredBodies();
    if (const auto known = measured.constFind(key); known != measured.cend())
        return *known;
    const auto body = bodyLayoutFor(key, bodyFont(theme));
    const BodyExtent extent{body->height, body->shown, body->cut};
    keepMeasured(std::move(key), extent);
    return extent;
}

int gNoteBuild_BodyHeight(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return gNoteBuild_Body(theme, note, width, maxHeight).height;
}

BodyHold gNoteBuild_KeptBody(const cTheme &theme, const cNote &note, int width, int maxHeight)
{
    return keptLayout(BodyKey{note.Message, bodyFontKey(theme), width - 20, std::max(maxHeight, 1)});
}

} // namespace gNoteBuild

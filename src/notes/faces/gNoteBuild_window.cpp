// The window image of a note made in one pass: each row of the face written straight into the
// window image and made see-through where the mask says, the mask kept for the notes whose masks
// agree (its rows as runs of one opacity). What gNoteBuild_Compose makes of gNoteBuildFace's face
// and mask, pixel for pixel, without making either.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "notes/faces/gNoteBuild_p.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QScopeGuard>

#include <cstring>
#include <tuple>
#include <unordered_map>

namespace gNoteBuild {

namespace detail {

namespace {

// Rows copied from a picture.
class PictureRows final : public FaceRows
{
public:
    explicit PictureRows(QImage face) : m_face(std::move(face)) {}
    void row(int y, int x0, int x1, QRgb *row, Same &) const override
    {
        std::memcpy(row + x0, m_face.constScanLine(y) + size_t(x0) * sizeof(QRgb),
                    size_t(x1 - x0) * sizeof(QRgb));
    }

private:
    QImage m_face;
};

} // namespace

std::unique_ptr<FaceRows> pictureRows(QImage face)
{
    if (face.format() != QImage::Format_RGB32)
        face = face.convertToFormat(QImage::Format_RGB32);
    return std::make_unique<PictureRows>(std::move(face));
}

QImage facePicture(const FaceRows &rows, const QSize &size)
{
    QImage face = newPicture(size, QImage::Format_RGB32);
    const int w = face.width();
    for (int y = 0; y < face.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(face.scanLine(y));
        if (y > 0 && rows.sameAsAbove(y)) {
            std::memcpy(row, face.constScanLine(y - 1), size_t(w) * sizeof(QRgb));
            continue;
        }
        Same same;
        rows.row(y, 0, w, row, same);
        if (same.from < same.to)
            fillPixels(row + same.from, row + same.to, same.value);
    }
    return face;
}

void buildFromParts(const FaceParts &parts, QImage &face, QImage &mask, const cTheme &theme,
                    const cNote &note, bool mouseIsEntered)
{
    const QSize size = face.size();
    face = facePicture(*parts.face(theme, note, size), size);
    parts.mask(mask, theme, note, mouseIsEntered);
}

namespace {

// What a mask depends on, for every sticky type's mask: notes that agree on all of it share one.
struct MaskKey
{
    const FaceParts *parts = nullptr;
    QSize size;
    double scale = 1;
    int generation = 0; // of the picture source
    int header = 0;
    bool collapsed = false;
    bool separator = false;
    QString separatorType;
    bool border = false;
    bool torn = false;
    int transparency = 0;
    bool entered = false;
    bool headerShow = false;
    QString bodyFont;
    int bodyFontSize = 0;
    bool bold = false, italic = false;
    bool operator==(const MaskKey &) const = default;
};

MaskKey maskKey(const FaceParts &parts, const cTheme &theme, const cNote &note, const QSize &size,
                bool entered)
{
    MaskKey key;
    key.parts = &parts;
    key.size = size;
    key.scale = scale();
    key.generation = pictureGeneration();
    key.header = gNoteBuild_HeaderHeight(&theme, &note);
    key.collapsed = note.Collapsed;
    key.separator = theme.headerseparatorshow;
    key.separatorType = theme.headerseparatortype;
    key.border = theme.stickyborder;
    key.torn = theme.stickytornedges;
    key.transparency = theme.stickytransparancy;
    key.entered = entered;
    key.headerShow = theme.headershow;
    key.bodyFont = theme.bodyfont;
    key.bodyFontSize = theme.bodyfontsize;
    key.bold = theme.bodyfontbold;
    key.italic = theme.bodyfontitalic;
    return key;
}

// A mask as runs of one opacity per row (0 clear, 255 opaque), and where it changes from pixel to
// pixel, the opacities themselves.
struct KeptMask
{
    struct Run
    {
        int x0, x1;
        int opacity; // -1: each pixel's own, from opacities[at + x - x0]
        uint32_t at;
    };
    MaskKey key;
    std::vector<Run> runs;
    std::vector<uint32_t> rowStart; // row y's runs are [rowStart[y], rowStart[y + 1])
    std::vector<uchar> opacities;
    std::vector<uchar> sameAsAbove; // per row: the row above again
    size_t bytes() const { return runs.size() * sizeof(Run) + opacities.size() + rowStart.size() * 4; }
};

// A stretch of one opacity this long or longer is a run of its own; shorter ones (an outline's
// soft edge) are taken pixel by pixel.
constexpr int kShortest = 8;

KeptMask keptFrom(const QImage &painted, MaskKey key)
{
    const QImage mask =
        painted.format() == QImage::Format_RGB32 ? painted : painted.convertToFormat(QImage::Format_RGB32);
    KeptMask kept;
    kept.key = std::move(key);
    const int w = mask.width(), h = mask.height();
    std::vector<uchar> row(static_cast<size_t>(w)), above(static_cast<size_t>(w));
    kept.rowStart.reserve(size_t(h) + 1);
    kept.sameAsAbove.assign(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        kept.rowStart.push_back(uint32_t(kept.runs.size()));
        const auto *pixels = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = uchar(opacityOf(pixels[x]));
        kept.sameAsAbove[size_t(y)] = y > 0 && row == above;
        int pixelsFrom = -1; // where a stretch of pixels taken one by one began
        const auto endPixels = [&](int x) {
            if (pixelsFrom < 0)
                return;
            kept.runs.push_back({pixelsFrom, x, -1, uint32_t(kept.opacities.size())});
            kept.opacities.insert(kept.opacities.end(), row.begin() + pixelsFrom, row.begin() + x);
            pixelsFrom = -1;
        };
        for (int x = 0; x < w;) {
            int end = x + 1;
            while (end < w && row[size_t(end)] == row[size_t(x)])
                ++end;
            // A short run between long ones (a rim) stays a run of its own.
            int after = end;
            while (after < w && row[size_t(after)] == row[size_t(end)])
                ++after;
            const bool alone = pixelsFrom < 0 && (end == w || after - end >= kShortest);
            if (end - x >= kShortest || alone) {
                endPixels(x);
                kept.runs.push_back({x, end, int(row[size_t(x)]), 0});
            } else if (pixelsFrom < 0) {
                pixelsFrom = x;
            }
            x = end;
        }
        endPixels(w);
        std::swap(row, above);
    }
    kept.rowStart.push_back(uint32_t(kept.runs.size()));
    return kept;
}

// The masks of the last few looks and sizes: painted once, then only read.
std::shared_ptr<const KeptMask> keptMask(const FaceParts &parts, const cTheme &theme, const cNote &note,
                                         const QSize &size, bool entered)
{
    constexpr size_t kKept = 16;
    constexpr size_t kKeptBytes = 32u * 1024 * 1024;
    thread_local std::vector<std::shared_ptr<const KeptMask>> kept; // the latest last
    MaskKey key = maskKey(parts, theme, note, size, entered);
    if (const auto *found = latestOf(kept, [&](const auto &k) { return k->key == key; }))
        return *found;
    QImage mask = blankPicture(size, 1);
    parts.mask(mask, theme, note, entered);
    auto made = std::make_shared<const KeptMask>(keptFrom(mask, std::move(key)));
    return keepLatest(kept, std::move(made), kKept, kKeptBytes);
}

// Each row of the face written into the window image where the mask is not clear, then made
// see-through as the mask says; a row that is the one above again, in face and mask, is copied.
void composeRows(QImage &out, const FaceRows &face, const KeptMask &mask)
{
    const int w = out.width(), h = out.height();
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
        const KeptMask::Run *first = mask.runs.data() + mask.rowStart[size_t(y)];
        const KeptMask::Run *end = mask.runs.data() + mask.rowStart[size_t(y) + 1];
        while (first != end && first->opacity == 0)
            ++first;
        while (end != first && (end - 1)->opacity == 0)
            --end;
        if (first == end) {
            fillPixels(row, row + w, 0);
            continue;
        }
        const int x0 = first->x0, x1 = (end - 1)->x1;
        fillPixels(row, row + x0, 0);
        fillPixels(row + x1, row + w, 0);
        if (y > 0 && mask.sameAsAbove[size_t(y)] && face.sameAsAbove(y)) {
            std::memcpy(row + x0, bits + (y - 1) * stride + x0 * qsizetype(sizeof(QRgb)),
                        size_t(x1 - x0) * sizeof(QRgb));
            continue;
        }
        Same same;
        face.row(y, x0, x1, row, same);
        const int same0 = std::max(x0, same.from), same1 = std::min(x1, same.to);
        for (const KeptMask::Run *run = first; run != end; ++run) {
            // What the face wrote, made see-through as the mask says.
            const auto written = [&](int a, int b) {
                if (a >= b || run->opacity == 255)
                    return; // an opaque face pixel is the window's
                if (run->opacity == 0)
                    fillPixels(row + a, row + b, 0);
                else if (run->opacity > 0)
                    timesOpacity(row + a, uint(run->opacity), b - a);
                else
                    timesOpacities(row + a, mask.opacities.data() + run->at + (a - run->x0), b - a);
            };
            const int a = std::max(run->x0, same0), b = std::min(run->x1, same1);
            if (a >= b) {
                written(run->x0, run->x1);
                continue;
            }
            written(run->x0, a);
            // One face value: one window value where the mask is one opacity.
            if (run->opacity >= 0) {
                fillPixels(row + a, row + b, timesOpacity(same.value, uint(run->opacity)));
            } else {
                fillPixels(row + a, row + b, same.value);
                timesOpacities(row + a, mask.opacities.data() + run->at + (a - run->x0), b - a);
            }
            written(b, run->x1);
        }
    }
}

} // namespace

// ---- layered faces ----

// The shapes of a layered face the window image takes from a plan: as many as a recipe's key holds.
constexpr size_t kMaxLayers = 8;

bool LayeredRows::lit(int y, int &x0, int &x1) const
{
    return light && light->span(y, x0, x1);
}

void LayeredRows::row(int y, int x0, int x1, QRgb *row, Same &same) const
{
    const QRgb under = baseAt(y);
    int l0 = x0, l1 = x1;
    const bool isLit = lit(y, l0, l1);
    if (below.empty() && above.empty() && !isLit) {
        same = {x0, x1, under};
        return;
    }
    if (below.empty() && isLit) {
        light->overColour(row, y, x0, x1, under);
    } else {
        fillPixels(row + x0, row + x1, under);
        for (const Layer &layer : below)
            paintRow(row, y, x0, x1, *layer.cover, layer.colour);
        if (isLit)
            light->over(row, y, x0, x1);
    }
    for (const Layer &layer : above) {
        // The layer has no run inside its gap: same is kept there.
        same.narrow(row, layer.cover->gapFrom[size_t(y)], layer.cover->gapTo[size_t(y)]);
        paintRow(row, y, x0, x1, *layer.cover, layer.colour);
    }
}

bool LayeredRows::sameAsAbove(int y) const
{
    const auto clear = [&](int row) {
        int x0 = 0, x1 = std::numeric_limits<int>::max();
        return !lit(row, x0, x1);
    };
    return below.empty() && above.empty() && baseAt(y) == baseAt(y - 1) && clear(y) && clear(y - 1);
}

std::unique_ptr<LayeredRows> colourRows(QRgb colour)
{
    auto rows = std::make_unique<LayeredRows>();
    rows->colour = colour;
    return rows;
}

std::unique_ptr<LayeredRows> colourRows(std::shared_ptr<const std::vector<QRgb>> perRow)
{
    auto rows = std::make_unique<LayeredRows>();
    rows->perRow = std::move(perRow);
    return rows;
}

std::unique_ptr<LayeredRows> colourRows(std::vector<QRgb> perRow)
{
    return colourRows(std::make_shared<const std::vector<QRgb>>(std::move(perRow)));
}

std::shared_ptr<const std::vector<QRgb>> gradientRows(const QColor &top, const QColor &bottom, int h)
{
    struct Kept
    {
        QRgb top, bottom;
        int height;
        std::shared_ptr<const std::vector<QRgb>> rows;
    };
    thread_local std::vector<Kept> kept; // the latest last
    const QRgb t = top.rgba(), b = bottom.rgba();
    if (const Kept *found =
            latestOf(kept, [&](const Kept &k) { return k.height == h && k.top == t && k.bottom == b; }))
        return found->rows;
    const Gradient gradient(top, bottom, h);
    auto rows = std::make_shared<std::vector<QRgb>>(size_t(std::max(0, h)));
    for (int y = 0; y < h; ++y)
        (*rows)[size_t(y)] = gradient.at(y);
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back({t, b, h, std::move(rows)});
    return kept.back().rows;
}

namespace {

// Where a layered face's rows are one value: the mask's runs cut where any shape's coverage
// changes, each piece one opacity (or the mask's pixel by pixel) over one combination of the
// shapes' coverages (a recipe). Laid out once for a mask and the shapes' sizes; a build then works
// out each recipe's colour and fills the pieces.
struct Plan
{
    struct Piece
    {
        int x0, x1;
        int opacity; // -1: the mask's own, from its opacities at `at`
        uint32_t at;
        uint32_t recipe;
    };
    std::shared_ptr<const KeptMask> mask;
    std::vector<std::shared_ptr<const Coverage>> covers;
    std::vector<Piece> pieces;
    std::vector<uint32_t> rowStart;
    // Per row: its pieces are the row above's again (where they lie, how see-through, over which
    // shapes), so where the row's colour and the light agree too, the window row is the one above.
    std::vector<uchar> sameAsAbove;
    // Per recipe, each shape's coverage, and the last shape that covers it fully (-1: none, the
    // row's colour shows under the others).
    std::vector<uchar> recipes;
    std::vector<int> topFull;
    // Per recipe: 0 the row's colour alone, 1 a colour of the shapes' alone (the same in every
    // row), 2 the shapes' edges over the row's colour.
    std::vector<uchar> kind;
    size_t bytes() const { return pieces.size() * sizeof(Piece) + recipes.size() + rowStart.size() * 4; }
};

Plan planOf(std::shared_ptr<const KeptMask> mask, std::vector<std::shared_ptr<const Coverage>> covers)
{
    Plan plan;
    const size_t n = covers.size();
    std::unordered_map<uint64_t, uint32_t> recipeOf;
    const auto recipe = [&](const uchar *cover) {
        uint64_t key = 0;
        for (size_t i = 0; i < n; ++i)
            key = key << 8 | cover[i];
        const auto found = recipeOf.find(key);
        if (found != recipeOf.end())
            return found->second;
        const auto id = uint32_t(plan.topFull.size());
        recipeOf.emplace(key, id);
        int top = -1;
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            plan.recipes.push_back(cover[i]);
            if (cover[i] == 255)
                top = int(i);
            any = any || cover[i] != 0;
        }
        plan.topFull.push_back(top);
        plan.kind.push_back(top >= 0 ? 1 : any ? 2 : 0);
        return id;
    };
    const int h = int(mask->rowStart.size()) - 1;
    std::vector<int> cuts;
    std::vector<uchar> cover(n);
    std::vector<uint32_t> next(n);
    for (int y = 0; y < h; ++y) {
        plan.rowStart.push_back(uint32_t(plan.pieces.size()));
        // Where any shape's coverage changes along the row.
        cuts.clear();
        for (size_t i = 0; i < n; ++i) {
            const Coverage &c = *covers[i];
            next[i] = size_t(y) + 1 < c.rowStart.size() ? c.rowStart[size_t(y)] : 0;
            if (size_t(y) + 1 >= c.rowStart.size())
                continue;
            for (uint32_t r = c.rowStart[size_t(y)]; r < c.rowStart[size_t(y) + 1]; ++r) {
                cuts.push_back(c.runs[r].x);
                cuts.push_back(c.runs[r].x + c.runs[r].length);
            }
        }
        std::sort(cuts.begin(), cuts.end());
        size_t cut = 0;
        const KeptMask::Run *run = mask->runs.data() + mask->rowStart[size_t(y)];
        const KeptMask::Run *end = mask->runs.data() + mask->rowStart[size_t(y) + 1];
        for (; run != end; ++run) {
            if (run->opacity == 0) {
                // Clear: no face shows.
                plan.pieces.push_back({run->x0, run->x1, 0, 0, 0});
                continue;
            }
            for (int x = run->x0; x < run->x1;) {
                while (cut < cuts.size() && cuts[cut] <= x)
                    ++cut;
                const int to = cut < cuts.size() ? std::min(run->x1, cuts[cut]) : run->x1;
                for (size_t i = 0; i < n; ++i) {
                    const Coverage &c = *covers[i];
                    uchar k = 0;
                    if (size_t(y) + 1 < c.rowStart.size()) {
                        const uint32_t last = c.rowStart[size_t(y) + 1];
                        while (next[i] < last && c.runs[next[i]].x + c.runs[next[i]].length <= x)
                            ++next[i];
                        if (next[i] < last && c.runs[next[i]].x <= x)
                            k = uchar(c.runs[next[i]].cover);
                    }
                    cover[i] = k;
                }
                const uint32_t r = recipe(cover.data());
                const bool joins = plan.pieces.size() > plan.rowStart.back() && plan.pieces.back().x1 == x &&
                                   plan.pieces.back().recipe == r && run->opacity > 0 &&
                                   plan.pieces.back().opacity == run->opacity;
                if (joins)
                    plan.pieces.back().x1 = to;
                else
                    plan.pieces.push_back(
                        {x, to, run->opacity, run->opacity < 0 ? run->at + uint32_t(x - run->x0) : 0, r});
                x = to;
            }
        }
    }
    plan.rowStart.push_back(uint32_t(plan.pieces.size()));
    plan.sameAsAbove.assign(size_t(std::max(0, h)), 0);
    const uchar *opacities = mask->opacities.data();
    for (int y = 1; y < h; ++y) {
        const Plan::Piece *above = plan.pieces.data() + plan.rowStart[size_t(y) - 1];
        const Plan::Piece *row = plan.pieces.data() + plan.rowStart[size_t(y)];
        const Plan::Piece *end = plan.pieces.data() + plan.rowStart[size_t(y) + 1];
        bool same = end - row == row - above;
        for (; same && row != end; ++row, ++above) {
            same = row->x0 == above->x0 && row->x1 == above->x1 && row->opacity == above->opacity &&
                   row->recipe == above->recipe &&
                   (row->opacity >= 0 ||
                    std::memcmp(opacities + row->at, opacities + above->at, size_t(row->x1 - row->x0)) == 0);
        }
        plan.sameAsAbove[size_t(y)] = same;
    }
    plan.mask = std::move(mask);
    plan.covers = std::move(covers);
    return plan;
}

std::shared_ptr<const Plan> keptPlan(const std::shared_ptr<const KeptMask> &mask, const LayeredRows &face)
{
    std::vector<std::shared_ptr<const Coverage>> covers;
    for (const auto &layer : face.below)
        covers.push_back(layer.cover);
    for (const auto &layer : face.above)
        covers.push_back(layer.cover);
    constexpr size_t kKept = 8;
    constexpr size_t kKeptBytes = 16u * 1024 * 1024;
    thread_local std::vector<std::shared_ptr<const Plan>> kept; // the latest last
    if (const auto *found =
            latestOf(kept, [&](const auto &k) { return k->mask == mask && k->covers == covers; }))
        return *found;
    auto made = std::make_shared<const Plan>(planOf(mask, std::move(covers)));
    return keepLatest(kept, std::move(made), kKept, kKeptBytes);
}

// A layered face's window image: each piece of the plan one value, worked out from its recipe;
// where the light lies on a row, the face's own pixels there, made see-through as the mask says.
void composeLayered(QImage &out, const LayeredRows &face, const Plan &plan)
{
    const int w = out.width(), h = out.height();
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const size_t n = plan.covers.size();
    QRgb colours[kMaxLayers];
    size_t count = 0;
    for (const auto &layer : face.below)
        colours[count++] = layer.colour;
    for (const auto &layer : face.above)
        colours[count++] = layer.colour;
    // The colour of a recipe over the row's colour, each shape as paintRow paints it.
    const auto valueOf = [&](uint32_t recipe, QRgb base) {
        const int top = plan.topFull[recipe];
        QRgb v = top < 0 ? base : colours[top];
        const uchar *cover = plan.recipes.data() + size_t(recipe) * n;
        for (size_t i = size_t(top + 1); i < n; ++i) {
            if (cover[i])
                v = coverOver(colours[i], cover[i], v);
        }
        return v;
    };
    // Each recipe's colour worked out once a build: over the row's colour it was worked out for
    // where shapes' edges let that through (one colour for most faces' rows), the same in every row
    // where a shape covers it fully.
    struct Worked
    {
        QRgb value, base;
        uint32_t build;
        // The colour of its shapes under the light, worked out as that.
        QRgb below, belowBase;
        uint32_t belowBuild;
    };
    thread_local std::vector<Worked> kept;
    thread_local uint32_t builds = 0;
    if (++builds == 0) {
        for (Worked &k : kept)
            k.build = k.belowBuild = 0;
        builds = 1;
    }
    if (kept.size() < plan.kind.size())
        kept.resize(plan.kind.size(), Worked{0, 0, 0, 0, 0, 0});
    // Looked up once: each thread_local reached from a library is a call.
    Worked *const worked = kept.data();
    const uint32_t build = builds;
    const uchar *const kinds = plan.kind.data();
    // Inline: it is asked for every piece of every row.
    const auto colourOf = [&](uint32_t recipe, QRgb base) __attribute__((always_inline))
    {
        const uchar kind = kinds[recipe];
        if (kind == 0)
            return base;
        Worked &one = worked[recipe];
        if (one.build != build || (kind == 2 && one.base != base)) [[unlikely]]
            std::tie(one.value, one.base, one.build) = std::tuple(valueOf(recipe, base), base, build);
        return one.value;
    };
    const KeptMask &mask = *plan.mask;
    const uchar *opacities = mask.opacities.data();
    // A piece's pixels [a, b) of one face colour v.
    const auto put = [&](QRgb * row, const Plan::Piece &piece, int a, int b, QRgb v)
        __attribute__((always_inline))
    {
        if (piece.opacity == 255) {
            fillPixels(row + a, row + b, v);
        } else if (piece.opacity > 0) {
            fillPixels(row + a, row + b, timesOpacity(v, uint(piece.opacity)));
        } else {
            fillPixels(row + a, row + b, v);
            timesOpacities(row + a, opacities + piece.at + uint32_t(a - piece.x0), b - a);
        }
    };
    // Writes the parts of a piece outside the light's [l0, l1), of its colour, or a clear piece
    // whole (once before() has run); [a, b) is its part under the light, false when there is none.
    const auto besideLight = [&](QRgb * row, const Plan::Piece &piece, int l0, int l1, QRgb base,
                                 auto &&before, int &a, int &b) __attribute__((always_inline))
    {
        if (piece.opacity == 0) {
            before();
            fillPixels(row + piece.x0, row + piece.x1, 0);
            return false;
        }
        if (piece.x0 < l0 || piece.x1 > l1) {
            const QRgb v = colourOf(piece.recipe, base);
            if (piece.x0 < l0)
                put(row, piece, piece.x0, std::min(piece.x1, l0), v);
            if (piece.x1 > l1)
                put(row, piece, std::max(piece.x0, l1), piece.x1, v);
        }
        a = std::max(l0, piece.x0);
        b = std::min(l1, piece.x1);
        return a < b;
    };
    // What the face wrote in a piece's part under the light, made see-through as the mask says.
    const auto maskUnderLight = [&](QRgb * row, const Plan::Piece &piece, int l0, int l1)
        __attribute__((always_inline))
    {
        const int a = std::max(l0, piece.x0), b = std::min(l1, piece.x1);
        if (a >= b || piece.opacity == 255)
            return;
        if (piece.opacity == 0)
            fillPixels(row + a, row + b, 0);
        else if (piece.opacity > 0)
            timesOpacity(row + a, uint(piece.opacity), b - a);
        else
            timesOpacities(row + a, opacities + piece.at + uint32_t(a - piece.x0), b - a);
    };
    // A light over shapes is laid over the pieces' colours rather than over shapes painted again.
    const bool lightOverPieces = face.light && !face.below.empty();
    // The colour of a recipe's shapes under the light over the row's colour, from the last of them
    // that covers it fully (worked out once a build, as its colour is).
    const size_t below = face.below.size();
    const auto belowOf = [&](uint32_t recipe, QRgb base) __attribute__((always_inline))
    {
        Worked &one = worked[recipe];
        if (one.belowBuild == build && one.belowBase == base) [[likely]]
            return one.below;
        const uchar *cover = plan.recipes.data() + size_t(recipe) * n;
        size_t i = below;
        while (i > 0 && cover[i - 1] != 255)
            --i;
        QRgb v = i > 0 ? colours[i - 1] : base;
        for (; i < below; ++i) {
            if (cover[i])
                v = coverOver(colours[i], cover[i], v);
        }
        one.below = v;
        one.belowBase = base;
        one.belowBuild = build;
        return v;
    };
    // A piece this long under the light is the light laid over its one colour, written once; the
    // short ones between are filled and the light laid over them together.
    constexpr int kLongUnderLight = 32;
    constexpr std::ptrdiff_t kFewPieces = 4;
    bool litAbove = true;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(bits + y * stride);
        const QRgb base = face.baseAt(y);
        const Plan::Piece *first = plan.pieces.data() + plan.rowStart[size_t(y)];
        const Plan::Piece *end = plan.pieces.data() + plan.rowStart[size_t(y) + 1];
        int l0 = 0, l1 = w;
        const bool isLit = face.lit(y, l0, l1);
        // A row of a few pieces is filled sooner than copied (a copy reads as much as it writes).
        const bool sameAsAbove = !isLit && !litAbove && end - first > kFewPieces &&
                                 plan.sameAsAbove[size_t(y)] && base == face.baseAt(y - 1);
        litAbove = isLit;
        if (sameAsAbove) {
            std::memcpy(row, bits + (y - 1) * stride, size_t(w) * sizeof(QRgb));
            continue;
        }
        if (!isLit) {
            for (const Plan::Piece *piece = first; piece != end; ++piece) {
                if (piece->opacity == 0)
                    fillPixels(row + piece->x0, row + piece->x1, 0);
                else
                    put(row, *piece, piece->x0, piece->x1, colourOf(piece->recipe, base));
            }
            continue;
        }
        if (lightOverPieces) {
            // Where the light lies, the colour of each piece's shapes under it, the light over
            // them and the shapes above painted, then the mask.
            int short0 = l0, short1 = l0; // short pieces filled, the light not yet over them
            const auto lightOverShort = [&] {
                if (short0 < short1)
                    face.light->over(row, y, short0, short1);
                short0 = short1;
            };
            for (const Plan::Piece *piece = first; piece != end; ++piece) {
                // A clear piece is cleared of whatever lies over it by the mask below.
                int a = 0, b = 0;
                if (!besideLight(row, *piece, l0, l1, base, lightOverShort, a, b))
                    continue;
                const QRgb under = belowOf(piece->recipe, base);
                if (b - a >= kLongUnderLight) {
                    lightOverShort();
                    face.light->overColour(row, y, a, b, under);
                    continue;
                }
                fillPixels(row + a, row + b, under);
                if (short1 != a) {
                    lightOverShort();
                    short0 = a;
                }
                short1 = b;
            }
            lightOverShort();
            for (const auto &layer : face.above)
                paintRow(row, y, l0, l1, *layer.cover, layer.colour);
        }
        if (face.below.empty() && face.above.empty()) {
            // The light over the row's colour alone: a long see-through piece of one opacity under
            // it is written once, made see-through in the same pass; the others (opaque ones, a
            // grain's, an edge's) together, then the mask over them.
            const Plan::Piece *pending = nullptr;
            int p0 = 0, p1 = 0;
            const auto flush = [&](const Plan::Piece *upTo) {
                if (!pending)
                    return;
                face.light->overColour(row, y, p0, p1, base);
                for (const Plan::Piece *piece = pending; piece != upTo; ++piece)
                    maskUnderLight(row, *piece, l0, l1);
                pending = nullptr;
            };
            for (const Plan::Piece *piece = first; piece != end; ++piece) {
                int a = 0, b = 0;
                if (!besideLight(
                        row, *piece, l0, l1, base, [&] { flush(piece); }, a, b))
                    continue;
                if (piece->opacity > 0 && piece->opacity < 255 && b - a >= kLongUnderLight) {
                    flush(piece);
                    face.light->overColour(row, y, a, b, base, nullptr, uint(piece->opacity));
                    continue;
                }
                if (!pending) {
                    pending = piece;
                    p0 = a;
                }
                p1 = b;
            }
            flush(end);
            continue;
        }
        // Where the light lies, the face's own pixels, then the mask over them.
        for (const Plan::Piece *piece = first; !lightOverPieces && piece != end; ++piece) {
            int a = 0, b = 0;
            besideLight(
                row, *piece, l0, l1, base, [] {}, a, b);
        }
        if (!lightOverPieces) {
            Same same;
            face.row(y, l0, l1, row, same);
            if (same.from < same.to)
                fillPixels(row + same.from, row + same.to, same.value);
        }
        for (const Plan::Piece *piece = first; piece != end; ++piece)
            maskUnderLight(row, *piece, l0, l1);
    }
}

} // namespace

} // namespace detail

QImage gNoteBuild_Window(const cTheme &theme, const cNote &note, int width, int height, double ratio,
                         bool mouseIsEntered)
{
    if (!(ratio > 0))
        ratio = 1;
    const QSize size(std::max(1, width), std::max(1, height));
    const StickyType &type = detail::drawnType(theme);
    const detail::FaceParts &parts = detail::facePartsOf(type.name);
    // Only the empty face shows the pointer.
    const bool entered = mouseIsEntered && !type.builder;
    const detail::ScaleScope scaled(ratio);
    const std::unique_ptr<detail::FaceRows> rows = parts.face(theme, note, size);
    const auto mask = detail::keptMask(parts, theme, note, size, entered);
    QImage window = detail::newPicture(size, QImage::Format_ARGB32_Premultiplied);
    const detail::LayeredRows *layered = rows->layered();
    if (layered && layered->below.size() + layered->above.size() <= detail::kMaxLayers)
        detail::composeLayered(window, *layered, *detail::keptPlan(mask, *layered));
    else
        detail::composeRows(window, *rows, *mask);
    window.setDevicePixelRatio(ratio);
    return window;
}

} // namespace gNoteBuild

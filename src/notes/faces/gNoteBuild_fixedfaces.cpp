// The faces whose shape comes from a picture or from fixed drawing: Glass, Imprint, Empty, Candy,
// Bevel, Button, Emboss, Socks, Stripes and Leopard.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"

#include "notes/faces/gNoteBuild_p.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QPainter>

#include <array>
#include <cstring>
#include <optional>

namespace gNoteBuild {

namespace {

void separator(QImage &mask, const cTheme &theme, const cNote &note)
{
    if (!note.Collapsed && theme.headerseparatorshow)
        gNoteBuild_HeaderSeparator(mask, gNoteBuild_HeaderHeight(&theme, &note), theme.headerseparatortype,
                                   theme.stickyborder);
}

using detail::pixels;
using detail::units;

// A missing shape picture would leave the note invisible: the plain rounded outline stands in.
void opaqueOutline(QImage &mask, const QString &missing)
{
    detail::reportMissing(missing);
    detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24), Qt::black);
}

// A white face.
std::unique_ptr<detail::FaceRows> whiteFace()
{
    return detail::colourRows(0xffffffffu);
}

// ---- the balls: Glass, Candy and Bevel ----

// A ball picture's rows at the face's size, with a block of one colour over its middle where a
// theme asks for one (its outline's full runs replace the ball, which is then not drawn there).
class BallFaceRows final : public detail::FaceRows
{
public:
    BallFaceRows(const QImage &ball, const QSize &size)
        : m_ball(detail::ballRowsOf(ball, size.width(), size.height()))
    {}
    std::shared_ptr<const detail::Coverage> block;
    QRgb colour = 0;
    void row(int y, int x0, int x1, QRgb *row, detail::Same &same) const override
    {
        if (!block) {
            if (m_ball->isNull()) {
                same = {x0, x1, 0xffffffffu};
                return;
            }
            // The ball's middle is one value.
            const int from = std::clamp(m_ball->middleFrom(), x0, x1),
                      to = std::clamp(m_ball->middleTo(), from, x1);
            ballRow(y, x0, from, row);
            ballRow(y, to, x1, row);
            if (from < to)
                same = {from, to, m_ball->pixel(y, from)};
            return;
        }
        // Where the block covers the row fully it is its colour alone.
        int from = 0, to = 0;
        block->fullRun(y, from, to);
        from = std::clamp(from, x0, x1);
        to = std::clamp(to, from, x1);
        ballRow(y, x0, from, row);
        ballRow(y, to, x1, row);
        detail::paintRow(row, y, x0, from, *block, colour);
        detail::paintRow(row, y, to, x1, *block, colour);
        same = {from, to, colour};
    }

    bool sameAsAbove(int y) const override
    {
        return (m_ball->isNull() || m_ball->sameAsAbove(y)) && (!block || block->sameAsAbove[size_t(y)]);
    }

private:
    void ballRow(int y, int x0, int x1, QRgb *row) const
    {
        if (x0 >= x1)
            return;
        if (m_ball->isNull())
            detail::fillPixels(row + x0, row + x1, 0xffffffffu);
        else
            m_ball->row(y, x0, x1, row + x0);
    }
    std::shared_ptr<const detail::BallRows> m_ball;
};

std::unique_ptr<detail::FaceRows> glassFace(const cTheme &, const cNote &, const QSize &size)
{
    const QImage colours = detail::picture(QStringLiteral("xglass.png"), 1);
    const QImage shape = detail::picture(QStringLiteral("xglass.png"), 2);
    if (colours.isNull() || shape.isNull())
        return whiteFace();
    return std::make_unique<BallFaceRows>(colours, size);
}

void glassMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const QImage colours = detail::picture(QStringLiteral("xglass.png"), 1);
    const QImage shape = detail::picture(QStringLiteral("xglass.png"), 2);
    if (colours.isNull() || shape.isNull())
        opaqueOutline(mask, QStringLiteral("xglass.png"));
    else
        mask = gNoteBuild_SplitBall(shape, mask.width(), mask.height());
    separator(mask, theme, note);
}

// The block of the theme's colour over a ball's middle, inset 4 pixels of the note.
QRectF ballBlock(const QSize &size)
{
    return QRectF(units(4), units(4), size.width() - units(8), size.height() - units(8));
}

std::unique_ptr<detail::FaceRows> ballFace(const cTheme &theme, const QString &ball, const QSize &size)
{
    const QImage colours = detail::picture(ball, 1);
    auto rows = std::make_unique<BallFaceRows>(colours, size);
    if (theme.stickycolor.alpha() == 255) {
        rows->block = detail::coverageOf({detail::Shape::RoundRect, ballBlock(size), units(16), 0, size});
        rows->colour = detail::premultiplied(theme.stickycolor);
        return rows;
    }
    // A see-through block is laid over the whole ball by a painter.
    QImage face = detail::facePicture(*rows, size);
    detail::fillRoundRect(face, ballBlock(size), units(16), theme.stickycolor);
    return detail::pictureRows(std::move(face));
}

void ballMask(QImage &mask, const cTheme &theme, const cNote &note, const QString &ball, int grey)
{
    const int W = mask.width(), H = mask.height();
    const QRect covered(pixels(12), pixels(12), W - 2 * pixels(12), H - 2 * pixels(12));
    const QImage shape = detail::picture(ball, 2);
    if (!shape.isNull())
        mask = detail::splitBallAround(shape, W, H, covered);
    detail::fillRoundRect(mask, ballBlock(mask.size()), units(16), QColor(grey, grey, grey));
    separator(mask, theme, note);
}

std::unique_ptr<detail::FaceRows> candyFace(const cTheme &theme, const cNote &, const QSize &size)
{
    return ballFace(theme, QStringLiteral("xcandy.png"), size);
}

void candyMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    // Transparency 0..90 gives the grey 0..255; values beyond are held to that range.
    const int grey = std::clamp(int(theme.stickytransparancy * 2.8333333333333335), 0, 255);
    ballMask(mask, theme, note, QStringLiteral("xcandy.png"), grey);
}

std::unique_ptr<detail::FaceRows> bevelFace(const cTheme &theme, const cNote &, const QSize &size)
{
    return ballFace(theme, QStringLiteral("xbevel.png"), size);
}

void bevelMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    ballMask(mask, theme, note, QStringLiteral("xbevel.png"), 51);
}

// ---- Imprint and Empty ----

void imprintMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const QImage imprint = detail::picture(QStringLiteral("ximprint.pct"), 0);
    if (imprint.isNull())
        opaqueOutline(mask, QStringLiteral("ximprint.pct"));
    else
        mask = gNoteBuild_SplitBall(imprint, mask.width(), mask.height());
    separator(mask, theme, note);
}

std::unique_ptr<detail::FaceRows> emptyFace(const cTheme &, const cNote &, const QSize &)
{
    // A white rim just inside the outline, on white: the face stays white.
    return whiteFace();
}

void emptyMask(QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    if (mouseIsEntered)
        detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24),
                              QColor(0xbb, 0xbb, 0xbb));
    separator(mask, theme, note);
}

// ---- Button ----

// The greys of a shading's pixels, row by row, kept with the shading: a build looks its colour up
// by them.
struct Greys
{
    std::shared_ptr<const detail::BallRows> shading;
    int width = 0;
    std::vector<uchar> grey;
};
std::shared_ptr<const Greys> greysOf(const QImage &button, int width, int height)
{
    auto shading = detail::ballRowsOf(button, width, height);
    thread_local RecentList<std::shared_ptr<const Greys>> kept(4);
    if (const auto *found = kept.find([&](const auto &g) { return g->shading == shading; }))
        return *found;
    auto greys = std::make_shared<Greys>();
    greys->shading = shading;
    greys->width = std::max(1, width);
    greys->grey.resize(size_t(greys->width) * size_t(std::max(1, height)));
    std::vector<QRgb> row(static_cast<size_t>(greys->width));
    for (int y = 0; y < std::max(1, height); ++y) {
        shading->row(y, 0, greys->width, row.data());
        for (int x = 0; x < greys->width; ++x)
            greys->grey[size_t(y) * size_t(greys->width) + size_t(x)] = uchar(qGray(row[size_t(x)]));
    }
    return kept.keep(std::move(greys));
}

// Each shaded grey of the theme colour laid over white as a painter lays a premultiplied picture
// over it, kept for the last few colours.
std::shared_ptr<const std::array<QRgb, 256>> overWhiteOf(const QColor &c)
{
    const int r = c.red(), gr = c.green(), b = c.blue();
    struct Kept
    {
        int r, g, b;
        std::shared_ptr<const std::array<QRgb, 256>> table;
    };
    thread_local RecentList<Kept> kept(4);
    if (const Kept *found = kept.find([&](const Kept &k) { return k.r == r && k.g == gr && k.b == b; }))
        return found->table;
    auto table = std::make_shared<std::array<QRgb, 256>>();
    for (int g = 0; g < 256; ++g) {
        const int a = 255 - g;
        (*table)[size_t(g)] = detail::over(qRgba(r * a / 255, gr * a / 255, b * a / 255, a), 0xffffffffu);
    }
    return kept.keep({r, gr, b, std::move(table)}).table;
}

// The theme colour seen through the button's shading: dark shows it, light lets white through.
// The shading is one pixel of the note wider on each side than the face, which shows its inside.
// The shading's rows between its top m and its bottom m are all one row stretched: only 2m + 1
// rows of it are made, and shadingRow tells which of them a row of the whole is. Each row of it is
// its middle pixel stretched between its two ends, each m wide.
class ButtonRows final : public detail::FaceRows
{
public:
    ButtonRows(const QImage &button, const QColor &c, const QSize &size)
        : m_o(std::max(1, pixels(1))), m_m((button.width() - 1) / 2), m_tall(size.height() + 2 * m_o),
          m_stretched(m_m > 0 && m_tall > 2 * m_m + 1),
          m_greys(greysOf(button, size.width() + 2 * m_o, m_stretched ? 2 * m_m + 1 : m_tall)),
          m_overWhiteKept(overWhiteOf(c)), m_overWhite(m_overWhiteKept->data())
    {
        const int shadingWidth = size.width() + 2 * m_o;
        m_fw = std::min(size.width(), shadingWidth - m_o);
        m_fh = std::min(size.height(), m_tall - m_o);
        // The middle of each shading row is one pixel: [m_m, shadingWidth - m_m) of it.
        if (m_greys->shading->plain()) {
            m_middle0 = m_m - m_o;
            m_middle1 = shadingWidth - m_m - m_o;
        }
    }
    void row(int y, int x0, int x1, QRgb *row, detail::Same &same) const override
    {
        const int fx = std::max(x0, std::min(x1, m_fw));
        if (y >= m_fh) {
            same = {x0, x1, 0xffffffffu};
            return;
        }
        detail::fillPixels(row + fx, row + x1, 0xffffffffu);
        // The shading is a pixel of the note wider on each side: pixel x is its x + o.
        const uchar *grey = m_greys->grey.data() + size_t(shadingRow(y + m_o)) * size_t(m_greys->width) + m_o;
        const int mid0 = std::clamp(m_middle0, x0, fx), mid1 = std::clamp(m_middle1, mid0, fx);
        if (mid0 < mid1)
            same = {mid0, mid1, m_overWhite[grey[m_middle0]]};
        for (int x = x0; x < mid0; ++x)
            row[x] = m_overWhite[grey[x]];
        for (int x = mid1; x < fx; ++x)
            row[x] = m_overWhite[grey[x]];
    }
    bool sameAsAbove(int y) const override
    {
        return (y >= m_fh && y - 1 >= m_fh) || (y < m_fh && shadingRow(y + m_o) == shadingRow(y - 1 + m_o));
    }

private:
    int shadingRow(int y) const
    {
        if (!m_stretched || y < m_m)
            return y;
        return y < m_tall - m_m ? m_m : y - (m_tall - m_m) + m_m + 1;
    }
    int m_o, m_m, m_tall;
    bool m_stretched;
    std::shared_ptr<const Greys> m_greys;
    std::shared_ptr<const std::array<QRgb, 256>> m_overWhiteKept;
    const QRgb *m_overWhite;
    int m_fw = 0, m_fh = 0, m_middle0 = 0, m_middle1 = 0;
};

std::unique_ptr<detail::FaceRows> buttonFace(const cTheme &theme, const cNote &, const QSize &size)
{
    const QImage button = detail::picture(QStringLiteral("xbutton.pct"), 1);
    if (button.isNull())
        return whiteFace();
    return std::make_unique<ButtonRows>(button, theme.stickycolor, size);
}

// ---- Emboss ----

void embossMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const int W = mask.width(), H = mask.height();
    detail::ownBlank(mask);
    mask.fill(QColor(218, 218, 218));
    auto piece = [&](const char *name, const QRect &to, const QRect &from) {
        const QImage picture = detail::picture(QString::fromLatin1(name), 0);
        if (picture.isNull() || to.width() <= 0 || to.height() <= 0)
            return;
        detail::copyPiece(mask, to, picture, from.isNull() ? picture.rect() : from);
    };
    const int e = pixels(12); // the corner pieces' side
    piece("xembosstopleft.pct", QRect(0, 0, e, e), {});
    piece("xembosstop.pct", QRect(e, 0, W - 2 * e, e), QRect(0, 0, 1, e));
    piece("xembosstopright.pct", QRect(W - e, 0, e, e), {});
    piece("xembossleft.pct", QRect(0, e, e, H - 2 * e), QRect(0, 0, e, 1));
    piece("xembossright.pct", QRect(W - e, e, e, H - 2 * e), QRect(0, 0, e, 1));
    piece("xembossbottomleft.pct", QRect(0, H - e, e, e), {});
    piece("xembossbottom.pct", QRect(e, H - e, W - 2 * e, e), QRect(0, 0, 1, e));
    piece("xembossbottomright.pct", QRect(W - e, H - e, e, e), {});
    separator(mask, theme, note);
}

// ---- Socks ----

void socksMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const QImage pattern = detail::picture(QStringLiteral("socks.png"), 1);
    if (pattern.isNull()) {
        opaqueOutline(mask, QStringLiteral("socks.png"));
    } else {
        // The pattern, repeated from the top-left corner and cut to the rounded outline.
        detail::fillTiledRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24), pattern);
    }
    separator(mask, theme, note);
}

// ---- Stripes ----

std::unique_ptr<detail::FaceRows> stripesFace(const cTheme &, const cNote &, const QSize &size)
{
    const int H = size.height();
    std::vector<QRgb> colours(size_t(H), 0xffffffffu);
    // Bands two pixels of the note high.
    bool lighter = true;
    for (int y = 0; pixels(y) <= H; y += 2, lighter = !lighter) {
        for (int r = std::max(0, pixels(y)); r < std::min(H, pixels(y + 2)); ++r)
            colours[size_t(r)] = lighter ? qRgb(240, 240, 240) : qRgb(236, 236, 236);
    }
    return detail::colourRows(std::move(colours));
}

// ---- Leopard ----

// The colour of each of H rows: the title's blend (title rows) at the top and the foot's at the
// bottom over the sheet's colour, or with neither (a collapsed note) one blend over them all. Kept
// for the last few sizes: they depend on nothing else.
std::shared_ptr<const std::vector<QRgb>> leopardColours(int H, int title, int foot)
{
    struct Kept
    {
        int height, title, foot;
        std::shared_ptr<const std::vector<QRgb>> rows;
    };
    thread_local RecentList<Kept> kept(4);
    if (const Kept *found =
            kept.find([&](const Kept &k) { return k.height == H && k.title == title && k.foot == foot; }))
        return found->rows;
    const QColor top(197, 197, 197), bottom(150, 150, 150);
    auto colours = std::make_shared<std::vector<QRgb>>(static_cast<size_t>(std::max(0, H)));
    if (title == 0) {
        const detail::Gradient all(top, bottom, H);
        for (int y = 0; y < H; ++y)
            (*colours)[size_t(y)] = all.at(y);
    } else {
        const detail::Gradient titled(top, bottom, title), footed(top, bottom, foot);
        const QRgb sheet = detail::filled(QColor(209, 215, 226));
        for (int y = 0; y < H; ++y) {
            QRgb c = sheet;
            if (y < title)
                c = titled.at(y);
            if (y >= H - foot)
                c = footed.at(y - (H - foot));
            (*colours)[size_t(y)] = c;
        }
    }
    return kept.keep({H, title, foot, std::move(colours)}).rows;
}

std::unique_ptr<detail::FaceRows> leopardFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = size.width(), H = size.height();
    const QColor dark(64, 64, 64);
    auto rows = detail::colourRows(leopardColours(H, note.Collapsed ? 0 : std::max(1, pixels(h)),
                                                  note.Collapsed ? 0 : std::max(1, pixels(14))));
    // Rows counted from the bottom edge, in the note's pixels.
    const auto fromBottom = [H](int n) {
        const int from = H - pixels(n);
        return detail::Band{from, std::max(from + 1, H - pixels(n - 1))};
    };
    // Level lines (both ends drawn) and rings, in order, each a layer.
    const auto line = [&](detail::Band band, int x1, int x2, const QColor &colour) {
        const QRect r(QPoint(std::min(x1, x2), band.top), QPoint(std::max(x1, x2), band.bottom - 1));
        rows->below.push_back({detail::rectsCoverage({r}, size), colour.rgb()});
    };
    const auto ring = [&](const QRectF &r, double pen, const QColor &colour) {
        rows->below.push_back({detail::coverageOf({detail::Shape::Ring, r, units(24), pen, size}),
                               detail::premultiplied(colour)});
    };
    const int x1 = pixels(1), x2 = W - 1 - pixels(1); // the note's pixels 1 to W - 2
    line(detail::band(0), 0, W, QColor(185, 185, 185));
    line(detail::band(1), 0, W, QColor(220, 220, 220));
    ring(QRectF(-units(2), -units(2), W + units(4), H + units(4)), units(2), Qt::black);
    if (!note.Collapsed) {
        line(fromBottom(16), x1, x2, dark);
        line(detail::band(h), x1, x2, dark);
        line(fromBottom(15), x1, x2, QColor(190, 190, 190));
        ring(QRectF(0, -units(10), W, H + units(11)), units(1), QColor(139, 139, 139));
    }
    return rows;
}

void leopardMask(QImage &mask, const cTheme &, const cNote &, bool)
{
    detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24), Qt::black);
}

} // namespace

const detail::FaceParts detail::parts::glass{glassFace, glassMask};
const detail::FaceParts detail::parts::imprint{oneColourFace, imprintMask};
const detail::FaceParts detail::parts::empty{emptyFace, emptyMask};
const detail::FaceParts detail::parts::candy{candyFace, candyMask};
const detail::FaceParts detail::parts::bevel{bevelFace, bevelMask};
const detail::FaceParts detail::parts::button{buttonFace, outlineMask};
const detail::FaceParts detail::parts::emboss{oneColourFace, embossMask};
const detail::FaceParts detail::parts::socks{litFace, socksMask};
const detail::FaceParts detail::parts::stripes{stripesFace, outlineMask};
const detail::FaceParts detail::parts::leopard{leopardFace, leopardMask};

void gNoteBuildGlass(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::glass, face, mask, theme, note, false);
}

void gNoteBuildImprint(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::imprint, face, mask, theme, note, false);
}

void gNoteBuildEmpty(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    detail::buildFromParts(detail::parts::empty, face, mask, theme, note, mouseIsEntered);
}

void gNoteBuildCandy(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::candy, face, mask, theme, note, false);
}

void gNoteBuildBevel(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::bevel, face, mask, theme, note, false);
}

void gNoteBuildButton(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::button, face, mask, theme, note, false);
}

void gNoteBuildEmboss(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::emboss, face, mask, theme, note, false);
}

void gNoteBuildSocks(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::socks, face, mask, theme, note, false);
}

void gNoteBuildStripes(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::stripes, face, mask, theme, note, false);
}

void gNoteBuildLeopard(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::leopard, face, mask, theme, note, false);
}

} // namespace gNoteBuild

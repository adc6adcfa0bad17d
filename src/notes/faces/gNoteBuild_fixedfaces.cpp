// The faces whose shape comes from a picture or from fixed drawing: Glass, Imprint, Empty, Candy,
// Bevel, Button, Emboss, Socks, Stripes and Leopard.
#include "notes/faces/gNoteBuild.h"

#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"
#include "notes/faces/gNoteBuild_p.h"

#include <QPainter>

#include <cstring>

namespace gNoteBuild {

namespace {

void separator(QImage &mask, const cTheme &theme, const cNote &note, int headerHeight)
{
    if (!note.Collapsed && theme.headerseparatorshow)
        gNoteBuild_HeaderSeparator(mask, headerHeight, theme.headerseparatortype, theme.stickyborder);
}

using detail::pixels;
using detail::units;

// A missing shape picture would leave the note invisible: the plain rounded outline stands in.
void opaqueOutline(QImage &mask, const QString &missing)
{
    detail::reportMissing(missing);
    detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24), Qt::black);
}

void ballFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, const QString &ball,
              int grey)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    // An opaque block replaces the ball's middle, which is then not drawn first; a see-through
    // one is laid over the whole ball.
    const QRectF block(units(4), units(4), W - units(8), H - units(8));
    const QRect covered(pixels(12), pixels(12), W - 2 * pixels(12), H - 2 * pixels(12));
    face = detail::splitBallAround(detail::picture(ball, 1), W, H,
                                   theme.stickycolor.alpha() == 255 ? covered : QRect());
    detail::fillRoundRect(face, block, units(16), theme.stickycolor);
    const QImage shape = detail::picture(ball, 2);
    if (!shape.isNull())
        mask = detail::splitBallAround(shape, W, H, covered);
    detail::fillRoundRect(mask, block, units(16), QColor(grey, grey, grey));
    separator(mask, theme, note, h);
}

} // namespace

void gNoteBuildGlass(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    const QImage colours = detail::picture(QStringLiteral("xglass.png"), 1);
    const QImage shape = detail::picture(QStringLiteral("xglass.png"), 2);
    if (colours.isNull() || shape.isNull()) {
        opaqueOutline(mask, QStringLiteral("xglass.png"));
    } else {
        face = gNoteBuild_SplitBall(colours, W, H);
        mask = gNoteBuild_SplitBall(shape, W, H);
    }
    separator(mask, theme, note, h);
}

void gNoteBuildImprint(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    detail::ownBlank(face);
    face.fill(theme.stickycolor);
    const QImage imprint = detail::picture(QStringLiteral("ximprint.pct"), 0);
    if (imprint.isNull())
        opaqueOutline(mask, QStringLiteral("ximprint.pct"));
    else
        mask = gNoteBuild_SplitBall(imprint, face.width(), face.height());
    separator(mask, theme, note, h);
}

void gNoteBuildEmpty(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    detail::strokeRoundRectInside(face, QRectF(-units(1), -units(1), W + units(2), H + units(2)), units(26),
                                  units(1), Qt::white);
    if (mouseIsEntered)
        detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), QColor(0xbb, 0xbb, 0xbb));
    separator(mask, theme, note, h);
}

void gNoteBuildCandy(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    // Transparency 0..90 gives the grey 0..255; values beyond are held to that range.
    const int grey = std::clamp(int(theme.stickytransparancy * 2.8333333333333335), 0, 255);
    ballFace(face, mask, theme, note, QStringLiteral("xcandy.png"), grey);
}

void gNoteBuildBevel(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    ballFace(face, mask, theme, note, QStringLiteral("xbevel.png"), 51);
}

void gNoteBuildButton(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    const QImage button = detail::picture(QStringLiteral("xbutton.pct"), 1);
    if (!button.isNull()) {
        // The theme colour seen through the button's shading: dark shows it, light lets white through.
        // The shading is one pixel wider on each side than the face, which shows its inside.
        // The shading's rows between its top m and its bottom m are all one row stretched: only
        // 2m + 1 rows of it are made, and shadingRow tells which of them a row of the whole is.
        // (The one pixel around is one of the note's.)
        const int o = std::max(1, pixels(1));
        const int m = (button.width() - 1) / 2, tall = H + 2 * o;
        const bool stretched = m > 0 && tall > 2 * m + 1;
        const QImage shading = gNoteBuild_SplitBall(button, W + 2 * o, stretched ? 2 * m + 1 : tall);
        const auto shadingRow = [&](int y) {
            if (!stretched || y < m)
                return y;
            return y < tall - m ? m : y - (tall - m) + m + 1;
        };
        const QColor c = theme.stickycolor;
        // The shaded colour of each grey, looked up per pixel.
        QRgb level[256];
        for (int g = 0; g < 256; ++g) {
            const int a = 255 - g;
            level[g] = qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
        }
        // Each shaded pixel laid over the face as a painter lays a premultiplied picture over it.
        // Over a white face a row of shading like the one above it gives the row above again (the
        // shading's middle rows are one row stretched).
        const bool white = detail::isBlank(face);
        // Over a white face each grey gives one pixel: looked up, not blended.
        QRgb overWhite[256];
        for (int g = 0; g < 256; ++g)
            overWhite[g] = detail::over(level[g], 0xffffffffu);
        detail::ownPixels(face);
        const int fw = std::min(W, shading.width() - o), fh = std::min(H, tall - o);
        const size_t rowBytes = size_t(std::max(0, fw)) * sizeof(QRgb);
        for (int y = 0; y < fh; ++y) {
            const int row = shadingRow(y + o), above = shadingRow(y + o - 1);
            const auto *in = reinterpret_cast<const QRgb *>(shading.constScanLine(row)) + o;
            auto *out = reinterpret_cast<QRgb *>(face.scanLine(y));
            if (white && y > 0 &&
                (row == above ||
                 std::memcmp(in, shading.constScanLine(above) + o * sizeof(QRgb), rowBytes) == 0)) {
                std::memcpy(out, face.constScanLine(y - 1), rowBytes);
                continue;
            }
            if (white) {
                for (int x = 0; x < fw; ++x)
                    out[x] = overWhite[qGray(in[x])];
                continue;
            }
            for (int x = 0; x < fw; ++x)
                out[x] = detail::over(level[qGray(in[x])], out[x]);
        }
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    separator(mask, theme, note, h);
}

void gNoteBuildEmboss(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    detail::ownBlank(face);
    face.fill(theme.stickycolor);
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
    separator(mask, theme, note, h);
}

void gNoteBuildSocks(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    if (note.Collapsed || !theme.stickylighteffect) {
        detail::ownBlank(face);
        face.fill(theme.stickycolor);
    } else {
        detail::fillLit(face, theme.stickycolor, theme.stickylighteffecttype, QRect(0, 0, W, H), pixels(24));
    }
    const QImage pattern = detail::picture(QStringLiteral("socks.png"), 1);
    if (pattern.isNull()) {
        opaqueOutline(mask, QStringLiteral("socks.png"));
    } else {
        // The pattern, repeated from the top-left corner and cut to the rounded outline.
        detail::fillTiledRoundRect(mask, QRectF(0, 0, W, H), units(24), pattern);
    }
    separator(mask, theme, note, h);
}

void gNoteBuildStripes(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    {
        detail::ownBlank(face);
        QPainter p(&face);
        // Bands two pixels of the note high.
        bool lighter = true;
        for (int y = 0; pixels(y) <= H; y += 2, lighter = !lighter)
            p.fillRect(0, pixels(y), W, pixels(y + 2) - pixels(y),
                       lighter ? QColor(240, 240, 240) : QColor(236, 236, 236));
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    separator(mask, theme, note, h);
}

void gNoteBuildLeopard(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    const QColor top(197, 197, 197), bottom(150, 150, 150), dark(64, 64, 64);
    detail::ownBlank(face);
    if (note.Collapsed) {
        detail::fillGradient(face, top, bottom);
    } else {
        face.fill(QColor(209, 215, 226));
        QImage title(W, std::max(1, pixels(h)), QImage::Format_RGB32);
        detail::fillGradient(title, top, bottom);
        QImage band(W, pixels(14), QImage::Format_RGB32);
        detail::fillGradient(band, top, bottom);
        QPainter p(&face);
        p.drawImage(0, 0, title);
        p.drawImage(0, H - band.height(), band);
    }
    // Rows counted from the bottom edge, in the note's pixels.
    const auto fromBottom = [H](int n) {
        const int from = H - pixels(n);
        return detail::Band{from, std::max(from + 1, H - pixels(n - 1))};
    };
    const int x1 = pixels(1), x2 = W - 1 - pixels(1); // the note's pixels 1 to W - 2
    {
        QPainter p(&face);
        detail::rows(p, 0, W, detail::band(0), QColor(185, 185, 185));
        detail::rows(p, 0, W, detail::band(1), QColor(220, 220, 220));
    }
    detail::strokeRoundRectInside(face, QRectF(-units(2), -units(2), W + units(4), H + units(4)), units(24),
                                  units(2), Qt::black);
    if (!note.Collapsed) {
        {
            QPainter p(&face);
            detail::rows(p, x1, x2, fromBottom(16), dark);
            detail::rows(p, x1, x2, detail::band(h), dark);
            detail::rows(p, x1, x2, fromBottom(15), QColor(190, 190, 190));
        }
        detail::strokeRoundRectInside(face, QRectF(0, -units(10), W, H + units(11)), units(24), units(1),
                                      QColor(139, 139, 139));
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
}

} // namespace gNoteBuild

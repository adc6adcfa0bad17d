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

// A missing shape picture would leave the note invisible: the plain rounded outline stands in.
void opaqueOutline(QImage &mask, const QString &missing)
{
    detail::reportMissing(missing);
    detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), 24, Qt::black);
}

void ballFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, const QString &ball,
              int grey)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    // An opaque block replaces the ball's middle, which is then not drawn first; a see-through
    // one is laid over the whole ball.
    const QRectF block(4, 4, W - 8, H - 8);
    const QRect covered(12, 12, W - 24, H - 24);
    face = detail::splitBallAround(detail::picture(ball, 1), W, H,
                                   theme.stickycolor.alpha() == 255 ? covered : QRect());
    detail::fillRoundRect(face, block, 16, theme.stickycolor);
    const QImage shape = detail::picture(ball, 2);
    if (!shape.isNull())
        mask = detail::splitBallAround(shape, W, H, covered);
    detail::fillRoundRect(mask, block, 16, QColor(grey, grey, grey));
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
    detail::strokeRoundRectInside(face, QRectF(-1, -1, W + 2, H + 2), 26, 1, Qt::white);
    if (mouseIsEntered)
        detail::fillRoundRect(mask, QRectF(0, 0, W, H), 24, QColor(0xbb, 0xbb, 0xbb));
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
        const int m = (button.width() - 1) / 2, tall = H + 2;
        const bool stretched = m > 0 && tall > 2 * m + 1;
        const QImage shading = gNoteBuild_SplitBall(button, W + 2, stretched ? 2 * m + 1 : tall);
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
        const int fw = std::min(W, shading.width() - 1), fh = std::min(H, tall - 1);
        const size_t rowBytes = size_t(std::max(0, fw)) * sizeof(QRgb);
        for (int y = 0; y < fh; ++y) {
            const int row = shadingRow(y + 1), above = shadingRow(y);
            const auto *in = reinterpret_cast<const QRgb *>(shading.constScanLine(row)) + 1;
            auto *out = reinterpret_cast<QRgb *>(face.scanLine(y));
            if (white && y > 0 &&
                (row == above ||
                 std::memcmp(in, shading.constScanLine(above) + sizeof(QRgb), rowBytes) == 0)) {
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
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), 24, Qt::black);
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
    piece("xembosstopleft.pct", QRect(0, 0, 12, 12), {});
    piece("xembosstop.pct", QRect(12, 0, W - 24, 12), QRect(0, 0, 1, 12));
    piece("xembosstopright.pct", QRect(W - 12, 0, 12, 12), {});
    piece("xembossleft.pct", QRect(0, 12, 12, H - 24), QRect(0, 0, 12, 1));
    piece("xembossright.pct", QRect(W - 12, 12, 12, H - 24), QRect(0, 0, 12, 1));
    piece("xembossbottomleft.pct", QRect(0, H - 12, 12, 12), {});
    piece("xembossbottom.pct", QRect(12, H - 12, W - 24, 12), QRect(0, 0, 1, 12));
    piece("xembossbottomright.pct", QRect(W - 12, H - 12, 12, 12), {});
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
        detail::fillLit(face, theme.stickycolor, theme.stickylighteffecttype, QRect(0, 0, W, H), 24);
    }
    const QImage pattern = detail::picture(QStringLiteral("socks.png"), 1);
    if (pattern.isNull()) {
        opaqueOutline(mask, QStringLiteral("socks.png"));
    } else {
        // The pattern, repeated from the top-left corner and cut to the rounded outline.
        detail::fillTiledRoundRect(mask, QRectF(0, 0, W, H), 24, pattern);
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
        bool lighter = true;
        for (int y = 0; y <= H; y += 2, lighter = !lighter)
            p.fillRect(0, y, W, 2, lighter ? QColor(240, 240, 240) : QColor(236, 236, 236));
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), 24, Qt::black);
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
        QImage title(W, std::max(1, h), QImage::Format_RGB32);
        detail::fillGradient(title, top, bottom);
        QImage band(W, 14, QImage::Format_RGB32);
        detail::fillGradient(band, top, bottom);
        QPainter p(&face);
        p.drawImage(0, 0, title);
        p.drawImage(0, H - 14, band);
    }
    {
        QPainter p(&face);
        detail::line(p, 0, 0, W, 0, QColor(185, 185, 185));
        detail::line(p, 0, 1, W, 1, QColor(220, 220, 220));
    }
    detail::strokeRoundRectInside(face, QRectF(-2, -2, W + 4, H + 4), 24, 2, Qt::black);
    if (!note.Collapsed) {
        {
            QPainter p(&face);
            detail::line(p, 1, H - 16, W - 2, H - 16, dark);
            detail::line(p, 1, h, W - 2, h, dark);
            detail::line(p, 1, H - 15, W - 2, H - 15, QColor(190, 190, 190));
        }
        detail::strokeRoundRectInside(face, QRectF(0, -10, W, H + 11), 24, 1, QColor(139, 139, 139));
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), 24, Qt::black);
}

} // namespace gNoteBuild

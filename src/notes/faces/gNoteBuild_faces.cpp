// The faces drawn from the theme's colours and pictures: Aqua, Color, Border, Picture, Note, Paper
// and List.
#include "notes/faces/gNoteBuild.h"

#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"
#include "notes/faces/gNoteBuild_p.h"

#include <QImageReader>
#include <QPainter>

#include <filesystem>

namespace gNoteBuild {

namespace {

void separator(QImage &mask, const cTheme &theme, const cNote &note, int headerHeight)
{
    if (!note.Collapsed && theme.headerseparatorshow)
        gNoteBuild_HeaderSeparator(mask, headerHeight, theme.headerseparatortype, theme.stickyborder);
}

void lightEffect(QImage &face, const cTheme &theme, const cNote &note, const QRect &area, int corner)
{
    if (note.Collapsed || !theme.stickylighteffect)
        return;
    detail::drawLight(face, theme.stickylighteffecttype, area, detail::pixels(corner));
}

using detail::pixels;
using detail::units;

// The whole picture, grown by d pixels of the note on every side.
QRectF grown(int w, int h, double d)
{
    return QRectF(-units(d), -units(d), w + 2 * units(d), h + 2 * units(d));
}

// Opens a picture file of the user's choice: only a regular file, never a device or a pipe.
QImage openPictureFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), error))
        return {};
    QImageReader reader(path);
    return reader.read();
}

} // namespace

void gNoteBuildAqua(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    detail::ownBlank(face);
    detail::fillGradient(face, theme.stickycolortop, theme.stickycolorbottom);
    lightEffect(face, theme, note, QRect(0, 0, W, H), 24);
    if (theme.stickyborder)
        detail::strokeRoundRectInside(face, grown(W, H, 1), units(24), units(4), theme.stickybordercolor);
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    if (theme.stickytornedges) {
        const QImage top = detail::picture(QStringLiteral("xtorntop.png"), 0);
        const QImage left = detail::picture(QStringLiteral("xtornleft.png"), 0);
        const QImage right = detail::picture(QStringLiteral("xtornright.png"), 0);
        const QImage bottom = detail::picture(QStringLiteral("xtornbottom.png"), 0);
        const int edge = pixels(8);
        detail::drawOver(mask, QPoint(0, 0), top);
        detail::drawOver(mask, QPoint(0, 0), left);
        detail::drawOver(mask, QPoint(mask.width() - edge, 0), right);
        detail::drawOver(mask, QPoint(0, mask.height() - edge), bottom);
        if (!bottom.isNull())
            detail::drawOver(mask, QPoint(mask.width() - edge, mask.height() - edge),
                             bottom.copy(QRect(bottom.width() - edge, 0, edge, edge)));
    }
    separator(mask, theme, note, h);
}

void gNoteBuildColor(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    float hue = 0, saturation = 0, value = 0;
    theme.stickycolor.getHsvF(&hue, &saturation, &value);
    if (hue < 0)
        hue = 0;
    // A saturation below 0 is no colour at all: it counts as 0.
    auto shade = [&](double less) {
        return QColor::fromHsvF(hue, std::max(0.0, saturation - less), value);
    };
    const struct
    {
        QRectF rect;
        double arc;
        double less;
    } fills[] = {{grown(W, H, 1), 24, 0.3},
                 {QRectF(units(1), units(1), W - units(2), H), 22, 0.2},
                 {QRectF(units(2), units(2), W - units(4), H), 20, 0.1},
                 {QRectF(units(3), units(3), W - units(6), H), 18, 0}};
    std::vector<detail::RoundFill> shaded;
    for (const auto &fill : fills)
        shaded.push_back({fill.rect, units(fill.arc), shade(fill.less)});
    detail::fillRoundRects(face, shaded);
    if (!note.Collapsed && theme.stickylighteffect) {
        lightEffect(face, theme, note, QRect(0, 0, W, H), 24);
        detail::strokeRoundRectInside(face, grown(W, H, 1), units(24), units(2), shade(0));
    }
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    separator(mask, theme, note, h);
}

void gNoteBuildBorder(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    if (note.Collapsed || !theme.stickylighteffect) {
        detail::ownBlank(face);
        face.fill(theme.stickycolor);
    } else if (theme.stickyborder) {
        const int inset = pixels(2);
        detail::fillLit(face, theme.stickycolor, theme.stickylighteffecttype,
                        QRect(inset, inset, W - 2 * inset, H - 2 * inset), pixels(22));
    } else {
        detail::fillLit(face, theme.stickycolor, theme.stickylighteffecttype, QRect(0, 0, W, H), pixels(24));
    }
    // Transparency -100..100 gives the grey 0..254; whatever lies beyond is held to 0..255.
    const int level = std::clamp(int(theme.stickytransparancy * 1.27) + 127, 0, 255);
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), QColor(level, level, level));
    if (theme.stickyborder)
        detail::strokeRoundRectInside(mask, QRectF(0, 0, W, H), units(24), units(2), Qt::black);
    separator(mask, theme, note, h);
}

void gNoteBuildPicture(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    // The face is black where the picture does not reach.
    detail::ownBlank(face);
    face.fill(Qt::black);
    if (!theme.stickypuzzleeffect) {
        const QImage picture = openPictureFile(theme.stickypicturepath);
        if (!picture.isNull()) {
            QPainter p(&face);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // A side that is not scaled to the note shows the picture's pixels as pixels of the note.
            const double pw = units(picture.width()), ph = units(picture.height());
            if (!theme.stickyscalewidth && !theme.stickyscaleheight && detail::scale() == 1)
                p.drawImage(QPoint(0, 0), picture, QRect(0, 0, W, H));
            else if (!theme.stickyscalewidth && !theme.stickyscaleheight)
                p.drawImage(QRectF(0, 0, pw, ph), picture);
            else if (theme.stickyscalewidth && theme.stickyscaleheight)
                p.drawImage(QRect(0, 0, W, H), picture);
            else if (theme.stickyscalewidth)
                p.drawImage(QRectF(0, 0, W, ph), picture);
            else
                p.drawImage(QRectF(0, 0, pw, H), picture);
        }
    }
    lightEffect(face, theme, note, QRect(0, 0, W, H), 24);
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    separator(mask, theme, note, h);
}

void gNoteBuildNotepaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    {
        // A white sheet: the fresh face is one already.
        detail::ownPixels(face);
        QPainter p(&face);
        // The text sits on the rules: one under each line of the body, at the body's own line
        // height, descenders crossing it as on paper; the header above stays clear. (Rules at a
        // fixed 20-pixel pitch ran through the header and the text.) The rules lie level as the
        // text does: a rule rising 2 pixels across the note jogged a pixel up on its way and
        // crept towards the letters.
        const qreal first = detail::bodyBaseline(theme, note) + 3;
        const qreal pitch = std::max<qreal>(8, gNoteBuild_BodyLineHeight(theme));
        for (int i = 0;; ++i) {
            const detail::Band rule = detail::band(qRound(first + i * pitch));
            if (rule.top >= H)
                break;
            detail::rows(p, 0, W, rule, QColor(0x37, 0x75, 0xd7));
        }
        if (detail::scale() == 1) {
            detail::line(p, 5, 0, 6, H, QColor(0xff, 0, 0));
        } else {
            // The margin's line, a pixel of the note wide, from x 5 at the top to 6 at the bottom.
            const int width = std::max(1, pixels(1));
            const int half = H / 2;
            p.fillRect(QRect(pixels(5), 0, width, half), QColor(0xff, 0, 0));
            p.fillRect(QRect(pixels(6), half, width, H - half), QColor(0xff, 0, 0));
        }
    }
    const QImage tile = detail::picture(QStringLiteral("paper.png"), 1);
    if (tile.isNull()) {
        // Without its grain the sheet is still a sheet: opaque inside its outline.
        detail::reportMissing(QStringLiteral("paper.png"));
        detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), Qt::black);
    } else {
        // The grain, tiled from the top-left corner and cut to the rounded outline, becomes the mask.
        detail::fillTiledRoundRect(mask, QRectF(0, 0, W, H), units(24), tile);
    }
    if (theme.stickytornedges)
        detail::drawOver(mask, QPoint(0, 0), detail::picture(QStringLiteral("xtornleft.png"), 0));
    separator(mask, theme, note, h);
}

void gNoteBuildPaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    detail::ownBlank(face);
    face.fill(theme.stickycolor);
    // A black rim around a half see-through sheet, written straight into the mask.
    detail::ownBlank(mask);
    // The rim a pixel of the note wide.
    const int rim = std::min({std::max(1, pixels(1)), W, H});
    if (mask.format() == QImage::Format_RGB32) {
        for (int y = 0; y < H; ++y) {
            auto *row = reinterpret_cast<QRgb *>(mask.scanLine(y));
            const bool edge = y < rim || y >= H - rim;
            detail::fillPixels(row, row + W, edge ? qRgb(0, 0, 0) : qRgb(0x7f, 0x7f, 0x7f));
            detail::fillPixels(row, row + rim, qRgb(0, 0, 0));
            detail::fillPixels(row + W - rim, row + W, qRgb(0, 0, 0));
        }
    } else {
        QPainter p(&mask);
        p.fillRect(0, 0, W, H, Qt::black);
        p.fillRect(rim, rim, W - 2 * rim, H - 2 * rim, QColor(0x7f, 0x7f, 0x7f));
    }
    separator(mask, theme, note, h);
}

void gNoteBuildList(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    const int h = gNoteBuild_HeaderHeight(&theme, &note);
    const int W = face.width(), H = face.height();
    detail::ownBlank(face);
    face.fill(theme.stickycolor);
    detail::ownBlank(mask);
    mask.fill(Qt::black);
    QPainter p(&face);
    if (note.Collapsed) {
        const int m = H / 2;
        p.fillRect(0, m, W, m, theme.stickycolorbottom);
        return;
    }
    // Bands one body line high from under the header down, in the note's pixels (Hn high).
    const int l = detail::fontHeight(
        detail::pixelFont(theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic));
    const int s = theme.headershow ? h - 6 : 14;
    const double Hn = H / detail::scale();
    if (l > 0) {
        int row = 0;
        for (int y = s; y <= Hn; y += l, ++row) {
            if (row % 2 == 0) {
                const int top = pixels(y);
                p.fillRect(0, top, W, pixels(y + l) - top, theme.stickycolorbottom);
            }
        }
    }
    p.end();
    if (l >= 8) {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing, true);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::white);
        for (int y = s; y <= Hn - l; y += l) {
            const int n = y + l / 2 - 3;
            m.drawEllipse(QRectF(-units(4), units(n), units(7), units(7)));
            m.drawEllipse(QRectF(W - units(3), units(n), units(7), units(7)));
        }
    }
    separator(mask, theme, note, h);
}

} // namespace gNoteBuild

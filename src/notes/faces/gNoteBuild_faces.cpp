// The faces drawn from the theme's colours and pictures: Aqua, Color, Border, Picture, Note, Paper
// and List.
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "notes/faces/gNoteBuild_p.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <optional>

namespace gNoteBuild {

namespace {

using detail::pixels;
using detail::units;

void separator(QImage &mask, const cTheme &theme, const cNote &note)
{
    if (!note.Collapsed && theme.headerseparatorshow)
        gNoteBuild_HeaderSeparator(mask, gNoteBuild_HeaderHeight(&theme, &note), theme.headerseparatortype,
                                   theme.stickyborder);
}

// The theme's light over the whole face (none on a collapsed note or without the effect).
std::optional<detail::LightRows> lightOf(const cTheme &theme, const cNote &note, const QSize &size)
{
    if (note.Collapsed || !theme.stickylighteffect)
        return std::nullopt;
    return std::make_optional<detail::LightRows>(theme.stickylighteffecttype, QRect(QPoint(), size),
                                                 pixels(24));
}

// The whole picture, grown by d pixels of the note on every side.
QRectF grown(int w, int h, double d)
{
    return QRectF(-units(d), -units(d), w + 2 * units(d), h + 2 * units(d));
}

// The rounded outline of the whole face, opaque: the mask of most faces.
void outline(QImage &mask)
{
    detail::fillRoundRect(mask, QRectF(0, 0, mask.width(), mask.height()), units(24), Qt::black);
}

// A ring just inside a rounded rectangle as a layer (strokeRoundRectInside's).
detail::LayeredRows::Layer ringOf(const QRectF &r, double arc, double pen, const QSize &size,
                                  const QColor &colour)
{
    return {detail::coverageOf({detail::Shape::Ring, r, arc, pen, size}), detail::premultiplied(colour)};
}

// ---- Aqua ----

std::unique_ptr<detail::FaceRows> aquaFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    auto rows = detail::colourRows(
        detail::gradientRows(theme.stickycolortop, theme.stickycolorbottom, size.height()));
    rows->light = lightOf(theme, note, size);
    if (!theme.stickyborder)
        return rows;
    const QRectF ring = grown(size.width(), size.height(), 1);
    if (theme.stickybordercolor.alpha() == 255) {
        rows->above.push_back(ringOf(ring, units(24), units(4), size, theme.stickybordercolor));
        return rows;
    }
    // A see-through border is laid over by a painter.
    QImage face = detail::facePicture(*rows, size);
    detail::strokeRoundRectInside(face, ring, units(24), units(4), theme.stickybordercolor);
    return detail::pictureRows(std::move(face));
}

void aquaMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    outline(mask);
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
    separator(mask, theme, note);
}

// ---- Color ----

std::unique_ptr<detail::FaceRows> colorFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    const int W = size.width(), H = size.height();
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
    // Rounded rectangles one inside another over a white face, each shade over the one before.
    auto rows = detail::colourRows(0xffffffffu);
    for (const auto &fill : fills)
        rows->below.push_back(
            {detail::coverageOf({detail::Shape::RoundRect, fill.rect, units(fill.arc), 0, size}),
             detail::premultiplied(shade(fill.less))});
    rows->light = lightOf(theme, note, size);
    if (rows->light)
        rows->above.push_back(ringOf(grown(W, H, 1), units(24), units(2), size, shade(0)));
    return rows;
}

// ---- Border ----

std::unique_ptr<detail::FaceRows> borderFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    const int W = size.width(), H = size.height();
    auto rows = detail::colourRows(detail::filled(theme.stickycolor));
    if (note.Collapsed || !theme.stickylighteffect)
        return rows;
    if (theme.stickyborder) {
        const int inset = pixels(2);
        rows->light.emplace(theme.stickylighteffecttype, QRect(inset, inset, W - 2 * inset, H - 2 * inset),
                            pixels(22));
    } else {
        rows->light.emplace(theme.stickylighteffecttype, QRect(0, 0, W, H), pixels(24));
    }
    return rows;
}

void borderMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const int W = mask.width(), H = mask.height();
    // Transparency -100..100 gives the grey 0..254; whatever lies beyond is held to 0..255.
    const int level = std::clamp(int(theme.stickytransparancy * 1.27) + 127, 0, 255);
    detail::fillRoundRect(mask, QRectF(0, 0, W, H), units(24), QColor(level, level, level));
    if (theme.stickyborder)
        detail::strokeRoundRectInside(mask, QRectF(0, 0, W, H), units(24), units(2), Qt::black);
    separator(mask, theme, note);
}

// ---- Picture ----

// A picture file of the user's choice, read once for its path, size and modification time: only a
// regular file, never a device or a pipe. Null when there is none.
QImage pictureFile(const QFileInfo &file)
{
    struct Read
    {
        QString path;
        qint64 bytes;
        QDateTime modified;
        QImage picture;
    };
    // A theme or two show a picture at a time.
    static RecentList<Read> read(4);
    const QString path = file.absoluteFilePath();
    const qint64 bytes = file.size();
    const QDateTime modified = file.lastModified();
    if (const Read *found = read.find(
            [&](const Read &r) { return r.bytes == bytes && r.modified == modified && r.path == path; }))
        return found->picture;
    QImageReader reader(path);
    return read.keep({path, bytes, modified, reader.read()}).picture;
}

// The face's picture: the theme's picture file laid on black at the face's size as the theme asks
// (scaled to the note's width, height, both or neither), kept for the file as it is, the size and
// the scale.
QImage pictureFace(const cTheme &theme, const QSize &size)
{
    const int W = size.width(), H = size.height();
    QImage face;
    if (theme.stickypuzzleeffect || theme.stickypicturepath.isEmpty())
        return face;
    const QFileInfo file(theme.stickypicturepath);
    if (!file.isFile())
        return face;
    struct Laid
    {
        QString path;
        qint64 bytes;
        QDateTime modified;
        QSize size;
        double scale;
        bool scaleWidth, scaleHeight;
        QImage face;
    };
    static RecentList<Laid> laid(4);
    const QString path = file.absoluteFilePath();
    const qint64 bytes = file.size();
    const QDateTime modified = file.lastModified();
    const double scale = detail::scale();
    const bool byWidth = theme.stickyscalewidth, byHeight = theme.stickyscaleheight;
    if (const Laid *found = laid.find([&](const Laid &l) {
            return l.size == size && l.scale == scale && l.scaleWidth == byWidth &&
                   l.scaleHeight == byHeight && l.bytes == bytes && l.modified == modified && l.path == path;
        }))
        return found->face;
    const QImage picture = pictureFile(file);
    if (picture.isNull())
        return laid.keep({path, bytes, modified, size, scale, byWidth, byHeight, face}).face;
    // The face is black where the picture does not reach.
    face = QImage(size, QImage::Format_RGB32);
    face.fill(Qt::black);
    {
        QPainter p(&face);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // A side that is not scaled to the note shows the picture's pixels as pixels of the note.
        const double pw = units(picture.width()), ph = units(picture.height());
        if (!byWidth && !byHeight && scale == 1)
            p.drawImage(QPoint(0, 0), picture, QRect(0, 0, W, H));
        else if (!byWidth && !byHeight)
            p.drawImage(QRectF(0, 0, pw, ph), picture);
        else if (byWidth && byHeight)
            p.drawImage(QRect(0, 0, W, H), picture);
        else if (byWidth)
            p.drawImage(QRectF(0, 0, W, ph), picture);
        else
            p.drawImage(QRectF(0, 0, pw, H), picture);
    }
    return laid.keep({path, bytes, modified, size, scale, byWidth, byHeight, face}).face;
}

class PictureRows final : public detail::FaceRows
{
public:
    QImage picture; // RGB32 at the face's size
    std::optional<detail::LightRows> light;
    void row(int y, int x0, int x1, QRgb *row, detail::Same &) const override
    {
        std::memcpy(row + x0, picture.constScanLine(y) + size_t(x0) * sizeof(QRgb),
                    size_t(x1 - x0) * sizeof(QRgb));
        if (light)
            light->over(row, y, x0, x1);
    }
};

std::unique_ptr<detail::FaceRows> pictureFaceRows(const cTheme &theme, const cNote &note, const QSize &size)
{
    QImage picture = pictureFace(theme, size);
    if (picture.isNull()) {
        // The face is black where the picture does not reach: all of it.
        auto rows = detail::colourRows(0xff000000u);
        rows->light = lightOf(theme, note, size);
        return rows;
    }
    auto rows = std::make_unique<PictureRows>();
    rows->picture = std::move(picture);
    rows->light = lightOf(theme, note, size);
    return rows;
}

// ---- Note ----

// Where the margin's line of a sheet H pixels high crosses each row: the pixels a painter's
// one-pixel line from (5, 0) to (6, H) sets, a bit per column (kept per height).
std::shared_ptr<const std::vector<uchar>> marginOf(int H)
{
    struct Kept
    {
        int height;
        std::shared_ptr<const std::vector<uchar>> columns;
    };
    thread_local RecentList<Kept> kept(4);
    if (const Kept *found = kept.find([&](const Kept &k) { return k.height == H; }))
        return found->columns;
    QImage sheet(8, std::max(1, H), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        detail::line(p, 5, 0, 6, H, QColor(0xff, 0, 0));
    }
    auto columns = std::make_shared<std::vector<uchar>>(size_t(sheet.height()));
    for (int y = 0; y < sheet.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(sheet.constScanLine(y));
        for (int x = 0; x < 8; ++x)
            (*columns)[size_t(y)] |= row[x] == 0xffff0000u ? uchar(1 << x) : uchar(0);
    }
    return kept.keep({H, std::move(columns)}).columns;
}

class NoteRows final : public detail::FaceRows
{
public:
    std::vector<uchar> ruled; // per row: whether a rule runs through it
    // The margin: its columns per row at a scale of 1, else two bands a pixel of the note wide.
    std::shared_ptr<const std::vector<uchar>> margin;
    int top = 0, bottom = 0, half = 0, width = 1;
    void row(int y, int x0, int x1, QRgb *row, detail::Same &same) const override
    {
        const QRgb sheet = ruled[size_t(y)] ? qRgb(0x37, 0x75, 0xd7) : 0xffffffffu;
        // Right of the margin the row is one value.
        const int right = std::clamp(margin ? 8 : std::max(top, bottom) + width, x0, x1);
        detail::fillPixels(row + x0, row + right, sheet);
        same = {right, x1, sheet};
        const auto red = [&](int from, int to) {
            detail::fillPixels(row + std::max(x0, from), row + std::max(x0, std::min(x1, to)),
                               qRgb(0xff, 0, 0));
        };
        if (margin) {
            const uchar columns = (*margin)[size_t(y)];
            for (int x = 0; x < 8; ++x) {
                if (columns & (1 << x))
                    red(x, x + 1);
            }
        } else {
            const int from = y < half ? top : bottom;
            red(from, from + width);
        }
    }
};

std::unique_ptr<detail::FaceRows> notepaperFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    const int W = size.width(), H = size.height();
    auto rows = std::make_unique<NoteRows>();
    rows->ruled.assign(size_t(H), 0);
    // The text sits on the rules: one under each line of the body, at the body's own line height,
    // descenders crossing it as on paper; the header above stays clear. (Rules at a fixed
    // 20-pixel pitch ran through the header and the text.) The rules lie level as the text does:
    // a rule rising 2 pixels across the note jogged a pixel up on its way and crept towards the
    // letters.
    const qreal first = detail::bodyBaseline(theme, note) + 3;
    const qreal pitch = std::max<qreal>(8, gNoteBuild_BodyLineHeight(theme));
    if (W > 0) {
        for (int i = 0;; ++i) {
            const detail::Band rule = detail::band(qRound(first + i * pitch));
            if (rule.top >= H)
                break;
            for (int y = std::max(0, rule.top); y < std::min(H, rule.bottom); ++y)
                rows->ruled[size_t(y)] = 1;
        }
    }
    if (detail::scale() == 1) {
        rows->margin = marginOf(H);
    } else {
        // The margin's line, a pixel of the note wide, from x 5 at the top to 6 at the bottom.
        rows->width = std::max(1, pixels(1));
        rows->half = H / 2;
        rows->top = pixels(5);
        rows->bottom = pixels(6);
    }
    return rows;
}

void notepaperMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const int W = mask.width(), H = mask.height();
    const QImage tile = detail::picture(QStringLiteral("paper.png"), 1);
    if (tile.isNull()) {
        // Without its grain the sheet is still a sheet: opaque inside its outline.
        detail::reportMissing(QStringLiteral("paper.png"));
        outline(mask);
    } else {
        // The grain, tiled from the top-left corner and cut to the rounded outline, becomes the mask.
        detail::fillTiledRoundRect(mask, QRectF(0, 0, W, H), units(24), tile);
    }
    if (theme.stickytornedges)
        detail::drawOver(mask, QPoint(0, 0), detail::picture(QStringLiteral("xtornleft.png"), 0));
    separator(mask, theme, note);
}

// ---- Paper ----

std::unique_ptr<detail::FaceRows> plainFace(const cTheme &theme, const cNote &, const QSize &)
{
    return detail::colourRows(detail::filled(theme.stickycolor));
}

void paperMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const int W = mask.width(), H = mask.height();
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
    separator(mask, theme, note);
}

// ---- List ----

// The first band under the header and the bands' height, in the note's pixels.
int listBandTop(const cTheme &theme, const cNote &note)
{
    return theme.headershow ? gNoteBuild_HeaderHeight(&theme, &note) - 6 : 14;
}
int listBandHeight(const cTheme &theme)
{
    return detail::fontHeight(
        detail::pixelFont(theme.bodyfont, theme.bodyfontsize, theme.bodyfontbold, theme.bodyfontitalic));
}

std::unique_ptr<detail::FaceRows> listFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    const int H = size.height();
    std::vector<uchar> banded(size_t(H), 0);
    const auto band = [&](int top, int bottom) {
        for (int y = std::max(0, top); y < std::min(H, bottom); ++y)
            banded[size_t(y)] = 1;
    };
    if (note.Collapsed) {
        const int m = H / 2;
        band(m, 2 * m);
    } else {
        // Bands one body line high from under the header down, in the note's pixels (Hn high).
        const int l = listBandHeight(theme);
        const double Hn = H / detail::scale();
        if (l > 0) {
            int row = 0;
            for (int y = listBandTop(theme, note); y <= Hn; y += l, ++row) {
                if (row % 2 == 0)
                    band(pixels(y), pixels(y + l));
            }
        }
    }
    const bool opaque = theme.stickycolorbottom.alpha() == 255;
    std::vector<QRgb> colours(static_cast<size_t>(H));
    for (int y = 0; y < H; ++y)
        colours[size_t(y)] = banded[size_t(y)] && opaque ? detail::premultiplied(theme.stickycolorbottom)
                                                         : detail::filled(theme.stickycolor);
    auto rows = detail::colourRows(std::move(colours));
    if (opaque)
        return rows;
    // See-through bands are laid over the colour by a painter.
    QImage face = detail::facePicture(*rows, size);
    {
        QPainter p(&face);
        for (int y = 0; y < H; ++y) {
            if (banded[size_t(y)])
                p.fillRect(0, y, size.width(), 1, theme.stickycolorbottom);
        }
    }
    return detail::pictureRows(std::move(face));
}

void listMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    const int W = mask.width(), H = mask.height();
    detail::ownBlank(mask);
    mask.fill(Qt::black);
    if (note.Collapsed)
        return;
    const int l = listBandHeight(theme);
    const int s = listBandTop(theme, note);
    const double Hn = H / detail::scale();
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
    separator(mask, theme, note);
}

} // namespace

const detail::FaceParts detail::parts::aqua{aquaFace, aquaMask};
const detail::FaceParts detail::parts::color{colorFace, detail::outlineMask};
const detail::FaceParts detail::parts::border{borderFace, borderMask};
const detail::FaceParts detail::parts::picture{pictureFaceRows, detail::outlineMask};
const detail::FaceParts detail::parts::notepaper{notepaperFace, notepaperMask};
const detail::FaceParts detail::parts::paper{plainFace, paperMask};
const detail::FaceParts detail::parts::list{listFace, listMask};

std::unique_ptr<detail::FaceRows> detail::oneColourFace(const cTheme &theme, const cNote &note,
                                                        const QSize &size)
{
    return plainFace(theme, note, size);
}

std::unique_ptr<detail::FaceRows> detail::litFace(const cTheme &theme, const cNote &note, const QSize &size)
{
    auto rows = colourRows(filled(theme.stickycolor));
    rows->light = lightOf(theme, note, size);
    return rows;
}

void detail::outlineMask(QImage &mask, const cTheme &theme, const cNote &note, bool)
{
    outline(mask);
    separator(mask, theme, note);
}

void gNoteBuildAqua(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::aqua, face, mask, theme, note, false);
}

void gNoteBuildColor(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::color, face, mask, theme, note, false);
}

void gNoteBuildBorder(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::border, face, mask, theme, note, false);
}

void gNoteBuildPicture(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::picture, face, mask, theme, note, false);
}

void gNoteBuildNotepaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::notepaper, face, mask, theme, note, false);
}

void gNoteBuildPaper(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::paper, face, mask, theme, note, false);
}

void gNoteBuildList(QImage &face, QImage &mask, const cTheme &theme, const cNote &note)
{
    detail::buildFromParts(detail::parts::list, face, mask, theme, note, false);
}

} // namespace gNoteBuild

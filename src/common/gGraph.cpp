/*
 * Decodes bundled pictures, paints gradient backgrounds, cuts rounded shapes out of images and
 * measures text. A picture request goes through bundlePicture, which answers from a cache keyed by
 * name and kind, or decodes the file and lets makeKind derive the kind: 0 the picture with its
 * transparency, 1 its colours made opaque, 2 a grey mask of its transparency. The gradients are
 * built line by line from blend, and the window surface is an image set as the window's background
 * brush.
 */
#include "common/gGraph.h"

#include "common/BundleResources.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QWidget>

namespace gGraph {

namespace {

// The resources are compiled in and never change, so a decoded picture can be kept.
QHash<QPair<QString, int>, QImage> &pictureCache()
{
    static QHash<QPair<QString, int>, QImage> cache;
    return cache;
}

QImage decode(const QString &name)
{
    const QString path = BundleResources::resourcePath(name);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Plain ARGB keeps the stored colour of transparent pixels, which kind 1 shows, and makeKind's
    // mask loop reads the pixels as 32-bit values.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage blank(int kind)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // White is what the mask holds for full transparency, so a missing picture's mask agrees with
    // its transparent image.
    image.fill(kind == 2 ? QColor(Qt::white) : QColor(Qt::transparent));
    return image;
}

// Kinds from the plain (not premultiplied) ARGB image.
QImage makeKind(const QImage &argb, int kind)
{
    switch (kind) {
    case 0: return argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    case 1: {
        // RGB32 drops the alpha and keeps the colours, so the second conversion yields a fully
        // opaque picture.
        QImage colour = argb.convertToFormat(QImage::Format_RGB32);
        return colour.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    case 2: {
        QImage mask(argb.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < argb.height(); ++y) {
            const auto *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            auto *out = reinterpret_cast<QRgb *>(mask.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                // Inverted alpha: opaque 255 becomes black, transparent 0 becomes white, and 64
                // becomes 191. qRgb makes the mask pixel itself opaque.
                const int grey = 255 - qAlpha(in[x]);
                out[x] = qRgb(grey, grey, grey);
            }
        }
        return mask;
    }
    default: {
        QImage empty(argb.size(), QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }
    }
}

QImage bundlePicture(const QString &name, int kind)
{
    auto &cache = pictureCache();
    const QPair<QString, int> key(name, kind);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    const QImage argb = decode(name);
    if (argb.isNull())
        return blank(kind); // not kept: a missing picture costs only the look-up
    const QImage result = makeKind(argb, kind);
    // QImage shares its data until written to, so a caller that paints on its copy leaves the
    // cached one unchanged.
    cache.insert(key, result);
    return result;
}

int component(double weightFirst, int first, double weightSecond, int second)
{
    return int(std::trunc(weightFirst * first + weightSecond * second));
}

QColor blend(const QColor &from, const QColor &to, int i, int n)
{
    // Without steps the result is the pure `from` colour. Alpha is not blended; the result is
    // opaque. Step 25 of 50 from 203 to 183 gives 0.5 * 203 + 0.5 * 183 = 193, and any fraction is
    // cut off, not rounded.
    const double toWeight = n > 0 ? double(i) / n : 0.0;
    const double fromWeight = n > 0 ? double(n - i) / n : 1.0;
    return QColor(component(fromWeight, from.red(), toWeight, to.red()),
                  component(fromWeight, from.green(), toWeight, to.green()),
                  component(fromWeight, from.blue(), toWeight, to.blue()));
}

void row(QPainter &g, int y, int width, const QColor &colour)
{
    // The pixels a one-pixel line from -1 to width + 2 covers, filled without the line stroker.
    g.fillRect(QRect(-1, y, width + 4, 1), colour);
}

void column(QPainter &g, int x, int height, const QColor &colour)
{
    g.setPen(QPen(colour, 1));
    g.drawLine(x, -1, x, height + 2);
}

// Fills the painter's device with a blend from `from` to `to`, one line of pixels a step: rows
// from the top down (Qt::Vertical) or columns from the left (Qt::Horizontal).
void fillBlend(QPainter &g, const QColor &from, const QColor &to, Qt::Orientation direction)
{
    if (!g.device())
        return;
    const int width = g.device()->width();
    const int height = g.device()->height();
    const int steps = direction == Qt::Vertical ? height : width;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    // With a height of 100, row 0 is the pure `from` and row 99 has 0.99 of `to`; step 100 falls
    // just past the edge.
    for (int i = 0; i <= steps; ++i) {
        if (direction == Qt::Vertical)
            row(g, i, width, blend(from, to, i, steps));
        else
            column(g, i, height, blend(from, to, i, steps));
    }
    g.restore();
}

void clearOutside(QImage &image, const QList<QRect> &keep, int arcWidth, int arcHeight)
{
    // Clearing needs an alpha channel to write the transparency into.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainterPath outside;
    // One pixel larger than the image on each side, so the border pixels lie well within the path.
    outside.addRect(image.rect().adjusted(-1, -1, 1, 1));
    if (keep.size() == 1) {
        // One hole: the even-odd rule cuts it out without the path clipper's work.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRoundedRect(keep.constFirst(), arcWidth / 2.0, arcHeight / 2.0);
    } else {
        QPainterPath inside;
        for (const QRect &rect : keep)
            inside.addRoundedRect(rect, arcWidth / 2.0, arcHeight / 2.0);
        outside = outside.subtracted(inside);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear ignores the black brush and uses just the path's coverage, so antialiased corner
    // pixels are partly cleared and the curve looks smooth.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside, Qt::black);
}

} // namespace

QImage gGraphBundlePNG2Picture(const QString &name, int kind)
{
    return bundlePicture(name, kind);
}

QImage gGraphBundleTIF2Picture(const QString &name, int kind)
{
    return bundlePicture(name, kind);
}

std::optional<BundlePicture> gGraphBundlePNGLoad(const QString &name)
{
    // Reads past the cache and decodes on each call; nullopt tells the caller the picture is
    // missing, where bundlePicture would hand out a blank.
    const QImage argb = decode(name);
    if (argb.isNull())
        return std::nullopt;
    return BundlePicture{makeKind(argb, 1), makeKind(argb, 2)};
}

void gGraphClearPictureCache()
{
    pictureCache().clear();
}

void gGraphFillGradient(QPainter &g, const QColor &top, const QColor &bottom)
{
    fillBlend(g, top, bottom, Qt::Vertical);
}

void gGraphFillGradientHorizontal(QPainter &g, const QColor &left, const QColor &right)
{
    fillBlend(g, left, right, Qt::Horizontal);
}

QImage gGraphGrayGradientSurface(const QSize &size, bool footer, const QImage &picture, int x, int y)
{
    const int width = std::max(1, size.width());
    const int height = std::max(1, size.height());
    QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
    surface.fill(QColor(217, 217, 217));
    QPainter g(&surface);
    row(g, 0, width, Qt::white);
    // The footer takes the last 50 rows. At a height of 300 the main blend covers rows 1 to 250,
    // the dark line then overwrites row 250, and the band follows from 251. At 50 or less the main
    // blend does not run.
    const int n = footer ? height - 50 : height;
    const QColor light(250, 250, 250);
    const QColor grey(217, 217, 217);
    for (int i = 1; i <= n; ++i)
        row(g, i, width, blend(light, grey, i, n));
    if (footer) {
        row(g, height - 50, width, QColor(139, 139, 139));
        const QColor bandTop(203, 209, 220);
        const QColor bandBottom(183, 192, 207);
        for (int i = 1; i <= 50; ++i)
            row(g, height - 50 + i, width, blend(bandTop, bandBottom, i, 50));
    }
    if (!picture.isNull())
        g.drawImage(x, y, picture);
    return surface;
}

void gGraphGrayGradientWindowSurface(QWidget *window, bool footer, const QImage &picture, int x, int y)
{
    if (!window)
        return;
    // Made for the window's size at this moment; a window that grows needs another call, or the
    // brush repeats its image.
    const QImage surface = gGraphGrayGradientSurface(window->size(), footer, picture, x, y);
    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, QBrush(surface));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void ClearInvertedRoundRect(QImage &image, int x, int y, int width, int height, int arcWidth, int arcHeight)
{
    clearOutside(image, {QRect(x, y, width, height)}, arcWidth, arcHeight);
}

void ClearInvertedRoundRectDouble(QImage &image, int x, int y, int width, int height, int arcWidth,
                                  int arcHeight)
{
    // The second rectangle sits flush with the bottom edge: in an image 200 high, a height of 60
    // puts it at 140.
    clearOutside(image, {QRect(x, y, width, height), QRect(x, image.height() - height, width, height)},
                 arcWidth, arcHeight);
}

QFont gGraphFont(const QString &family, int size, bool bold, bool italic, bool underline)
{
    QFont font(family);
    // Qt refuses a pixel size of zero or less, so the size is raised to 1.
    font.setPixelSize(std::max(1, size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

int gGraphFontHeight(const QString &family, int size, bool bold, bool italic, bool underline)
{
    const QFontMetrics metrics(gGraphFont(family, size, bold, italic, underline));
    const int wrap = 2 * std::max(1, size);
    // "b" reaches up and "p" hangs down, and without a space the pair stays on one line, so this
    // is the height of a single line.
    return metrics.boundingRect(QRect(0, 0, wrap, 1000 * wrap), Qt::TextWordWrap, QStringLiteral("bp"))
        .height();
}

int gGraphMaxCharInWidth(int width, const QString &text, const QString &family, int size, bool bold,
                         bool italic, bool underline)
{
    const QFontMetricsF metrics(gGraphFont(family, size, bold, italic, underline));
    QString rest = text;
    // Starts above the width so that the loop is entered for a width of zero or more.
    int measured = width + 1;
    while (measured >= width && measured >= 0 && !rest.isEmpty()) {
        measured = int(std::trunc(metrics.horizontalAdvance(rest)));
        // Shortened after measuring, so at the end `rest` is one character shorter than the text
        // last measured; the 1 added below makes up for it. At 10 pixels a character and a width
        // of 30, "ABCDE" measures 50, 40, 30, then 20 and stops with "A" left, giving 2: the text
        // must be narrower than the width, not equal. The answer is at least 1, even when no
        // character fits.
        rest.chop(1);
    }
    return int(rest.size()) + 1;
}

} // namespace gGraph

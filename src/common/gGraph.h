#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QString>

class QFont;
class QPainter;
class QWidget;

// Pictures from the program's resources with their transparency, blends, the grey window backdrop,
// rounded clearing and text fitting.
namespace gGraph {

// ---- resource pictures ----
// A picture kind: 0 the colour image with its alpha, 1 the colour image with alpha 255, 2 the alpha
// as a grey image of 255 - alpha (white = transparent, black = opaque), so kinds 1 and 2 together
// rebuild kind 0; any other kind is a transparent picture of the image's size. A missing or
// unreadable picture gives the blank picture: 32 x 32, transparent (white for kind 2). Results are
// QImage::Format_ARGB32_Premultiplied. ".pct" and ".tif" names find the generated PNG. Decoded
// pictures are kept per (name, kind); every call returns its own QImage.
QImage gGraphBundlePNG2Picture(const QString &name, int kind);
QImage gGraphBundleTIF2Picture(const QString &name, int kind);

// A resource picture with colour and mask apart.
struct BundlePicture
{
    QImage Pict; // the colour image, alpha 255
    QImage Mask; // grey, 255 - alpha (white = transparent)
    int Width() const { return Pict.width(); }
    int Height() const { return Pict.height(); }
};
// The picture of that name, or nothing when it cannot be read.
std::optional<BundlePicture> gGraphBundlePNGLoad(const QString &name);

// Drops the kept pictures (tests and benchmarks).
void gGraphClearPictureCache();

// ---- blends ----
// One line per row (column) over the painter's device, from the first colour at row (column) 0
// to the second at row H (W), one beyond the last; components have their fraction dropped.
void gGraphFillGradient(QPainter &g, const QColor &top, const QColor &bottom);
void gGraphFillGradientHorizontal(QPainter &g, const QColor &left, const QColor &right);

// The grey backdrop picture for a window of the size: white top row, a blend from FAFAFA to
// D9D9D9, with footer a dark line 50 rows above the bottom and a blue-grey band below it, then the
// picture (if any) at (x, y).
QImage gGraphGrayGradientSurface(const QSize &size, bool footer, const QImage &picture = {}, int x = 0,
                                 int y = 0);
// Builds that backdrop for the window's present size and makes it the window's background.
void gGraphGrayGradientWindowSurface(QWidget *window, bool footer, const QImage &picture = {}, int x = 0,
                                     int y = 0);

// ---- rounded clearing ----
// Makes every pixel of the image outside the rounded rectangle (corner ellipses arcWidth x
// arcHeight) fully transparent; the inside keeps its pixels. The image becomes premultiplied ARGB.
void ClearInvertedRoundRect(QImage &image, int x, int y, int width, int height, int arcWidth, int arcHeight);
// The same, keeping a second rectangle of the same size at (x, image height - height).
void ClearInvertedRoundRectDouble(QImage &image, int x, int y, int width, int height, int arcWidth,
                                  int arcHeight);

// ---- text ----
// The font of that family, pixel size and style.
QFont gGraphFont(const QString &family, int size, bool bold = false, bool italic = false,
                 bool underline = false);
// The height of one line of text ("bp") in that font.
int gGraphFontHeight(const QString &family, int size, bool bold = false, bool italic = false,
                     bool underline = false);
// The length of the longest leading part of the text narrower than width (at least 1).
int gGraphMaxCharInWidth(int width, const QString &text, const QString &family, int size, bool bold = false,
                         bool italic = false, bool underline = false);

} // namespace gGraph

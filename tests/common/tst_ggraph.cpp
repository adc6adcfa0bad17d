/*
 * Checks the drawing helpers by painting into small images and reading single pixels back, with
 * expected colours worked out by hand. Pictures loaded from the resources are compared in their
 * four kinds, gradients and backdrops at chosen rows, and the rounded clearing on both sides of
 * its edges. The text functions are measured against Qt's own font metrics instead of fixed
 * numbers, so they follow the font that is present. The tests share no state; each makes its own
 * images.
 */
#include "QuilletTest.h"

#include "common/BundleResources.h"
#include "common/gGraph.h"

#include <QFontMetricsF>
#include <QPainter>

using namespace QuilletTest;

namespace {

// Reads the red channel alone, which is enough where red, green and blue are equal. The row comes
// before the column here, the other way round from QImage::pixel().
int grey(const QImage &image, int y, int x = 5)
{
    return qRed(image.pixel(x, y));
}

} // namespace

class tst_ggraph : public QObject
{
    Q_OBJECT

private slots:
    void resourcePictureKinds();
    void resourcePictureFallbacks();
    void gradients_data();
    void gradients();
    void horizontalGradient();
    void backdrop_data();
    void backdrop();
    void backdropPictureOnTop();
    void clearOutsideRoundRect();
    void clearOutsideTwoRoundRects();
    void maxCharInWidth();
    void fontHeight();
};

void tst_ggraph::resourcePictureKinds()
{
    // A historic ".pct" name finds the generated PNG.
    QCOMPARE(gGraph::gGraphBundlePNG2Picture("xbutton.pct", 0).size(),
             BundleResources::picture("xbutton.png").size());

    // A generated picture with soft edges: opaque, partly and fully transparent pixels.
    const QString name = "dotwhite.png";
    // Kind 0 is the picture with its transparency, 1 its colours made opaque, 2 its mask, and 3 an
    // image of the same size that is fully transparent.
    const QImage kind0 = gGraph::gGraphBundlePNG2Picture(name, 0);
    QVERIFY(!kind0.isNull());
    const QImage kind1 = gGraph::gGraphBundlePNG2Picture(name, 1);
    const QImage kind2 = gGraph::gGraphBundlePNG2Picture(name, 2);
    const QImage kind3 = gGraph::gGraphBundlePNG2Picture(name, 3);
    QCOMPARE(kind1.size(), kind0.size());
    QCOMPARE(kind2.size(), kind0.size());
    QCOMPARE(kind3.size(), kind0.size());
    // Guards the test itself: with a fully opaque picture the mask would never be put to use.
    bool sawTransparent = false;
    for (int y = 0; y < kind0.height(); ++y) {
        for (int x = 0; x < kind0.width(); ++x) {
            QCOMPARE(qAlpha(kind1.pixel(x, y)), 255);
            QCOMPARE(qAlpha(kind3.pixel(x, y)), 0);
            // Colour (kind 1) and mask (kind 2) rebuild the picture (kind 0).
            const int alpha = 255 - qRed(kind2.pixel(x, y));
            const QRgb rebuilt = qPremultiply(
                qRgba(qRed(kind1.pixel(x, y)), qGreen(kind1.pixel(x, y)), qBlue(kind1.pixel(x, y)), alpha));
            // Reads the stored value directly, because pixel() converts premultiplied colours back
            // and would lose precision. The cast needs kind 0 to be in a format with 32 bits per
            // pixel.
            QCOMPARE(rebuilt, reinterpret_cast<const QRgb *>(kind0.constScanLine(y))[x]);
            sawTransparent = sawTransparent || alpha < 255;
        }
    }
    QVERIFY(sawTransparent);
    // Every call hands out its own picture.
    QImage again = gGraph::gGraphBundlePNG2Picture(name, 0);
    // If calls shared a cached image that could be painted over, the next call would return red.
    again.fill(Qt::red);
    QCOMPARE(gGraph::gGraphBundlePNG2Picture(name, 0), kind0);

    const auto loaded = gGraph::gGraphBundlePNGLoad(name);
    QVERIFY(loaded.has_value());
    QCOMPARE(loaded->Width(), kind0.width());
    QCOMPARE(loaded->Mask, kind2);
}

void tst_ggraph::resourcePictureFallbacks()
{
    for (int kind : {0, 1, 2, 3}) {
        const QImage missing = gGraph::gGraphBundlePNG2Picture("no-such-picture.png", kind);
        QCOMPARE(missing.size(), QSize(32, 32));
        if (kind == 2)
            QCOMPARE(missing.pixel(5, 5), qRgb(255, 255, 255)); // white: transparent in mask terms
        else
            QCOMPARE(qAlpha(missing.pixel(5, 5)), 0);
    }
    QVERIFY(!gGraph::gGraphBundlePNGLoad("no-such-picture.png").has_value());
}

void tst_ggraph::gradients_data()
{
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::addColumn<QList<int>>("rows");
    // Row y has the value 255 * y / 10, cut to a whole number: row 1 gives 25.5, so 25. The last
    // row is 229, because the end colour itself is not reached.
    QTest::newRow("black-to-white") << QColor(Qt::black) << QColor(Qt::white)
                                    << QList<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    QTest::newRow("white-to-black") << QColor(Qt::white) << QColor(Qt::black)
                                    << QList<int>{255, 229, 204, 178, 153, 127, 102, 76, 51, 25};
}

void tst_ggraph::gradients()
{
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QFETCH(QList<int>, rows);
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    // Red reads as 255 in grey(). The black-to-white case expects no such value, so a line left
    // unpainted fails there.
    image.fill(Qt::red);
    {
        // The block ends the painter before the pixels are read.
        QPainter g(&image);
        gGraph::gGraphFillGradient(g, top, bottom);
    }
    for (int y = 0; y < 10; ++y) {
        QCOMPARE(grey(image, y), rows.at(y));
        // The lines reach both edges.
        QCOMPARE(image.pixel(0, y), image.pixel(19, y));
    }
}

void tst_ggraph::horizontalGradient()
{
    QImage image(10, 4, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter g(&image);
        gGraph::gGraphFillGradientHorizontal(g, QColor(0, 128, 255), QColor(0, 104, 208));
    }
    QCOMPARE(QColor(image.pixel(0, 2)), QColor(0, 128, 255));
    // Column 5 of 10 is halfway: green is 128 - 24 / 2 = 116 and blue is 255 - 47 / 2 = 231.5, cut
    // to 231.
    QCOMPARE(QColor(image.pixel(5, 0)), QColor(0, 116, 231));
    QCOMPARE(image.pixel(5, 0), image.pixel(5, 3));
}

void tst_ggraph::backdrop_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("colour");
    // The top row is pure white, a highlight. The fade starts below it at 249 and reaches 217 at
    // the bottom.
    QTest::newRow("plain-top") << 300 << false << 0 << QColor(255, 255, 255);
    QTest::newRow("plain-1") << 300 << false << 1 << QColor(249, 249, 249);
    QTest::newRow("plain-50") << 300 << false << 50 << QColor(244, 244, 244);
    QTest::newRow("plain-150") << 300 << false << 150 << QColor(233, 233, 233);
    QTest::newRow("plain-299") << 300 << false << 299 << QColor(217, 217, 217);
    QTest::newRow("footer-1") << 400 << true << 1 << QColor(249, 249, 249);
    QTest::newRow("footer-349") << 400 << true << 349 << QColor(217, 217, 217);
    // The footer takes the lowest 50 rows: with a height of 400 the dark line is at 350. The grey
    // fade ends just above it with 217, and a bluish fade fills the rest.
    QTest::newRow("footer-line") << 400 << true << 350 << QColor(139, 139, 139);
    QTest::newRow("footer-351") << 400 << true << 351 << QColor(202, 208, 219);
    QTest::newRow("footer-375") << 400 << true << 375 << QColor(193, 200, 213);
    QTest::newRow("footer-399") << 400 << true << 399 << QColor(183, 192, 207);
}

void tst_ggraph::backdrop()
{
    QFETCH(int, height);
    QFETCH(bool, footer);
    QFETCH(int, row);
    QFETCH(QColor, colour);
    const QImage surface = gGraph::gGraphGrayGradientSurface(QSize(120, height), footer);
    // The first and last columns are both read, so a backdrop that stops short of the full width
    // fails.
    QCOMPARE(QColor(surface.pixel(0, row)), colour);
    QCOMPARE(QColor(surface.pixel(119, row)), colour);
}

void tst_ggraph::backdropPictureOnTop()
{
    QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    QWidget window;
    window.resize(100, 200);
    gGraph::gGraphGrayGradientWindowSurface(&window, true, picture, 20, 30);
    const QImage backdrop = window.palette().brush(QPalette::Window).textureImage();
    QCOMPARE(backdrop.size(), QSize(100, 200));
    // The picture covers columns 20 to 29 and rows 30 to 39, so this point lies inside it. The
    // next one is below it and must equal the untouched backdrop in the same row.
    QCOMPARE(QColor(backdrop.pixel(25, 35)), QColor(Qt::blue));
    QCOMPARE(QColor(backdrop.pixel(25, 45)), QColor(backdrop.pixel(60, 45)));
}

void tst_ggraph::clearOutsideRoundRect()
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // The kept area covers columns 10 to 89 and rows 10 to 49. The point 11, 11 is inside that
    // rectangle but outside the rounded corner, so it must be cleared.
    gGraph::ClearInvertedRoundRect(image, 10, 10, 80, 40, 20, 20);
    QCOMPARE(image.pixel(50, 30), qRgba(0, 0, 0, 255)); // inside kept
    QCOMPARE(qAlpha(image.pixel(5, 30)), 0);            // left of it
    QCOMPARE(qAlpha(image.pixel(50, 55)), 0);           // below it
    QCOMPARE(qAlpha(image.pixel(11, 11)), 0);           // cut corner
    QCOMPARE(qAlpha(image.pixel(50, 11)), 255);         // straight edge kept
}

void tst_ggraph::clearOutsideTwoRoundRects()
{
    QImage image(40, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    gGraph::ClearInvertedRoundRectDouble(image, 0, 0, 40, 30, 10, 10);
    for (int y = 0; y < 100; ++y) {
        // The second kept area mirrors the first at the bottom: 100 - 30 = 70, so rows 30 to 69
        // are cleared. Column 20 is in the middle, away from the corners.
        const bool kept = y < 30 || y >= 70;
        QCOMPARE(qAlpha(image.pixel(20, y)), kept ? 255 : 0);
    }
}

void tst_ggraph::maxCharInWidth()
{
    const QString family = "DejaVu Sans";
    const int size = 12;
    const QFontMetricsF metrics(gGraph::gGraphFont(family, size));
    const auto width = [&metrics](const QString &text) {
        // Cuts the width to whole pixels, so 20.7 becomes 20. The additions of 5 and 1 below make
        // up for the lost fraction.
        return int(metrics.horizontalAdvance(text));
    };
    const QString text = "Hello world";
    QCOMPARE(gGraph::gGraphMaxCharInWidth(width(text) + 5, text, family, size), int(text.size()));
    // The result is at least 1, even for an empty text or, as in the last check, when no character
    // fits.
    QCOMPARE(gGraph::gGraphMaxCharInWidth(100, QString(), family, size), 1);
    QCOMPARE(gGraph::gGraphMaxCharInWidth(width("Hel") + 1, text, family, size), 3);
    // A part exactly as wide as the width does not fit.
    QCOMPARE(gGraph::gGraphMaxCharInWidth(width("Hell"), text, family, size), 3);
    QCOMPARE(gGraph::gGraphMaxCharInWidth(1, "WWW", family, size), 1);
}

void tst_ggraph::fontHeight()
{
    const QFontMetrics metrics(gGraph::gGraphFont("DejaVu Sans", 12));
    QCOMPARE(gGraph::gGraphFontHeight("DejaVu Sans", 12), metrics.height());
    // Only the order is checked here, since the exact height depends on the font.
    QVERIFY(gGraph::gGraphFontHeight("DejaVu Sans", 24, true) > gGraph::gGraphFontHeight("DejaVu Sans", 12));
}

QUILLET_TEST_MAIN(tst_ggraph)
#include "tst_ggraph.moc"

/*
 * Checks the bundled control pictures that the faces and layouts are drawn with. Two lists drive
 * the tests: one maps file names to exact pixel sizes, the other extends those names with pictures
 * whose size is not pinned. The first feeds a data-driven test with a row for each picture, the
 * second a search for pictures with identical content. Two further tests look into the spinner
 * strip, the dot and the footer. The pictures are read by name through BundleResources, and a null
 * image counts as a failure in the size and comparison tests.
 */
#include "QuilletTest.h"

#include "common/BundleResources.h"

#include <QHash>

using namespace QuilletTest;

// No state is shared between the tests; the lists are built anew by the functions below at each
// call.
class tst_ControlArt : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void everyPictureDiffers();
    void spinnerFramesAdvance();
    void dotAndFooter();
};

namespace {

// The control pictures with the sizes the layouts and faces rely on.
QHash<QString, QSize> expectedSizes()
{
    // File names are put together from a stem and a state, so one loop covers a family. An empty
    // variant gives the plain name: "font" yields aquabuttonfont.png and aquabuttonfontdark.png.
    QHash<QString, QSize> sizes;
    for (const char *name : {"font", "fontsize", "fontstyle", "fontcolor", "doccolor", "theme", "group"})
        for (const char *variant : {"", "dark"})
            sizes.insert(QString("aquabutton%1%2.png").arg(name, variant), QSize(40, 20));
    // Silver buttons share the height of 22 but not the width, so the width is looked up by button
    // and applies to its idle, pressed and disabled pictures alike.
    const QHash<QString, int> silverWidths{{"add", 23},    {"reload", 23}, {"remove", 22}, {"duplicate", 22},
                                           {"action", 29}, {"cancel", 22}, {"group", 22},  {"sort", 22},
                                           {"stop", 22},   {"send", 22}};
    for (auto it = silverWidths.cbegin(); it != silverWidths.cend(); ++it)
        for (const char *state : {"idle", "pressed", "disabled"})
            sizes.insert(QString("silverbutton%1%2.png").arg(it.key(), state), QSize(it.value(), 22));
    for (const char *key : {"shift", "control", "option", "command"})
        for (const char *variant : {"", "pressed"})
            sizes.insert(QString("key%1%2.png").arg(key, variant), QSize(41, 19));
    for (const char *state : {"normal", "press", "inactive", "roll"})
        sizes.insert(QString("tb%1small.png").arg(state), QSize(40, 23));
    for (const char *icon :
         {"desktop", "server", "bonjour", "sms", "mail", "self", "info", "account", "send"})
        sizes.insert(QString("tbicon%1.png").arg(icon), QSize(16, 16));
    // Twelve frames of 48 by 48 stacked downwards, 12 * 48 = 576; spinnerFramesAdvance cuts the
    // strip on that basis.
    sizes.insert("spinning.png", QSize(48, 576));
    sizes.insert("dotwhite.png", QSize(16, 16));
    sizes.insert("footersnowleopard.png", QSize(8, 42));
    sizes.insert("silverfill.png", QSize(1, 21));
    sizes.insert("glassbuttonleft.png", QSize(10, 23));
    sizes.insert("glassbuttonmiddle.png", QSize(10, 23));
    sizes.insert("glassbuttonright.png", QSize(10, 23));
    sizes.insert("addressboxleft.png", QSize(10, 18));
    sizes.insert("addressboxmiddle.png", QSize(1, 18));
    sizes.insert("addressboxrightmenu.png", QSize(20, 18));
    return sizes;
}

// Names must not repeat here: everyPictureDiffers would load a repeated name twice and report the
// picture as equal to itself.
QStringList allControlPictures()
{
    QStringList names = expectedSizes().keys();
    const char *more[] = {"sendlocalidle",
                          "sendlocalpressed",
                          "sendserverselfidle",
                          "sendserverselfpressed",
                          "sendserveridle",
                          "sendserverpressed",
                          "sendbonjouridle",
                          "sendbonjourpressed",
                          "sendmailidle",
                          "sendmailpressed",
                          "sendsmsidle",
                          "sendsmspressed",
                          "nsdesktop",
                          "nsdesktopsel",
                          "nslocal",
                          "nslocalsel",
                          "nsqls",
                          "nsqlssel",
                          "nssms",
                          "nssmssel",
                          "nsmail",
                          "nsmailsel",
                          "widgetclosebox",
                          "widgetcloseboxpressed",
                          "switchsendnormal",
                          "switchsendpressed",
                          "switchsenddisabled",
                          "switchcancelnormal",
                          "switchcancelpressed",
                          "switchcanceldisabled",
                          "windowtripleclosenormal",
                          "windowtriplecloseover",
                          "windowtripleclosepressed",
                          "windowtripleinactive",
                          "aquamenurecipient",
                          "aquamenucategory",
                          "aquamenutheme",
                          "aquamenusend",
                          "aquamenusenddesktop",
                          "aquamenusendbonjour",
                          "aquamenusendserver",
                          "aquamenusendserverself",
                          "aquamenusendsms",
                          "aquamenusendmail",
                          "tbrowplus",
                          "tbrowminus",
                          "glasstab",
                          "glassbuttonleftclicked",
                          "glassbuttonmiddleclicked",
                          "glassbuttonrightclicked",
                          "tbnormalsmallmenu",
                          "tbpresssmallmenu",
                          "tbinactivesmallmenu"};
    for (const char *name : more)
        names << QString("%1.png").arg(name);
    // Adds nine toolbar pieces, from tbnormalleft.png to tbinactiveright.png.
    for (const char *state : {"normal", "press", "inactive"})
        for (const char *part : {"left", "middle", "right"})
            names << QString("tb%1%2.png").arg(state, part);
    return names;
}

} // namespace

void tst_ControlArt::sizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Kept in a local because both iterators of the loop must come from the same hash; two calls
    // of expectedSizes() would give two.
    const QHash<QString, QSize> sizes = expectedSizes();
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << it.value();
}

void tst_ControlArt::sizes()
{
    QFETCH(QString, name);
    const QImage image = BundleResources::picture(name);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QTEST(image.size(), "size");
    // Tests the image format, not the pixels: a fully opaque picture passes as long as its format
    // has room for alpha.
    QVERIFY(image.hasAlphaChannel());
}

void tst_ControlArt::everyPictureDiffers()
{
    QHash<QByteArray, QString> seen;
    for (const QString &name : allControlPictures()) {
        // One common format makes equal pixels equal bytes, however the files are stored. At four
        // bytes a pixel the rows also have no padding that could differ.
        const QImage image = BundleResources::picture(name).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(name));
        // Copies the pixel bytes, so the key stays valid in the hash after the image is gone.
        QByteArray key(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        // The size is part of the key because bytes alone don't tell the shape: plain pictures of
        // 10 by 20 and 20 by 10 both have 800 equal bytes.
        key += QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height());
        QVERIFY2(!seen.contains(key), qPrintable(name + " equals " + seen.value(key)));
        seen.insert(key, name);
    }
}

void tst_ControlArt::spinnerFramesAdvance()
{
    const QImage strip = BundleResources::picture("spinning.png");
    QList<QImage> frames;
    // Frame i starts at row 48 * i, so the last one covers rows 528 to 575. Rows past the end of a
    // shorter strip would come out blank.
    for (int i = 0; i < 12; ++i)
        frames << strip.copy(0, 48 * i, 48, 48);
    // Compares neighbours, with the modulo pairing frame 11 with frame 0, so the step where the
    // animation starts over is covered too.
    for (int i = 0; i < 12; ++i)
        QVERIFY(frames[i] != frames[(i + 1) % 12]);
}

void tst_ControlArt::dotAndFooter()
{
    const QImage dot = BundleResources::picture("dotwhite.png");
    // The middle of the 16 by 16 picture is white and its corner fully transparent, so the dot is
    // round on whatever lies behind it.
    QCOMPARE(dot.pixelColor(8, 8), QColor(Qt::white));
    QCOMPARE(qAlpha(dot.pixel(0, 0)), 0);
    const QImage footer = BundleResources::picture("footersnowleopard.png");
    // A top line, then a gradient from light to darker grey.
    QVERIFY(footer.pixelColor(0, 0).value() < footer.pixelColor(0, 3).value());
    // Row 41 is the last of the footer's 42 rows. value() is the brightness in HSV terms, the
    // largest of the three colour parts.
    QVERIFY(footer.pixelColor(0, 3).value() > footer.pixelColor(0, 41).value());
}

QUILLET_TEST_MAIN(tst_ControlArt)
#include "tst_controlart.moc"

/*
 * Checks the canvas, its ticker and the docked footer bar by the pixels and geometry they end up
 * with. The frame tests give Run a delay too long to elapse and call Repaint by hand, so each
 * picture is compared at a known step; two other tests use short delays to bring in the real
 * timer. Expected frames are cut by frameOf from the same bundled strips that the canvas plays.
 */
#include "QuilletTest.h"

#include "common/gGraph.h"
#include "controls/cAnimationCanvas.h"
#include "controls/cAnimationTimer.h"
#include "controls/cWindowBottomBar.h"

#include <QPainter>

using namespace QuilletTest;

namespace {

// The delay becomes the ticker's QTimer interval in milliseconds, so this is about 16 minutes 40
// seconds.
constexpr int kNever = 1000000; // a delay no test waits for: ticks come from Repaint()

// Cuts one frame out of a vertical strip, counting from 0 at the top. The source is clipped to the
// strip: at height 240 in a strip of 576, frame 2 starts at y = 480, has 96 rows of picture and
// stays transparent below them.
QImage frameOf(const QString &strip, int index, const QSize &size)
{
    const QImage picture = gGraph::gGraphBundlePNG2Picture(strip, 0);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect source =
        QRect(0, index * size.height(), size.width(), size.height()).intersected(picture.rect());
    painter.drawImage(QPoint(0, 0), picture, source);
    return frame;
}

struct Host
{
    // Declared before the canvas because the canvas takes it as parent, and it also deletes the
    // canvas.
    QWidget window;
    cAnimationCanvas *canvas = new cAnimationCanvas(&window);

    Host()
    {
        // A child not explicitly hidden would appear with its window, and then the tests could not
        // tell that Run made it visible.
        canvas->hide();
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class tst_Animation : public QObject
{
    Q_OBJECT

private slots:
    void loopingShowsFramesInTurn_data();
    void loopingShowsFramesInTurn();
    void blinkingShowsAndHides();
    void runTwiceLeavesOneTicker();
    void stopWhenStoppedIsHarmless();
    void tickerDrivesRepaint();
    void closingWindowEndsTicks();

    void footerDocksAndStretches();
};

void tst_Animation::loopingShowsFramesInTurn_data()
{
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<QList<int>>("frames");
    // The spinner strip is 576 pixels high.
    QTest::newRow("three-whole-frames") << 192 << QList<int>{0, 1, 2, 0};
    // Frames start at 0, 240 and 480. A fourth would start at 720, past the end, so the loop goes
    // back to frame 0 after the partial one.
    QTest::newRow("partial-third-frame-wraps") << 240 << QList<int>{0, 1, 2, 0, 1};
    QTest::newRow("one-frame-strip") << 576 << QList<int>{0, 0, 0};
}

void tst_Animation::loopingShowsFramesInTurn()
{
    QFETCH(int, frameHeight);
    QFETCH(QList<int>, frames);
    Host host;
    host.canvas->Run(10, 20, 48, frameHeight, true, kNever, "spinning.png");
    QVERIFY(host.canvas->Running);
    QVERIFY(host.canvas->isVisible());
    QCOMPARE(host.canvas->geometry(), QRect(10, 20, 48, frameHeight));
    QVERIFY(host.canvas->shownFrame().isNull()); // visible and empty before the first tick
    for (const int index : frames) {
        host.canvas->Repaint();
        QCOMPARE(host.canvas->shownFrame(), frameOf("spinning.png", index, QSize(48, frameHeight)));
    }
}

void tst_Animation::blinkingShowsAndHides()
{
    Host host;
    // With false for looping, ticks alternate between the picture and nothing, and the first tick
    // shows the picture.
    host.canvas->Run(280, 4, 16, 16, false, kNever, "dotwhite.png");
    QVERIFY(host.canvas->shownFrame().isNull());
    const QImage dot = frameOf("dotwhite.png", 0, QSize(16, 16));
    host.canvas->Repaint();
    QCOMPARE(host.canvas->shownFrame(), dot);
    host.canvas->Repaint();
    QVERIFY(host.canvas->shownFrame().isNull());
    host.canvas->Repaint();
    QCOMPARE(host.canvas->shownFrame(), dot);
}

void tst_Animation::runTwiceLeavesOneTicker()
{
    Host host;
    host.canvas->Run(0, 0, 48, 48, true, kNever, "spinning.png");
    host.canvas->Repaint();
    host.canvas->Repaint();
    host.canvas->Run(0, 0, 48, 48, true, kNever, "spinning.png");
    // An old ticker merely waiting for deferred deletion would still be a child and make this 2.
    QCOMPARE(host.canvas->findChildren<QTimer *>().size(), 1);
    // Two ticks had reached frame 1, so a run that kept its place would show frame 2 here.
    host.canvas->Repaint();
    QCOMPARE(host.canvas->shownFrame(), frameOf("spinning.png", 0, QSize(48, 48))); // starts over
}

void tst_Animation::stopWhenStoppedIsHarmless()
{
    Host host;
    host.canvas->Stop();
    QVERIFY(!host.canvas->Running);
    QVERIFY(!host.canvas->isVisible());
    host.canvas->Run(0, 0, 48, 48, true, kNever, "spinning.png");
    host.canvas->Stop();
    host.canvas->Stop();
    QVERIFY(!host.canvas->Running);
    QVERIFY(host.canvas->findChildren<QTimer *>().isEmpty());
    host.canvas->Repaint(); // a late tick after Stop shows nothing
    QVERIFY(host.canvas->shownFrame().isNull());
    // Shown by its window while stopped, it shows nothing.
    host.canvas->show();
    QVERIFY(host.canvas->shownFrame().isNull());
}

void tst_Animation::tickerDrivesRepaint()
{
    Host host;
    host.canvas->Run(0, 0, 16, 16, false, 20, "dotwhite.png");
    auto *ticker = host.canvas->findChild<cAnimationTimer *>();
    QVERIFY(ticker);
    QCOMPARE(ticker->interval(), 20);
    QVERIFY(!ticker->isSingleShot());
    // The blink repeats, so a polling wait that misses one phase meets it again later.
    QTRY_VERIFY_WITH_TIMEOUT(!host.canvas->shownFrame().isNull(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(host.canvas->shownFrame().isNull(), 20000);
    host.canvas->Stop();
}

void tst_Animation::closingWindowEndsTicks()
{
    auto *window = new QWidget;
    auto *canvas = new cAnimationCanvas(window);
    window->resize(100, 100);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    canvas->Run(0, 0, 48, 48, true, 5, "spinning.png");
    // A guarded pointer, since the ticker may be destroyed when the run ends.
    QPointer<cAnimationTimer> ticker = canvas->findChild<cAnimationTimer *>();
    window->close();
    QVERIFY(!canvas->Running);
    QVERIFY(!ticker || !ticker->isActive()); // dropped with the run: no tick after
    // Starts a second run in the closed window, so that the window is deleted in the middle of a
    // run.
    canvas->Run(0, 0, 48, 48, true, 5, "spinning.png");
    ticker = canvas->findChild<cAnimationTimer *>();
    delete window;
    QVERIFY(!ticker); // dies with its canvas
}

void tst_Animation::footerDocksAndStretches()
{
    QWidget window;
    window.resize(600, 400);
    auto *bar = new cWindowBottomBar(&window);
    QSignalSpy opened(bar, &cWindowBottomBar::Open);
    // Has to be connected before show(), which raises Open; Init then docks the bar.
    connect(bar, &cWindowBottomBar::Open, bar, [bar, &window] { bar->Init(&window); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(opened.count(), 1);
    // The bar is 42 high, so its top is 400 - 42 = 358, and 458 once the window is 500 high.
    QCOMPARE(bar->geometry(), QRect(0, 358, 600, 42));
    window.resize(900, 500);
    QTRY_COMPARE_WITH_TIMEOUT(bar->geometry(), QRect(0, 458, 900, 42), 20000);
    const QImage footer = gGraph::gGraphBundlePNG2Picture("footersnowleopard.png", 0);
    const QImage shown = bar->grab().toImage();
    // Left edge, middle and right edge must all repeat column 0 of the picture, from the first row
    // to the last (41).
    for (const int x : {0, 450, 899})
        for (const int y : {0, 1, 20, 41})
            QCOMPARE(shown.pixelColor(x, y), footer.pixelColor(0, y));
}

QUILLET_TEST_MAIN(tst_Animation)
#include "tst_animation.moc"

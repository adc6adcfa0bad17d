/*
 * Checks how a colour swatch and the colour panel work together, and the swatch's own painting and
 * colour handling. A press or keyboard focus binds a swatch to the panel its Panel member points
 * to; from then on a colour set in the panel is written into that swatch, which reports it through
 * Modified. The binding moves when another swatch with a panel is pressed, outlasts the loss of
 * focus and ends when the swatch is destroyed. Except for the startup test, which uses the
 * application's panel, the panel tests build their own panel and window, so no binding carries
 * over between them.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "controls/cCocoaColorBevel.h"
#include "controls/cCocoaColorPanel.h"

#include <QMouseEvent>

using namespace QuilletTest;

namespace {

// Sends a left press and release straight to the widget at (5, 5), so the widget has to be larger
// than that.
void pressOn(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

} // namespace

class tst_ColorSwatch : public QObject
{
    Q_OBJECT

private slots:
    void setColorAlwaysModifies();
    void darkening_data();
    void darkening();
    void rimPixels();
    void userChangeReachesBoundSwatch();
    void secondSwatchRebinds();
    void focusLossKeepsBinding();
    void closedSwatchNotTouched();
    void displayOnlySwatchNeverShowsPanel();
    void startupMakesContinuousPanel();
};

void tst_ColorSwatch::setColorAlwaysModifies()
{
    cCocoaColorBevel swatch;
    QSignalSpy modified(&swatch, &cCocoaColorBevel::Modified);
    // Modified reports the call, not a difference: the same colour set seven times gives seven
    // signals, so a swatch that skipped equal colours would fail here.
    for (int i = 0; i < 7; ++i)
        swatch.SetColor(QColor(10, 20, 30));
    QCOMPARE(modified.count(), 7);
    // The alpha of 40 is dropped on the way in and the stored colour is opaque.
    swatch.SetColor(QColor(1, 2, 3, 40));
    QCOMPARE(swatch.GetColor(), QColor(1, 2, 3)); // only the 24 colour bits are kept
    QCOMPARE(swatch.ProcessingColor.alpha(), 255);
}

void tst_ColorSwatch::darkening_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0.8") << QColor(200, 100, 50) << 0.8 << QColor(160, 80, 40);
    QTest::newRow("0.9") << QColor(200, 100, 50) << 0.9 << QColor(180, 90, 45);
    QTest::newRow("white-0.8") << QColor(255, 255, 255) << 0.8 << QColor(204, 204, 204);
    // 255 * 0.9 is 229.5; the fraction is cut off, where rounding would give 230.
    QTest::newRow("white-0.9-truncated") << QColor(255, 255, 255) << 0.9 << QColor(229, 229, 229);
}

// DarkenColorByPercent changes the colour passed to it, so the same variable is input and result.
// The factor is the share that remains: 0.8 turns 200 into 160.
void tst_ColorSwatch::darkening()
{
    QFETCH(QColor, color);
    QFETCH(double, factor);
    cCocoaColorBevel::DarkenColorByPercent(factor, color);
    QTEST(color, "expected");
}

void tst_ColorSwatch::rimPixels()
{
    cCocoaColorBevel swatch;
    swatch.resize(30, 15);
    swatch.SetColor(Qt::white);
    const QImage face = swatch.grab().toImage();
    // On a white face the rim shows the two factors directly: the outermost pixels are 255 * 0.8 =
    // 204, the second row is 229 from 0.9, and the middle stays white.
    QCOMPARE(face.pixelColor(15, 0), QColor(204, 204, 204));
    QCOMPARE(face.pixelColor(15, 1), QColor(229, 229, 229));
    QCOMPARE(face.pixelColor(15, 7), QColor(255, 255, 255));
    QCOMPARE(face.pixelColor(0, 7), QColor(204, 204, 204));
    QCOMPARE(face.pixelColor(29, 7), QColor(204, 204, 204));
}

void tst_ColorSwatch::userChangeReachesBoundSwatch()
{
    // Declared before the window, so it is destroyed after it and the swatch's Panel pointer stays
    // valid for the swatch's whole life.
    cCocoaColorPanel panel;
    panel.setContinuous(true);
    panel.setCurrentColor(QColor(10, 20, 30));
    QWidget window;
    auto *swatch = new cCocoaColorBevel(&window);
    swatch->Panel = &panel;
    swatch->SetColor(QColor(10, 20, 30)); // the same colour the panel shows already
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Attached after SetColor, whose own Modified signal would otherwise be counted.
    QSignalSpy modified(swatch, &cCocoaColorBevel::Modified);
    pressOn(swatch);
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.boundSwatch(), swatch);
    QCOMPARE(modified.count(), 0); // binding changes nothing
    // The user's first pick is not lost.
    panel.setCurrentColor(QColor(200, 100, 50));
    QCOMPARE(modified.count(), 1);
    QCOMPARE(swatch->ProcessingColor, QColor(200, 100, 50));
    panel.setCurrentColor(QColor(1, 2, 3));
    QCOMPARE(modified.count(), 2);
    QCOMPARE(swatch->GetColor(), QColor(1, 2, 3));
    // rgb() carries the opaque alpha in its top byte; the mask removes it, leaving 0x010203 to
    // compare with.
    QCOMPARE(panel.ColorValue(), QColor(1, 2, 3).rgb() & 0xFFFFFF);
}

void tst_ColorSwatch::secondSwatchRebinds()
{
    cCocoaColorPanel panel;
    panel.setContinuous(true);
    QWidget window;
    auto *first = new cCocoaColorBevel(&window);
    auto *second = new cCocoaColorBevel(&window);
    // Keeps the two swatches from lying on top of each other in the window.
    second->move(0, 40);
    first->Panel = &panel;
    second->Panel = &panel;
    first->SetColor(QColor(255, 0, 0));
    second->SetColor(QColor(0, 255, 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pressOn(first);
    QCOMPARE(panel.currentColor(), QColor(255, 0, 0));
    // Pressing the second swatch loads its green into the panel. If the first were still bound
    // while that happened, it would turn green too, which the check for red below would catch.
    pressOn(second);
    QCOMPARE(panel.currentColor(), QColor(0, 255, 0));
    panel.setCurrentColor(QColor(0, 0, 255));
    QCOMPARE(first->GetColor(), QColor(255, 0, 0));
    QCOMPARE(second->GetColor(), QColor(0, 0, 255));
}

void tst_ColorSwatch::focusLossKeepsBinding()
{
    cCocoaColorPanel panel;
    panel.setContinuous(true);
    QWidget window;
    auto *swatch = new cCocoaColorBevel(&window);
    swatch->setFocusPolicy(Qt::StrongFocus);
    swatch->Panel = &panel;
    // Has no Panel, so taking the focus gives the panel nothing new to bind to.
    auto *other = new cCocoaColorBevel(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    swatch->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(panel.boundSwatch(), swatch, 20000); // focus binds without showing the panel
    QVERIFY(!panel.isVisible());
    other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 20000);
    panel.setCurrentColor(QColor(9, 8, 7));
    QCOMPARE(swatch->GetColor(), QColor(9, 8, 7));
}

void tst_ColorSwatch::closedSwatchNotTouched()
{
    cCocoaColorPanel panel;
    panel.setContinuous(true);
    // On the heap so that it can be destroyed, together with its child swatch, while the panel
    // lives on.
    auto *window = new QWidget;
    auto *swatch = new cCocoaColorBevel(window);
    swatch->Panel = &panel;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    pressOn(swatch);
    QCOMPARE(panel.boundSwatch(), swatch);
    delete window;
    QCOMPARE(panel.boundSwatch(), nullptr);
    panel.setCurrentColor(QColor(4, 5, 6)); // must not reach the destroyed swatch
}

void tst_ColorSwatch::displayOnlySwatchNeverShowsPanel()
{
    cCocoaColorPanel panel;
    QWidget window;
    // Without a Panel the swatch merely shows a colour: neither the press nor the focus may open a
    // panel or bind to one.
    auto *swatch = new cCocoaColorBevel(&window);
    swatch->resize(60, 22);
    swatch->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pressOn(swatch);
    swatch->setFocus();
    QVERIFY(!panel.isVisible());
    QCOMPARE(panel.boundSwatch(), nullptr);
}

void tst_ColorSwatch::startupMakesContinuousPanel()
{
    App::instance()->Event_Open();
    QVERIFY(App::instance()->stepsRun().contains("App.ColorPanel"));
    cCocoaColorPanel *panel = App::instance()->ColorPanel;
    QVERIFY(panel);
    QVERIFY(panel->continuous());
    QVERIFY(!panel->isModal());
    // Opening a second time must keep the existing panel, since swatches may already point to it.
    App::instance()->Event_Open();
    QCOMPARE(App::instance()->ColorPanel.data(), panel); // one shared panel
    panel->Show();
    QVERIFY(panel->isVisible());
    panel->Close();
    QVERIFY(!panel->isVisible());
}

QUILLET_TEST_MAIN(tst_ColorSwatch)
#include "tst_colorswatch.moc"

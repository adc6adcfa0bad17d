// The layer areas on a real X server: a click lands on what lies under them.
#include "QuilletTest.h"
#include "TestX11.h"

#include "common/gPreferences.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/cOverlayWindow.h"
#include "options/wOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace QuilletTest;

namespace {

// Runs during static initialisation, ahead of main(), because Qt fixes its platform when the
// application object is created. initTestCase() reads the result.
const bool onX11 = useTestX11();

} // namespace

// Runs one scenario twice, as a data row with blending and one without; after each row cleanup()
// closes the window and drops the compositor answer.
class tst_OptionsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void clickPassesThroughTheAreas_data();
    void clickPassesThroughTheAreas();

private:
    // Owned by the test object, so it outlives initTestCase() and stays in place for both rows.
    std::unique_ptr<AlertSink> m_alerts;
};

void tst_OptionsX11::initTestCase()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    gApp::gAppLocalize();
    m_alerts = std::make_unique<AlertSink>(0);
    // The folder goes before the stores are loaded; otherwise the layers that a former run saved
    // further down would be loaded again and pile up.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gLayers::LayerTable table = gLayers::Layers();
    for (const char *name : {"Home", "Office", "Travel"}) {
        table.append({QString::fromLatin1(name), QStringLiteral("0"), QStringLiteral("1"),
                      QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("600"),
                      QStringLiteral("500"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V")});
    }
    gLayers::gLayersReplaceAll(table);
    QVERIFY(gLayers::gLayersSave().ok());
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    gAbbreviations::gAbbrInit();
    gContacts::ContactsInit();
    gContacts::UserGroupsInit();
    wOptions::wOptionsInit();
}

void tst_OptionsX11::cleanup()
{
    // An empty function takes away the answer the test put in, so that it does not reach beyond
    // its row.
    cOverlayWindow::setCompositorCheck({});
    if (wOptions::openInstance())
        wOptions::accessor()->close();
    // The window may go some time after close() returns. The next row calls accessor() again and
    // has to start without an open window, so wait here with the event loop running.
    QTRY_VERIFY_WITH_TIMEOUT(!wOptions::openInstance(), 20000);
}

void tst_OptionsX11::clickPassesThroughTheAreas_data()
{
    QTest::addColumn<bool>("composited");
    // With blending the area window covers the whole screen; without, it is cut to its lines and names.
    QTest::newRow("blended") << true;
    QTest::newRow("cut") << false;
}

void tst_OptionsX11::clickPassesThroughTheAreas()
{
    QFETCH(bool, composited);
    cOverlayWindow::setCompositorCheck([composited] { return composited; });
    wOptions *w = wOptions::accessor();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 20000));
    QTreeWidget *list = w->lbListLayers;
    QVERIFY(list->topLevelItemCount() >= 4);
    // Start on row 0, so that finding row 2 current at the end shows the click arrived.
    list->setCurrentItem(list->topLevelItem(0));

    w->cbShowLayerRects->click();
    QVERIFY(!w->LayersOverlay.empty());
    cOverlayWindow *overlay = w->LayersOverlay.front();
    QVERIFY(QTest::qWaitForWindowExposed(overlay, 20000));

    // A row of the list, and a layer whose top edge is drawn right across it.
    const int row = 2;
    const QRect rowRect = list->visualItemRect(list->topLevelItem(row));
    // visualItemRect() counts from the viewport, not from the list with its header and frame, so
    // the viewport does the mapping.
    const QPoint at = list->viewport()->mapToGlobal(rowRect.center());
    gLayers::LayerTable table = gLayers::Layers();
    // With at = (500, 400) the rectangle starts at (400, 399) and is 300 wide and 100 high: the
    // click falls one pixel below its top and 100 pixels from its left side, on the top line and
    // away from the corners.
    table.append({QStringLiteral("Across"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                  QString::number(at.x() - 100), QString::number(at.y() - 1), QStringLiteral("300"),
                  QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("V")});
    gLayers::gLayersReplaceAll(table);
    w->doLayersVisualDraw();
    QVERIFY(overlay->geometry().contains(at));
    // The click meets the area window's own pixels: the whole window with blending, the drawn edge
    // of the window cut to its drawing without.
    if (composited)
        QVERIFY(overlay->mask().isEmpty());
    else
        QVERIFY(overlay->mask().contains(overlay->mapFromGlobal(at)));
    QSignalSpy pressed(list, &QTreeWidget::itemPressed);
    // xdotool goes through the X server, which picks the window under the pointer;
    // QTest::mouseClick() would hand the event straight to a widget and prove nothing about the
    // overlay.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QVERIFY(pressed.wait(20000));
    QCOMPARE(list->currentItem(), list->topLevelItem(row));
    QVERIFY(overlay->isVisible());
}

QUILLET_TEST_MAIN(tst_OptionsX11)
#include "tst_optionsx11.moc"

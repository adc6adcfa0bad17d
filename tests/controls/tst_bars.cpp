/*
 * Checks two window fittings inside real shown windows, because both do their work in answer to
 * window events. The toolbar is filled from its Open signal and then clicked to see which item
 * Action reports; the grow icon is followed through a resize.
 */
#include "QuilletTest.h"

#include "controls/WindowToolbar.h"
#include "controls/cMyGrowIcon.h"

#include <QAction>
#include <QMainWindow>
#include <QToolButton>

using namespace QuilletTest;

class tst_Bars : public QObject
{
    Q_OBJECT

private slots:
    void toolbarItems();
    void growIconStaysInCorner();
};

void tst_Bars::toolbarItems()
{
    QMainWindow window;
    auto *tb = new WindowToolbar(&window);
    tb->setObjectName("tb");
    QSignalSpy opened(tb, &WindowToolbar::Open);
    // Connected before the window is shown, as Open comes with the show. It must come just once,
    // or the four items would be appended again.
    connect(tb, &WindowToolbar::Open, tb, [tb] {
        tb->Append("tbLayers", "Layers", QIcon(), WindowToolbar::StyleToggleButton, "Layers help");
        tb->Append("tbThemes", "Themes", QIcon(), WindowToolbar::StyleToggleButton);
        tb->Append("tbAction", "Do", QIcon(), WindowToolbar::StylePushButton);
        tb->Append("tbSpace", QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
    });
    window.addToolBar(tb);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(opened.count(), 1);
    const QList<QAction *> items = tb->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("tbLayers"));
    QVERIFY(items.at(0)->isCheckable());
    QCOMPARE(items.at(0)->toolTip(), QStringLiteral("Layers help"));
    QVERIFY(!items.at(2)->isCheckable());
    QWidget *spacer = tb->widgetForAction(items.last());
    QVERIFY(spacer);
    QCOMPARE(spacer->objectName(), QStringLiteral("tbSpace"));
    // The flexible space is a real widget whose expanding policy takes up the spare width and
    // pushes later items to the far end.
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    QSignalSpy action(tb, &WindowToolbar::Action);
    auto *button = qobject_cast<QToolButton *>(tb->widgetForAction(items.at(1)));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(action.count(), 1);
    // Action carries the clicked item itself, so one handler can serve the whole toolbar.
    QCOMPARE(action.at(0).at(0).value<QAction *>(), items.at(1));
    QVERIFY(items.at(1)->isChecked());
}

void tst_Bars::growIconStaysInCorner()
{
    QWidget window;
    window.resize(300, 200);
    auto *grip = new cMyGrowIcon(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QRect::bottomRight is the last pixel inside, so a 300 by 200 window gives (299, 199).
    QCOMPARE(grip->geometry().bottomRight(), QPoint(299, 199));
    window.resize(420, 330);
    QTRY_COMPARE_WITH_TIMEOUT(grip->geometry().bottomRight(), QPoint(419, 329), 20000);
    QVERIFY(grip->isVisible());
}

QUILLET_TEST_MAIN(tst_Bars)
#include "tst_bars.moc"

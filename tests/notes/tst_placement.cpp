#include "OffscreenScreens.h"
#include "PlacementTestSupport.h"
#include "QuilletTest.h"
#include "StubNoteWindow.h"

#include "common/FileIO.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/cLayerPlacer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/window/cDragOverlay.h"
#include "notes/window/cOverlayWindow.h"
#include "notes/window/gOverlayWindow.h"
#include "platform/Screens.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <optional>

using namespace QuilletTest;
using namespace zOrovGlobals;

namespace {

// The height the test's windows take whatever their records say (0: the stored height), as a
// note's text and face decide it.
int &windowHeight()
{
    static int height = 0;
    return height;
}

// The same for the width.
int &windowWidth()
{
    static int width = 0;
    return width;
}

// The windows' size rule, registered with their factory.
QSize openingSize(const cNote &note)
{
    const QStringList parts = note.Coordinates.split(QLatin1Char(','));
    return {windowWidth() > 0 ? windowWidth() : parts.value(2).toInt(),
            windowHeight() > 0 ? windowHeight() : parts.value(3).toInt()};
}

// A note window as placement sees it: it keeps the size of its record (or the height it takes)
// and stores where it stands.
class PlaceWindow final : public StubNoteWindow
{
public:
    QString sticky = QStringLiteral("Classic");
    bool options = false;
    int saves = 0;
    std::optional<QPoint> firstShownAt; // where the window stood when it was first shown

    PlaceWindow() { setWindowFlag(Qt::FramelessWindowHint); }
    QString stickytype() const override { return sticky; }
    bool optionsOpened() const override { return options; }
    void DoFirstShow() override
    {
        const QStringList parts = Note->Coordinates.split(QLatin1Char(','));
        const QSize size = openingSize(*Note);
        setGeometry(parts.value(0).toInt(), parts.value(1).toInt(), std::max(size.width(), 1),
                    std::max(size.height(), 1));
        // A window that takes another size than its record says stores the one it took.
        if (size.height() != parts.value(3).toInt() || size.width() != parts.value(2).toInt())
            Note->Coordinates = QStringLiteral("%1,%2,%3,%4").arg(x()).arg(y()).arg(width()).arg(height());
    }
    void showEvent(QShowEvent *event) override
    {
        StubNoteWindow::showEvent(event);
        if (!firstShownAt)
            firstShownAt = pos();
    }
    void DoSavePos() override
    {
        ++saves;
        const QPoint place = placeToStore();
        Note->Coordinates =
            QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(width()).arg(height());
        Note->Save();
    }
};

QList<PlaceWindow *> windows()
{
    QList<PlaceWindow *> result;
    for (const QPointer<NoteWindowBase> &w : zOrovWindows())
        result << static_cast<PlaceWindow *>(w.data());
    return result;
}

const QChar kSep(4);

// Whether the screens are these rectangles, in any order.
bool screensAre(QList<QRect> rects)
{
    QList<QRect> now;
    for (const QScreen *screen : QGuiApplication::screens())
        now << screen->geometry();
    const auto less = [](const QRect &a, const QRect &b) {
        return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    };
    std::sort(now.begin(), now.end(), less);
    std::sort(rects.begin(), rects.end(), less);
    return now == rects;
}

QString row(const QStringList &fields)
{
    return fields.join(kSep);
}

// A field with one other note outlined as a non-"Paper" face draws it: black one pixel outside,
// 0x111111 inside.
QImage fieldWith(const QRect &neighbour, bool onBorder = false)
{
    QImage field(200, 200, QImage::Format_RGB32);
    field.fill(QColor(255, 255, 255));
    QPainter p(&field);
    const QRect outline = onBorder ? neighbour : neighbour.adjusted(-1, -1, 1, 1);
    p.fillRect(outline, QColor(0, 0, 0));
    p.fillRect(outline.adjusted(1, 1, -1, -1), QColor(0x11, 0x11, 0x11));
    return field;
}

} // namespace

Q_DECLARE_METATYPE(QList<QPoint>)
Q_DECLARE_METATYPE(QList<QSize>)
Q_DECLARE_METATYPE(QList<QRect>)

class tst_Placement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arithmetic_data();
    void arithmetic();
    void randomKeepsInsideAndPlacesOutside();
    void keyOrder_data();
    void keyOrder();
    void screenRoom_data();
    void screenRoom();

    void forcedAndUnforcedPasses();
    void passIgnoresWhereWindowsStood_data();
    void passIgnoresWhereWindowsStood();
    void windowsOpenInTheirPlaces_data();
    void windowsOpenInTheirPlaces();
    void unplacedNotesOpenInTheirPlaces_data();
    void unplacedNotesOpenInTheirPlaces();
    void slotsKeptForOptionsAndHiddenNotes();
    void batchRunsOnePass();
    void slidesPlayInOrderAndFinishOnClose();
    void manySlidesMoveTogether();
    void windowsOffEveryScreenComeBack();
    void layerFromAScreenGoneTakesFreeRoom_data();
    void layerFromAScreenGoneTakesFreeRoom();
    void defaultRowFollowsPrimaryScreen();
    void receivedNotePlacedAsAPass_data();
    void receivedNotePlacedAsAPass();
    void madeNotePlacedAsAPass_data();
    void madeNotePlacedAsAPass();
    void receivedStreamOpensWhenItPauses_data();
    void receivedStreamOpensWhenItPauses();
    void takenInNotesOpenInTheirPlaces();

    void snapping_data();
    void snapping();
    void fieldLeavesOutDraggedAndHidden();

    void highlightFrame_data();
    void highlightFrame();
    void secondHighlightReplacesWithoutFade();
    void fadeSteps();
    void poofPlaysFiveFrames();
    void resizeOutline();

private:
    QString notesPath() const { return home().documentsFolder() + QStringLiteral("/Quillets"); }
    void startWith(const QStringList &notes);
    GermanNames m_names;
};

void tst_Placement::initTestCase()
{
    gApp::gAppLocalize();
    gWindow::SmoothMovementSetEnabled(false);
}

void tst_Placement::init()
{
    zOrovCloseAll();
    zOrovReset();
    QDir(home().documentsFolder()).removeRecursively();
    QDir().mkpath(home().documentsFolder());
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().NoteShow = QStringLiteral("##1##");
    gPreferences::gPref().DefaultCategory = QStringLiteral("Home");
    gLayers::LayerTable layers;
    layers.append({"Rows", "0", "1", "0", "20", "40", "400", "250", "1", "1", "H"});
    layers.append({"Loose", "0", "3", "0", "0", "0", "100", "100", "0", "0", "V"});
    layers.append({"Default", "0", "1", "0", "20", "40", "700", "500", "1", "1", "V"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesReplaceAll({"Home", "Work", "Side"}, {"Rows", "rows", "Loose"}, {});
    windowHeight() = 0;
    windowWidth() = 0;
    zOrovSetWindowFactory([] { return new PlaceWindow; },
                          [](const QList<cNote *> &records) {
                              QList<QSize> sizes;
                              for (const cNote *note : records)
                                  sizes << openingSize(*note);
                              return sizes;
                          });
    zOrovSetPlacementHook({});
    zOrovSetPlacementSeed(7);
}

void tst_Placement::cleanup()
{
    zOrovDimOverlayOff(false);
    zOrovSetDimFadeHook({});
    zOrovSetPoofHook({});
    zOrovSetPlacementHook({});
    zOrovCloseAll();
    zOrovReset();
}

void tst_Placement::startWith(const QStringList &notes)
{
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("<root><notes>" + notes.join(QString()) + "</notes></root>").toUtf8());
    file.close();
    gPreferences::gPref().LocalPath = notesPath();
    zOrovInit();
}

// ---- arithmetic ----

void tst_Placement::arithmetic_data()
{
    QTest::addColumn<QString>("layerRow");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<QPoint>>("places");

    const QList<QSize> six(6, QSize(160, 100));
    QTest::newRow("fill-rows-five-and-a-sixth")
        << row({"0", "1", "0", "20", "40", "400", "250", "1", "1", "H"}) << six
        << QList<QPoint>{{20, 40}, {181, 40}, {20, 141}, {181, 141}, {30, 50}, {191, 50}};
    QTest::newRow("fill-columns-five")
        << row({"0", "1", "0", "20", "40", "400", "250", "1", "1", "V"}) << six.mid(0, 5)
        << QList<QPoint>{{20, 40}, {20, 141}, {181, 40}, {181, 141}, {30, 50}};
    QTest::newRow("ends-exactly-on-the-right-edge")
        << row({"0", "1", "0", "0", "0", "320", "100", "0", "0", "H"}) << QList<QSize>(2, QSize(160, 100))
        << QList<QPoint>{{0, 0}, {160, 0}};
    QTest::newRow("area-of-nothing") << row({"0", "1", "0", "5", "5", "0", "0", "1", "1", "H"})
                                     << QList<QSize>(3, QSize(50, 50))
                                     << QList<QPoint>{{5, 5}, {15, 15}, {25, 25}};
    QTest::newRow("stagger-restarts-right")
        << row({"0", "2", "0", "0", "0", "250", "1000", "45", "45", "V"}) << QList<QSize>(9, QSize(50, 50))
        << QList<QPoint>{{0, 0},    {55, 55}, {110, 110}, {165, 165}, {100, 0},
                         {155, 55}, {200, 0}, {0, 0},     {55, 55}};
    // Restarts further right would leave the area: the diagonals begin at its left edge again.
    QTest::newRow("stagger-restart-outside-begins-again")
        << row({"0", "2", "0", "0", "0", "100", "1000", "5", "5", "V"}) << QList<QSize>(6, QSize(50, 50))
        << QList<QPoint>{{0, 0}, {15, 15}, {30, 30}, {45, 45}, {0, 0}, {15, 15}};
    // The shifted corners run to the area's end, then the shifts begin again (never off screen).
    QTest::newRow("fill-shifts-begin-again")
        << row({"0", "1", "0", "0", "0", "100", "100", "0", "0", "V"}) << QList<QSize>(7, QSize(60, 60))
        << QList<QPoint>{{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}, {0, 0}, {10, 10}};
    QTest::newRow("stagger-restarts-at-the-bottom")
        << row({"0", "2", "0", "0", "0", "1000", "100", "5", "5", "V"}) << QList<QSize>(6, QSize(50, 50))
        << QList<QPoint>{{0, 0}, {15, 15}, {30, 30}, {45, 45}, {100, 0}, {115, 15}};
    // Notes of mixed sizes: a new row starts below the tallest note of the row before, a new column
    // right of the widest of the column before.
    QTest::newRow("fill-rows-mixed-heights")
        << row({"0", "1", "0", "0", "0", "250", "1000", "5", "5", "H"})
        << QList<QSize>{{100, 200}, {100, 50}, {100, 50}} << QList<QPoint>{{0, 0}, {105, 0}, {0, 205}};
    QTest::newRow("fill-columns-mixed-widths")
        << row({"0", "1", "0", "0", "0", "1000", "250", "5", "5", "V"})
        << QList<QSize>{{200, 100}, {50, 100}, {50, 100}} << QList<QPoint>{{0, 0}, {0, 105}, {205, 0}};
    // The last row or column has room for the short notes before, not for this taller (wider)
    // one: the area is full for it, and it starts over shifted instead of hanging past the area.
    QTest::newRow("fill-rows-tall-note-after-short-starts-over")
        << row({"0", "1", "0", "0", "0", "250", "200", "0", "0", "H"})
        << QList<QSize>{{100, 50}, {100, 50}, {100, 160}} << QList<QPoint>{{0, 0}, {100, 0}, {10, 10}};
    QTest::newRow("fill-columns-wide-note-after-narrow-starts-over")
        << row({"0", "1", "0", "0", "0", "200", "250", "0", "0", "V"})
        << QList<QSize>{{50, 100}, {50, 100}, {160, 100}} << QList<QPoint>{{0, 0}, {0, 100}, {10, 10}};
    QTest::newRow("free-places-nothing") << row({"0", "3", "0", "0", "0", "100", "100", "0", "0", "V"})
                                         << QList<QSize>(2, QSize(50, 50)) << QList<QPoint>{};
    QTest::newRow("huge-area-values-clamped")
        << row({"0", "1", "0", "99999999999", "-99999999999", "10", "10", "0", "0", "H"})
        << QList<QSize>(1, QSize(5, 5)) << QList<QPoint>{{32767, -32767}};
}

void tst_Placement::arithmetic()
{
    QFETCH(QString, layerRow);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<QPoint>, places);
    QRandomGenerator random(1);
    cLayerPlacer placer(cLayerPlacer::Area::fromRow(layerRow), &random);
    QList<QPoint> got;
    for (const QSize &size : sizes) {
        if (const auto at = placer.place(size.width(), size.height(), QPoint()))
            got << *at;
    }
    QCOMPARE(got, places);
}

void tst_Placement::randomKeepsInsideAndPlacesOutside()
{
    const auto area =
        cLayerPlacer::Area::fromRow(row({"0", "0", "0", "100", "100", "300", "200", "0", "0", "V"}));
    QRandomGenerator random(42);
    cLayerPlacer placer(area, &random);
    QCOMPARE(placer.place(50, 50, QPoint(150, 120)), std::optional<QPoint>(QPoint(150, 120)));
    for (int i = 0; i < 50; ++i) {
        const auto at = placer.place(50, 40, QPoint(-500, 900));
        QVERIFY(at);
        QVERIFY(QRect(100, 100, 300, 200).contains(QRect(*at, QSize(50, 40))));
    }
    // Larger than the area: the bounds meet at the corner.
    QCOMPARE(placer.place(900, 900, QPoint(0, 0)), std::optional<QPoint>(QPoint(100, 100)));
    QCOMPARE(placer.placed(), 52);
    // The same seed draws the same places.
    QRandomGenerator a(3), b(3);
    cLayerPlacer pa(area, &a), pb(area, &b);
    QCOMPARE(pa.place(10, 10, QPoint(0, 0)), pb.place(10, 10, QPoint(0, 0)));
}

void tst_Placement::keyOrder_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("layers");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<int>>("order"); // store indexes in sorted order

    QTest::newRow("prefix-category-first")
        << 1 << QStringList{"L", "L"} << QStringList{"Work 2", "Work"} << QList<int>{1, 0};
    QTest::newRow("zero-date-first") << 0 << QStringList{"L", "L"}
                                     << QStringList{"2020-01-01 00:00:00", "0000-00-00 00:00:00"}
                                     << QList<int>{1, 0};
    QTest::newRow("ties-by-store-index")
        << 2 << QStringList{"L", "L", "L"} << QStringList{"b", "a", "b"} << QList<int>{1, 0, 2};
    QTest::newRow("commas-in-fields-and-layers") << 2 << QStringList{"Work, late", "Work", "Work, late"}
                                                 << QStringList{"x,9", "a", "x,1"} << QList<int>{1, 2, 0};
    QTest::newRow("letter-case-grouped")
        << 4 << QStringList{"work", "Other", "Work"} << QStringList{"b", "a", "a"} << QList<int>{1, 2, 0};
}

void tst_Placement::keyOrder()
{
    QFETCH(int, sort);
    QFETCH(QStringList, layers);
    QFETCH(QStringList, fields);
    QFETCH(QList<int>, order);
    QList<cLayerPlacer::SortKey> keys;
    for (int i = 0; i < layers.size(); ++i) {
        cNote note;
        note.DateCreated = note.Category = note.From = note.Theme = fields.at(i);
        keys << cLayerPlacer::makeKey(layers.at(i), sort, note, i);
    }
    std::stable_sort(keys.begin(), keys.end(), cLayerPlacer::keyLess);
    QList<int> got;
    for (const auto &key : keys)
        got << key.index;
    QCOMPARE(got, order);
}

// ---- the room the screens leave ----

void tst_Placement::screenRoom_data()
{
    QTest::addColumn<QList<QRect>>("screens"); // geometry and available area, screen by screen
    QTest::addColumn<QRect>("area");           // a layer's stored area
    QTest::addColumn<QRect>("fitted");
    QTest::addColumn<QList<QRect>>("frames"); // notes moved onto the screens, in turn
    QTest::addColumn<QList<QPoint>>("spots");
    const QRect large(0, 0, 1600, 1000);
    const QRect small(0, 0, 1024, 700);
    const QRect right(1150, 40, 430, 900);
    // The layer at the right of a larger screen comes to the right edge of this one, cut to its
    // height; notes beyond the edge come in without standing on one another.
    QTest::newRow("smaller-screen") << QList<QRect>{small, small} << right << QRect(594, 40, 430, 660)
                                    << QList<QRect>{{1401, 879, 180, 60},
                                                    {1420, 890, 180, 60},
                                                    {100, 100, 180, 60}}
                                    << QList<QPoint>{{844, 640}, {832, 628}, {100, 100}};
    // A full-screen layer is cut to what is left of it.
    QTest::newRow("full-layer-on-a-smaller-screen")
        << QList<QRect>{small, small} << QRect(20, 40, 1560, 920) << QRect(20, 40, 1004, 660)
        << QList<QRect>{{20, 40, 180, 968}} << QList<QPoint>{{20, 22}};
    // A panel along the bottom: nothing goes under it, and a note as tall as the screen allows
    // stands below the top strip.
    QTest::newRow("bottom-panel") << QList<QRect>{large, {0, 0, 1600, 960}} << QRect(20, 40, 1560, 940)
                                  << QRect(20, 40, 1560, 920)
                                  << QList<QRect>{{20, 40, 180, 938}, {20, 900, 180, 100}}
                                  << QList<QPoint>{{20, 22}, {20, 860}};
    QTest::newRow("top-panel-lower-than-the-strip")
        << QList<QRect>{large, {0, 30, 1600, 970}} << QRect(20, 10, 400, 300) << QRect(20, 30, 400, 300)
        << QList<QRect>{{20, 10, 180, 100}} << QList<QPoint>{{20, 30}};
    // A layer and notes of a second screen that went away come onto the one left.
    QTest::newRow("second-screen-gone")
        << QList<QRect>{large, large} << QRect(1700, 100, 500, 500) << QRect(1100, 100, 500, 500)
        << QList<QRect>{{2000, 300, 180, 60}} << QList<QPoint>{{1420, 300}};
    QTest::newRow("on-the-second-screen")
        << QList<QRect>{large, large, {1600, 0, 1280, 800}, {1600, 0, 1280, 760}}
        << QRect(1700, 100, 500, 500) << QRect(1700, 100, 500, 500) << QList<QRect>{{2000, 700, 180, 100}}
        << QList<QPoint>{{2000, 660}};
}

void tst_Placement::screenRoom()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, area);
    QFETCH(QRect, fitted);
    QFETCH(QList<QRect>, frames);
    QFETCH(QList<QPoint>, spots);
    QList<ScreenFit::Screen> list;
    for (qsizetype i = 0; i + 1 < screens.size(); i += 2)
        list << ScreenFit::Screen{screens.at(i), screens.at(i + 1)};
    ScreenFit fit(list);
    QCOMPARE(fit.area(area), fitted);
    QList<QPoint> got;
    for (const QRect &frame : frames)
        got << fit.dodge(frame);
    QCOMPARE(got, spots);
}

// ---- passes over real windows ----

void tst_Placement::forcedAndUnforcedPasses()
{
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:01\"/>",
               "<note id=\"1000000000002\" category=\"work\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:02\"/>",
               "<note id=\"1000000000003\" category=\"Side\" coordinates=\"500,300,80,80\"/>",
               "<note id=\"1000000000004\" category=\"HOME\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:03\"/>"});
    const QList<PlaceWindow *> w = windows();
    QCOMPARE(w.size(), 4);
    // "Home" and "work" share the layer "Rows" (spelt "rows" by one category): one run of rows.
    QCOMPARE(w.at(0)->pos(), QPoint(20, 40));
    QCOMPARE(w.at(1)->pos(), QPoint(181, 40));
    QCOMPARE(w.at(3)->pos(), QPoint(20, 141));
    QCOMPARE(w.at(2)->pos(), QPoint(500, 300)); // Free: never moved
    QCOMPARE(w.at(1)->Note->Coordinates, QString("181,40,160,100"));
    // Layers in name order ("Loose" before "Rows"), then by date.
    QCOMPARE(w.at(2)->Note->DisplaySortID, 0);
    QCOMPARE(w.at(0)->Note->DisplaySortID, 1);
    QCOMPARE(w.at(3)->Note->DisplaySortID, 3);

    QList<NoteWindowBase *> touched;
    zOrovSetPlacementHook([&touched](NoteWindowBase *window) { touched << window; });
    zOrovPosition(false);
    QVERIFY(touched.isEmpty());
    const int saves = w.at(0)->saves;
    zOrovPosition(true);
    QCOMPARE(touched.size(), 3);
    QVERIFY(!touched.contains(w.at(2)));
    QCOMPARE(w.at(0)->saves, saves + 1);
    // A moved window is put back by an unforced pass, and only that one.
    touched.clear();
    w.at(1)->move(300, 300);
    zOrovPosition(false);
    QCOMPARE(touched, QList<NoteWindowBase *>{w.at(1)});
    QCOMPARE(w.at(1)->pos(), QPoint(181, 40));
}

void tst_Placement::passIgnoresWhereWindowsStood_data()
{
    // Where the free notes' users left them, by the placed note whose spot they take (-1: a spot
    // of their own, -2: one spot of their own for all).
    QTest::addColumn<QList<int>>("freeOn");
    // Where the placed notes' windows stand before the forced pass: "shuffled", "one-spot" (all on
    // one spot) or "in-place" (where the first pass left them).
    QTest::addColumn<QString>("start");
    // A note left by its user on the very spot a layer gives another note: the layer's note keeps
    // its place, and the free one shows beside it.
    QTest::newRow("free-note-on-a-row-spot-shuffled") << QList<int>{1} << "shuffled";
    QTest::newRow("free-note-on-a-row-spot-in-place") << QList<int>{1} << "in-place";
    QTest::newRow("free-note-on-the-first-spot-one-spot") << QList<int>{0} << "one-spot";
    QTest::newRow("free-note-on-a-restarted-spot") << QList<int>{5} << "shuffled";
    // Both show beside it, and beside each other: a note the program moves covers no other wholly.
    QTest::newRow("two-free-notes-on-one-row-spot") << QList<int>{2, 2} << "shuffled";
    QTest::newRow("free-note-elsewhere-shuffled") << QList<int>{-1} << "shuffled";
    // Left together by their user, away from the placed notes: they stay so.
    QTest::newRow("two-free-notes-on-a-spot-of-their-own") << QList<int>{-2, -2} << "shuffled";
}

// A forced pass gives the notes of the arranged layers the same places whatever their windows'
// places before it and wherever the notes that keep their own places stand: a pass that depended on
// them moved a note of a thousand one dodge step off now and then.
void tst_Placement::passIgnoresWhereWindowsStood()
{
    QFETCH(QList<int>, freeOn);
    QFETCH(QString, start);
    QStringList notes;
    for (int i = 0; i < 6; ++i)
        notes << QStringLiteral("<note id=\"100000000000%1\" category=\"Home\" coordinates=\"0,0,160,100\" "
                                "datecreated=\"2020-01-01 00:00:0%1\"/>")
                     .arg(i + 1);
    for (qsizetype i = 0; i < freeOn.size(); ++i)
        notes << QStringLiteral(
                     "<note id=\"200000000000%1\" category=\"Side\" coordinates=\"%2,300,80,80\"/>")
                     .arg(i + 1)
                     .arg(500 + 90 * i);
    startWith(notes);
    const QList<PlaceWindow *> w = windows();
    QCOMPARE(w.size(), 6 + freeOn.size());
    zOrovPosition(true);
    zOrovSlidesFinish();
    QList<QPoint> places;
    for (int i = 0; i < 6; ++i)
        places << w.at(i)->pos();
    // Two notes into a row, two rows, then the layer is full and starts over shifted.
    QCOMPARE(places, (QList<QPoint>{{20, 40}, {181, 40}, {20, 141}, {181, 141}, {30, 50}, {191, 50}}));

    // The users put the free notes there.
    QList<QPoint> own;
    for (qsizetype i = 0; i < freeOn.size(); ++i) {
        PlaceWindow *free = w.at(6 + i);
        own << (freeOn.at(i) >= 0    ? places.at(freeOn.at(i))
                : freeOn.at(i) == -1 ? QPoint(600 + 30 * int(i), 420)
                                     : QPoint(600, 420));
        free->move(own.last());
        free->DoSavePos();
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) {
            if (start == QLatin1String("shuffled"))
                w.at(i)->move(QPoint(37 * ((i + 3 * round) % 7), 40 + 53 * ((i + round) % 5)));
            else if (start == QLatin1String("one-spot"))
                w.at(i)->move(places.at(0));
        }
        zOrovPosition(true);
        zOrovSlidesFinish();
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w.at(i)->pos(), places.at(i));
        for (qsizetype i = 0; i < freeOn.size(); ++i) {
            PlaceWindow *free = w.at(6 + i);
            // On a placed note's spot it shows beside it, and beside another one moved off that
            // spot; its own place stays where its user left it.
            if (freeOn.at(i) >= 0) {
                QVERIFY2(!places.contains(free->pos()), qPrintable(QStringLiteral("free note %1").arg(i)));
                if (i > 0)
                    QVERIFY(free->pos() != w.at(6 + i - 1)->pos());
            } else {
                QCOMPARE(free->pos(), own.at(i));
            }
        }
    }
    zOrovSaveAll();
    for (qsizetype i = 0; i < freeOn.size(); ++i)
        QVERIFY(w.at(6 + i)->Note->Coordinates.startsWith(
            QStringLiteral("%1,%2,").arg(own.at(i).x()).arg(own.at(i).y())));
}

void tst_Placement::windowsOpenInTheirPlaces_data()
{
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<int>("height"); // the windows' own, 0: the stored one
    QTest::addColumn<int>("movedAfterOpening");
    QTest::addColumn<QPoint>("fourth");
    // A window moved after it is shown costs a round of requests with the window system each; a
    // thousand notes out of their places made start-up move a thousand windows.
    QTest::newRow("direct-moves") << false << 0 << 0 << QPoint(20, 141);
    // Smooth movements: the windows open in their places too; a slide of a window that was never
    // seen in another place shows nothing, and at a thousand notes kept the window system busy for
    // seconds.
    QTest::newRow("smooth-movements") << true << 0 << 0 << QPoint(20, 141);
    // Records written elsewhere (another font, machine or version): the windows are lower than
    // stored, so the second row of the layer comes up, and the records are placed by the height
    // their windows take.
    QTest::newRow("stored-height-differs") << false << 70 << 0 << QPoint(20, 111);
}

void tst_Placement::windowsOpenInTheirPlaces()
{
    QFETCH(bool, smooth);
    QFETCH(int, height);
    QFETCH(int, movedAfterOpening);
    QFETCH(QPoint, fourth);
    gPreferences::gPref().WindowDrop = smooth;
    windowHeight() = height;
    QList<NoteWindowBase *> moved;
    zOrovSetPlacementHook([&moved](NoteWindowBase *window) { moved << window; });
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"700,600,160,100\" "
               "datecreated=\"2020-01-01 00:00:01\"/>",
               "<note id=\"1000000000002\" category=\"Side\" coordinates=\"500,300,80,80\"/>",
               "<note id=\"1000000000003\" category=\"Home\" coordinates=\"0,0,160,100,extra\" "
               "datecreated=\"2020-01-01 00:00:02\"/>",
               // In its place by its stored height, in the second row.
               "<note id=\"1000000000004\" category=\"Home\" coordinates=\"20,141,160,100\" "
               "datecreated=\"2020-01-01 00:00:03\"/>"});
    const QList<PlaceWindow *> w = windows();
    QCOMPARE(w.size(), 4);
    QCOMPARE(moved.size(), movedAfterOpening);
    QCOMPARE(w.at(0)->pos(), QPoint(20, 40));
    QCOMPARE(w.at(1)->pos(), QPoint(500, 300)); // Free: where its user left it
    QCOMPARE(w.at(2)->pos(), QPoint(181, 40));
    QCOMPARE(w.at(3)->pos(), fourth);
    // The records hold the places, the rest of their coordinates as they were, or the height the
    // window took.
    const QString tall = QString::number(height > 0 ? height : 100);
    QCOMPARE(w.at(0)->Note->Coordinates, "20,40,160," + tall);
    QCOMPARE(w.at(2)->Note->Coordinates, height > 0 ? "181,40,160," + tall : QString("181,40,160,100,extra"));
    QCOMPARE(w.at(3)->Note->Coordinates, QStringLiteral("%1,%2,160,").arg(fourth.x()).arg(fourth.y()) + tall);
    QCOMPARE(w.at(2)->Note->DisplaySortID, 2);
    // Nothing moves when placed again: the records and the windows agree.
    moved.clear();
    zOrovPosition(false);
    QCOMPARE(moved.size(), 0);
}

void tst_Placement::unplacedNotesOpenInTheirPlaces_data()
{
    QTest::addColumn<bool>("smooth");
    QTest::newRow("direct-moves") << false;
    QTest::newRow("smooth-movements") << true;
}

void tst_Placement::unplacedNotesOpenInTheirPlaces()
{
    // A notes file from another computer or an upgrade: neither places nor sizes. Each window takes
    // the size its face gives it and is shown first where placement puts it, so the notes appear as
    // they open instead of waiting off the screen to be moved in.
    QFETCH(bool, smooth);
    gPreferences::gPref().WindowDrop = smooth;
    windowWidth() = 160;
    windowHeight() = 100;
    QList<NoteWindowBase *> moved;
    zOrovSetPlacementHook([&moved](NoteWindowBase *window) { moved << window; });
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,0,0\" "
               "datecreated=\"2020-01-01 00:00:01\"/>",
               "<note id=\"1000000000002\" category=\"Home\" coordinates=\"0,0,0,0\" "
               "datecreated=\"2020-01-01 00:00:02\"/>"});
    const QList<PlaceWindow *> w = windows();
    QCOMPARE(w.size(), 2);
    QCOMPARE(w.at(0)->firstShownAt, std::optional<QPoint>(QPoint(20, 40)));
    QCOMPARE(w.at(1)->firstShownAt, std::optional<QPoint>(QPoint(181, 40)));
    QCOMPARE(moved.size(), 0);
    QCOMPARE(w.at(1)->Note->Coordinates, QStringLiteral("181,40,160,100"));
}

void tst_Placement::slotsKeptForOptionsAndHiddenNotes()
{
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:01\"/>",
               "<note id=\"1000000000002\" category=\"Work\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:02\"/>",
               "<note id=\"1000000000003\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:03\"/>"});
    const QList<PlaceWindow *> w = windows();
    w.at(1)->options = true;
    w.at(1)->move(600, 500);
    gPreferences::gPref().NoteShow = QStringLiteral("@@home@@");
    zOrovPosition(true);
    QCOMPARE(w.at(1)->pos(), QPoint(600, 500)); // its dialog is open: it stays
    QCOMPARE(w.at(2)->pos(), QPoint(20, 141));  // and keeps its slot
    QVERIFY(w.at(0)->isVisible());
    QVERIFY(w.at(2)->isVisible()); // the filter's category match ignores case
    w.at(1)->options = false;
    gPreferences::gPref().NoteShow = QStringLiteral("@@Home@@");
    zOrovPosition(false);
    QCOMPARE(w.at(1)->pos(), QPoint(181, 40));
    QVERIFY(!w.at(1)->isVisible()); // hidden by the filter, still in its slot
}

void tst_Placement::batchRunsOnePass()
{
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\"/>",
               "<note id=\"1000000000002\" category=\"Home\" coordinates=\"0,0,160,100\"/>"});
    int touched = 0;
    zOrovSetPlacementHook([&touched](NoteWindowBase *) { ++touched; });
    const QDateTime before = QFileInfo(notesPath()).lastModified();
    QFile::remove(notesPath());
    {
        PlacementBatch batch;
        for (int i = 0; i < 5; ++i)
            zOrovReposition();
        zOrovPosition(false);
        QCOMPARE(touched, 0);
        QVERIFY(!QFile::exists(notesPath()));
    }
    QCOMPARE(touched, 2);                // one forced pass
    QVERIFY(QFile::exists(notesPath())); // and one save
    Q_UNUSED(before);
    // Without a reposition asked for, a batch ends in an unforced pass and no save.
    touched = 0;
    QFile::remove(notesPath());
    {
        PlacementBatch batch;
        zOrovPosition(false);
    }
    QCOMPARE(touched, 0);
    QVERIFY(!QFile::exists(notesPath()));
}

void tst_Placement::slidesPlayInOrderAndFinishOnClose()
{
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:01\"/>",
               "<note id=\"1000000000002\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:02\"/>",
               "<note id=\"1000000000003\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:03\"/>"});
    const QList<PlaceWindow *> w = windows();
    for (PlaceWindow *window : w) {
        window->move(600, 400);
        window->saves = 0;
    }
    gPreferences::gPref().WindowDrop = true;
    gWindow::SmoothMovementSetEnabled(true);
    zOrovPosition(false);
    QVERIFY(zOrovSlidesPending());
    // One after another, in placement order, each storing its place when it arrives.
    QTRY_COMPARE(w.at(0)->saves, 1);
    QCOMPARE(w.at(2)->saves, 0);
    QCOMPARE(w.at(0)->pos(), QPoint(20, 40));
    QTRY_COMPARE(w.at(1)->saves, 1);
    QCOMPARE(w.at(1)->pos(), QPoint(181, 40));
    // A window that closes now lets the rest finish at once.
    QVERIFY(zOrovSlidesPending());
    w.at(0)->close();
    QVERIFY(!zOrovSlidesPending());
    QCOMPARE(w.at(2)->pos(), QPoint(20, 141));
    QCOMPARE(w.at(2)->Note->Coordinates, QString("20,141,160,100"));
    // A new pass finishes pending slides first, and a drop-down uses the queue too.
    zOrovDropDown(w.at(1));
    QVERIFY(zOrovSlidesPending());
    zOrovSaveAll();
    QVERIFY(!zOrovSlidesPending());
    QCOMPARE(w.at(1)->pos(), QPoint(181, 60));
    gWindow::SmoothMovementSetEnabled(false);
}

void tst_Placement::manySlidesMoveTogether()
{
    QStringList notes;
    for (int i = 0; i < 12; ++i)
        notes << QStringLiteral("<note id=\"100000000000%1\" category=\"Home\" coordinates=\"0,0,160,100\" "
                                "datecreated=\"2020-01-01 00:00:%1\"/>")
                     .arg(10 + i);
    startWith(notes);
    const QList<PlaceWindow *> w = windows();
    QList<QPoint> places;
    const auto outOfPlace = [&] {
        for (PlaceWindow *window : w) {
            window->move(600, 400);
            window->saves = 0;
        }
    };
    for (PlaceWindow *window : w)
        places << window->pos();
    outOfPlace();
    gPreferences::gPref().WindowDrop = true;
    gWindow::SmoothMovementSetEnabled(true);
    zOrovPosition(false);
    QVERIFY(zOrovSlidesPending());
    // The last is under way before the first has arrived: one after another, a thousand notes
    // slid for minutes.
    QTRY_VERIFY(w.last()->pos() != QPoint(600, 400));
    QCOMPARE(w.first()->saves, 0);
    QTRY_VERIFY(!zOrovSlidesPending());
    for (int i = 0; i < w.size(); ++i) {
        QCOMPARE(w.at(i)->pos(), places.at(i));
        QCOMPARE(w.at(i)->saves, 1);
    }
    // A quit while they slide finds every note stored where its window ends.
    outOfPlace();
    zOrovPosition(false);
    QVERIFY(zOrovSlidesPending());
    zOrovSaveAll();
    QVERIFY(!zOrovSlidesPending());
    for (int i = 0; i < w.size(); ++i) {
        QCOMPARE(w.at(i)->pos(), places.at(i));
        QCOMPARE(w.at(i)->Note->Coordinates,
                 QStringLiteral("%1,%2,160,100").arg(places.at(i).x()).arg(places.at(i).y()));
    }
    gWindow::SmoothMovementSetEnabled(false);
}

void tst_Placement::windowsOffEveryScreenComeBack()
{
    startWith({"<note id=\"1000000000001\" category=\"Side\" coordinates=\"300,200,80,60\"/>"});
    PlaceWindow *w = windows().first();
    const QRect area = Screens::available(0);
    // Left by its user on a screen that went away: it shows at the near edge of the one there is,
    // and its record keeps where it was left.
    const QPoint left(area.right() + 5000, area.top() + 30);
    w->move(left);
    w->DoSavePos();
    zOrovScreensChanged();
    // At the near edge of the screen nearest to its place (with two side by side, the other one).
    const QRect near = Screens::available(Screens::screenAt(left));
    QVERIFY(near.contains(w->geometry()));
    QCOMPARE(w->x(), near.right() + 1 - 80);
    zOrovSaveAll();
    QCOMPARE(w->Note->Coordinates, QString("%1,%2,80,60").arg(left.x()).arg(left.y()));
    // A window on a screen stays.
    w->move(area.topLeft() + QPoint(100, 100));
    w->DoSavePos();
    zOrovScreensChanged();
    QCOMPARE(w->pos(), area.topLeft() + QPoint(100, 100));
}

void tst_Placement::layerFromAScreenGoneTakesFreeRoom_data()
{
    QTest::addColumn<QList<QRect>>("before"); // the screens the notes were placed on
    QTest::addColumn<QList<QRect>>("after");
    // Each layer: name, type, fill, area and how many notes; the first stays where it is.
    QTest::addColumn<QStringList>("layers");
    // Where the notes of the moved layers stand (none: anywhere no other layer's note stands).
    QTest::addColumn<QList<QPoint>>("moved");
    const QRect primary(0, 0, 1600, 1000);
    const QString standard = QStringLiteral("Default 1 V 20,40,1560,920 4");
    QTest::newRow("right-monitor-gone")
        << QList<QRect>{primary, {1600, 0, 1600, 1000}} << QList<QRect>{primary}
        << QStringList{standard, "Right 1 V 1620,40,1560,920 4"} << QList<QPoint>{};
    QTest::newRow("left-monitor-gone")
        << QList<QRect>{primary, {-1600, 0, 1600, 1000}} << QList<QRect>{primary}
        << QStringList{standard, "Left 1 V -1580,40,1560,920 4"} << QList<QPoint>{};
    QTest::newRow("two-layers-from-the-monitor-gone")
        << QList<QRect>{primary, {1600, 0, 1600, 1000}} << QList<QRect>{primary}
        << QStringList{standard, "Right 1 V 1620,40,700,920 4", "Far 1 H 2420,40,700,920 4"}
        << QList<QPoint>{};
    // The notes that stay fill the screen: the moved layer comes to the near edge all the same.
    QTest::newRow("no-room-left") << QList<QRect>{primary, {1600, 0, 1600, 1000}} << QList<QRect>{primary}
                                  << QStringList{"Default 1 V 20,40,1560,920 72",
                                                 "Right 1 V 1620,40,1560,920 2"}
                                  << QList<QPoint>{{40, 40}, {40, 141}};
}

// A layer of a screen that went away comes onto the one left: into room no note of another layer
// stands in where there is such room, and back to its own once its screen is there again.
void tst_Placement::layerFromAScreenGoneTakesFreeRoom()
{
    QFETCH(QList<QRect>, before);
    QFETCH(QList<QRect>, after);
    QFETCH(QStringList, layers);
    QFETCH(QList<QPoint>, moved);
    OffscreenScreens platform;
    if (!platform.available())
        QSKIP("the screens can be changed on the offscreen platform only");
    QVERIFY(platform.set(before));
    QTRY_VERIFY(screensAre(before));
    windowHeight() = 100;
    gLayers::LayerTable table;
    QStringList categories;
    QStringList notes;
    for (const QString &layer : layers) {
        const QStringList f = layer.split(QLatin1Char(' '));
        const QStringList area = f.at(3).split(QLatin1Char(','));
        table.append(
            {f.at(0), "0", f.at(1), "0", area.at(0), area.at(1), area.at(2), area.at(3), "1", "1", f.at(2)});
        categories << f.at(0);
        for (int i = 0; i < f.at(4).toInt(); ++i)
            notes << QStringLiteral("<note id=\"%1\" category=\"%2\" coordinates=\"0,0,180,100\"/>")
                         .arg(1000000000000LL + notes.size())
                         .arg(f.at(0));
    }
    gLayers::gLayersReplaceAll(table);
    CategoriesGlobals::CategoriesReplaceAll(categories, categories, {});
    startWith(notes);
    QCOMPARE(windows().size(), notes.size());
    QMap<QString, QPoint> placed;
    for (PlaceWindow *w : windows())
        placed.insert(w->Note->ID, w->pos());

    QVERIFY(platform.set(after));
    QTRY_VERIFY(screensAre(after));
    zOrovScreensChanged();
    const ScreenFit fit = ScreenFit::current();
    QList<QRect> staying;
    QList<QRect> others;
    QList<QPoint> movedAt;
    for (PlaceWindow *w : windows()) {
        QVERIFY2(fit.room(fit.screenAt(w->geometry().center())).contains(w->geometry()),
                 qPrintable(w->Note->ID));
        if (w->Note->Category == categories.first())
            staying << w->geometry();
        else
            movedAt << w->pos();
    }
    if (!moved.isEmpty()) {
        QCOMPARE(movedAt, moved);
    } else {
        // No note of a moved layer on a note of another layer.
        QMap<QString, QList<QRect>> byLayer;
        for (PlaceWindow *w : windows())
            byLayer[w->Note->Category] << w->geometry();
        for (auto layer = byLayer.cbegin(); layer != byLayer.cend(); ++layer) {
            if (layer.key() == categories.first())
                continue;
            for (const QRect &frame : layer.value()) {
                for (auto other = byLayer.cbegin(); other != byLayer.cend(); ++other) {
                    if (other.key() == layer.key())
                        continue;
                    for (const QRect &theirs : other.value())
                        QVERIFY2(!frame.intersects(theirs),
                                 qPrintable(QStringLiteral("%1 at %2,%3 on %4 at %5,%6")
                                                .arg(layer.key())
                                                .arg(frame.x())
                                                .arg(frame.y())
                                                .arg(other.key())
                                                .arg(theirs.x())
                                                .arg(theirs.y())));
                }
            }
        }
    }

    QVERIFY(platform.set(before));
    QTRY_VERIFY(screensAre(before));
    zOrovScreensChanged();
    for (PlaceWindow *w : windows())
        QCOMPARE(w->pos(), placed.value(w->Note->ID));
}

void tst_Placement::defaultRowFollowsPrimaryScreen()
{
    QDir(home().dataFolder()).removeRecursively();
    QCoreApplication::installTranslator(&m_names);
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    QCoreApplication::removeTranslator(&m_names);
    const QRect full = Screens::geometry(0);
    const QStringList fields = gLayers::gLayersParam("Standard").split(kSep);
    QCOMPARE(fields.at(3).toInt(), full.left() + 20);
    QCOMPARE(fields.at(4).toInt(), full.top() + 40);
    QCOMPARE(fields.at(5).toInt(), full.width() - 40);
    const QRect area = Screens::available(0);
    QCOMPARE(gLayers::gLayersParam("frei").split(kSep).mid(3, 4),
             (QStringList{QString::number(area.left()), QString::number(area.top()),
                          QString::number(area.width()), QString::number(area.height())}));
    QCOMPARE(gLayers::gLayersFallbackRow().split(kSep).at(3).toInt(), full.left() + 20);
}

// Stored notes the rows of the received, made and streamed notes start with: two of rows layers,
// one created after the other, and one of a loose layer.
const QString kHomeNote = "<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\" "
                          "datecreated=\"2020-01-01 00:00:01\"/>";
const QString kWorkNote = "<note id=\"1000000000003\" category=\"work\" coordinates=\"0,0,160,100\" "
                          "datecreated=\"2020-01-01 00:00:03\"/>";
const QString kSideNote = "<note id=\"1000000000005\" category=\"Side\" coordinates=\"500,300,80,80\"/>";

// Where each note's window stands and its number in display order, by identifier.
using Places = QMap<QString, std::pair<QPoint, int>>;

Places placesNow()
{
    Places places;
    for (PlaceWindow *window : windows())
        places.insert(window->Note->ID, {window->pos(), window->Note->DisplaySortID});
    return places;
}

void tst_Placement::receivedNotePlacedAsAPass_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("received"); // category, date created, coordinates
    QTest::addColumn<bool>("opensInPlace");
    const QString d1 = kHomeNote;
    const QString d3 = kWorkNote;
    const QString side = kSideNote;
    // A received note used to open where its sender kept it and be moved by a pass over every note.
    QTest::newRow("last-of-its-layer")
        << QStringList{d1, d3, side} << "Home|2020-01-01 00:00:04|700,600,160,100" << true;
    QTest::newRow("first-of-a-layer-before-the-others")
        << QStringList{d1, d3} << "Other|2020-01-01 00:00:04|700,600,160,100" << true;
    QTest::newRow("random-area-with-a-place-drawn")
        << QStringList{d1, side} << "Far|2020-01-01 00:00:04|0,0,100,80" << true;
    QTest::newRow("random-area-already-inside")
        << QStringList{d1} << "Far|2020-01-01 00:00:04|650,450,100,80" << true;
    QTest::newRow("free-area") << QStringList{d1} << "Side|2020-01-01 00:00:04|510,310,80,80" << true;
    // A Fill layer whose area holds one note starts over on the spot its first note stands on: the
    // received note moves off the spots the others take as a pass moves it, without a pass.
    const QString snug1 = "<note id=\"1000000000011\" category=\"Snug\" coordinates=\"0,0,160,100\" "
                          "datecreated=\"2020-01-01 00:00:01\"/>";
    const QString snug2 = "<note id=\"1000000000012\" category=\"Snug\" coordinates=\"0,0,160,100\" "
                          "datecreated=\"2020-01-01 00:00:02\"/>";
    QTest::newRow("full-fill-layer") << QStringList{snug1, snug2, side}
                                     << "Snug|2020-01-01 00:00:04|700,600,160,100" << true;
    // A note that keeps its own place stands on the received note's spot: as in a pass, the spot
    // is the received note's and the other shows beside it.
    const QString onTheSpot = "<note id=\"1000000000006\" category=\"Side\" coordinates=\"20,141,80,80\"/>";
    QTest::newRow("free-note-on-its-spot")
        << QStringList{d1, d3, onTheSpot} << "Home|2020-01-01 00:00:04|700,600,160,100" << false;
    // Sorted between two notes: the later one moves on, as a pass moves it.
    QTest::newRow("between-two-of-its-layer")
        << QStringList{d1, d3, side} << "Home|2020-01-01 00:00:02|700,600,160,100" << false;
}

void tst_Placement::receivedNotePlacedAsAPass()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, received);
    QFETCH(bool, opensInPlace);
    gLayers::LayerTable layers = gLayers::Layers();
    layers.append({"Scatter", "0", "0", "0", "600", "400", "300", "200", "0", "0", "V"});
    layers.append({"Tight", "0", "1", "0", "500", "40", "160", "100", "1", "1", "H"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Home", "Work", "Side", "Far", "Snug"},
                                            {"Rows", "rows", "Loose", "Scatter", "Tight"}, {});
    const QStringList fields = received.split(QLatin1Char('|'));
    const QString id = QStringLiteral("2000000000009");
    const QString element =
        QStringLiteral("<note id=\"%1\" category=\"%2\" coordinates=\"%3\" datecreated=\"%4\"/>")
            .arg(id, fields.at(0), fields.at(2), fields.at(1));

    // What a pass over all the notes gives, the received one last in the store.
    startWith(stored + QStringList{element});
    const Places pass = placesNow();
    QCOMPARE(pass.size(), stored.size() + 1);
    zOrovCloseAll();
    zOrovReset();

    startWith(stored);
    QList<NoteWindowBase *> moved;
    zOrovSetPlacementHook([&moved](NoteWindowBase *window) { moved << window; });
    cNotes *notes = iNotes();
    pugi::xml_node note = notes->CreateNote();
    note.append_attribute("id").set_value(id.toUtf8().constData());
    note.append_attribute("category").set_value(fields.at(0).toUtf8().constData());
    note.append_attribute("coordinates").set_value(fields.at(2).toUtf8().constData());
    note.append_attribute("datecreated").set_value(fields.at(1).toUtf8().constData());
    std::optional<bool> written;
    zOrovLoadReceived(note, id, [&written](bool ok) { written = ok; });
    QTRY_VERIFY(written.has_value());
    QVERIFY(*written);
    // Durable in the notes file or in the journal beside it, where a note received alone goes first.
    const auto holds = [&id](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(id.toUtf8());
    };
    QVERIFY(holds(notesPath()) || holds(NotesJournal::pathFor(notesPath())));
    // Placed alone, it costs an append to the journal, not a whole write of the notes file.
    if (opensInPlace) {
        QVERIFY(holds(NotesJournal::pathFor(notesPath())));
        QVERIFY(!holds(notesPath()));
    }
    QTRY_COMPARE(placesNow(), pass); // its window opens once the stream of received notes pauses
    const bool newMoved = std::any_of(moved.cbegin(), moved.cend(),
                                      [&id](NoteWindowBase *w) { return w->Note && w->Note->ID == id; });
    QCOMPARE(!newMoved, opensInPlace);
    // The places stay where a pass leaves them.
    moved.clear();
    zOrovPosition(false);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(placesNow(), pass);
}

void tst_Placement::madeNotePlacedAsAPass_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("category");
    const QString d1 = kHomeNote;
    const QString d3 = kWorkNote;
    const QString side = kSideNote;
    // A note made by a caller (the scripting entry) used to open where the pointer was and be moved by
    // a pass over every note; made now, it sorts after the others of its layer.
    QTest::newRow("last-of-its-layer") << QStringList{d1, d3, side} << "Home";
    QTest::newRow("first-of-a-layer-before-the-others") << QStringList{d1, d3} << "Other";
    QTest::newRow("random-area") << QStringList{d1, side} << "Far";
}

// A note made for a caller takes the place a pass would give it, without a pass, and is on the disk
// (in the journal beside the notes file) when its caller is answered.
void tst_Placement::madeNotePlacedAsAPass()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, category);
    gLayers::LayerTable layers = gLayers::Layers();
    layers.append({"Scatter", "0", "0", "0", "600", "400", "300", "200", "0", "0", "V"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Home", "Work", "Side", "Far"},
                                            {"Rows", "rows", "Loose", "Scatter"}, {});
    startWith(stored);
    const Places before = placesNow();
    QList<NoteWindowBase *> moved;
    zOrovSetPlacementHook([&moved](NoteWindowBase *window) { moved << window; });
    std::optional<StoreResult> saved;
    zOrovCreateDesktopNoteThen(0, QStringLiteral("made for a caller"), category, QString(),
                               [&saved](const StoreResult &result) { saved = result; });
    QTRY_VERIFY(saved.has_value());
    QVERIFY2(saved->ok(), qPrintable(saved->error));
    const QString id = iNotes()->NoteArray.last()->ID;
    QFile journal(NotesJournal::pathFor(notesPath()));
    QVERIFY(journal.open(QIODevice::ReadOnly) && journal.readAll().contains(id.toUtf8()));
    // Opened in its place: no pass moved it or another, and a pass now leaves every note where it is.
    QCOMPARE(moved.size(), 0);
    const Places made = placesNow();
    QCOMPARE(made.size(), before.size() + 1);
    zOrovPosition(false);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(placesNow(), made);
}

void tst_Placement::receivedStreamOpensWhenItPauses_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("everyMs"); // 0: all in one turn of the event loop
    QTest::newRow("burst") << 6 << 0;
    // Longer than the second after which a part opens while notes keep coming.
    QTest::newRow("long-stream") << 70 << 20;
}

// Each note of a stream is answered once it is stored in its place; the windows open afterwards,
// where their records said at the answer, and during a long stream a few open before it ends.
void tst_Placement::receivedStreamOpensWhenItPauses()
{
    QFETCH(int, notes);
    QFETCH(int, everyMs);
    const QString d1 = kHomeNote;
    startWith({d1});
    QCOMPARE(windows().size(), 1);
    QList<NoteWindowBase *> moved;
    zOrovSetPlacementHook([&moved](NoteWindowBase *window) { moved << window; });

    QHash<QString, QString> answeredAt; // id -> the record's place when its sender was answered
    int answeredWithWindow = 0;         // answers given while that note's window was open
    int fed = 0;
    int openBeforeTheEnd = -1;
    QElapsedTimer streaming;
    qint64 streamMs = 0;
    const auto feed = [&] {
        if (fed == 0)
            streaming.start();
        const QString id = QStringLiteral("20000000%1").arg(fed + 10000, 5, 10, QLatin1Char('0'));
        const QTime created = QTime(0, 0).addSecs(60 + fed);
        pugi::xml_node note = iNotes()->CreateNote();
        note.append_attribute("id").set_value(id.toUtf8().constData());
        note.append_attribute("category").set_value("Home");
        note.append_attribute("coordinates").set_value("0,0,0,0");
        note.append_attribute("datecreated")
            .set_value(("2020-01-01 " + created.toString(QStringLiteral("HH:mm:ss"))).toUtf8().constData());
        zOrovLoadReceived(note, id, [&, id](bool ok) {
            QVERIFY(ok);
            const std::shared_ptr<cNote> record = iNotes()->GetNote(id);
            QVERIFY(record);
            answeredAt.insert(id, record->Coordinates);
            for (PlaceWindow *window : windows())
                answeredWithWindow += window->Note == record ? 1 : 0;
        });
        if (++fed == notes) {
            openBeforeTheEnd = int(windows().size()) - 1;
            streamMs = streaming.elapsed();
        }
    };
    if (everyMs == 0) {
        while (fed < notes)
            feed();
    } else {
        QTimer feeder;
        connect(&feeder, &QTimer::timeout, this, [&] {
            if (fed < notes)
                feed();
        });
        feeder.start(everyMs);
        QTRY_VERIFY_WITH_TIMEOUT(fed == notes, 20000);
    }
    QTRY_COMPARE(answeredAt.size(), notes);
    QTRY_COMPARE(windows().size(), notes + 1);
    if (everyMs > 0) {
        QVERIFY2(openBeforeTheEnd > 0, "no window opened while the stream went on");
        // A few a second while it goes on, so the senders are not held up by many windows at once.
        QVERIFY2(openBeforeTheEnd <= 10 * (streamMs / 1000 + 1),
                 qPrintable(QStringLiteral("%1 windows opened in a stream of %2 ms")
                                .arg(openBeforeTheEnd)
                                .arg(streamMs)));
    } else {
        QCOMPARE(answeredWithWindow, 0);
        QCOMPARE(openBeforeTheEnd, 0);
    }
    for (PlaceWindow *window : windows()) {
        if (window->Note->ID == QLatin1String("1000000000001"))
            continue;
        const QStringList place = answeredAt.value(window->Note->ID).split(QLatin1Char(','));
        QCOMPARE(window->firstShownAt,
                 std::optional<QPoint>(QPoint(place.value(0).toInt(), place.value(1).toInt())));
        QVERIFY(!moved.contains(window));
    }
}

// Notes taken in from a version another program put in place, one sorting before a note here and
// one after it, with places from another screen: they are placed with the others before their
// windows open, and each window first shows at its place.
void tst_Placement::takenInNotesOpenInTheirPlaces()
{
    startWith({"<note id=\"1000000000001\" category=\"Home\" coordinates=\"0,0,160,100\" "
               "datecreated=\"2020-01-01 00:00:01\"/>"});
    zOrovSave();
    QCOMPARE(windows().size(), 1);
    QCOMPARE(windows().first()->pos(), QPoint(20, 40));
    QByteArray theirs = QuilletTest::readBytes(notesPath());
    theirs.replace(QByteArray("</notes>"),
                   QByteArray("<note id=\"1000000000002\" category=\"Home\" coordinates=\"900,700,160,100\" "
                              "datecreated=\"2020-01-01 00:00:00\"/>"
                              "<note id=\"1000000000003\" category=\"Home\" coordinates=\"900,700,160,100\" "
                              "datecreated=\"2020-01-01 00:00:02\"/></notes>"));
    QVERIFY(FileIO::writeFileAtomically(notesPath(), theirs).isEmpty());
    QuilletTest::AlertSink alerts;
    zOrovSave();
    QTRY_COMPARE(windows().size(), 3);
    const QList<PlaceWindow *> w = windows();
    QCOMPARE(w.at(1)->Note->ID, QStringLiteral("1000000000002"));
    QCOMPARE(w.at(1)->firstShownAt, std::optional<QPoint>(QPoint(20, 40)));
    QCOMPARE(w.at(2)->firstShownAt, std::optional<QPoint>(QPoint(20, 141)));
    QCOMPARE(w.at(0)->pos(), QPoint(181, 40)); // the note here moved up for the one before it
    QCOMPARE(w.at(2)->pos(), QPoint(20, 141));
    QCOMPARE(alerts.count(), 1);
}

// ---- snapping ----

void tst_Placement::snapping_data()
{
    QTest::addColumn<QRect>("neighbour");
    QTest::addColumn<bool>("neighbourOnBorder");
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<int>("power");
    QTest::addColumn<bool>("paper");
    QTest::addColumn<QPoint>("result");

    const QRect n(50, 50, 40, 40);
    QTest::newRow("three-away-ends-touching")
        << n << false << QRect(93, 50, 30, 30) << 5 << false << QPoint(90, 50);
    QTest::newRow("paper-face-one-further")
        << n << false << QRect(93, 50, 30, 30) << 5 << true << QPoint(89, 50);
    QTest::newRow("paper-neighbour-overlaps")
        << n << true << QRect(93, 50, 30, 30) << 5 << false << QPoint(89, 50);
    QTest::newRow("pushed-back-out") << n << false << QRect(88, 50, 30, 30) << 5 << false << QPoint(90, 50);
    QTest::newRow("right-edge-onto-left-border")
        << n << false << QRect(16, 50, 30, 30) << 5 << false << QPoint(20, 50);
    QTest::newRow("corner-both-ways") << n << false << QRect(93, 93, 30, 30) << 5 << false << QPoint(90, 90);
    QTest::newRow("too-far") << n << false << QRect(96, 50, 30, 30) << 5 << false << QPoint(96, 50);
    QTest::newRow("top-minus-reach-below-one")
        << QRect(50, 2, 40, 40) << false << QRect(93, 3, 30, 30) << 5 << false << QPoint(93, 3);
    QTest::newRow("top-minus-reach-one-outward")
        << QRect(50, 2, 40, 40) << false << QRect(93, 6, 30, 30) << 5 << false << QPoint(90, 6);
    QTest::newRow("top-minus-reach-one-no-inward")
        << QRect(50, 2, 40, 40) << false << QRect(88, 6, 30, 30) << 5 << false << QPoint(88, 6);
    QTest::newRow("reach-zero-on-the-border")
        << n << false << QRect(90, 50, 30, 30) << 0 << false << QPoint(90, 50);
    QTest::newRow("reach-zero-one-off")
        << n << false << QRect(91, 50, 30, 30) << 0 << false << QPoint(91, 50);
    QTest::newRow("no-neighbours") << QRect() << false << QRect(93, 50, 30, 30) << 5 << false
                                   << QPoint(93, 50);
}

void tst_Placement::snapping()
{
    QFETCH(QRect, neighbour);
    QFETCH(bool, neighbourOnBorder);
    QFETCH(QRect, dragged);
    QFETCH(int, power);
    QFETCH(bool, paper);
    QFETCH(QPoint, result);
    QImage field =
        neighbour.isNull() ? fieldWith(QRect(-10, -10, 1, 1)) : fieldWith(neighbour, neighbourOnBorder);
    if (neighbour.isNull())
        field.fill(QColor(255, 255, 255));
    QCOMPARE(zOrovMagneticSnap(field, dragged, power, paper), result);
}

void tst_Placement::fieldLeavesOutDraggedAndHidden()
{
    // On the primary screen, whose corner pixel (0, 0) of the field stands for.
    const QPoint o = Screens::geometry(0).topLeft();
    const auto note = [&o](int id, int x, int y) {
        return QString("<note id=\"100000000000%1\" category=\"Side\" coordinates=\"%2,%3,80,60\"/>")
            .arg(id)
            .arg(o.x() + x)
            .arg(o.y() + y);
    };
    startWith({note(1, 100, 100), note(2, 300, 100), note(3, 100, 300)});
    const QList<PlaceWindow *> w = windows();
    w.at(1)->sticky = QStringLiteral("paper");
    w.at(2)->hide();
    QVERIFY(!zOrovMagneticFieldsOK());
    zOrovMagneticFieldDraw(w.at(0)->Note->ID.toLower());
    QVERIFY(zOrovMagneticFieldsOK());
    const QImage &field = zOrovMagneticFields();
    const auto at = [&](int x, int y) {
        return field.pixel(x, y) & 0xFFFFFF;
    };
    QCOMPARE(at(110, 110), 0xFFFFFFu); // the dragged note is not in it
    QCOMPARE(at(110, 310), 0xFFFFFFu); // nor a hidden one
    QCOMPARE(at(300, 100), 0x000000u); // a Paper face: outline on its border
    QCOMPARE(at(301, 101), 0x111111u);
    QCOMPARE(at(299, 100), 0xFFFFFFu);
    zOrovMagneticFieldClean();
    setZOrovMagneticFieldsOK(false);
    QCOMPARE(at(300, 100), 0xFFFFFFu);
}

// ---- effects ----

void tst_Placement::highlightFrame_data()
{
    QTest::addColumn<QString>("sticky");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("roundCorner");
    QTest::newRow("paper-any-case") << "pAPER" << qRgb(0, 0, 0) << false;
    QTest::newRow("stripes") << "Stripes" << qRgb(0, 0, 0) << false;
    QTest::newRow("rounded-other") << "Classic" << qRgb(255, 255, 255) << true;
}

void tst_Placement::highlightFrame()
{
    QFETCH(QString, sticky);
    QFETCH(QRgb, colour);
    QFETCH(bool, roundCorner);
    startWith({"<note id=\"1000000000001\" category=\"Side\" coordinates=\"120,80,200,150\"/>"});
    PlaceWindow *w = windows().first();
    w->sticky = sticky;
    zOrovDimOverlayOn(w);
    QWidget *overlay = zOrovDimOverlayWindow();
    QVERIFY(overlay);
    QCOMPARE(overlay->geometry(), QRect(117, 77, 206, 156));
    QCOMPARE(zOrovDimOverlayInfo(), sticky + ",120,80,200,150");
    const QImage picture =
        static_cast<cOverlayWindow *>(overlay)->picture().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.size(), QSize(206, 156));
    const QColor side = picture.pixelColor(100, 0);
    QCOMPARE(side.rgb() & 0xFFFFFF, colour & 0xFFFFFF);
    QVERIFY(qAbs(side.alpha() - (255 - 66)) <= 1);
    QCOMPARE(picture.pixelColor(100, 1).alpha(), side.alpha()); // 2 pixels wide
    QCOMPARE(picture.pixelColor(100, 2).alpha(), 0);            // the note itself is not touched
    QCOMPARE(picture.pixelColor(0, 0).alpha() == 0, roundCorner);
}

void tst_Placement::secondHighlightReplacesWithoutFade()
{
    startWith({"<note id=\"1000000000001\" category=\"Side\" coordinates=\"100,100,80,60\"/>",
               "<note id=\"1000000000002\" category=\"Side\" coordinates=\"300,100,90,70\"/>"});
    QList<int> steps;
    zOrovSetDimFadeHook([&steps](int grey) { steps << grey; });
    zOrovDimOverlayOn(windows().at(0));
    zOrovDimOverlayOn(windows().at(1));
    QCOMPARE(zOrovDimOverlayWindow()->geometry(), QRect(297, 97, 96, 76));
    // A press that arrives right after the activation does not end the new frame.
    QVERIFY(zOrovDimOverlayJustShown(windows().at(1)));
    QVERIFY(!zOrovDimOverlayJustShown(windows().at(0)));
    // Off while fading ends the fade at once, and a new highlight does too.
    zOrovDimOverlayOff(true);
    QVERIFY(!steps.isEmpty());
    zOrovDimOverlayOn(windows().at(0));
    QCOMPARE(zOrovDimOverlayWindow()->geometry(), QRect(97, 97, 86, 66));
    const int seen = steps.size();
    zOrovDimOverlayOff(false);
    QVERIFY(!zOrovDimOverlayWindow());
    QTest::qWait(50);
    QCOMPARE(steps.size(), seen);
}

void tst_Placement::fadeSteps()
{
    startWith({"<note id=\"1000000000001\" category=\"Side\" coordinates=\"100,100,80,60\"/>"});
    QList<int> steps;
    zOrovSetDimFadeHook([&steps](int grey) { steps << grey; });
    zOrovDimOverlayOff(true); // nothing to end
    QVERIFY(steps.isEmpty());
    zOrovDimOverlayOn(windows().first());
    zOrovDimOverlayOff(true);
    QTRY_VERIFY(!zOrovDimOverlayWindow());
    QList<int> expected;
    for (int g = 70; g <= 250; g += 5)
        expected << g;
    QCOMPARE(steps, expected);
}

void tst_Placement::poofPlaysFiveFrames()
{
    QList<int> frames;
    QList<QImage> pictures;
    zOrovSetPoofHook([&](int frame, const QImage &picture) {
        frames << frame;
        pictures << picture;
    });
    bool done = false;
    zOrovPoof(40, 50, [&done] { done = true; });
    QWidget *poof = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "zOrovPoof")
            poof = top;
    }
    QVERIFY(poof);
    QCOMPARE(poof->geometry(), QRect(40, 50, 128, 128));
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QCOMPARE(frames, (QList<int>{0, 1, 2, 3, 4}));
    for (const QImage &picture : pictures)
        QCOMPARE(picture.size(), QSize(128, 128));
    // The cloud thins out: the last frame is nearly transparent, the first nearly opaque.
    const auto densest = [](const QImage &image) {
        int most = 0;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                most = std::max(most, qAlpha(argb.pixel(x, y)));
        return most;
    };
    QVERIFY(densest(pictures.at(0)) > 200);
    QVERIFY(densest(pictures.at(4)) < 64);
}

void tst_Placement::resizeOutline()
{
    gOverlayWindow::gDragOverlayInit();
    cDragOverlay *outline = gOverlayWindow::gDragOverlay();
    QVERIFY(outline && !outline->Visible);
    gOverlayWindow::gDragOverlayCreate(300, 200, 120, 80, QColor(255, 255, 255), true);
    QVERIFY(outline->Visible);
    QVERIFY(outline->window()->isVisible());
    gOverlayWindow::gDragOverlayMove(15, -10);
    QCOMPARE(outline->window()->geometry(), QRect(300, 200, 135, 70));
    QImage picture = outline->window()->picture().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(picture.pixelColor(0, 0).alpha(), 0); // rounded corner
    QVERIFY(qAbs(picture.pixelColor(60, 35).alpha() - 128) <= 1);
    gOverlayWindow::gDragOverlayCreate(300, 200, 120, 80, QColor(255, 255, 255), false);
    picture = outline->window()->picture().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(qAbs(picture.pixelColor(0, 0).alpha() - 128) <= 1); // square
    gOverlayWindow::gDragOverlayDestroy();
    QVERIFY(!outline->Visible);
    QVERIFY(!outline->window()->isVisible());
}

QUILLET_TEST_MAIN(tst_Placement)
#include "tst_placement.moc"

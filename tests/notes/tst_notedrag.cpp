/*
 * Sends mouse events to note windows and checks what a move or a resize does to the window, the
 * outline, the magnetic field and the notes file. init() puts the global notes state, the
 * preferences, the layers and the categories back to known values; open() then writes a file with
 * one note, starts the notes from it and returns the window. The events go through press(), drag()
 * and release(), in that order, and are handled before each call returns, so a test can compare
 * geometry straight after.
 */
#include "QuilletTest.h"

#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/cCarbonNoteEvents.h"
#include "notes/window/cDragOverlay.h"
#include "notes/window/gOverlayWindow.h"
#include "notes/window/wNote.h"
#include "platform/Screens.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>

using namespace QuilletTest;

// Drags and resizes real note windows with mouse events sent to them. Runs on one screen and, in
// a second registration, on two (the tests read the layout through the screens adapter).
class tst_NoteDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void moveFollowsThePointer();
    void cornerOfCollapsedNoteMoves();
    void cornerOfFixedSizeNoteWaits();
    void resizeOutline_data();
    void resizeOutline();
    void resizeKeepsNoteOnItsScreen();
    void commandDragOnly_data();
    void commandDragOnly();
    void releaseWithoutDragCleansField();
    void fieldCoversThePrimaryScreenOnly();

private:
    // at: from the primary screen's corner unless given in global coordinates.
    wNote *open(const QString &attributes,
                const QPoint &at = Screens::geometry(0).topLeft() + QPoint(200, 150),
                const QString &category = "Default");
    static cCarbonNoteEvents *events(wNote *w) { return static_cast<cCarbonNoteEvents *>(w->Events.data()); }
    void press(wNote *w, const QPoint &global, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void drag(wNote *w, const QPointF &global, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(wNote *w, const QPoint &global);
    QString notesPath() const { return home().documentsFolder() + "/Quillets"; }
    // Calls of the placement hook since init(), including those made while open() runs.
    int m_repositions = 0;
};

void tst_NoteDrag::initTestCase()
{
    gApp::gAppLocalize();
    gTheme::ThemeInit();
    // The tests read a window's geometry right after an event, so a move must not be spread over
    // time.
    gWindow::SmoothMovementSetEnabled(false);
}

void tst_NoteDrag::init()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
    QDir().mkpath(home().documentsFolder());
    // Default preferences first, then the ones these tests need; this also undoes
    // WindowCommandDrag, which commandDragOnly() switches on.
    gPreferences::gPref() = cPreferences();
    gPreferences::gPref().NoteShow = "##1##";
    gPreferences::gPref().MagneticPower = 5;
    App::instance()->ProgramStarted = true;
    gLayers::LayerTable layers;
    // Type 3 is the free layer, on which a note stays where it is put.
    layers.append({"Default", "0", "3"});
    layers.append({"Rows", "0", "1", "0", "0", "0", "10", "10", "0", "0", "H"});
    gLayers::gLayersReplaceAll(layers);
    CategoriesGlobals::CategoriesReplaceAll({"Default", "Placed"}, {"Default", "Rows"}, {});
    wNote::wNoteInit();
    m_repositions = 0;
    zOrovGlobals::zOrovSetPlacementHook([this](NoteWindowBase *) { ++m_repositions; });
}

// Also runs after a failed test, so no window is left for the next one. The hook goes first, so
// closing the windows no longer reaches this object.
void tst_NoteDrag::cleanup()
{
    zOrovGlobals::zOrovSetPlacementHook({});
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

wNote *tst_NoteDrag::open(const QString &attributes, const QPoint &at, const QString &category)
{
    // The message is stored as Base64. The last arg() call fills %4 and %5 in one step, so a
    // percent sign in the attributes is not taken for a place marker.
    const QString note =
        QString("<note id=\"1000000000001\" message=\"%1\" theme=\"Default\" category=\"%5\" "
                "coordinates=\"%2,%3,180,0\" %4/>")
            .arg(QString::fromLatin1(QByteArray("first line\nsecond").toBase64()))
            .arg(at.x())
            .arg(at.y())
            .arg(attributes, category);
    QFile file(notesPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write(("<root><notes>" + note + "</notes></root>").toUtf8());
    file.close();
    gPreferences::gPref().LocalPath = notesPath();
    zOrovGlobals::zOrovInit();
    const auto windows = zOrovGlobals::zOrovWindows();
    wNote *w = windows.isEmpty() ? nullptr : qobject_cast<wNote *>(windows.first().data());
    // The window is put exactly at the asked point with the size it has, whatever place the start
    // gave it, as the tests compute from there.
    if (w)
        w->setGeometry(QRect(at, w->size()));
    return w;
}

void tst_NoteDrag::press(wNote *w, const QPoint &global, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(global - w->geometry().topLeft()), QPointF(global),
                      Qt::LeftButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

// Works out the local position anew from the window's current place, since the window may have
// moved since the last event. The point can have fractions; a move names no button but reports the
// left one as held.
void tst_NoteDrag::drag(wNote *w, const QPointF &global, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseMove, global - QPointF(w->geometry().topLeft()), global, Qt::NoButton,
                      Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

void tst_NoteDrag::release(wNote *w, const QPoint &global)
{
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(global - w->geometry().topLeft()), QPointF(global),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void tst_NoteDrag::moveFollowsThePointer()
{
    wNote *w = open("");
    QVERIFY(w && w->Events);
    const QPoint start = w->geometry().topLeft();
    // Away from the bottom right corner, where a drag can mean a resize.
    const QPoint grip = start + QPoint(30, 10);
    press(w, grip);
    // Fractions never add up: 0.4 + 0.4 + 0.4 moves by the rounded total only.
    drag(w, QPointF(grip) + QPointF(0.4, 0.4));
    drag(w, QPointF(grip) + QPointF(0.8, 0.8));
    drag(w, QPointF(grip) + QPointF(1.2, 1.2));
    QCOMPARE(w->geometry().topLeft(), start + QPoint(1, 1));
    drag(w, QPointF(grip) + QPointF(41.2, 21.2));
    QCOMPARE(w->geometry().topLeft(), start + QPoint(41, 21));
    QVERIFY(w->dragmode);
    QVERIFY(zOrovGlobals::zOrovMagneticFieldsOK());
    release(w, grip + QPoint(41, 21));
    QVERIFY(!w->dragmode);
    QVERIFY(!zOrovGlobals::zOrovMagneticFieldsOK());
    QCOMPARE(m_repositions, 0); // a move is neither clamped nor re-placed
    // The notes file holds the new place at once.
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QPoint end = start + QPoint(41, 21);
    // For a note opened at 200,150 the file must say 241,171; the comma after the second number
    // keeps 171 from matching 1710.
    QVERIFY(file.readAll().contains(QString("coordinates=\"%1,%2,").arg(end.x()).arg(end.y()).toUtf8()));
}

void tst_NoteDrag::cornerOfCollapsedNoteMoves()
{
    wNote *w = open("collapsed=\"True\"");
    QVERIFY(w);
    // The theme allows resizing, so it is the collapsed state alone that turns the corner drag
    // into a move.
    w->Theme.stickyresizable = true;
    const QRect frame = w->geometry();
    const QPoint corner = frame.bottomRight() - QPoint(2, 2);
    press(w, corner);
    drag(w, corner + QPoint(15, 5));
    QVERIFY(!w->resizemode);
    QCOMPARE(w->geometry().topLeft(), frame.topLeft() + QPoint(15, 5));
    release(w, corner + QPoint(15, 5));
}

void tst_NoteDrag::cornerOfFixedSizeNoteWaits()
{
    wNote *w = open("");
    QVERIFY(w);
    w->Theme.stickyresizable = false;
    const QRect frame = w->geometry();
    const QPoint corner = frame.bottomRight() - QPoint(3, 3);
    press(w, corner);
    drag(w, corner + QPoint(2, 1)); // still in the corner: nothing
    QCOMPARE(w->geometry(), frame);
    QVERIFY(!gOverlayWindow::gDragOverlay()->Visible);
    // Leaving the corner up and to the left moves the note by that step and on from there.
    drag(w, corner + QPoint(-20, -20));
    // The step counts from the last pointer position, 2,1 past the press: -20 - 2 is -22 and -20 -
    // 1 is -21. The pixels spent in the corner are not made up for.
    QCOMPARE(w->geometry().topLeft(), frame.topLeft() + QPoint(-22, -21));
    drag(w, corner + QPoint(-10, -20));
    QCOMPARE(w->geometry().topLeft(), frame.topLeft() + QPoint(-12, -21));
    release(w, corner);
}

void tst_NoteDrag::resizeOutline_data()
{
    QTest::addColumn<QString>("sticky");
    QTest::addColumn<bool>("rounded");
    QTest::newRow("paper-square") << "Paper" << false;
    QTest::newRow("other-rounded") << "Aqua" << true;
}

void tst_NoteDrag::resizeOutline()
{
    QFETCH(QString, sticky);
    QFETCH(bool, rounded);
    wNote *w = open("", Screens::geometry(0).topLeft() + QPoint(100, 100));
    QVERIFY(w);
    w->Theme.stickyresizable = true;
    w->Theme.stickytype = sticky;
    const QRect frame = w->geometry();
    const QPoint corner = frame.bottomRight() - QPoint(2, 2);
    press(w, corner);
    drag(w, corner + QPoint(10, 6));
    cDragOverlay *outline = gOverlayWindow::gDragOverlay();
    QVERIFY(outline->Visible);
    QCOMPARE(outline->RoundEdge, rounded);
    QCOMPARE(outline->window()->geometry(), QRect(frame.topLeft(), frame.size() + QSize(10, 6)));
    drag(w, corner + QPoint(40, 26));
    // Sizes count from the press, not from the previous step: 40 by 26 more, not 50 by 32.
    QCOMPARE(outline->window()->geometry(), QRect(frame.topLeft(), frame.size() + QSize(40, 26)));
    QCOMPARE(w->geometry(), frame); // the window waits for the release
    // Within 20 pixels of the window's left edge a step changes nothing.
    drag(w, QPointF(frame.left() + 15, corner.y() + 40));
    QCOMPARE(outline->window()->geometry().size(), frame.size() + QSize(40, 26));
    // The vertical part of the refused step is dropped too: the height change stays at 26 and does
    // not become 40.
    QCOMPARE(events(w)->deltaxresult, 40);
    QCOMPARE(events(w)->deltayresult, 26);
    const QImage picture = outline->window()->picture().convertToFormat(QImage::Format_ARGB32);
    // Rounded edges leave the corner pixel fully transparent; the middle is about half opaque, 128
    // of 255.
    QCOMPARE(picture.pixelColor(0, 0).alpha() == 0, rounded);
    QVERIFY(qAbs(picture.pixelColor(picture.width() / 2, picture.height() / 2).alpha() - 128) <= 1);
    release(w, corner + QPoint(40, 26));
    QVERIFY(!outline->Visible);
    QVERIFY(!w->resizemode);
    QCOMPARE(w->width(), frame.width() + 40);
    QCOMPARE(m_repositions, 0); // a free layer keeps the note where it was left
}

void tst_NoteDrag::resizeKeepsNoteOnItsScreen()
{
    // On the last screen (the second one where there are two), near its right edge and its top.
    const int s = Screens::count() - 1;
    const QRect G = Screens::geometry(s);
    const QRect A = Screens::available(s);
    // A note 180 wide starts 190 before the right edge, so 10 are free. Growing by 60 puts it 50
    // over the edge, and it has to move 50 to the left.
    wNote *w = open("", QPoint(A.x() + A.width() - 190, G.top() + 5));
    QVERIFY(w);
    w->Theme.stickyresizable = true;
    const QRect frame = w->geometry();
    const QPoint corner = frame.bottomRight() - QPoint(2, 2);
    press(w, corner);
    drag(w, corner + QPoint(10, 10));
    drag(w, corner + QPoint(60, 30));
    release(w, corner + QPoint(60, 30));
    QCOMPARE(w->width(), frame.width() + 60);
    QCOMPARE(w->geometry().right(), A.x() + A.width() - 1);
    // The note starts 5 below the screen's top and is pushed down to 21 below it: 22 on a screen
    // at 0, where the minimum applies, 121 on one at 100.
    QCOMPARE(w->geometry().top(), std::max(G.top() + 21, 22)); // storing the place keeps 22 at least
    QCOMPARE(Screens::screenAt(w->geometry().center()), s);
    // The stored place must be the corrected one, or the file and the window would disagree.
    QCOMPARE(w->Note->Coordinates.section(',', 0, 1),
             QString("%1,%2").arg(w->geometry().left()).arg(w->geometry().top()));

    // Pure rule: below the available area a note is put 20 pixels above its bottom.
    const QPoint kept = cCarbonNoteEvents::keptOnScreen(QRect(A.left() + 10, A.bottom() + 5, 100, 50));
    // For an available area from 0 to 1039 the note at 1044 goes to 1020.
    QCOMPARE(kept, QPoint(A.left() + 10, A.y() + A.height() - 20));
    // Sideways the limit is the whole screen's left edge, not that of the available area.
    QCOMPARE(cCarbonNoteEvents::keptOnScreen(QRect(G.left() - 30, G.top() + 100, 100, 50)).x(), G.left());
}

void tst_NoteDrag::commandDragOnly_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("moves");
    // Qt reports the Command key as ControlModifier on macOS.
    QTest::newRow("command-alone") << int(Qt::ControlModifier) << true;
    QTest::newRow("no-key") << int(Qt::NoModifier) << false;
    // Command must be the only modifier held: a further one stops the move.
    QTest::newRow("command-and-shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void tst_NoteDrag::commandDragOnly()
{
    QFETCH(int, modifiers);
    QFETCH(bool, moves);
    gPreferences::gPref().WindowCommandDrag = true;
    wNote *w = open("");
    QVERIFY(w);
    // The highlight has to be on first, as the test checks that a drag ends it even when the
    // window does not move.
    zOrovGlobals::zOrovDimOverlayOn(w);
    QVERIFY(zOrovGlobals::zOrovDimOverlayWindow());
    const QRect frame = w->geometry();
    const QPoint grip = frame.topLeft() + QPoint(30, 10);
    press(w, grip, Qt::KeyboardModifiers(modifiers));
    drag(w, grip + QPoint(25, 15), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!zOrovGlobals::zOrovDimOverlayWindow()); // any drag ends the highlight at once
    QCOMPARE(w->geometry().topLeft(), moves ? frame.topLeft() + QPoint(25, 15) : frame.topLeft());
    release(w, grip + QPoint(25, 15));
}

void tst_NoteDrag::releaseWithoutDragCleansField()
{
    wNote *w = open("");
    QVERIFY(w);
    const QRect frame = w->geometry();
    // The name given is not this note's, so its outline is drawn into the field.
    zOrovGlobals::zOrovMagneticFieldDraw("someone else");
    const QPoint o = Screens::geometry(0).topLeft();
    // The outline runs one pixel outside the frame, and the field counts from the primary screen's
    // corner: a note at 200,150 on a screen at 0,0 gives pixel 199,149.
    const QPoint outline = frame.topLeft() - QPoint(1, 1) - o;
    // The mask drops the alpha byte, leaving black for drawn and white for clean.
    QCOMPARE(zOrovGlobals::zOrovMagneticFields().pixel(outline) & 0xFFFFFF, 0x000000u);
    press(w, frame.topLeft() + QPoint(30, 10));
    release(w, frame.topLeft() + QPoint(30, 10));
    QVERIFY(!zOrovGlobals::zOrovMagneticFieldsOK());
    QCOMPARE(zOrovGlobals::zOrovMagneticFields().pixel(outline) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(w->geometry(), frame);
}

void tst_NoteDrag::fieldCoversThePrimaryScreenOnly()
{
    const QRect primary = Screens::geometry(0);
    QCOMPARE(zOrovGlobals::zOrovMagneticFields().size(), primary.size());
    const int s = Screens::count() - 1;
    wNote *w = open("", Screens::geometry(s).topLeft() + QPoint(50, 50));
    QVERIFY(w);
    zOrovGlobals::zOrovMagneticFieldDraw("someone else");
    const QImage &field = zOrovGlobals::zOrovMagneticFields();
    int dark = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x)
            dark += (field.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (s == 0)
        QVERIFY(dark > 0); // a note on the primary screen is in the field, offset by its corner
    else
        QCOMPARE(dark, 0); // one on another screen is clipped away
    // The field is shared, so the next test must not find this outline.
    zOrovGlobals::zOrovMagneticFieldClean();
}

QUILLET_TEST_MAIN(tst_NoteDrag)
#include "tst_notedrag.moc"

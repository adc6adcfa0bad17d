/*
 * Tests the layer editor by driving it from the Layers page of the options window, with its
 * fields, buttons and screen-area overlay worked by simulated input. Before a test row runs, the
 * preference folder is rebuilt with four known layers, and afterwards both windows must be gone.
 * Tests open the editor through openEditor, on a list row or for a new layer, then compare its
 * widgets, the list row or the saved layers file with the expected cells. Expected areas are
 * worked out from the screens attached at run time, so the rows fit different desktops.
 */
#include "LookShot.h"
#include "QuilletTest.h"

#include "app/App.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "controls/cSpellCheck.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "options/cTrackOverlay.h"
#include "options/wLayerMod.h"
#include "options/wOptions.h"
#include "platform/SpellChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

using namespace QuilletTest;

namespace {

// The tests that must leave nothing saved read this file before and after and compare the whole
// text.
QString layersFile()
{
    return QDir(gPreferences::gPrefDataFolder()).filePath(QStringLiteral("QuilletLayers"));
}

// The full geometry, panels included. Free mode is checked against availableGeometry instead, so
// the two must not be swapped.
QRect mainScreen()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Reads the eleven columns of one list row, in the same order as the cells that init stores. The
// row must exist, because topLevelItem gives null outside the list.
QStringList row(const QTreeWidget *list, int r)
{
    QStringList cells;
    for (int c = 0; c < 11; ++c)
        cells << list->topLevelItem(r)->text(c);
    return cells;
}

// Finds the first row whose name matches exactly. The -1 for no match is also what openEditor
// takes as a new layer, so a mistyped name opens an empty editor instead of failing here.
int rowOf(const QTreeWidget *list, const QString &name)
{
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        if (list->topLevelItem(r)->text(0) == name)
            return r;
    }
    return -1;
}

// File > Close window (Ctrl+W) on the sheet, the active window.
void closeByCommand(QWidget *sheet)
{
    sheet->activateWindow();
    // A failing QVERIFY returns from this helper only. The calling test goes on to its own checks,
    // already marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(sheet, 20000));
    // The menu bar's Close window takes the key; its items are enabled once the program has started.
    App::instance()->ProgramStarted = true;
    App::instance()->Event_EnableMenuItems();
    QWidget *focus = QApplication::focusWidget();
    // The key goes to the focused child when it belongs to the sheet, as real typing would, and
    // otherwise to the sheet itself, so a focus left in the options window does not receive it.
    QTest::keySequence(focus && focus->window() == sheet ? focus : sheet, QKeySequence::Close);
    App::instance()->ProgramStarted = false;
}

// The overlay's veil is a dark grey at one fifth opacity (51 of 255). The colours may be off by
// one because premultiplied storage rounds: 51 at alpha 51 is stored as 10 and reads back as 50.
bool isVeil(const QColor &c)
{
    return c.alpha() == 51 && qAbs(c.red() - 51) <= 1 && qAbs(c.green() - 51) <= 1 &&
           qAbs(c.blue() - 51) <= 1;
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each data row. A slot ending in
// _data supplies the rows for the slot of the same name, so the two names must change together.
class tst_LayerEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initFromRow_data();
    void initFromRow();
    void newLayerIsAppendedAndSaved();
    void existingLayerRewritten();
    void cancelAndCloseWriteNothing_data();
    void cancelAndCloseWriteNothing();
    void normalisedNumbers_data();
    void normalisedNumbers();
    void areaChecksOnLeavingAField_data();
    void areaChecksOnLeavingAField();
    void freeModeFillsAndLocks();
    void tabOrder();
    void trackerPicture_data();
    void trackerPicture();
    void dragOutFillsTheFields_data();
    void dragOutFillsTheFields();
    void closingMidDragClosesTheOverlay();
    void descriptionSpellChecked_data();
    void descriptionSpellChecked();

private:
    wLayerMod *openEditor(int row);
};

void tst_LayerEditor::initTestCase()
{
    // The application object, whose menu bar runs the commands.
    App::instance();
    gApp::gAppLocalize();
    wOptions::wOptionsInit();
    // A fixed answer keeps the overlay tests from depending on whether the desktop running them
    // has a compositor.
    wLayerMod::setCompositorCheck([] { return true; });
}

// Gives each row the same start: the folder is emptied, the layer table is loaded afresh, and the
// four layers are added to what that load gives and saved. They go behind the loaded layers, so
// tests find them by name and not by a fixed index.
void tst_LayerEditor::init()
{
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gPreferences::gPrefCheckFolder();
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gLayers::LayerTable table = gLayers::Layers();
    const auto add = [&table](const QStringList &cells) {
        table.append(cells);
    };
    // The cells are name, screen, position mode, sort, left, top, width, height, horizontal
    // spacing, vertical spacing and fill direction. The small h here checks that the direction is
    // read without regard to case.
    add({"Home", "0", "1", "2", "10", "20", "300", "200", "5", "6", "h"});
    add({"Two", "2", "0", "0", "1", "2", "3", "4", "1", "1", "V"});
    // Screen "01" must not be taken for screen 1, since entries are matched as text. Mode 3 is
    // Free, whose stored 7, 8, 9, 10 must survive opening.
    add({"Zero-one", "01", "3", "", "7", "8", "9", "10", "", "", ""});
    // An empty mode is expected to open as mode 0, and a direction that is neither H nor V as
    // vertical.
    add({"Blank", "", "", "4", "", "", "", "", "1", "1", "x"});
    gLayers::gLayersReplaceAll(table);
    gLayers::gLayersSave();
    CategoriesGlobals::CategoriesInit();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
}

// Closes the editor before the options window it was opened from. The openInstance checks come
// first because wOptions::accessor opens a window when there is none. The wait matters as the next
// init removes the folder.
void tst_LayerEditor::cleanup()
{
    if (wLayerMod::openInstance())
        wLayerMod::accessor()->reject();
    if (wOptions::openInstance())
        wOptions::accessor()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wOptions::openInstance() && !wLayerMod::openInstance(), 20000);
}

// Opens the editor on list row r, or through the Add button when r is negative. The row is made
// current first because the double click is told only the page. Returns null when no editor
// opened, which callers can check.
wLayerMod *tst_LayerEditor::openEditor(int r)
{
    wOptions *w = wOptions::accessor();
    if (r >= 0) {
        w->lbListLayers->setCurrentItem(w->lbListLayers->topLevelItem(r));
        w->listDoubleClick(wOptions::PageLayers);
    } else {
        w->abbAdd_Pressed(wOptions::PageLayers);
    }
    return wLayerMod::openInstance() ? wLayerMod::accessor() : nullptr;
}

void tst_LayerEditor::initFromRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("screenShown"); // "" : no entry chosen
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("fillEnabled");
    QTest::addColumn<bool>("areaEnabled");
    QTest::newRow("new-layer") << ""
                               << "0" << 0 << 0 << false << false << true;
    QTest::newRow("fill-h-lower-case") << "Home"
                                       << "0" << 1 << 2 << true << true << true;
    QTest::newRow("free-keeps-row-values") << "Zero-one"
                                           << "" << 3 << 0 << false << false << false;
    QTest::newRow("blank-cells") << "Blank"
                                 << "" << 0 << 4 << false << false << true;
    // Screens count from 0, so entry "2" exists only with three or more attached. With two, the
    // box holds "0" and "1" and nothing is chosen.
    QTest::newRow("screen-2") << "Two"
                              << (QGuiApplication::screens().size() > 2 ? QStringLiteral("2") : QString())
                              << 0 << 0 << false << false << true;
}

void tst_LayerEditor::initFromRow()
{
    QFETCH(QString, name);
    QFETCH(QString, screenShown);
    QFETCH(int, mode);
    QFETCH(int, sort);
    QFETCH(bool, horizontal);
    QFETCH(bool, fillEnabled);
    QFETCH(bool, areaEnabled);
    wOptions *w = wOptions::accessor();
    const int r = name.isEmpty() ? -1 : rowOf(w->lbListLayers, name);
    wLayerMod *editor = openEditor(r);
    QVERIFY(editor);
    editor->Init(); // twice: each screen entry once
    QCOMPARE(editor->pmScreen->count(), int(QGuiApplication::screens().size()));
    // An empty text means that no entry is chosen, not that an entry is blank.
    QCOMPARE(editor->pmScreen->currentText(), screenShown);
    QCOMPARE(editor->pmPosition->currentIndex(), mode);
    QCOMPARE(editor->pmSort->currentIndex(), sort);
    QCOMPARE(editor->rbFillHor->isChecked(), horizontal);
    QCOMPARE(editor->rbFillVer->isChecked(), !horizontal);
    QCOMPARE(editor->rbFillHor->isEnabled(), fillEnabled);
    QCOMPARE(editor->efCoordLeft->isEnabled(), areaEnabled);
    QCOMPARE(editor->bbTrack->isEnabled(), areaEnabled);
    // The screen is held in a box that the user does not see.
    QVERIFY(!editor->pmScreen->isVisible());
    if (r >= 0) {
        const QStringList cells = row(w->lbListLayers, r);
        QCOMPARE(editor->efCoordLeft->text(), cells.at(4)); // as stored, Free included
        QCOMPARE(editor->efCoordHeight->text(), cells.at(7));
        QCOMPARE(editor->efBetweenVer->text(), cells.at(9));
    } else {
        QCOMPARE(editor->efCoordWidth->text(), QStringLiteral("0"));
        QCOMPARE(editor->efBetweenHor->text(), QStringLiteral("1"));
    }
    // OK keeps a screen text that names no attached screen.
    if (r >= 0) {
        // The cell is read before OK rewrites the row. For Zero-one the box shows nothing, yet
        // "01" has to be in the cell afterwards. The row is then looked up by name again, so it
        // may have moved.
        const QString screenCell = row(w->lbListLayers, r).at(1);
        editor->pbOK_Action();
        QCOMPARE(row(w->lbListLayers, rowOf(w->lbListLayers, name)).at(1), screenCell);
    }
}

void tst_LayerEditor::newLayerIsAppendedAndSaved()
{
    wOptions *w = wOptions::accessor();
    const int before = w->lbListLayers->topLevelItemCount();
    wLayerMod *editor = openEditor(-1);
    QVERIFY(editor);
    QCOMPARE(editor->windowModality(), Qt::WindowModal);
    editor->efDesc->setText(QStringLiteral("Attic"));
    editor->pmSort->setCurrentIndex(3);
    // The text is set without entering and leaving a coordinate field, so no area check runs and
    // the height is saved as 0.
    editor->efCoordWidth->setText(QStringLiteral("40"));
    QTest::mouseClick(editor->pbOK, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!wLayerMod::openInstance(), 20000);

    QCOMPARE(w->lbListLayers->topLevelItemCount(), before + 1);
    // Only name, sort and width were set. The rest are the new-layer defaults: screen 0, mode 0,
    // zero coordinates, spacing 1 and 1, direction V.
    QCOMPARE(row(w->lbListLayers, before),
             (QStringList{"Attic", "0", "0", "3", "0", "0", "40", "0", "1", "1", "V"}));
    // Loading again replaces the table in memory, so the checks below see what reached the disk.
    gLayers::gLayersLoad();
    const int stored = gLayers::gLayersRow(QStringLiteral("Attic"));
    QVERIFY(stored >= 0);
    QVERIFY(gLayers::gLayersExists(QStringLiteral("Default")));
    QVERIFY(gLayers::gLayersExists(QStringLiteral("Free")));
    QCOMPARE(gLayers::Layers().LayersCoordWidth.at(stored), QStringLiteral("40"));
}

// Rewrites Home in place: the row count stays the same, the small h becomes V through the radio
// button, and the untouched cells come back as they were stored.
void tst_LayerEditor::existingLayerRewritten()
{
    wOptions *w = wOptions::accessor();
    const int before = w->lbListLayers->topLevelItemCount();
    wLayerMod *editor = openEditor(rowOf(w->lbListLayers, QStringLiteral("Home")));
    editor->rbFillVer->setChecked(true);
    editor->efBetweenHor->setText(QStringLiteral("abc")); // spacing keeps what is typed
    editor->pbOK_Action();
    QCOMPARE(w->lbListLayers->topLevelItemCount(), before);
    gLayers::gLayersLoad();
    const int stored = gLayers::gLayersRow(QStringLiteral("Home"));
    QCOMPARE(gLayers::Layers().row(stored),
             (QStringList{"Home", "0", "1", "2", "10", "20", "300", "200", "abc", "6", "V"}));
}

void tst_LayerEditor::cancelAndCloseWriteNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("dragged"); // an area dragged out on the screen before closing
    QTest::newRow("cancel") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("ctrl-w") << "ctrl-w" << false;
    QTest::newRow("cancel-after-drag") << "cancel" << true;
    QTest::newRow("ctrl-w-after-drag") << "ctrl-w" << true;
}

void tst_LayerEditor::cancelAndCloseWriteNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, dragged);
    const QString before = readText(layersFile());
    wLayerMod *editor = openEditor(0);
    editor->efDesc->setText(QStringLiteral("Changed"));
    editor->efCoordLeft->setText(QStringLiteral("99"));
    if (dragged) {
        editor->bbTrack->click();
        // A QPointer turns null when the overlay is deleted, which lets the wait below see the
        // deletion without touching a dead object.
        QPointer<cTrackOverlay> overlay = editor->tracking;
        QVERIFY(overlay);
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(30, 40));
        QTest::mouseMove(overlay, QPoint(230, 190));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(230, 190), 1);
        // From x 30 to x 230 gives 200. This proves that the drag reached the fields, so the
        // unchanged file later means something.
        QCOMPARE(editor->efCoordWidth->text(), QStringLiteral("200"));
        QTRY_VERIFY_WITH_TIMEOUT(!overlay, 20000);
    }
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(editor->pbCancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(editor, Qt::Key_Escape);
    else
        closeByCommand(editor);
    QTRY_VERIFY_WITH_TIMEOUT(!wLayerMod::openInstance(), 20000);
    QCOMPARE(readText(layersFile()), before);
    // The window must also be gone from the program's own record of open windows, not only from
    // openInstance.
    QVERIFY(!gWindow::gWinInfoIsWindowOpen(QStringLiteral("wLayerMod")));
}

// The longest leading number counts, after blanks and a sign, and whatever follows is dropped.
// Text without a number gives 0. The result is written in its shortest form, so "3.50" becomes
// "3.5", and "1e5" stops at the e and gives 1.
void tst_LayerEditor::normalisedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("letters") << "abc"
                             << "0";
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("trailing-letters") << "12abc"
                                      << "12";
    QTest::newRow("fraction-trailing-zero") << "3.50"
                                            << "3.5";
    QTest::newRow("whole-fraction") << "4.0"
                                    << "4";
    QTest::newRow("blanks-and-sign") << "  -7"
                                     << "-7";
    QTest::newRow("plus") << "+8"
                          << "8";
    QTest::newRow("no-exponent") << "1e5"
                                 << "1";
    QTest::newRow("leading-point") << ".25"
                                   << "0.25";
    QTest::newRow("leading-zeros") << "007"
                                   << "7";
}

void tst_LayerEditor::normalisedNumbers()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QCOMPARE(wLayerMod::normalised(text), normalised);
}

// Leaving a field corrects only part of the area. On a screen 1920 wide with left at 100, leaving
// the width cuts 2000 to 1820. Leaving the left keeps 2000 but fills a width of 0 with 1820.
void tst_LayerEditor::areaChecksOnLeavingAField_data()
{
    const QRect main = mainScreen();
    const int w = main.width();
    const int h = main.height();
    QTest::addColumn<QString>("field");     // the field left
    QTest::addColumn<QStringList>("typed"); // left, top, width, height
    QTest::addColumn<QStringList>("after");
    QTest::newRow("width-cut-to-edge") << "width" << QStringList{"100", "0", "2000", "50"}
                                       << QStringList{"100", "0", QString::number(w - 100), "50"};
    QTest::newRow("left-only-keeps-width")
        << "left" << QStringList{"100", "0", "2000", "50"} << QStringList{"100", "0", "2000", "50"};
    QTest::newRow("left-zero-width") << "left" << QStringList{"100", "0", "0", "50"}
                                     << QStringList{"100", "0", QString::number(w - 100), "50"};
    QTest::newRow("empty-width") << "width" << QStringList{"100", "0", "", "50"}
                                 << QStringList{"100", "0", QString::number(w - 100), "50"};
    // The width keeps its letters because only the height was left. The "x" counts as 0 and is
    // filled with the room below top 30.
    QTest::newRow("letters-height") << "height" << QStringList{"0", "30", "abc", "x"}
                                    << QStringList{"0", "30", "abc", QString::number(h - 30)};
    QTest::newRow("letters-left") << "left" << QStringList{"abc", "0", "5", "5"}
                                  << QStringList{"0", "0", "5", "5"};
    // With one screen the room is w - (w + 60) = -60, and 0 is expected. With more, the corner
    // lies 60 into the next screen, so the row needs a second screen 1024 wide set directly right
    // of the main one.
    QTest::newRow("left-past-edge-never-negative")
        << "width" << QStringList{QString::number(w + 60), "0", "0", "5"}
        << QStringList{QString::number(w + 60), "0",
                       QString::number(QGuiApplication::screens().size() > 1 ? 1024 - 60 : 0), "5"};
    if (QGuiApplication::screens().size() > 1) {
        // The screen holding the corner measures the width.
        QTest::newRow("second-screen")
            << "width" << QStringList{QString::number(w + 100), "0", "5000", "5"}
            << QStringList{QString::number(w + 100), "0", QString::number(1024 - 100), "5"};
    }
}

void tst_LayerEditor::areaChecksOnLeavingAField()
{
    QFETCH(QString, field);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, after);
    wLayerMod *editor = openEditor(-1);
    editor->activateWindow();
    QLineEdit *fields[] = {editor->efCoordLeft, editor->efCoordTop, editor->efCoordWidth,
                           editor->efCoordHeight};
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(typed.at(i));
    // A name other than left or width picks the height, so a row for the top field needs a branch
    // of its own.
    QLineEdit *left = field == QLatin1String("left")    ? fields[0]
                      : field == QLatin1String("width") ? fields[2]
                                                        : fields[3];
    left->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(left->hasFocus(), 20000);
    QTest::keyClick(left, Qt::Key_Tab); // leaving the field runs its check
    QVERIFY(!left->hasFocus());
    QStringList now;
    for (QLineEdit *f : fields)
        now << f->text();
    // All four fields are compared, so a check that also changes a field it should leave alone is
    // caught.
    QCOMPARE(now, after);
}

// Choosing Free (index 3) writes the usable area of the primary screen into the fields and locks
// them. Going back to another mode unlocks them but does not bring the earlier numbers back.
void tst_LayerEditor::freeModeFillsAndLocks()
{
    wLayerMod *editor = openEditor(-1);
    editor->pmPosition->setCurrentIndex(3);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(editor->efCoordLeft->text(), QString::number(free.left()));
    QCOMPARE(editor->efCoordTop->text(), QString::number(free.top()));
    QCOMPARE(editor->efCoordWidth->text(), QString::number(free.width()));
    QCOMPARE(editor->efCoordHeight->text(), QString::number(free.height()));
    for (QWidget *locked :
         std::initializer_list<QWidget *>{editor->pmSort, editor->efCoordLeft, editor->efBetweenHor,
                                          editor->efBetweenVer, editor->bbTrack})
        QVERIFY(!locked->isEnabled());
    editor->pmPosition->setCurrentIndex(1); // Fill: values kept, radios enabled
    QCOMPARE(editor->efCoordWidth->text(), QString::number(free.width()));
    QVERIFY(editor->efCoordLeft->isEnabled());
    QVERIFY(editor->rbFillHor->isEnabled());
    // The direction radios belong to Fill alone, so leaving it for mode 2 turns them off again.
    editor->pmPosition->setCurrentIndex(2);
    QVERIFY(!editor->rbFillHor->isEnabled());
}

void tst_LayerEditor::tabOrder()
{
    wLayerMod *editor = openEditor(-1);
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor, 20000));
    // The walk starts from the description, which is why that field is not in the expected list.
    // Ten Tabs end on OK.
    editor->efDesc->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(editor->efDesc->hasFocus(), 20000);
    QStringList order;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // The fill radios are off outside Fill; the drag button never takes the focus.
    QCOMPARE(order, (QStringList{"pmPosition", "pmSort", "efCoordLeft", "efCoordTop", "efCoordWidth",
                                 "efCoordHeight", "efBetweenHor", "efBetweenVer", "pbCancel", "pbOK"}));
}

// The frame appears only above 20 pixels: 20 by 20 leaves the plain veil, 21 by 21 is drawn.
// Negative sizes, from a drag up and to the left, draw nothing either.
void tst_LayerEditor::trackerPicture_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("20-veil-only") << QRect(10, 10, 20, 20) << false;
    QTest::newRow("21-drawn") << QRect(10, 10, 21, 21) << true;
    QTest::newRow("up-left-veil-only") << QRect(60, 60, -30, -30) << false;
}

void tst_LayerEditor::trackerPicture()
{
    QFETCH(QRect, area);
    QFETCH(bool, drawn);
    const QImage image = cTrackOverlay::picture(QSize(100, 100), area, true, QImage());
    // The point 95, 95 lies outside all the areas above, so it shows the veil whether or not a
    // frame is drawn.
    QVERIFY(isVeil(image.pixelColor(95, 95)));
    // Halfway along the top edge: for the 21 wide area that is x = 10 + 10 = 20, y = 10.
    const QColor edge = image.pixelColor(10 + area.width() / 2, 10);
    const QColor middle = image.pixelColor(20, 20);
    if (drawn) {
        QVERIFY(edge.alpha() > 200);
        QVERIFY(middle.alpha() > 51 && middle.red() > 51);
    } else {
        QVERIFY(isVeil(middle));
    }
    // Without a compositor the grab of the screen lies under the veil.
    QImage grab(100, 100, QImage::Format_ARGB32_Premultiplied);
    grab.fill(QColor(200, 0, 0));
    // One fifth veil over red 200 gives about 200 x 0.8 + 51 x 0.2 = 170, well above 150. Without
    // the grab the red would stay near 51.
    QVERIFY(cTrackOverlay::picture(QSize(100, 100), area, false, grab).pixelColor(95, 95).red() > 150);
}

// Fields are left, top, width and height. Either drag direction gives the same positive area, and
// a release 50 past the right edge is kept: w + 50 - 100 = w - 50.
void tst_LayerEditor::dragOutFillsTheFields_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("down-right") << QPoint(100, 120) << QPoint(400, 320)
                                << QStringList{"100", "120", "300", "200"};
    QTest::newRow("up-left-positive")
        << QPoint(400, 320) << QPoint(100, 120) << QStringList{"100", "120", "300", "200"};
    QTest::newRow("click-is-a-point")
        << QPoint(50, 60) << QPoint(50, 60) << QStringList{"50", "60", "0", "0"};
    QTest::newRow("past-the-edge-unclamped")
        << QPoint(100, 100) << QPoint(mainScreen().width() + 50, 200)
        << QStringList{"100", "100", QString::number(mainScreen().width() - 50), "100"};
}

void tst_LayerEditor::dragOutFillsTheFields()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QStringList, fields);
    wLayerMod *editor = openEditor(-1);
    editor->bbTrack->click();
    QVERIFY(editor->bbTrack->isChecked());
    // The editor clears its own pointer at the release, so the test keeps one to follow the
    // overlay until it is deleted.
    QPointer<cTrackOverlay> overlay = editor->tracking;
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), mainScreen());
    QVERIFY(editor->tmTracker->isActive());
    // A click on the button during the drag keeps it down.
    editor->bbTrack->click();
    QVERIFY(editor->bbTrack->isChecked());

    QTest::mousePress(overlay, Qt::LeftButton, {}, press);
    QTest::mouseMove(overlay, (press + release) / 2);
    // Calling the timer's action directly avoids waiting for a real tick.
    editor->tmTracker_Action(); // a tick mid-drag: the fields follow
    // During the drag the left field holds the press point even when dragging left. In the up-left
    // row it reads 400 here and becomes 100 only at the release.
    QCOMPARE(editor->efCoordLeft->text(), QString::number(press.x()));
    QTest::mouseMove(overlay, release);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, release, 1);
    // The release is copied at once, normalised, and the drag ends.
    QStringList now{editor->efCoordLeft->text(), editor->efCoordTop->text(), editor->efCoordWidth->text(),
                    editor->efCoordHeight->text()};
    QCOMPARE(now, fields);
    QVERIFY(!editor->bbTrack->isChecked());
    QVERIFY(!editor->tmTracker->isActive());
    QVERIFY(!editor->tracking);
    // The editor lets go of the overlay at once, but the object itself may be deleted a little
    // later, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!overlay, 20000);
}

// The mouse button is still down when the editor closes, so no release comes to end the drag.
// Closing alone has to remove the overlay, and nothing may be saved.
void tst_LayerEditor::closingMidDragClosesTheOverlay()
{
    const QString before = readText(layersFile());
    wLayerMod *editor = openEditor(-1);
    editor->bbTrack->click();
    QPointer<cTrackOverlay> overlay = editor->tracking;
    QVERIFY(overlay);
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    closeByCommand(editor);
    QTRY_VERIFY_WITH_TIMEOUT(!overlay && !wLayerMod::openInstance(), 20000);
    QCOMPARE(readText(layersFile()), before);
}

void tst_LayerEditor::descriptionSpellChecked_data()
{
    QTest::addColumn<bool>("dictionary");
    QTest::newRow("with-dictionary") << true;
    QTest::newRow("without-dictionary") << false;
}

void tst_LayerEditor::descriptionSpellChecked()
{
    QFETCH(bool, dictionary);
    QTemporaryDir empty;
    // Searching an empty folder stands for a machine with no dictionary, whatever is installed.
    SpellChecker::setSearch({dictionary ? QStringLiteral("/usr/share/hunspell") : empty.path()},
                            QStringLiteral("en_US"));
    // Only the row that needs the dictionary is skipped. The other runs on every machine.
    if (dictionary && !SpellChecker::available())
        QSKIP("No English dictionary (hunspell-en-us) on this machine");
    wLayerMod *editor = openEditor(-1);
    QVERIFY(editor);
    editor->efDesc->setFocus();
    QTest::keyClicks(editor->efDesc, QStringLiteral("Atic room"));
    QCOMPARE(editor->efDesc->text(), QStringLiteral("Atic room"));

    // The wave lies under the misspelt word and nowhere else.
    QImage shown(editor->efDesc->size(), QImage::Format_ARGB32_Premultiplied);
    // Rendering the field alone makes image coordinates the field's own, which the word width
    // below relies on.
    editor->efDesc->render(&shown);
    QVERIFY(lookShot(editor, QStringLiteral("layer-editor-spelling-") +
                                 QString::fromLatin1(QTest::currentDataTag())));
    const QFontMetrics metrics(editor->efDesc->font());
    const int wordEnd = metrics.horizontalAdvance(QStringLiteral("Atic"));
    int under = 0, elsewhere = 0;
    for (int y = 0; y < shown.height(); ++y) {
        // A pixel counts as wave only if its colour matches exactly. The word width is measured
        // from the start of the text, so 6 pixels are added for the gap between the field's edge
        // and the text.
        for (int x = 0; x < shown.width(); ++x) {
            if (QColor::fromRgb(shown.pixel(x, y)) != cSpellCheck::waveColor())
                continue;
            (x <= wordEnd + 6 ? under : elsewhere) += 1;
        }
    }
    // With a dictionary the wave must have more pixels than half the word's width: over 14 if
    // "Atic" is 28 wide. Without one the count must not pass that mark.
    QCOMPARE(under > metrics.horizontalAdvance(QStringLiteral("Atic")) / 2, dictionary);
    QCOMPARE(elsewhere, 0);
    editor->pbCancel_Action();
    QTRY_VERIFY_WITH_TIMEOUT(!wLayerMod::openInstance(), 20000);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file and not in
// a header.
QUILLET_TEST_MAIN(tst_LayerEditor)
#include "tst_layereditor.moc"

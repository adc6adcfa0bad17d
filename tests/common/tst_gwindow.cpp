/*
 * Exercises the window layer on real widgets: the list of open windows, placement on screen,
 * stored window frames, alerts, date texts, edit-key handling, animated moves, the window menu and
 * single-instance windows. QtTest runs each private slot in turn and feeds a test the rows of the
 * slot named like it plus "_data". The init slot comes before every test and every row, wiping the
 * preferences folder and resetting the window registry, because the code under test keeps its
 * state in statics and in a file. Frame tests follow one path: write the coordinate file, load it,
 * apply a frame to a widget, then save and read the text back. Tests that change the alert
 * handler, the default locale or the menu flag put it back at their end, since these outlive a
 * single test.
 */
#include "LookShot.h"
#include "QuilletTest.h"

#include "common/Exceptions.h"
#include "shell/gApp.h"

#include "common/SingleWindow.h"
#include "common/cWindowMenuItem.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "platform/Screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>

#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <optional>

using namespace QuilletTest;

namespace {

// Built from the preferences folder at each call, so tests look at the same file that
// gWinCoordLoad reads and gWinCoordSave writes.
QString coordPath()
{
    return gPreferences::gPrefDataFolder() + "/QuilletWindowCoord";
}

// Puts exact bytes in place of the stored frames, malformed ones included. It returns void because
// QVERIFY expands to a plain return on failure. The folder has to be made first, as init removes
// it before every test.
void writeCoordFile(const QByteArray &xml)
{
    QDir().mkpath(gPreferences::gPrefDataFolder());
    QFile file(coordPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
}

} // namespace

// A window of which one at a time is open; its Open steps look for the open one.
class OneWindow final : public QWidget, public SingleWindow<OneWindow>
{
public:
    // Counts constructions and is not lowered on destruction, so it tells how many windows were
    // ever made since singleWindow set it to 0, not how many are open.
    static inline int made = 0;
    OneWindow() { ++made; }
    static OneWindow *instance()
    {
        // The first function makes the window when none is open; the second holds the steps run on
        // opening. Those steps call openInstance themselves, so the window has to be registered as
        // the open one before they run.
        return openOrMake([] { return new OneWindow; },
                          [](OneWindow *window) { window->seenOpen = openInstance(); });
    }
    // What openInstance returned during the opening steps. It stays null if the steps did not run,
    // or if they ran before the window was registered.
    OneWindow *seenOpen = nullptr;
};

class tst_gwindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The C locale gives English month names and plain digits,
    // so expected texts such as "Jul" and "July" do not depend on the machine's settings. Tests
    // that switch the locale return to this one.
    void initTestCase();
    void init();

    void registry();
    void keptInside_data();
    void keptInside();
    void alertWholeOnScreen_data();
    void alertWholeOnScreen();
    void alertWithoutParentStaysAbove_data();
    void alertWithoutParentStaysAbove();
    void standingAlertChangesWhereItStands();
    void screenFont();
    void winCenter_data();
    void winCenter();
    void frames_data();
    void frames();
    void duplicateAndCaseKeys();
    void openWindowRecordedAtSave();
    void unreadableFrameFile();
    void date2Local_data();
    void date2Local();
    void date2LocalFormats();
    void date2LocalZoneOfTheDate_data();
    void date2LocalZoneOfTheDate();
    void date2LocalFitting_data();
    void date2LocalFitting();
    void fieldCommandKeys_data();
    void fieldCommandKeys();
    void areaPasteConvertsLineBreaks();
    void smoothMovement();
    void smoothMovementReplaced();
    void smoothMovementDoneFailureReported();
    void windowMenuItem_data();
    void windowMenuItem();
    void singleWindow();

private:
    // A member, so it exists for the whole run, and init empties it before each row. Its count
    // lets a test assert that the code under test raised no alert. Tests that need a real message
    // box replace the alert handler for a while and then restore the previous one.
    AlertSink m_alerts;
};

void tst_gwindow::initTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void tst_gwindow::init()
{
    // The folder goes first and the in-memory state after it, so neither a file nor a list entry
    // from an earlier test is left. The registry test depends on this, as it compares the complete
    // list of open windows.
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    gWindow::gWinInit();
    // Animation is switched on for each test because smoothMovement expects the call to return
    // before the move has ended.
    gWindow::SmoothMovementSetEnabled(true);
    m_alerts.clear();
}

void tst_gwindow::registry()
{
    QVERIFY(!gWindow::gWinInfoIsWindowOpen("wOptions"));
    // Two windows of one type may be open together. After two appends, a single removal, here in
    // another case, must leave the type open; only the second removal closes it.
    gWindow::gWinInfoAppend("wSearch");
    gWindow::gWinInfoAppend("wSearch");
    gWindow::gWinInfoRemove("WSEARCH");
    QVERIFY(gWindow::gWinInfoIsWindowOpen("wsearch"));
    gWindow::gWinInfoRemove("wSearch");
    QVERIFY(!gWindow::gWinInfoIsWindowOpen("wSearch"));
    gWindow::gWinInfoAppend("wOptions");
    // Names match whole and not by prefix: "wOption" is not found while "wOptions" is registered.
    // Removing an unknown name on the next line must leave the list as it was.
    QVERIFY(!gWindow::gWinInfoIsWindowOpen("wOption"));
    gWindow::gWinInfoRemove("nothing");
    QCOMPARE(gWindow::gWinType(), QStringList{"wOptions"});
}

void tst_gwindow::keptInside_data()
{
    // Offsets from the available area's corners; the window is 200 x 100.
    QTest::addColumn<QPoint>("fromTopLeft"); // where the window's top-left is asked for
    QTest::addColumn<bool>("fromRight");     // x counts from the right edge, y from the bottom
    QTest::addColumn<QPoint>("expected");    // offset of the result, the same way
    QTest::newRow("inside-unchanged") << QPoint(10, 10) << false << QPoint(10, 10);
    // The asked x is 117 pixels before the right edge, so a window 200 wide would stick out by 83.
    // It has to move left until its whole width fits, which puts x 200 before the edge; y does not
    // change.
    QTest::newRow("past-right-edge") << QPoint(-117, 10) << true << QPoint(-200, 10);
    QTest::newRow("past-bottom-edge") << QPoint(10, -40) << true << QPoint(10, -100);
    QTest::newRow("above-and-left") << QPoint(-30, -20) << false << QPoint(0, 0);
}

void tst_gwindow::keptInside()
{
    QFETCH(QPoint, fromTopLeft);
    QFETCH(bool, fromRight);
    QFETCH(QPoint, expected);
    const QRect area = Screens::available(0);
    const QSize size(200, 100);
    // Turns a row's offset into a screen point, so the rows hold for any screen size. With
    // fromRight set, only a negative coordinate counts from the far edge: (-117, 10) is 117 left
    // of the right edge but 10 below the top. The far edge is x + width because QRect::right() is
    // one pixel less.
    auto at = [&](const QPoint &offset) {
        if (!fromRight)
            return area.topLeft() + offset;
        return QPoint(offset.x() < 0 ? area.x() + area.width() + offset.x() : area.x() + offset.x(),
                      offset.y() < 0 ? area.y() + area.height() + offset.y() : area.y() + offset.y());
    };
    QCOMPARE(Screens::keptInside(QRect(at(fromTopLeft), size)), at(expected));
    // A window larger than the area keeps its top-left corner in it.
    QCOMPARE(Screens::keptInside(QRect(area.topLeft() + QPoint(50, 50), area.size() + QSize(10, 10))),
             area.topLeft());
}

void tst_gwindow::alertWholeOnScreen_data()
{
    QTest::addColumn<int>("corner"); // where the parent window stands: 0 right edge, 1 bottom-right
    QTest::newRow("parent-at-right-edge") << 0;
    QTest::newRow("parent-at-bottom-right") << 1;
}

void tst_gwindow::alertWholeOnScreen()
{
    QFETCH(int, corner);
    const QRect area = Screens::available(0);
    QWidget parent;
    parent.setWindowFlags(Qt::FramelessWindowHint);
    parent.resize(180, 120);
    // The parent is 180 wide and starts 60 pixels before the last column, so 119 of its columns
    // lie past the right edge. In the second row its 120 pixels of height also start 40 before the
    // last line, leaving 79 below the area. A box merely centred on such a parent could be cut
    // off.
    parent.move(area.right() - 60, corner == 0 ? area.top() + 100 : area.bottom() - 40);
    parent.show();
    // With an empty handler the alert opens a real QMessageBox, which is what this test measures.
    // The previous handler is kept so that it can be put back.
    const gAlert::Handler previous = gAlert::setHandler({});
    QRect seen;
    // Looked at once the box stands (after the events its showing queued), then answered.
    QTimer::singleShot(0, &parent, [&] {
        // The timers are queued before the call that opens the box, because that call does not
        // return until the box is answered; they fire from the box's own event loop. The second
        // timer lets events queued by the showing run first, so the frame is measured after any
        // late move.
        QTimer::singleShot(0, &parent, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    seen = box->frameGeometry();
                    box->buttons().first()->click();
                }
            }
        });
    });
    gAlert::message(gAlert::Icon::Warning, "The notes file could not be saved",
                    "A longer explanation of what happened.", &parent);
    gAlert::setHandler(previous);
    // A default QRect is invalid, so this fails when no visible box was found, before the
    // containment check is reached.
    QVERIFY(seen.isValid());
    QVERIFY2(
        area.contains(seen),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height())));
}

void tst_gwindow::alertWithoutParentStaysAbove_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("start-up-alert") << false;
    QTest::newRow("over-its-window") << true;
}

void tst_gwindow::alertWithoutParentStaysAbove()
{
    // An alert of no window (start-up, the network) is kept above the note windows; one over its
    // own window stands with that window.
    QFETCH(bool, withParent);
    QWidget parent;
    parent.show();
    const gAlert::Handler previous = gAlert::setHandler({});
    // Optional so that "no box was seen" stays distinct from "a box was seen without the flag".
    std::optional<bool> above;
    // One timer is enough here, since the window flags are already fixed when the box is shown,
    // unlike its position in alertWholeOnScreen. Clicking the button is what lets the message call
    // below return.
    QTimer::singleShot(0, &parent, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                above = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->buttons().first()->click();
            }
        }
    });
    gAlert::message(gAlert::Icon::Warning, "Local network sharing could not start", QString(),
                    withParent ? &parent : nullptr);
    gAlert::setHandler(previous);
    QVERIFY(above.has_value());
    QCOMPARE(*above, !withParent);
}

// A standing message returns at once (no loop of its own): while it stands, the next one of its key
// changes its text instead of opening a second box; clicked away, the next one opens anew.
void tst_gwindow::standingAlertChangesWhereItStands()
{
    const gAlert::Handler previous = gAlert::setHandler({});
    // Finds the boxes anew at each call instead of keeping pointers, as a box may be gone after it
    // is closed. Only visible ones count, so a box that is hidden but not yet deleted is left out.
    const auto boxes = [] {
        QList<QMessageBox *> shown;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                shown << box;
        }
        return shown;
    };
    const QString key = QStringLiteral("other versions");
    QVERIFY(!gAlert::stands(key));
    gAlert::standing(key, gAlert::Icon::Warning, "Changed once", "One version.");
    const QString twice = QStringLiteral("Another program changed the notes file "
                                         "/home/anna/Documents/Quillets 2 times while Quillet had it open.");
    const QString explained = QStringLiteral(
        "The 2 notes it held that were not on your desktop were added to your desktop, and the notes file "
        "holds them with yours now. A note on your desktop was different there: your desktop and the notes "
        "file keep your form of it. Those versions were kept, unchanged, as /home/anna/Documents/Quillets "
        "(other version 2025-03-04 10.20.30). To look at one, open it with File > Open file...");
    // The second call with the same key must reuse the box: one box is still shown, now with the
    // new text and the new explanation. It must not be modal either, as the user keeps working
    // while it stands.
    gAlert::standing(key, gAlert::Icon::Warning, twice, explained);
    QVERIFY(gAlert::stands(key));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes().first()->text(), twice);
    QCOMPARE(boxes().first()->informativeText(), explained);
    QVERIFY(!boxes().first()->isModal());
    QVERIFY(QuilletTest::lookShot(boxes().first(), QStringLiteral("standing-alert")));
    // Another key stands on its own.
    gAlert::standing(QStringLiteral("another"), gAlert::Icon::Information, "Something else");
    QCOMPARE(boxes().size(), 2);
    gAlert::dismiss(QStringLiteral("another"));

    // Closing may be finished by the event loop, so the count is awaited rather than read once.
    QTRY_COMPARE(boxes().size(), 1);
    boxes().first()->buttons().first()->click();
    QTRY_VERIFY(boxes().isEmpty());
    QVERIFY(!gAlert::stands(key));
    // After the click the key has to be free again. A key still held by the closed box would send
    // this text to a window that nobody sees.
    gAlert::standing(key, gAlert::Icon::Warning, "Changed once", "One version.");
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes().first()->text(), QStringLiteral("Changed once"));
    gAlert::dismiss(key);
    QTRY_VERIFY(boxes().isEmpty());
    gAlert::setHandler(previous);
}

void tst_gwindow::screenFont()
{
    QCOMPARE(gWindow::gPrefScreenFont(), QString("Lucida Grande"));
    // The historic name draws with an installed font.
    QVERIFY(!QFont::substitutes("Lucida Grande").isEmpty());
}

void tst_gwindow::winCenter_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // The spare room is halved and added to the area's origin: x = 0 + (800 - 200) / 2 = 300 and y
    // = 27 + (573 - 100) / 2 = 27 + 236 = 263, with the half pixel dropped.
    QTest::newRow("menu-bar-offset") << QRect(0, 27, 800, 573) << QSize(200, 100) << QPoint(300, 263);
    QTest::newRow("area-with-left-offset") << QRect(100, 0, 800, 600) << QSize(400, 200) << QPoint(300, 200);
    // The window is larger than the area in both directions, so halving would give negative
    // offsets. The area's own top-left corner is expected instead, which keeps the title bar
    // reachable.
    QTest::newRow("larger-window") << QRect(0, 27, 800, 573) << QSize(1000, 700) << QPoint(0, 27);
}

void tst_gwindow::winCenter()
{
    QFETCH(QRect, area);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(gWindow::WinCenterPosition(area, size), expected);
}

void tst_gwindow::frames_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QRect>("expected");
    const QSize designed(300, 200);
    QTest::newRow("no-file") << QByteArray() << QRect(QPoint(100, 100), designed);
    // The four fields are left, top, width and height. All of them are on screen, so the frame is
    // applied unchanged.
    QTest::newRow("stored") << QByteArray("<windowcoord><options coord=\"120,140,410,320\"/></windowcoord>")
                            << QRect(120, 140, 410, 320);
    // Only the left coordinate is corrected, from -400 to 60; the top and the stored size are
    // kept.
    QTest::newRow("negative-left") << QByteArray(
                                          "<windowcoord><options coord=\"-400,140,410,320\"/></windowcoord>")
                                   << QRect(60, 140, 410, 320);
    // With two fields only the position is stored, and the window keeps the 300 x 200 it had
    // before the lookup.
    QTest::newRow("two-fields-designed-size")
        << QByteArray("<windowcoord><options coord=\"300,200\"/></windowcoord>")
        << QRect(QPoint(300, 200), designed);
    // No screen reaches the stored position, so the window goes to 100,100 but keeps its stored
    // size of 410 x 320.
    QTest::newRow("off-every-screen")
        << QByteArray("<windowcoord><options coord=\"5000,5000,410,320\"/></windowcoord>")
        << QRect(100, 100, 410, 320);
    // The top is far above 2147483647, the largest 32-bit int. It must not wrap round to some
    // plausible coordinate: the position falls back to 100,100 while the size still counts.
    QTest::newRow("top-beyond-int")
        << QByteArray("<windowcoord><options coord=\"100,206666666666666,410,320\"/></windowcoord>")
        << QRect(100, 100, 410, 320);
}

void tst_gwindow::frames()
{
    QFETCH(QByteArray, file);
    QFETCH(QRect, expected);
    if (!file.isEmpty())
        writeCoordFile(file);
    gWindow::gWinCoordLoad();
    QWidget window;
    // This is the designed size that the rows without a stored size expect to find again, so it
    // has to be set before the frame is looked up.
    window.resize(300, 200);
    gWindow::gWinCoordGet("options", &window);
    QCOMPARE(window.geometry(), expected);
    QCOMPARE(m_alerts.count(), 0);
}

void tst_gwindow::duplicateAndCaseKeys()
{
    // Two entries differ only in case. The lookup of "options" must give the first one,
    // 110,120,200,150, although the second matches the spelling exactly.
    writeCoordFile("<?xml version=\"1.0\"?>\n<windowcoord><Options coord=\"110,120,200,150\"/>"
                   "<options coord=\"300,300,200,150\"/><search coord=\"10,10,10,10\"/></windowcoord>");
    gWindow::gWinCoordLoad();
    QWidget window;
    window.resize(50, 50);
    gWindow::gWinCoordGet("options", &window);
    QCOMPARE(window.geometry(), QRect(110, 120, 200, 150));

    window.setGeometry(150, 160, 220, 170);
    // Setting follows the same rule as getting: "OPTIONS" changes the first entry that matches
    // without regard to case. That entry keeps its spelling and its place, and the later duplicate
    // is untouched, in memory and in the saved file.
    gWindow::gWinCoordSet("OPTIONS", &window);
    QCOMPARE(gWindow::gWinCoordName(), (QStringList{"Options", "options", "search"}));
    QCOMPARE(gWindow::gWinCoord().at(0), QString("150,160,220,170"));
    QCOMPARE(gWindow::gWinCoord().at(1), QString("300,300,200,150"));

    gWindow::gWinCoordSave();
    const QString written = readText(coordPath());
    QVERIFY(written.contains("<Options coord=\"150,160,220,170\""));
    QVERIFY(written.contains("<options coord=\"300,300,200,150\""));
}

void tst_gwindow::openWindowRecordedAtSave()
{
    gWindow::gWinCoordLoad();
    QWidget first;
    QWidget second;
    first.resize(200, 100);
    second.resize(200, 100);
    // Asking for a frame also ties the window to its key. Nothing here calls gWinCoordSet, yet the
    // save below has to pick up where the windows stand at that moment.
    gWindow::gWinCoordGet("sendnote", &first);
    gWindow::gWinCoordGet("sendnote", &second);
    first.show();
    second.show();
    first.setGeometry(120, 130, 200, 100);
    second.setGeometry(140, 150, 210, 110);
    gWindow::gWinCoordSave();
    // Both windows are open under one key and both were moved; the frame of the one that asked
    // last is the one written.
    QVERIFY2(readText(coordPath()).contains("<sendnote coord=\"140,150,210,110\""),
             qPrintable(readText(coordPath())));

    // Resets the in-memory state and loads again, so the frame checked below has been through the
    // file.
    gWindow::gWinInit();
    gWindow::gWinCoordLoad();
    QWidget next;
    gWindow::gWinCoordGet("sendnote", &next);
    QCOMPARE(next.geometry(), QRect(140, 150, 210, 110));
}

void tst_gwindow::unreadableFrameFile()
{
    // The options element is never closed, so the text is not well-formed XML. The load must
    // report this and keep no entry, not even the one that could be read before the error.
    writeCoordFile("<windowcoord><options coord=\"1,2,3,4\">");
    const StoreResult loaded = gWindow::gWinCoordLoad();
    QCOMPARE(loaded.status, StoreResult::Status::Unreadable);
    QCOMPARE(loaded.tag, QString("gWinCoordLoad"));
    QCOMPARE(m_alerts.count(), 0); // the store shows nothing; its caller does
    QVERIFY(gWindow::gWinCoordName().isEmpty());

    // The save keeps the file it could not read: refused while no copy can be made, then copied.
    const QString path = gPreferences::gPrefDataFolder() + "/QuilletWindowCoord";
    const QString copyPath = path + ".unreadable";
    // A folder that is not empty stands where the copy would go, so the copy cannot be made. The
    // save must then refuse and leave the original bytes alone, since writing would destroy the
    // only version of them.
    QVERIFY(QDir().mkpath(copyPath + "/taken"));
    const StoreResult refused = gWindow::gWinCoordSave();
    QCOMPARE(refused.status, StoreResult::Status::NotWritten);
    QCOMPARE(refused.tag, QString("gWinCoordSave"));
    QVERIFY(refused.done.contains(copyPath));
    QCOMPARE(readText(path), QString("<windowcoord><options coord=\"1,2,3,4\">"));
    // With the obstacle gone the same save succeeds: the unreadable text moves to the copy, and
    // the main file gets a fresh document without the options entry.
    QDir(copyPath).removeRecursively();
    QVERIFY(gWindow::gWinCoordSave().ok());
    QCOMPARE(m_alerts.count(), 0);
    QCOMPARE(readText(copyPath), QString("<windowcoord><options coord=\"1,2,3,4\">"));
    QVERIFY(readText(path).contains("windowcoord"));
    QVERIFY(!readText(path).contains("options"));
}

void tst_gwindow::date2Local_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    const QString zero = "0000-00-00 00:00:00";
    QTest::newRow("zero-13") << zero << 13 << "-";
    QTest::newRow("zero-31") << zero << 31 << "-";
    QTest::newRow("zero-99") << zero << 99 << "-";
    // The text has the right shape but names a day that does not exist, so it gives the same dash
    // as the zero date.
    QTest::newRow("invalid-day") << "2009-02-30 10:00:00" << 13 << "-";
    const QString date = "2009-07-09 08:05:04";
    QTest::newRow("year") << date << 30 << "2009";
    QTest::newRow("month") << date << 31 << "7";
    QTest::newRow("day") << date << 32 << "9";
    QTest::newRow("hour") << date << 33 << "8";
    QTest::newRow("minute") << date << 34 << "5";
    QTest::newRow("second") << date << 35 << "4";
    QTest::newRow("iso-week") << date << 40 << "28";
    // The months before July 2009 hold 31 + 28 + 31 + 30 + 31 + 30 = 181 days, and 181 + 9 = 190.
    QTest::newRow("day-of-year") << date << 41 << "190";
    QTest::newRow("thursday") << date << 42 << "4";
    // Seconds since the start of 1904: one whole day of 86400 plus 1. The next row expects the
    // same number for code 0, so an unknown code falls back to this count.
    QTest::newRow("origin-plus-a-day") << "1904-01-02 00:00:01" << 99 << "86401";
    QTest::newRow("unknown-code-zero") << "1904-01-02 00:00:01" << 0 << "86401";
}

void tst_gwindow::date2Local()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, expected);
    QCOMPARE(gWindow::gDate2Local(text, code), expected);
}

void tst_gwindow::date2LocalFormats()
{
    const QString text = "2009-07-09 08:05:04";
    const QString joined = gWindow::gDate2Local(text, 13);
    // Code 13 is exactly the date of code 12, one space and the time of code 20. A doubled space
    // would mean that one of the parts came with padding or was empty.
    QCOMPARE(joined, gWindow::gDate2Local(text, 12) + " " + gWindow::gDate2Local(text, 20));
    QVERIFY(!joined.contains("  "));
    // The abbreviated date uses short month and weekday names.
    QVERIFY2(gWindow::gDate2Local(text, 12).contains("Jul") &&
                 !gWindow::gDate2Local(text, 12).contains("July"),
             qPrintable(gWindow::gDate2Local(text, 12)));
    QVERIFY(gWindow::gDate2Local(text, 10).contains("July"));
}

void tst_gwindow::date2LocalZoneOfTheDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("zone");
    // Whatever the season of the day the test runs: the zone is the one of the date shown.
    QTest::newRow("winter-date-and-time") << "2026-12-01 10:00:00" << 13 << "CET";
    QTest::newRow("summer-date-and-time") << "2026-07-01 10:00:00" << 13 << "CEST";
    QTest::newRow("winter-time") << "2026-01-15 23:30:00" << 20 << "CET";
    QTest::newRow("summer-time") << "2026-08-15 08:00:00" << 20 << "CEST";
    // In Berlin summer time ends in the early hours of 25 October 2026. Noon on the 24th is
    // therefore still CEST, and noon on the 25th, in the next row, already CET.
    QTest::newRow("last-summer-day") << "2026-10-24 12:00:00" << 20 << "CEST";
    QTest::newRow("first-winter-day") << "2026-10-25 12:00:00" << 20 << "CET";
}

void tst_gwindow::date2LocalZoneOfTheDate()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, zone);
    PinnedZone berlin("Europe/Berlin");
    // The abbreviation must be the same in both languages and come last after a space, whatever
    // form the locale gives the rest.
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        const QString shown = gWindow::gDate2Local(text, code);
        QVERIFY2(shown.endsWith(QLatin1Char(' ') + zone), qPrintable(locale.name() + ": " + shown));
    }
    QLocale::setDefault(QLocale::c());
}

void tst_gwindow::date2LocalFitting_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("form"); // 0 long date and time ... 3 the short date alone, 4 nothing
    // The widths lie between those of the forms in the header's 9-pixel and the dialog's 13-pixel
    // screen font, well clear of each.
    QTest::newRow("en_US-header-wide") << "en_US" << 9 << 400 << 0;
    QTest::newRow("en_US-header-180-pixel-note") << "en_US" << 9 << 140 << 1;
    QTest::newRow("en_US-header-narrow") << "en_US" << 9 << 100 << 2;
    QTest::newRow("en_US-header-narrower") << "en_US" << 9 << 55 << 3;
    QTest::newRow("en_US-header-too-narrow") << "en_US" << 9 << 20 << 4;
    // At the same 206 pixels and font size the US text has to drop to form 1 while the German row
    // further down still fits form 0, so the choice must come from measured text and not from
    // fixed widths.
    QTest::newRow("en_US-dialog-label") << "en_US" << 13 << 206 << 1;
    QTest::newRow("de_DE-header-wide") << "de_DE" << 9 << 400 << 0;
    QTest::newRow("de_DE-header-narrow") << "de_DE" << 9 << 120 << 1;
    QTest::newRow("de_DE-header-narrower") << "de_DE" << 9 << 85 << 2;
    QTest::newRow("de_DE-header-narrowest") << "de_DE" << 9 << 55 << 3;
    QTest::newRow("de_DE-header-too-narrow") << "de_DE" << 9 << 20 << 4;
    QTest::newRow("de_DE-dialog-label") << "de_DE" << 13 << 206 << 0;
}

// The longest whole form that fits, measured with the font it is shown in: never a cut one.
void tst_gwindow::date2LocalFitting()
{
    QFETCH(QString, locale);
    QFETCH(int, pixelSize);
    QFETCH(int, width);
    QFETCH(int, form);
    PinnedZone berlin("Europe/Berlin");
    QLocale::setDefault(QLocale(locale));
    const QString text = "2026-12-01 10:00:00";
    // Ordered from longest to shortest, so a row's form number is an index into this list. The
    // final empty string is the answer when even the short date is too wide. The list is built
    // while the row's locale is the default, as the texts depend on it.
    const QStringList forms{gWindow::gDate2Local(text, 13), gWindow::gDate2Local(text, 14),
                            gWindow::gDate2Local(text, 11) + ' ' + gWindow::gDate2Local(text, 21),
                            gWindow::gDate2Local(text, 11), QString()};
    const QFont font = gWindow::pixelFont(pixelSize);
    const QFontMetricsF metrics(font);
    const QString shown = gWindow::gDate2LocalFitting(text, font, width);
    QLocale::setDefault(QLocale::c());
    QStringList widths;
    for (const QString &f : forms)
        widths << f + " = " + QString::number(metrics.horizontalAdvance(f));
    QVERIFY2(shown == forms.at(form), qPrintable(shown + " | " + widths.join(" | ")));
    QVERIFY(metrics.horizontalAdvance(shown) <= width);
    // Fitting alone would also pass for a form that is too short. Each longer form must be too
    // wide: for form 2, forms 0 and 1 both have to exceed the width.
    for (int longer = 0; longer < form; ++longer)
        QVERIFY(metrics.horizontalAdvance(forms.at(longer)) > width);
    // A zero date gives its dash at each row's width, even at 20 pixels, where a real date gives
    // an empty text.
    QCOMPARE(gWindow::gDate2LocalFitting("0000-00-00 00:00:00", font, width), QString("-"));
}

void tst_gwindow::fieldCommandKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: no selection
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("selectedAfter");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("select-all-empty") << "" << -1 << 0 << "a" << ctrl << true << ""
                                      << "";
    QTest::newRow("select-all-capital") << "abc" << -1 << 0 << "A" << ctrl << true << "abc"
                                        << "abc";
    // Cutting with nothing selected changes no text but still counts as handled, so the caller
    // does not pass the key on.
    QTest::newRow("cut-no-selection") << "abc" << -1 << 0 << "x" << ctrl << true << "abc"
                                      << "";
    QTest::newRow("cut-all") << "abc" << 0 << 3 << "x" << ctrl << true << ""
                             << "";
    // The selection starts at index 1 and is 2 long, so "bc" is taken out of "abcd" and "ad"
    // remains.
    QTest::newRow("cut-middle") << "abcd" << 1 << 2 << "x" << ctrl << true << "ad"
                                << "";
    // The letter alone is not enough: with Alt instead of Control the key is left to others.
    QTest::newRow("option-a-ignored") << "abc" << -1 << 0 << "a" << int(Qt::AltModifier) << false << "abc"
                                      << "";
    QTest::newRow("other-letter") << "abc" << -1 << 0 << "b" << ctrl << false << "abc"
                                  << "";
}

void tst_gwindow::fieldCommandKeys()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, key);
    QFETCH(int, modifiers);
    QFETCH(bool, handled);
    QFETCH(QString, textAfter);
    QFETCH(QString, selectedAfter);
    QLineEdit field(text);
    field.deselect();
    if (selectFrom >= 0)
        field.setSelection(selectFrom, selectLength);
    QCOMPARE(gWindow::TextFieldCommandKey(&field, key, Qt::KeyboardModifiers(modifiers)), handled);
    QCOMPARE(field.text(), textAfter);
    QCOMPARE(field.selectedText(), selectedAfter);
}

void tst_gwindow::areaPasteConvertsLineBreaks()
{
    // Holds both a CR LF pair and a lone CR. The pair must become one line break and not two,
    // giving three lines.
    QApplication::clipboard()->setText("a\r\nb\rc");
    QTextEdit area;
    QVERIFY(gWindow::TextAreaCommandKey(&area, "v", Qt::ControlModifier));
    QCOMPARE(area.toPlainText(), QString("a\nb\nc"));

    QPlainTextEdit plain;
    // With Control held, the event's text is the control character 22 and not the letter "v". The
    // overload that takes an event still has to recognise the paste.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QVERIFY(gWindow::TextAreaCommandKey(&plain, &paste));
    QCOMPARE(plain.toPlainText(), QString("a\nb\nc"));

    // Cut in an area: the clipboard gets the selection, the text keeps the rest.
    plain.selectAll();
    QVERIFY(gWindow::TextAreaCommandKey(&plain, "X", Qt::ControlModifier));
    QCOMPARE(plain.toPlainText(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QString("a\nb\nc"));
}

void tst_gwindow::smoothMovement()
{
    QWidget window;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    // The window has to be on screen first, because a hidden one is placed at once without
    // animation, as the end of this test shows.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect atCallback;
    bool called = false;
    gWindow::SmoothMovement(&window, 300, 250, 220, 160, [&] {
        called = true;
        // The geometry is taken inside the callback to prove that the callback runs after the last
        // step, when the window has its final frame.
        atCallback = window.geometry();
    });
    QVERIFY(!called); // returns at once
    QTRY_VERIFY(called);
    QCOMPARE(atCallback, QRect(300, 250, 220, 160));

    // Hidden windows, and animations off, get the frame at once.
    QWidget hidden;
    called = false;
    gWindow::SmoothMovement(&hidden, 10, 20, 30, 40, [&] { called = true; });
    // Checked without turning the event loop: for a hidden window the callback must have run
    // before the call returned.
    QVERIFY(called);
    QCOMPARE(hidden.geometry(), QRect(10, 20, 30, 40));
}

void tst_gwindow::smoothMovementReplaced()
{
    QWidget window;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int firstDone = 0;
    int secondDone = 0;
    gWindow::SmoothMovement(&window, 400, 400, 200, 150, [&] { ++firstDone; });
    // Waiting for the first change makes sure that the second move interrupts a running animation
    // and not one that has yet to start.
    QTRY_VERIFY(window.geometry() != QRect(100, 100, 200, 150)); // mid-way
    gWindow::SmoothMovement(&window, 150, 120, 250, 180, [&] { ++secondDone; });
    QTRY_COMPARE(secondDone, 1);
    QCOMPARE(window.geometry(), QRect(150, 120, 250, 180));
    // A replaced move must not report its end. This is checked after the second move has finished,
    // so a late call from the first would have been counted.
    QCOMPARE(firstDone, 0);
}

// What runs when a move ends runs from the animation, not from the caller: a failure in it is
// caught and reported under the move's own tag.
void tst_gwindow::smoothMovementDoneFailureReported()
{
    QWidget window;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // An old log could already hold the expected tag, so it is removed first; logging is then
    // switched on just for the move.
    QFile::remove(gApp::gAppDebugLogPath());
    gApp::gAppSetDebug(true);
    bool ran = false;
    gWindow::SmoothMovement(&window, 300, 250, 200, 150, [&] {
        ran = true;
        throw NilObjectException(QStringLiteral("no note"));
    });
    // The flag is set right before the throw. The callback runs inside the events this wait
    // processes, so an exception that was not caught would escape here and end the test.
    QTRY_VERIFY(ran);
    gApp::gAppSetDebug(false);
    QCOMPARE(window.geometry(), QRect(300, 250, 200, 150));
    QVERIFY2(readText(gApp::gAppDebugLogPath()).contains("gWindow/E/SmoothMovement"),
             qPrintable(readText(gApp::gAppDebugLogPath())));
}

void tst_gwindow::windowMenuItem_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("viaMenu");
    // The menu flag is expected for the title "note" in any case and for "Note" followed by a
    // comma. "Notes archive" shows that merely beginning with the word is not enough.
    QTest::newRow("note-window") << "Note, 12 Mar 2009" << true;
    QTest::newRow("exactly-note") << "note" << true;
    QTest::newRow("begins-with-note") << "Notes archive" << false;
    QTest::newRow("other-window") << "Preferences" << false;
}

void tst_gwindow::windowMenuItem()
{
    QFETCH(QString, title);
    QFETCH(bool, viaMenu);
    zOrovGlobals::setZOrovActivationViaMenu(false);
    QWidget window;
    window.setWindowTitle(title);
    // Has the same title as the first window, so IsWindow passes only if it compares the window
    // itself and not its title.
    QWidget twin;
    twin.setWindowTitle(title);
    cWindowMenuItem item(&window);
    QCOMPARE(item.text(), title);
    QVERIFY(item.IsWindow(&window));
    QVERIFY(!item.IsWindow(&twin));
    // The window has not been shown yet, so triggering the item has to make it visible as well as
    // set the flag.
    item.trigger();
    QVERIFY(window.isVisible());
    QCOMPARE(zOrovGlobals::zOrovActivationViaMenu(), viaMenu);
    zOrovGlobals::setZOrovActivationViaMenu(false);
}

void tst_gwindow::singleWindow()
{
    // The counter is static, so it is set to 0 here for the counts of 1 and 2 below to hold.
    OneWindow::made = 0;
    QVERIFY(!OneWindow::openInstance());
    // Raising with nothing open gives null and makes no window; the count of 1 further down
    // confirms it.
    QVERIFY(!OneWindow::raiseOpen());
    OneWindow *window = OneWindow::instance();
    // The Open steps already found it as the open one, and no second was made.
    QCOMPARE(window->seenOpen, window);
    QCOMPARE(OneWindow::instance(), window);
    QCOMPARE(OneWindow::openInstance(), window);
    QCOMPARE(OneWindow::made, 1);
    QCOMPARE(OneWindow::raiseOpen(), window);
    // Destroying the window must clear the record of the open one. A pointer left behind would be
    // handed out by the next call to instance.
    delete window;
    QVERIFY(!OneWindow::openInstance());
    std::unique_ptr<OneWindow> next(OneWindow::instance());
    QCOMPARE(OneWindow::made, 2);
    // Let go while it closes: a new one can be made beside it.
    OneWindow::forget();
    QVERIFY(!OneWindow::openInstance());
    std::unique_ptr<OneWindow> third(OneWindow::instance());
    // Both windows are still owned here, so the second cannot have reused the memory of the first,
    // and different addresses do mean two windows.
    QVERIFY(third.get() != next.get());
}

// The include after this line is needed because the Q_OBJECT class is defined in a source file and
// not in a header: its generated code has to be compiled where the class is visible.
QUILLET_TEST_MAIN(tst_gwindow)
#include "tst_gwindow.moc"

#include "QuilletTest.h"
#include "TestX11.h"
#include "TestXcbPixel.h"

#include "app/App.h"
#include "common/BundleResources.h"
#include "platform/HotKey.h"
#include "platform/LauncherEntryFile.h"
#include "platform/NoteWindowSystem.h"
#include "platform/TrayIcon.h"
#include "platform/WindowHints.h"
#include "shell/CocoaStatusGlobals.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QExposeEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace QuilletTest;

namespace {

// These tests need a real X server: the test environment's Xvfb, when it runs.
const bool onX11 = useTestX11();

xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Counts a widget's paints.
struct Paints : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// The window state notices that reach Qt (Qt reads the state back at each, a round trip). Installed
// before the program's own filters, so it is called after them and sees what they let through.
struct StateNotices : QAbstractNativeEventFilter
{
    xcb_atom_t state = XCB_ATOM_NONE;
    QHash<xcb_window_t, int> passed;
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->atom == state)
                passed[notify->window] += 1;
        }
        return false;
    }
};

StateNotices &stateNotices()
{
    static StateNotices notices;
    return notices;
}

// How many requests the program sends the X server from showing a frameless tool window until
// the window is on the screen and painted (its picture sent), the request number of a no-op before
// and after. The paint is waited for, so that it falls in this window's count and not the next's.
int requestsToShow(QWidget &window)
{
    xcb_connection_t *c = qtConnection();
    Paints paints;
    window.installEventFilter(&paints);
    const auto remove = qScopeGuard([&] { window.removeEventFilter(&paints); });
    const unsigned before = xcb_no_operation(c).sequence;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitFor([&] { return paints.count > 0; }, 10000))
        return -1;
    return int(xcb_no_operation(c).sequence - before);
}

// A note window as the window system sees it: frameless, a tool window, 200 x 120.
void makeFrameless(QWidget &window, int x = 0)
{
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    window.setGeometry(x, 40, 200, 120);
}

QByteArray stateOf(QWidget &window)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(window.winId()), "_NET_WM_STATE"});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput();
}

// Keeps a window's exposes from Qt, so it is not painted.
struct HoldExposes : QObject
{
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Expose; }
};

} // namespace

class tst_X11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hotKeyPressReported();
    void reinstallReleasesTheOldKey();
    // Before the launcher switch is read: from then on every window is kept off the task bar.
    void offTheTaskBarAsksNothingBack();
    void offTheTaskBarOnceWhenAskedTwice();
    void offTheTaskBarAgainAfterAWithdraw();
    void launcherSwitchKeepsWindowsOutOfTheTaskBar();
    void noteWindowOffTheTaskBarFromItsFirstShow();
    void fillShownUntilTheFirstPaint_data();
    void fillShownUntilTheFirstPaint();
    void noFillWithoutAShape();
    void mapUnderKeepsTheStack();
    void mapUnderAsksNothingBack();
    void stackingOwnUntilAWindowManagerRuns();
    void noTrayToldOnce();
    void trayIconPlacedWithATray();

private:
    TestTray m_tray;
};

void tst_X11::initTestCase()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(HotKey::available());
    xcb_connection_t *c = qtConnection();
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(strlen("_NET_WM_STATE")), "_NET_WM_STATE"), nullptr);
    QVERIFY(atom);
    stateNotices().state = atom->atom;
    std::free(atom);
    qApp->installNativeEventFilter(&stateNotices());
}

void tst_X11::cleanupTestCase()
{
    m_tray.stop();
}

void tst_X11::hotKeyPressReported()
{
    HotKey key;
    QSignalSpy pressed(&key, &HotKey::pressed);
    // Command is Ctrl here and Option is Alt.
    QVERIFY(key.registerKey('k', HotKey::Command | HotKey::Option));
    QVERIFY(xdotoolKey("ctrl+alt+k"));
    QVERIFY(pressed.wait(10000));
    // Without the modifiers the key is not ours.
    QVERIFY(xdotoolKey("k"));
    QVERIFY(!pressed.wait(500));
    QCOMPARE(pressed.count(), 1);
}

void tst_X11::reinstallReleasesTheOldKey()
{
    HotKey key;
    QSignalSpy pressed(&key, &HotKey::pressed);
    QVERIFY(key.registerKey('j', HotKey::Command | HotKey::Shift));
    QVERIFY(key.registerKey('u', HotKey::Command | HotKey::Shift));
    QVERIFY(xdotoolKey("ctrl+shift+j"));
    QVERIFY(!pressed.wait(500));
    QVERIFY(xdotoolKey("ctrl+shift+u"));
    QVERIFY(pressed.wait(10000));
    // Another program can grab the old key again now.
    HotKey other;
    QVERIFY(other.registerKey('j', HotKey::Command | HotKey::Shift));
}

void tst_X11::launcherSwitchKeepsWindowsOutOfTheTaskBar()
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        QSKIP("xprop is not installed");
    // The switch was written at an earlier run; this start reads it.
    QVERIFY(LauncherEntryFile::setSwitch("X-Quillet-Dockless", true));
    App::instance();
    QWidget window;
    window.setWindowTitle("Options");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(stateOf(window).contains("_NET_WM_STATE_SKIP_TASKBAR"), "no skip-taskbar state");
}

void tst_X11::noteWindowOffTheTaskBarFromItsFirstShow()
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        QSKIP("xprop is not installed");
    QWidget window;
    makeFrameless(window);
    NoteWindowSystem::keepOffTaskbar(&window);
    // Asked before it exists, the window is not made early.
    QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray state = stateOf(window);
    QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER"),
             state.constData());
}

void tst_X11::fillShownUntilTheFirstPaint_data()
{
    QTest::addColumn<bool>("translucent");
    QTest::newRow("opaque") << false;
    QTest::newRow("translucent-like-a-note") << true;
}

// A window cut to a shape whose first paint waits shows its fill, not what lay beneath; once it is
// painted the X server fills nothing again, so a later expose does not flash the colour over the
// picture.
void tst_X11::fillShownUntilTheFirstPaint()
{
    QFETCH(bool, translucent);
    struct Green : QWidget
    {
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 255, 0)); }
    } window;
    makeFrameless(window, 520);
    window.setAttribute(Qt::WA_TranslucentBackground, translucent);
    window.setMask(QRegion(0, 0, 200, 120).subtracted(QRegion(0, 0, 12, 12)));
    NoteWindowSystem::fillUntilPainted(&window, QColor(255, 0, 0));
    HoldExposes hold;
    window.winId();
    window.windowHandle()->installEventFilter(&hold);
    window.show();
    // Exposed means mapped, and the X server has filled the window before it told so.
    QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->isExposed(), 20000);
    QCOMPARE(pixelOnX11(window, 100, 60), 0xff0000u);

    window.windowHandle()->removeEventFilter(&hold);
    QExposeEvent whole{QRegion(window.rect())};
    QCoreApplication::sendEvent(window.windowHandle(), &whole);
    QTRY_COMPARE_WITH_TIMEOUT(pixelOnX11(window, 100, 60), 0x00ff00u, 20000);
    // Clearing a window fills it with its background: none any more.
    xcb_clear_area(qtConnection(), 0, xcb_window_t(window.winId()), 0, 0, 0, 0);
    QCOMPARE(pixelOnX11(window, 100, 60), 0x00ff00u);
}

// A window asked to fill while cut to a shape that shows without one (a compositor started before
// it showed) is drawn with per-pixel alpha: a fill would show its whole rectangle, corners and all.
void tst_X11::noFillWithoutAShape()
{
    QWidget window;
    makeFrameless(window, 760);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setMask(QRegion(0, 0, 200, 120).subtracted(QRegion(0, 0, 12, 12)));
    NoteWindowSystem::fillUntilPainted(&window, QColor(255, 0, 0));
    window.clearMask();
    HoldExposes hold;
    window.winId();
    window.windowHandle()->installEventFilter(&hold);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->isExposed(), 20000);
    QVERIFY(pixelOnX11(window, 4, 4) != 0xff0000u);
    QVERIFY(pixelOnX11(window, 100, 60) != 0xff0000u);
}

// Windows shown top first, each put under the one shown before it, stand as if shown bottom to
// top; a window whose `above` is not shown goes where Qt puts a shown window: on top.
void tst_X11::mapUnderKeepsTheStack()
{
    xcb_connection_t *c = qtConnection();
    const auto viewable = [c](QWidget &window) {
        xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, xcb_window_t(window.winId())), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    };
    QWidget top, middle, bottom, last, neverShown;
    QWidget *const windows[] = {&top, &middle, &bottom, &last};
    int x = 700;
    for (QWidget *window : windows) {
        makeFrameless(*window, x += 20);
        window->setMask(QRegion(0, 0, 200, 120).subtracted(QRegion(0, 40, 200, 1)));
    }
    top.show();
    QTRY_VERIFY_WITH_TIMEOUT(viewable(top), 20000);
    NoteWindowSystem::mapUnder(&middle, &top);
    middle.show();
    NoteWindowSystem::mapUnder(&bottom, &middle);
    bottom.show();
    NoteWindowSystem::mapUnder(&last, &neverShown);
    last.show();
    QVERIFY(!neverShown.testAttribute(Qt::WA_WState_Created)); // not made to find its place
    for (QWidget *window : windows)
        QTRY_VERIFY_WITH_TIMEOUT(viewable(*window), 20000);

    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    QVERIFY(tree);
    QList<xcb_window_t> stack(xcb_query_tree_children(tree),
                              xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    std::free(tree);
    QList<qsizetype> places; // bottom to top
    for (QWidget *window : {&bottom, &middle, &top, &last})
        places << stack.indexOf(xcb_window_t(window->winId()));
    QVERIFY2(std::is_sorted(places.cbegin(), places.cend()) && places.constFirst() >= 0,
             qPrintable(QStringLiteral("bottom, middle, top, last at %1, %2, %3, %4")
                            .arg(places[0])
                            .arg(places[1])
                            .arg(places[2])
                            .arg(places[3])));
}

// The change notice of the restack tells Qt nothing it does not know; left to Qt, it would ask
// the X server where the window is and what frame it has, four round trips per note at start-up.
void tst_X11::mapUnderAsksNothingBack()
{
    QWidget top, marker;
    makeFrameless(top, 900);
    makeFrameless(marker, 1100);
    QVERIFY(requestsToShow(top) > 0 && requestsToShow(marker) > 0); // shown and painted
    // Requests from a window's show until a move of the marker, asked for after that show, has
    // come back from the X server: by then Qt has handled every notice about the window.
    struct Moves : QObject
    {
        int spontaneous = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            spontaneous += event->type() == QEvent::Move && event->spontaneous() ? 1 : 0;
            return false;
        }
    } moves;
    marker.installEventFilter(&moves);
    xcb_connection_t *c = qtConnection();
    // The window's paint too, or it would fall into the next window's count.
    const auto requestsToSettle = [&](QWidget &window, int step) {
        Paints paints;
        window.installEventFilter(&paints);
        const auto remove = qScopeGuard([&] { window.removeEventFilter(&paints); });
        const unsigned before = xcb_no_operation(c).sequence;
        window.show();
        const int seen = moves.spontaneous;
        // Moved behind Qt's back, so the X server's notice is news to Qt.
        const uint32_t y = uint32_t(40 + step);
        xcb_configure_window(c, xcb_window_t(marker.winId()), XCB_CONFIG_WINDOW_Y, &y);
        xcb_flush(c);
        if (!QTest::qWaitForWindowExposed(&window) ||
            !QTest::qWaitFor([&] { return moves.spontaneous > seen; }, 20000) ||
            !QTest::qWaitFor([&] { return paints.count > 0; }, 10000))
            return -1;
        return int(xcb_no_operation(c).sequence - before);
    };
    // A busy machine adds requests to a show now and then (a paint in two flushes, a notice more),
    // never takes any away: the fewest of a few shows of each kind are compared.
    constexpr int kShows = 4;
    int plainRequests = INT_MAX;
    int underRequests = INT_MAX;
    for (int i = 0; i < kShows; ++i) {
        QWidget plain, under;
        makeFrameless(plain, 960);
        makeFrameless(under);
        under.move(980, 300); // beneath the top window in the stack, clear of it on the screen
        const int plainShown = requestsToSettle(plain, 10 + 20 * i);
        QVERIFY(plainShown > 0);
        plainRequests = std::min(plainRequests, plainShown);
        NoteWindowSystem::mapUnder(&under, &top);
        const int underShown = requestsToSettle(under, 20 + 20 * i);
        QVERIFY(underShown > 0);
        underRequests = std::min(underRequests, underShown);
    }
    // The restack itself, nothing asked back.
    QVERIFY2(underRequests <= plainRequests + 1,
             qPrintable(QStringLiteral("shown %1 requests, shown under another %2 (the fewest of four each)")
                            .arg(plainRequests)
                            .arg(underRequests)));
}

// The test X server runs no window manager; once a client holds the root's substructure
// redirection (what makes it the window manager) the stack is no longer the program's.
void tst_X11::stackingOwnUntilAWindowManagerRuns()
{
    QVERIFY(NoteWindowSystem::stackingIsOwn());
    xcb_connection_t *manager = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    QVERIFY(!xcb_connection_has_error(manager));
    const auto disconnect = qScopeGuard([manager] { xcb_disconnect(manager); });
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t *error = xcb_request_check(
        manager, xcb_change_window_attributes_checked(manager, root, XCB_CW_EVENT_MASK, &redirect));
    QVERIFY2(!error, "another client holds the redirection");
    QVERIFY(!NoteWindowSystem::stackingIsOwn());
    const uint32_t none = 0;
    xcb_request_check(manager, xcb_change_window_attributes_checked(manager, root, XCB_CW_EVENT_MASK, &none));
    QVERIFY(NoteWindowSystem::stackingIsOwn());
}

void tst_X11::offTheTaskBarAsksNothingBack()
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        QSKIP("xprop is not installed");
    // Qt reads the window state back at every change notice of it, a round trip each; the notices
    // of the state written before the map must not cost a thousand notes two thousand of them.
    QWidget first; // pays what only the program's first such window asks (the atoms)
    makeFrameless(first, 40);
    NoteWindowSystem::keepOffTaskbar(&first);
    requestsToShow(first);
    // A loaded machine paints or flushes a window once more now and then while the test waits for
    // its expose: the fewest of a few shows of each kind is what the window itself asked.
    constexpr int kShows = 4;
    std::vector<std::unique_ptr<QWidget>> windows;
    int bareRequests = INT_MAX;
    int noteRequests = INT_MAX;
    QWidget *note = nullptr;
    for (int i = 0; i < kShows; ++i) {
        auto bare = std::make_unique<QWidget>();
        makeFrameless(*bare, 40 + 10 * i);
        const int bareShown = requestsToShow(*bare);
        QVERIFY(bareShown > 0);
        bareRequests = std::min(bareRequests, bareShown);
        auto offTaskBar = std::make_unique<QWidget>();
        makeFrameless(*offTaskBar, 300 + 10 * i);
        NoteWindowSystem::keepOffTaskbar(offTaskBar.get());
        const int offShown = requestsToShow(*offTaskBar);
        QVERIFY(offShown > 0);
        noteRequests = std::min(noteRequests, offShown);
        note = offTaskBar.get();
        windows.push_back(std::move(bare));
        windows.push_back(std::move(offTaskBar));
    }
    // The state written once, and none of its notices before the map reaching Qt, which would read
    // it back. (The request counts vary by a few with the machine's speed: told, not compared.)
    for (const auto &window : windows) {
        if (window->property("quilletOffTaskbar").toBool())
            QVERIFY2(stateNotices().passed.value(xcb_window_t(window->winId())) == 0,
                     qPrintable(QStringLiteral(
                                    "a state notice reached Qt; bare window %1 requests, off the task bar %2")
                                    .arg(bareRequests)
                                    .arg(noteRequests)));
    }
    const QByteArray state = stateOf(*note);
    QVERIFY2(state.contains("_NET_WM_STATE_SKIP_TASKBAR"), state.constData());
}

void tst_X11::offTheTaskBarOnceWhenAskedTwice()
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        QSKIP("xprop is not installed");
    // A note window under the launcher switch is asked for by its own start and by the switch.
    QWidget window;
    makeFrameless(window);
    NoteWindowSystem::keepOffTaskbar(&window);
    window.show();
    WindowHints::setSkipTaskbar(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray state = stateOf(window);
    QCOMPARE(state.count("_NET_WM_STATE_SKIP_TASKBAR"), 1);
    QCOMPARE(state.count("_NET_WM_STATE_SKIP_PAGER"), 1);
}

void tst_X11::offTheTaskBarAgainAfterAWithdraw()
{
    if (QStandardPaths::findExecutable("xprop").isEmpty())
        QSKIP("xprop is not installed");
    // A note hidden by a category filter and shown again. A window manager drops the state of a
    // withdrawn window; xprop stands in for it here.
    QWidget window;
    makeFrameless(window);
    NoteWindowSystem::keepOffTaskbar(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.hide();
    QCOMPARE(QProcess::execute("xprop", {"-id", QString::number(window.winId()), "-remove", "_NET_WM_STATE"}),
             0);
    QVERIFY(!stateOf(window).contains("_NET_WM_STATE_SKIP_TASKBAR"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray state = stateOf(window);
    QCOMPARE(state.count("_NET_WM_STATE_SKIP_TASKBAR"), 1);
    QCOMPARE(state.count("_NET_WM_STATE_SKIP_PAGER"), 1);
}

void tst_X11::noTrayToldOnce()
{
    if (TrayIcon::available())
        QSKIP("a tray is already running");
    AlertSink alerts;
    CocoaStatusGlobals::CocoaStatusMenuArise();
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.alerts().first().message, QStringLiteral("Incomplete Framework"));
    // Rebuilds after an account change do not tell again.
    CocoaStatusGlobals::CocoaStatusMenuRebuild();
    QCOMPARE(alerts.count(), 1);
}

void tst_X11::trayIconPlacedWithATray()
{
    if (TestTray::program().isEmpty())
        QSKIP("trayer is not installed");
    QVERIFY(!TrayIcon::available());
    QVERIFY(m_tray.start());
    QVERIFY(waitFor([] { return TrayIcon::available(); }, 20000));
    TrayIcon icon;
    QMenu menu;
    menu.addAction("Quit");
    icon.setMenu(&menu);
    icon.setIcon(QIcon(QPixmap::fromImage(BundleResources::picture("menubariconcolor.tif"))));
    icon.show();
    QTRY_VERIFY(icon.isVisible());
}

QUILLET_TEST_MAIN(tst_X11)
#include "tst_x11.moc"

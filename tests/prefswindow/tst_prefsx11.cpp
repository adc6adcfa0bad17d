#include "QuilletTest.h"
#include "TestX11.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "controls/cAquaBevelButton.h"
#include "platform/HotKey.h"
#include "platform/TrayIcon.h"
#include "prefswindow/wPreferences.h"
#include "shell/CocoaStatusGlobals.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

using namespace QuilletTest;

namespace {

// These tests need a real X server: the test environment's Xvfb, when it runs.
const bool onX11 = useTestX11();

} // namespace

// The Hotkey and General pages against a real X server: the grab and the tray follow the page.
class tst_PrefsX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void hotKeyGrabFollowsThePage();
    void withoutATrayTheUserIsTold();
    void trayFollowsTheBoxes();

private:
    wPreferences *open(int page);
    TestTray m_tray;
};

void tst_PrefsX11::initTestCase()
{
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    QVERIFY(HotKey::available());
    gPreferences::gPrefInit();
    wPreferences::wPreferencesConnectPoints();
}

void tst_PrefsX11::cleanupTestCase()
{
    m_tray.stop();
}

void tst_PrefsX11::init()
{
    cPreferences &pref = gPreferences::gPref();
    pref.BonjourActive = false;
    pref.HotKeyActive = true;
    pref.HotKeyStroke = 'j';
    pref.HotKeyWithCommand = true;
    pref.HotKeyWithShift = true;
    pref.HotKeyWithOption = false;
    pref.HotKeyWithControl = false;
}

void tst_PrefsX11::cleanup()
{
    if (wPreferences *window = wPreferences::openInstance())
        window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!wPreferences::openInstance(), 20000);
    gApp::gAppHotkeyRemove();
    CocoaStatusGlobals::CocoaStatusMenuDie();
}

wPreferences *tst_PrefsX11::open(int page)
{
    gPreferences::gPref().LastPrefWin = page;
    wPreferences::showWindow();
    wPreferences *window = wPreferences::openInstance();
    if (window)
        (void)QTest::qWaitForWindowExposed(window);
    return window;
}

// Another window is in front, with a text field: the combination the page shows is taken by the
// program, one it replaced (or one switched off) goes to the field like any key.
void tst_PrefsX11::hotKeyGrabFollowsThePage()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    gApp::gAppHotkeyInstall();
    wPreferences *window = open(7);
    QTest::keyClick(window->efHotKeyStroke, Qt::Key_U, Qt::NoModifier);
    QCOMPARE(gPreferences::gPref().HotKeyStroke, int('u'));
    // Shift released on the page: the combination loses it at once.
    QTest::mouseClick(window->abbShiftKey, Qt::LeftButton);
    QVERIFY(!window->abbShiftKey->IsDown);

    QLineEdit other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // No window manager runs here: the focus is given the way one would.
    auto putOtherInFront = [&other] {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                      QString::number(other.winId())});
        other.setFocus();
        return waitFor([&other] { return other.isActiveWindow() && other.hasFocus(); }, 20000);
    };
    QVERIFY(putOtherInFront());
    // The replaced combinations reach the field; the typed "x" after them shows they were handled.
    QVERIFY(xdotoolKey(QStringLiteral("ctrl+shift+j")));
    QVERIFY(xdotoolKey(QStringLiteral("ctrl+shift+u")));
    QVERIFY(xdotoolKey(QStringLiteral("x")));
    QTRY_COMPARE_WITH_TIMEOUT(other.text(), QStringLiteral("x"), 20000);
    // The current one is taken by the program: the field never sees it (Ctrl+U would empty it).
    QVERIFY(xdotoolKey(QStringLiteral("ctrl+u")));
    QVERIFY(xdotoolKey(QStringLiteral("z")));
    QTRY_COMPARE_WITH_TIMEOUT(other.text(), QStringLiteral("xz"), 20000);

    // Active off releases it: now the field gets it and empties itself.
    window->cbHotKeyActive->click();
    QVERIFY(!gApp::gAppHotkeyRegistered());
    QVERIFY(putOtherInFront());
    QVERIFY(xdotoolKey(QStringLiteral("ctrl+u")));
    QVERIFY(xdotoolKey(QStringLiteral("y")));
    QTRY_COMPARE_WITH_TIMEOUT(other.text(), QStringLiteral("y"), 20000);
}

void tst_PrefsX11::withoutATrayTheUserIsTold()
{
    if (TrayIcon::available())
        QSKIP("a tray is already running");
    AlertSink alerts;
    gPreferences::gPref().MenubarIconShow = false;
    wPreferences *window = open(0);
    window->cbMenubarIconShow->click();
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.alerts().constFirst().message, QStringLiteral("Incomplete Framework"));
    QVERIFY(gPreferences::gPref().MenubarIconShow);
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
}

void tst_PrefsX11::trayFollowsTheBoxes()
{
    if (TestTray::program().isEmpty())
        QSKIP("trayer is not installed");
    if (!TrayIcon::available()) {
        QVERIFY(m_tray.start());
        QVERIFY(waitFor([] { return TrayIcon::available(); }, 20000));
    }
    AlertSink alerts;
    cPreferences &pref = gPreferences::gPref();
    pref.MenubarIconShow = true;
    pref.MenubarIconColor = true;
    CocoaStatusGlobals::CocoaStatusMenuArise();
    CocoaStatusGlobals::CocoaStatusMenuFill();
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    wPreferences *window = open(0);

    window->cbMenubarIconShow->click();
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    // While it is hidden the colour box only stores.
    window->cbMenubarIconColor->click();
    QVERIFY(!pref.MenubarIconColor);
    QVERIFY(!CocoaStatusGlobals::CocoaMenuPlaced());
    window->cbMenubarIconShow->click();
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    QTRY_VERIFY_WITH_TIMEOUT(CocoaStatusGlobals::CocoaStatusItem()->isVisible(), 20000);
    window->cbMenubarIconColor->click();
    QVERIFY(pref.MenubarIconColor);
    QVERIFY(CocoaStatusGlobals::CocoaMenuPlaced());
    QTRY_VERIFY_WITH_TIMEOUT(CocoaStatusGlobals::CocoaStatusItem()->isVisible(), 20000);
    QCOMPARE(alerts.count(), 0);
}

QUILLET_TEST_MAIN(tst_PrefsX11)
#include "tst_prefsx11.moc"

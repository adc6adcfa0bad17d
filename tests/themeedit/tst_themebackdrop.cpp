/*
 * Checks the picture behind the theme editor's example: a window of one known colour is put into
 * the top right corner of the primary screen, the editor is opened, and pixels are read back from
 * iwExample. init() stores three themes and shows a fresh list host, each test opens the editor
 * from that host and waits for exampleBuilt, and cleanup() takes both down and resets the grab
 * function. On a platform other than xcb the tests are skipped.
 */
#include "TestX11.h"
#include "ThemeEditTestSupport.h"

#include "notes/faces/cThemeExample.h"
#include "notes/manager/zOrovGlobals.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>

using namespace QuilletTest;
using namespace ThemeEditTest;

namespace {

// The backdrop is a picture of the real screen: these tests need the test environment's X server.
const bool onX11 = useTestX11();

// A plain window of one colour.
class SolidWindow final : public QWidget
{
public:
    explicit SolidWindow(const QColor &colour) : m_colour(colour)
    {
        // With no frame and no window manager in between, the window lands exactly on the geometry
        // asked for, and its colour reaches the screen's corner.
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

class tst_ThemeBackdrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void backdropIsTheScreensCorner();
    void nullGrabKeepsThePicture();
    void look_data();
    void look();

private:
    std::unique_ptr<ThemeListHost> m_host;
    QPointer<wThemeMod> m_editor;
    AlertSink m_alerts;
};

void tst_ThemeBackdrop::initTestCase()
{
    // A skip in initTestCase() skips the remaining tests of the class as well.
    if (!onX11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the test environment's X server");
    gApp::gAppLocalize();
    zOrovGlobals::zOrovSetClock([] { return QDateTime(QDate(2025, 3, 4), QTime(10, 0, 17)); });
}

void tst_ThemeBackdrop::init()
{
    startWithThemes({{QStringLiteral("Default"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Aqua blue"), themeAttributes(QStringLiteral("Aqua"))},
                     {QStringLiteral("Glassy"), themeAttributes(QStringLiteral("Glass"))}});
    m_host = std::make_unique<ThemeListHost>();
    m_host->window.move(40, 300);
    m_host->window.show();
    m_host->doThemesLoad();
    m_host->themesListSort();
}

void tst_ThemeBackdrop::cleanup()
{
    // The editor goes before the host it was opened from. If it is already gone, the QPointer
    // gives null and delete does nothing.
    delete m_editor.data();
    m_host.reset();
    // The grab function is static, so the one set by nullGrabKeepsThePicture() would otherwise
    // stay for the next test.
    wThemeMod::setScreenGrab({});
}

void tst_ThemeBackdrop::backdropIsTheScreensCorner()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QColor colour(200, 40, 160);
    SolidWindow solid(colour);
    // QRect::right() is left + width - 1, hence the + 1. On a screen 1920 wide, right() is 1919
    // and the window covers columns 1420 to 1919.
    solid.setGeometry(screen.right() + 1 - 500, screen.top(), 500, 250);
    solid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&solid));
    m_editor = openEditor(*m_host, -1);
    m_editor->move(40, 260); // away from the captured corner
    QSignalSpy built(m_editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->iwExample->pixmap().isNull(), 20000);
    const QImage backdrop = m_editor->iwExample->pixmap().toImage();
    QCOMPARE(backdrop.size(), QSize(420, 161));
    QCOMPARE(QColor(backdrop.pixel(0, 0)), QColor(128, 128, 128));
    // (419, 160) is the last pixel of a 420 by 161 picture: two opposite corners show the grey
    // edge, the middle shows the solid window.
    QCOMPARE(QColor(backdrop.pixel(419, 160)), QColor(128, 128, 128));
    QCOMPARE(QColor(backdrop.pixel(210, 80)), colour);
}

void tst_ThemeBackdrop::nullGrabKeepsThePicture()
{
    m_editor = openEditor(*m_host, -1);
    QSignalSpy built(m_editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_editor->iwExample->pixmap().isNull(), 20000);
    // The cache key changes when a pixmap is replaced or altered, so an equal key later means the
    // very same picture.
    const qint64 before = m_editor->iwExample->pixmap().cacheKey();
    wThemeMod::setScreenGrab([](const QRect &) { return QPixmap(); });
    built.clear();
    m_editor->tpPrefs->setCurrentIndex(1); // another page takes the screen again
    QVERIFY(built.wait(20000));
    QCOMPARE(m_editor->iwExample->pixmap().cacheKey(), before);
    QVERIFY(m_editor->cvExample->isVisible());
}

void tst_ThemeBackdrop::look_data()
{
    QTest::addColumn<QString>("theme"); // "" = a new one
    QTest::newRow("new") << "";
    QTest::newRow("aqua") << "Aqua blue";
    QTest::newRow("glass") << "Glassy";
}

// Pictures of the three pages on the real screen, for a person to look at (QUILLET_SHOT_DIR).
void tst_ThemeBackdrop::look()
{
    QFETCH(QString, theme);
    m_editor = theme.isEmpty() ? openEditor(*m_host, -1) : openTheme(*m_host, theme);
    m_editor->move(20, 20);
    QSignalSpy built(m_editor, &wThemeMod::exampleBuilt);
    QVERIFY(built.wait(20000));
    const QString folder = qEnvironmentVariable("QUILLET_SHOT_DIR");
    for (int page = 0; page < 3; ++page) {
        m_editor->tpPrefs->setCurrentIndex(page);
        QVERIFY(built.wait(20000));
        QVERIFY(m_editor->cvExample->isVisible());
        // Without a folder the loop still checks that the example shows on each page.
        if (folder.isEmpty())
            continue;
        m_editor->repaint(); // drawn before the picture is taken
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(m_editor->winId());
        // "Aqua blue" on page 1 becomes theme-aqua-1.png.
        QVERIFY(shot.save(
            folder + QStringLiteral("/theme-%1-%2.png")
                         .arg(theme.isEmpty() ? QStringLiteral("new") : theme.section(u' ', 0, 0).toLower())
                         .arg(page)));
    }
}

QUILLET_TEST_MAIN(tst_ThemeBackdrop)
#include "tst_themebackdrop.moc"

#include "QuilletTest.h"
#include "RungNotes.h"
#include "TestX11.h"
#include "X11Stacking.h"

#include "account/wServerConfig.h"
#include "app/App.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gWindow.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/wNote.h"
#include "notes/window/wNoteConfirm.h"
#include "send/wSendNote.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"

#include <xcb/xcb.h>
#ifdef QUILLET_TEST_XCB_RANDR
#include <xcb/randr.h>
#endif

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <signal.h>

using namespace QuilletTest;

namespace {

// The program on an X server with a window manager (tests/support/with-openbox.sh), as on a desktop.
const bool onX11 = useTestX11();
const bool managed = onX11 && qEnvironmentVariableIsSet("QUILLET_WINDOW_MANAGER");

QString prefsPath()
{
    return gPreferences::gPrefDataFolder() + "/QuilletPrefs";
}

QString notesPath()
{
    return home().documentsFolder() + "/Quillets";
}

// The Show menu's item of that name, or the category item of that text.
QAction *showItem(const QString &name)
{
    MenuEN *bar = MenuEN::instance();
    QAction *item = bar->item(name);
    for (int i = 1; !item && i <= bar->categoryItemCount(); ++i) {
        if (bar->categoryItem(i) && bar->categoryItem(i)->text() == name)
            item = bar->categoryItem(i);
    }
    return item;
}

// The window that has the keyboard focus on the X server (a key typed now goes there).
xcb_window_t focusOnTheServer()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

// Counts the key presses that reach each window.
class KeyCount final : public QObject
{
public:
    KeyCount() { qApp->installEventFilter(this); }
    ~KeyCount() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(KeyCount)
    int at(const QWidget *window) const { return m_presses.value(window); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            ++m_presses[static_cast<QWidget *>(watched)->window()];
        return false;
    }

private:
    QHash<const QWidget *, int> m_presses;
};

// Where the X server has the window's top-left corner, in root coordinates.
QPoint onScreen(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!reply)
        return {-1, -1};
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

QPoint recordPlace(const NoteWindowBase *window)
{
    const QStringList fields = window->Note->Coordinates.split(QLatin1Char(','));
    return {fields.value(0).toInt(), fields.value(1).toInt()};
}

// The window manager's frame around the window, as the X server has it, in root coordinates.
QRect frameOnScreen(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, xcb_window_t(window->winId()),
                                                atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
                               nullptr);
    int left = 0, right = 0, top = 0, bottom = 0;
    if (reply && reply->value_len == 4) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        left = int(v[0]);
        right = int(v[1]);
        top = int(v[2]);
        bottom = int(v[3]);
    }
    std::free(reply);
    return QRect(onScreen(window), window->size()).adjusted(-left, -top, right, bottom);
}

// A returning user's preferences and one Free layer over the whole screen for the given categories,
// so every note stands where its record says.
void writeFreeLayerData(const QStringList &categories)
{
    gPreferences::gPrefNewRun();
    writeBytes(prefsPath(), "<preferences><menubariconshow>False</menubariconshow><noteshow>##1##</noteshow>"
                            "<localpath>" +
                                notesPath().toUtf8() + "</localpath></preferences>");
    writeBytes(gPreferences::gPrefDataFolder() + "/QuilletLayers",
               "<layers><layer description=\"Free\" screen=\"0\" type=\"3\" sort=\"0\" coordleft=\"0\" "
               "coordtop=\"0\" "
               "coordwidth=\"1280\" coordheight=\"800\" betweenhor=\"0\" betweenver=\"0\" "
               "sortfilltype=\"V\"/></layers>");
    QByteArray list = "<root><categories>";
    for (const QString &category : categories)
        list += "<category name=\"" + category.toUtf8() + "\" layer=\"Free\"/>";
    writeBytes(gPreferences::gPrefDataFolder() + "/QuilletCategories", list + "</categories></root>");
}

// A panel along the bottom of the screen, as a tray bar is: a dock window whose strut the window
// manager takes out of the available area.
class BottomPanel
{
public:
    explicit BottomPanel(int height)
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_c = x11->connection();
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const int width = screen->width_in_pixels;
        const int top = screen->height_in_pixels - height;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, int16_t(top), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        const xcb_atom_t dockType = atom(m_c, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom(m_c, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dockType);
        const uint32_t strut[4] = {0, 0, 0, uint32_t(height)};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom(m_c, "_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, 4, strut);
        const uint32_t partial[12] = {0, 0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, 0, uint32_t(width - 1)};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom(m_c, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, partial);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
    }
    ~BottomPanel()
    {
        xcb_destroy_window(m_c, m_window);
        xcb_flush(m_c);
    }
    Q_DISABLE_COPY_MOVE(BottomPanel)

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

#ifdef QUILLET_TEST_XCB_RANDR
// The X server's screen made another size through RandR, as a laptop's screen is when it is undocked
// from a larger one. Xvfb keeps a mode made by a client only while that client is connected, so this
// program makes them on its own connection, once: one object for the program (instance()).
class ScreenSize
{
public:
    static ScreenSize &instance()
    {
        static ScreenSize size;
        return size;
    }
    Q_DISABLE_COPY_MOVE(ScreenSize)

    QSize original() const { return m_original; }

    // Whether the X server took the size: the screen and its one output that size.
    bool set(const QSize &size)
    {
        if (!m_modes.contains(m_original))
            return false;
        if (!m_modes.contains(size)) {
            const QByteArray name =
                QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            xcb_randr_mode_info_t info{};
            info.width = uint16_t(size.width());
            info.height = uint16_t(size.height());
            info.dot_clock = 60u * uint32_t(size.width()) * uint32_t(size.height());
            info.hsync_start = info.hsync_end = info.htotal = info.width;
            info.vsync_start = info.vsync_end = info.vtotal = info.height;
            info.name_len = uint16_t(name.size());
            xcb_randr_create_mode_reply_t *made = xcb_randr_create_mode_reply(
                m_c, xcb_randr_create_mode(m_c, m_root, info, uint32_t(name.size()), name.constData()),
                nullptr);
            if (!made)
                return false;
            m_modes.insert(size, made->mode);
            std::free(made);
            xcb_randr_add_output_mode(m_c, m_output, m_modes.value(size));
        }
        // The output's picture always fits the screen: a smaller one before the screen shrinks,
        // a larger one after it grew.
        const QSize now = current();
        if (size.width() > now.width() || size.height() > now.height())
            screenSize(size);
        const bool set = crtcMode(m_modes.value(size));
        if (size.width() < now.width() || size.height() < now.height())
            screenSize(size);
        return set && current() == size;
    }

private:
    ScreenSize()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_c = x11->connection();
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_original = QSize(screen->width_in_pixels, screen->height_in_pixels);
        m_mm = QSizeF(double(screen->width_in_millimeters) / m_original.width(),
                      double(screen->height_in_millimeters) / m_original.height());
        xcb_randr_get_screen_resources_reply_t *resources =
            xcb_randr_get_screen_resources_reply(m_c, xcb_randr_get_screen_resources(m_c, m_root), nullptr);
        if (!resources)
            return;
        if (xcb_randr_get_screen_resources_crtcs_length(resources) > 0 &&
            xcb_randr_get_screen_resources_outputs_length(resources) > 0) {
            m_crtc = xcb_randr_get_screen_resources_crtcs(resources)[0];
            m_output = xcb_randr_get_screen_resources_outputs(resources)[0];
            xcb_randr_get_crtc_info_reply_t *crtc = xcb_randr_get_crtc_info_reply(
                m_c, xcb_randr_get_crtc_info(m_c, m_crtc, resources->config_timestamp), nullptr);
            if (crtc)
                m_modes.insert(m_original, crtc->mode);
            std::free(crtc);
        }
        std::free(resources);
    }

    QSize current() const
    {
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, m_root), nullptr);
        const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
        std::free(geometry);
        return size;
    }
    void screenSize(const QSize &size)
    {
        xcb_randr_set_screen_size(m_c, m_root, uint16_t(size.width()), uint16_t(size.height()),
                                  uint32_t(size.width() * m_mm.width()),
                                  uint32_t(size.height() * m_mm.height()));
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); // in before the next
    }
    bool crtcMode(xcb_randr_mode_t mode)
    {
        xcb_randr_get_screen_resources_reply_t *resources =
            xcb_randr_get_screen_resources_reply(m_c, xcb_randr_get_screen_resources(m_c, m_root), nullptr);
        if (!resources)
            return false;
        xcb_randr_set_crtc_config_reply_t *reply = xcb_randr_set_crtc_config_reply(
            m_c,
            xcb_randr_set_crtc_config(m_c, m_crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, mode,
                                      XCB_RANDR_ROTATION_ROTATE_0, 1, &m_output),
            nullptr);
        const bool done = reply && reply->status == XCB_RANDR_SET_CONFIG_SUCCESS;
        std::free(reply);
        std::free(resources);
        return done;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_randr_crtc_t m_crtc = XCB_NONE;
    xcb_randr_output_t m_output = XCB_NONE;
    QSize m_original;
    QSizeF m_mm; // millimetres a pixel
    QHash<QSize, xcb_randr_mode_t> m_modes;
};
#endif

// The window manager held for a moment, as a busy machine holds it: what the program asks of it
// meanwhile waits, while its reports of what it carried out before reach the program on their own.
// On a connection of its own, so that waiting for the window manager runs none of the program's
// event loop.
class HeldWindowManager
{
public:
    HeldWindowManager()
        : m_pid(qEnvironmentVariableIntValue("QUILLET_WINDOW_MANAGER_PID")),
          m_c(xcb_connect(qgetenv("QUILLET_X11_DISPLAY").constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_sync = std::make_unique<WindowManagerSync>(m_c);
    }
    ~HeldWindowManager()
    {
        release();
        m_sync.reset();
        xcb_disconnect(m_c);
    }
    Q_DISABLE_COPY_MOVE(HeldWindowManager)

    bool usable() const { return m_pid > 0 && m_sync; }

    // Whether the window manager carried out what the program asked of it so far, within 5 s: it
    // answers a question asked after them (it takes its events in turn).
    bool carriedOut()
    {
        xcb_connection_t *program = x11Connection();
        // The program's requests reach the X server before the question.
        std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
        m_sync->ask();
        return m_sync->waitForAnswer(5000);
    }
    bool hold()
    {
        if (!m_held)
            m_held = kill(pid_t(m_pid), SIGSTOP) == 0;
        return m_held;
    }
    void release()
    {
        if (m_held)
            kill(pid_t(m_pid), SIGCONT);
        m_held = false;
    }

private:
    int m_pid = 0;
    xcb_connection_t *m_c = nullptr;
    std::unique_ptr<WindowManagerSync> m_sync;
    bool m_held = false;
};

// Starts the program on the notes file written, which holds one note: its window, or none.
wNote *startWithOneNote()
{
    App::instance()->Event_Open();
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    if (!App::instance()->ProgramStarted || windows.size() != 1)
        return nullptr;
    return qobject_cast<wNote *>(windows.first().data());
}

// The places the window system reported a window at (its spontaneous moves).
class ReportedPlaces : public QObject
{
public:
    explicit ReportedPlaces(QWidget *window) { window->installEventFilter(this); }
    bool contains(const QPoint &at) const { return m_places.contains(at); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move && event->spontaneous())
            m_places << static_cast<QMoveEvent *>(event)->pos();
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPoint> m_places;
};

} // namespace

class tst_WindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void filtersKeepPlaces_data();
    void filtersKeepPlaces();
    void filtersKeepTheFocusShown_data();
    void filtersKeepTheFocusShown();
    void sheetFrameStaysOnTheScreen_data();
    void sheetFrameStaysOnTheScreen();
    void screenChangeKeepsPlaces_data();
    void screenChangeKeepsPlaces();
    void windowsOpenWhereTheyWere_data();
    void windowsOpenWhereTheyWere();
    void rungNotesGoToTheirLayer_data();
    void rungNotesGoToTheirLayer();
    void lateReportsOfOwnMoves_data();
    void lateReportsOfOwnMoves();
};

void tst_WindowManager::initTestCase()
{
    if (!managed)
        QSKIP("needs an X server with a window manager (tests/support/with-openbox.sh)");
    gSND::gSNDSetPlayer([](const gSND::Sound &) {});
}

void tst_WindowManager::cleanup()
{
    // The shut-down leaves the note windows to the process; the next start-up must not see them.
    // A note's sheet is a window of its own and goes with its note.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget> &window : std::as_const(windows)) {
        if (window && window->property(zOrovGlobals::kLeftToTheProcess).toBool())
            delete window.data();
    }
}

void tst_WindowManager::filtersKeepPlaces_data()
{
    QTest::addColumn<QStringList>("steps"); // Show items in turn; a plain name is a category

    QTest::newRow("none") << QStringList{"miShowNotesNone", "miShowNotesAll"};
    QTest::newRow("new") << QStringList{"miShowNotesNew", "miShowNotesAll"};
    QTest::newRow("alarm") << QStringList{"miShowNotesAlarm", "miShowNotesAll"};
    QTest::newRow("category") << QStringList{"Work", "miShowNotesAll"};
    QTest::newRow("none-twice") << QStringList{"miShowNotesNone", "miShowNotesAll", "miShowNotesNone",
                                               "miShowNotesAll"};
}

// A show filter changes which notes are visible, never where one stands: after each step every
// window stands at its record's place, on the screen as in the program, and quitting writes the
// notes file as it was.
void tst_WindowManager::filtersKeepPlaces()
{
    QFETCH(QStringList, steps);

    // One free layer for both categories: the notes stand where their records say.
    writeFreeLayerData({"Default", "Work"});
    const struct
    {
        const char *category;
        int left, top;
        const char *more;
    } notes[] = {{"Default", 60, 80, "isnew=\"True\""},
                 {"Work", 400, 80, ""},
                 {"Default", 740, 80, "alarmactive=\"True\" alarmdate=\"2001-01-01 00:00:00\""},
                 {"Work", 60, 400, "isnew=\"True\""},
                 {"Default", 400, 400, ""},
                 {"Work", 1080, 600, ""}};
    QByteArray file = "<root><notes>";
    int id = 0;
    for (const auto &note : notes) {
        ++id;
        file +=
            QStringLiteral(
                "<note id=\"30000000000%1\" message=\"%2\" theme=\"Default\" category=\"%3\" from=\"Anna\" "
                "origin=\"H\" coordinates=\"%4,%5,180,0\" %6/>")
                .arg(id)
                .arg(QString::fromLatin1(QByteArray("note " + QByteArray::number(id)).toBase64()),
                     QLatin1String(note.category))
                .arg(note.left)
                .arg(note.top)
                .arg(QLatin1String(note.more))
                .toUtf8();
    }
    writeBytes(notesPath(), file + "</notes></root>");

    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    WindowManagerSync sync;
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), qsizetype(std::size(notes)));
    sync.ask();
    QTRY_VERIFY(sync.answered());
    for (int i = 0; i < windows.size(); ++i)
        QCOMPARE(windows.at(i)->pos(), QPoint(notes[i].left, notes[i].top));
    zOrovGlobals::zOrovSaveAll();
    const QByteArray before = readBytes(notesPath());

    for (const QString &step : steps) {
        QAction *item = showItem(step);
        QVERIFY2(item, qPrintable(step));
        item->trigger();
        sync.ask();
        QTRY_VERIFY(sync.answered());
        int shown = 0;
        for (int i = 0; i < windows.size(); ++i) {
            NoteWindowBase *window = windows.at(i);
            QVERIFY(window);
            const QPoint place(notes[i].left, notes[i].top);
            // Where the window stands on the screen now, and what the program has made of it.
            if (window->isVisible()) {
                ++shown;
                QCOMPARE(onScreen(window), place);
                QTRY_COMPARE(window->pos(), place);
            }
            QCOMPARE(window->pos(), place);
            QCOMPARE(recordPlace(window), place);
        }
        QVERIFY2(step == "miShowNotesAll" ? shown == windows.size() : shown < windows.size(),
                 qPrintable(step));
    }
    QCOMPARE(gPreferences::gPref().NoteShow, QStringLiteral("##1##"));

    App::instance()->doQuit();
    QCOMPARE(withoutVersionNames(readBytes(notesPath())), withoutVersionNames(before));
}

void tst_WindowManager::filtersKeepTheFocusShown_data()
{
    QTest::addColumn<int>("focused"); // the note the user clicked last
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("keeps"); // the note with the focus after them (-1: any that shows)
    // Notes 0 and 3 are new, 1 and 3 are "Work".
    QTest::newRow("new-hides-the-focused-note") << 1 << QStringList{"miShowNotesNew"} << -1;
    QTest::newRow("category-hides-the-focused-note") << 1 << QStringList{"Default"} << -1;
    QTest::newRow("new-keeps-a-new-focused-note") << 0 << QStringList{"miShowNotesNew"} << 0;
    // The notes that come to show take the focus from no one.
    QTest::newRow("all-keeps-the-focused-note") << 3 << QStringList{"miShowNotesNew", "miShowNotesAll"} << 3;
}

// A show filter that hides the note with the keyboard focus hands the focus to a note that shows,
// so a key typed next reaches a window on the screen; the notes that come to show take it from no
// one.
void tst_WindowManager::filtersKeepTheFocusShown()
{
    QFETCH(int, focused);
    QFETCH(QStringList, steps);
    QFETCH(int, keeps);
    writeFreeLayerData({"Default", "Work"});
    QByteArray file = "<root><notes>";
    const char *const categories[] = {"Default", "Work", "Default", "Work"};
    for (int i = 0; i < 4; ++i)
        file += QStringLiteral("<note id=\"4000000000%1\" message=\"%2\" theme=\"Default\" category=\"%3\" "
                               "from=\"Anna\" origin=\"H\" coordinates=\"%4,%5,180,0\" isnew=\"%6\"/>")
                    .arg(i + 1)
                    .arg(QString::fromLatin1(QByteArray("note " + QByteArray::number(i)).toBase64()),
                         QLatin1String(categories[i]))
                    .arg(60 + 300 * i)
                    .arg(120)
                    .arg(i == 0 || i == 3 ? "True" : "False")
                    .toUtf8();
    writeBytes(notesPath(), file + "</notes></root>");
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), 4);
    WindowManagerSync sync;
    sync.ask();
    QTRY_VERIFY(sync.answered());
    // The user picks the note (as from a task list: the window manager's own activation). The first
    // activation of a program the window manager has not focused yet brings the program forward
    // (openbox focuses its latest window); the next one picks the note.
    const auto pick = [&windows, focused] {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                        QString::number(windows.at(focused)->winId())});
    };
    QVERIFY(pick());
    QTRY_VERIFY(qobject_cast<NoteWindowBase *>(QApplication::activeWindow()));
    QVERIFY(pick());
    QTRY_COMPARE(QApplication::activeWindow(), windows.at(focused).data());
    QTRY_COMPARE(focusOnTheServer(), xcb_window_t(windows.at(focused)->winId()));

    for (const QString &step : steps) {
        QAction *item = showItem(step);
        QVERIFY2(item, qPrintable(step));
        item->trigger();
        sync.ask();
        QTRY_VERIFY(sync.answered());
    }
    const auto holder = [&windows]() -> QWidget * {
        for (const QPointer<NoteWindowBase> &window : windows) {
            if (window && window->isVisible() && focusOnTheServer() == xcb_window_t(window->winId()))
                return window;
        }
        return nullptr;
    };
    QTRY_VERIFY(holder());
    QWidget *note = holder();
    if (keeps >= 0)
        QCOMPARE(note, windows.at(keeps).data());
    QTRY_COMPARE(QApplication::activeWindow(), note);
    // A key typed now reaches it.
    KeyCount keys;
    QVERIFY(xdotoolKey(QStringLiteral("shift")));
    QTRY_VERIFY(keys.at(note) > 0);
    App::instance()->doQuit();
}

void tst_WindowManager::sheetFrameStaysOnTheScreen_data()
{
    QTest::addColumn<QPoint>("place"); // the note's top-left corner
    QTest::addColumn<int>("panel");    // height of a panel along the bottom (0: none)
    QTest::newRow("near-the-bottom") << QPoint(500, 700) << 0;
    QTest::newRow("bottom-right-corner") << QPoint(1090, 740) << 0;
    QTest::newRow("mid-screen") << QPoint(500, 300) << 0;
    QTest::newRow("near-the-bottom-above-a-panel") << QPoint(500, 700) << 40;
    QTest::newRow("bottom-right-corner-above-a-panel") << QPoint(1090, 700) << 40;
}

// The delete question over a note anywhere lies on the screen with the window manager's frame.
void tst_WindowManager::sheetFrameStaysOnTheScreen()
{
    QFETCH(QPoint, place);
    QFETCH(int, panel);
    std::unique_ptr<BottomPanel> dock;
    if (panel > 0) {
        dock = std::make_unique<BottomPanel>(panel);
        const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
        QTRY_COMPARE(QGuiApplication::primaryScreen()->availableGeometry().bottom(),
                     screenHeight - panel - 1);
    }
    writeFreeLayerData({"Default"});
    writeBytes(notesPath(),
               QStringLiteral("<root><notes><note id=\"300000000009\" message=\"%1\" theme=\"Default\" "
                              "category=\"Default\" from=\"Anna\" origin=\"H\" coordinates=\"%2,%3,180,0\"/>"
                              "</notes></root>")
                   .arg(QString::fromLatin1(QByteArray("near the edge").toBase64()))
                   .arg(place.x())
                   .arg(place.y())
                   .toUtf8());
    wNote *note = startWithOneNote();
    QVERIFY(note);
    WindowManagerSync sync;
    sync.ask();
    QTRY_VERIFY(sync.answered());

    note->DoAsk2Delete();
    auto *sheet = note->findChild<wNoteConfirm *>();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    sync.ask();
    QTRY_VERIFY(sync.answered());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Framed by the window manager, then moved in once the frame is known.
    QTRY_VERIFY(frameOnScreen(sheet).size() != sheet->size());
    QTRY_VERIFY2(area.contains(frameOnScreen(sheet)), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(frameOnScreen(sheet).x())
                                                                     .arg(frameOnScreen(sheet).y())
                                                                     .arg(frameOnScreen(sheet).width())
                                                                     .arg(frameOnScreen(sheet).height())));
    sheet->reject();
    App::instance()->doQuit();
}

void tst_WindowManager::screenChangeKeepsPlaces_data()
{
    QTest::addColumn<bool>("back"); // the screen has its size again before the quit
    QTest::newRow("smaller-and-back") << true;
    QTest::newRow("quit-on-the-smaller") << false;
}

// Free notes near the edges of the screen, which goes smaller while the program runs (the window
// manager moves the windows that leave it) and, in one row, back: the notes show on the smaller
// screen, come back to their places on the larger one, and the notes file keeps their places. Only
// the note the user moved meanwhile stores its new place.
void tst_WindowManager::screenChangeKeepsPlaces()
{
#ifndef QUILLET_TEST_XCB_RANDR
    QSKIP("needs xcb-randr (libxcb-randr0-dev) to change the screen's size");
#else
    QFETCH(bool, back);
    ScreenSize &size = ScreenSize::instance();
    const QSize large = size.original();
    const auto restore = qScopeGuard([&size, large] { size.set(large); });
    // The size a row before gave back reaches the program.
    QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry().size(), large);
    const QSize small(1024, 700);
    QVERIFY2(large.width() >= small.width() + 200 && large.height() >= small.height() + 100,
             "the test's screen must be at least 1224 x 800");
    writeFreeLayerData({"Default"});
    // Left near the bottom right corner, the right edge and the bottom edge; the last one is moved.
    const QList<QPoint> places{{large.width() - 199, large.height() - 140},
                               {large.width() - 300, 100},
                               {100, large.height() - 150},
                               {400, 300}};
    QByteArray file = "<root><notes>";
    for (int i = 0; i < places.size(); ++i)
        file +=
            QStringLiteral("<note id=\"30000000002%1\" message=\"%2\" theme=\"Default\" category=\"Default\" "
                           "from=\"Anna\" origin=\"H\" coordinates=\"%3,%4,180,0\"/>")
                .arg(i)
                .arg(QString::fromLatin1(QByteArray("note " + QByteArray::number(i)).toBase64()))
                .arg(places.at(i).x())
                .arg(places.at(i).y())
                .toUtf8();
    writeBytes(notesPath(), file + "</notes></root>");
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), places.size());
    WindowManagerSync sync;
    sync.ask();
    QTRY_VERIFY(sync.answered());
    for (int i = 0; i < windows.size(); ++i)
        QCOMPARE(windows.at(i)->pos(), places.at(i));

    QVERIFY2(size.set(small), "the X server did not take the smaller size");
    QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry().size(), small);
    const auto allInside = [&windows] {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        for (const QPointer<NoteWindowBase> &window : windows) {
            if (!window || !area.contains(QRect(onScreen(window), window->size())) ||
                !area.contains(window->geometry()))
                return false;
        }
        return true;
    };
    QTRY_VERIFY(allInside());
    sync.ask();
    QTRY_VERIFY(sync.answered());
    QVERIFY(allInside());
    for (int i = 0; i < windows.size(); ++i)
        QCOMPARE(recordPlace(windows.at(i)), places.at(i));

    // The user's own move by keyboard is the one place that changes.
    auto *moved = qobject_cast<wNote *>(windows.last().data());
    QVERIFY(moved);
    QVERIFY(moved->Event_KeyDown(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier));
    const QPoint movedTo = places.last() + QPoint(0, 10);
    QTRY_COMPARE(moved->pos(), movedTo);
    QTRY_COMPARE(recordPlace(moved), movedTo);
    zOrovGlobals::zOrovPosition(false);
    zOrovGlobals::zOrovSave();
    for (int i = 0; i + 1 < windows.size(); ++i)
        QCOMPARE(recordPlace(windows.at(i)), places.at(i));

    if (back) {
        QVERIFY2(size.set(large), "the X server did not take the larger size again");
        QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry().size(), large);
        for (int i = 0; i + 1 < windows.size(); ++i)
            QTRY_COMPARE(windows.at(i)->pos(), places.at(i));
        sync.ask();
        QTRY_VERIFY(sync.answered());
        for (int i = 0; i + 1 < windows.size(); ++i) {
            QTRY_COMPARE(onScreen(windows.at(i)), places.at(i));
            QCOMPARE(windows.at(i)->pos(), places.at(i));
        }
        QCOMPARE(moved->pos(), movedTo);
    }
    App::instance()->doQuit();
    const QString text = QString::fromUtf8(readBytes(notesPath()));
    for (int i = 0; i < places.size(); ++i) {
        const QPoint kept = i + 1 < places.size() ? places.at(i) : movedTo;
        QVERIFY2(text.contains(QStringLiteral("coordinates=\"%1,%2,").arg(kept.x()).arg(kept.y())),
                 qPrintable(QStringLiteral("%1,%2 in %3").arg(kept.x()).arg(kept.y()).arg(text)));
    }
#endif
}

void tst_WindowManager::windowsOpenWhereTheyWere_data()
{
    QTest::addColumn<QString>("window"); // "server", or a send window: "send", "reply"
    QTest::addColumn<int>("together");   // windows open at once
    QTest::newRow("server") << "server" << 1;
    QTest::newRow("send-two-at-a-time") << "send" << 2;
    QTest::newRow("reply-two-at-a-time") << "reply" << 2;
}

// Opened again and again and closed without a move of the user's, the Server window and the send
// windows open where they did the first time, whole on the available area with the window manager's
// title bar, and the frame remembered for them stays as it was: neither the window manager's frame
// nor the cascade of windows open together walks them down the screen.
void tst_WindowManager::windowsOpenWhereTheyWere()
{
    QFETCH(QString, window);
    QFETCH(int, together);
    writeFreeLayerData({"Default"});
    writeBytes(notesPath(), "<root><notes/></root>");
    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    const QString key =
        window == QLatin1String("server") ? QStringLiteral("serverconfig") : QStringLiteral("sendnote");
    QWidget earlier;
    earlier.setGeometry(200, 150, 640, 560);
    gWindow::gWinCoordSet(key, &earlier);
    const auto remembered = [&key] {
        return gWindow::gWinCoord().value(gWindow::gWinCoordName().indexOf(key));
    };
    const QString before = remembered();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    WindowManagerSync sync;
    QList<QRect> first;
    for (int round = 0; round < 6; ++round) {
        QList<QPointer<QWidget>> open;
        for (int i = 0; i < together; ++i) {
            QWidget *w = nullptr;
            if (window == QLatin1String("server")) {
                ConnectionPoints::points().showServerConfig();
                w = wServerConfig::openInstance();
            } else if (window == QLatin1String("send")) {
                w = wSendNote::open({}, {}, {}, {}, 0);
            } else {
                w = wSendNote::open(QStringLiteral("bob"), QStringLiteral("H"), QStringLiteral("Re: hi"), {},
                                    1);
            }
            QVERIFY(w);
            QVERIFY(QTest::qWaitForWindowExposed(w));
            sync.ask();
            QTRY_VERIFY(sync.answered());
            QTRY_VERIFY(frameOnScreen(w).size() != w->size()); // framed by the window manager
            const QRect shown(onScreen(w), w->size());
            const QRect framed = frameOnScreen(w);
            const QString where = QStringLiteral("round %1, window %2: %3,%4 %5x%6 in a frame from %7,%8")
                                      .arg(round)
                                      .arg(i)
                                      .arg(shown.x())
                                      .arg(shown.y())
                                      .arg(shown.width())
                                      .arg(shown.height())
                                      .arg(framed.x())
                                      .arg(framed.y());
            QVERIFY2(area.contains(shown) && framed.top() >= area.top(), qPrintable(where));
            if (round == 0)
                first << shown;
            else
                QVERIFY2(shown == first.at(i), qPrintable(where));
            open << w;
        }
        for (const QPointer<QWidget> &w : std::as_const(open)) {
            if (auto *send = qobject_cast<wSendNote *>(w.data()))
                send->efNote->clear();
            w->close();
        }
        QTRY_VERIFY(
            std::all_of(open.begin(), open.end(), [](const QPointer<QWidget> &w) { return w.isNull(); }));
        QCOMPARE(remembered(), before);
    }
    App::instance()->doQuit();
}

void tst_WindowManager::rungNotesGoToTheirLayer_data()
{
    QTest::addColumn<int>("animation"); // 2 shakes, 4 points
    QTest::newRow("shake") << 2;
    QTest::newRow("pointing") << 4;
}

// Alarms missed while the program was not running ring together at the start and switch their
// notes to a category on a layer of its own: on the X server as in the program, every rung note
// stands in that layer's area on a spot of its own, and quitting writes it there.
void tst_WindowManager::rungNotesGoToTheirLayer()
{
    QFETCH(int, animation);
    gPreferences::gPrefNewRun();
    writeBytes(prefsPath(), "<preferences><menubariconshow>False</menubariconshow><noteshow>##1##</noteshow>"
                            "<localpath>" +
                                notesPath().toUtf8() + "</localpath></preferences>");
    const QRect defaultArea(20, 40, 600, 700);
    const QRect rangArea(660, 40, 600, 700);
    QByteArray layers = "<layers>";
    for (const auto &[name, area] : {std::pair{"Default", defaultArea}, std::pair{"Rang", rangArea}})
        layers +=
            QStringLiteral("<layer description=\"%1\" screen=\"0\" type=\"1\" sort=\"0\" coordleft=\"%2\" "
                           "coordtop=\"%3\" coordwidth=\"%4\" coordheight=\"%5\" betweenhor=\"5\" "
                           "betweenver=\"5\" sortfilltype=\"H\"/>")
                .arg(QLatin1String(name))
                .arg(area.left())
                .arg(area.top())
                .arg(area.width())
                .arg(area.height())
                .toUtf8();
    writeBytes(gPreferences::gPrefDataFolder() + "/QuilletLayers", layers + "</layers>");
    writeBytes(gPreferences::gPrefDataFolder() + "/QuilletCategories",
               "<root><categories><category name=\"Default\" layer=\"Default\"/>"
               "<category name=\"Rang\" layer=\"Rang\"/></categories></root>");
    const int notes = 30;
    const int due = 25;
    QByteArray file = "<root><notes>";
    for (int i = 0; i < notes; ++i)
        file += QStringLiteral("<note id=\"%1\" message=\"%2\" theme=\"Default\" category=\"Default\" "
                               "from=\"Anna\" origin=\"H\" coordinates=\"0,0,100,0\" alarmactive=\"True\" "
                               "alarmcategory=\"Rang\" alarmsound=\"Built-in\" alarmanimation=\"%3\" "
                               "alarmdate=\"%4\"/>")
                    .arg(31000000000LL + i)
                    .arg(QString::fromLatin1(QByteArray::number(i).toBase64()))
                    .arg(animation)
                    .arg(QLatin1String(i < due ? "2001-01-01 00:00:00" : "2999-01-01 00:00:00"))
                    .toUtf8();
    writeBytes(notesPath(), file + "</notes></root>");

    App::instance()->Event_Open();
    QVERIFY(App::instance()->ProgramStarted);
    const QList<QPointer<NoteWindowBase>> windows = zOrovGlobals::zOrovWindows();
    QCOMPARE(windows.size(), qsizetype(notes));
    QTRY_COMPARE_WITH_TIMEOUT(notesOfCategory(windows, QStringLiteral("Rang")), qsizetype(due), 10000);
    const auto areaOf = [&](const QString &category) {
        return category == QLatin1String("Rang") ? rangArea : defaultArea;
    };
    QTRY_VERIFY_WITH_TIMEOUT(notesSettledInTheirAreas(windows, areaOf), 10000);
    WindowManagerSync sync;
    sync.ask();
    QTRY_VERIFY(sync.answered());
    QSet<QPoint> spots;
    QHash<QString, QPoint> places;
    for (const QPointer<NoteWindowBase> &window : windows) {
        QVERIFY(window);
        const QString id = window->Note->ID;
        const QRect area = window->Note->Category == QLatin1String("Rang") ? rangArea : defaultArea;
        QVERIFY2(area.contains(window->geometry()), qPrintable(id));
        QTRY_COMPARE(onScreen(window), window->pos());
        QVERIFY2(!spots.contains(window->pos()), qPrintable(id));
        spots.insert(window->pos());
        QCOMPARE(recordPlace(window), window->pos());
        places.insert(id, window->pos());
    }

    App::instance()->doQuit();
    const QByteArray saved = readBytes(notesPath());
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        const qsizetype at = saved.indexOf(QByteArray("id=\"" + it.key().toUtf8() + '"'));
        QVERIFY(at >= 0);
        const QByteArray element = saved.mid(at, saved.indexOf("/>", at) - at);
        QVERIFY2(element.contains(QByteArray("coordinates=\"" + QByteArray::number(it.value().x()) + ',' +
                                             QByteArray::number(it.value().y()) + ',')),
                 element.constData());
    }
}

void tst_WindowManager::lateReportsOfOwnMoves_data()
{
    // In turn: "move:x,y" the program puts the note there; "carried-out" the window manager carried
    // out every move (its reports wait for the program's event loop); "hold" and "release" the
    // window manager; "ring" the note's alarm rings and shakes it, "shaken" once the shake ended;
    // "heard:x,y" the window system's report there reaches the note; "settled" no move waits for the
    // window manager and the shake ended; "moved:x,y" another program moves the window there.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QPoint>("shown");  // where the window stands in the end, on the screen too
    QTest::addColumn<QPoint>("stored"); // the note's place in its record and in the notes file
    QTest::newRow("placed-twice-as-it-rings")
        << QStringList{"move:300,200", "carried-out",   "hold",   "move:700,400",
                       "ring",         "heard:300,200", "shaken", "release"}
        << QPoint(700, 400) << QPoint(700, 400);
    QTest::newRow("reported-late-then-rings")
        << QStringList{"move:300,200",  "carried-out", "hold",   "move:700,400",
                       "heard:300,200", "ring",        "shaken", "release"}
        << QPoint(700, 400) << QPoint(700, 400);
    QTest::newRow("placed-back-while-reported-late")
        << QStringList{"move:300,200",  "carried-out",  "hold",   "move:700,400",
                       "heard:300,200", "move:300,200", "release"}
        << QPoint(300, 200) << QPoint(300, 200);
    QTest::newRow("moved-by-another-program")
        << QStringList{"move:300,200", "move:700,400", "settled", "moved:500,500"} << QPoint(500, 500)
        << QPoint(700, 400);
}

// A window manager reports each move of the program's once it carried it out, and a busy one after
// the program moved the window on (notes placed twice in a moment, a shake's steps): the window stands
// where the program put it last, however late the reports come, and the record keeps that place. A
// move another program makes is the window system's own: the note shows there and keeps its place.
void tst_WindowManager::lateReportsOfOwnMoves()
{
    QFETCH(QStringList, steps);
    QFETCH(QPoint, shown);
    QFETCH(QPoint, stored);
    HeldWindowManager busy;
    QVERIFY2(busy.usable(), "needs openbox's process (tests/support/with-openbox.sh)");
    writeFreeLayerData({"Default"});
    writeBytes(notesPath(),
               QStringLiteral("<root><notes><note id=\"300000000031\" message=\"%1\" theme=\"Default\" "
                              "category=\"Default\" from=\"Anna\" origin=\"H\" coordinates=\"100,100,180,0\" "
                              "alarmanimation=\"2\"/></notes></root>")
                   .arg(QString::fromLatin1(QByteArray("reported late").toBase64()))
                   .toUtf8());
    wNote *note = startWithOneNote();
    QVERIFY(note);
    WindowManagerSync sync;
    const auto settle = [&] {
        sync.ask();
        QTRY_VERIFY(sync.answered());
        QTRY_VERIFY(!note->tmAlarmShake->isActive());
        QTRY_COMPARE(onScreen(note), note->pos());
    };
    settle();
    QCOMPARE(note->pos(), QPoint(100, 100));
    const ReportedPlaces reported(note);
    for (const QString &step : steps) {
        const QStringList numbers = step.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
        const QPoint at(numbers.value(0).toInt(), numbers.value(1).toInt());
        if (step.startsWith(QLatin1String("move:"))) {
            note->move(at);
            note->DoSavePos();
        } else if (step == QLatin1String("carried-out")) {
            QVERIFY(busy.carriedOut());
        } else if (step == QLatin1String("hold")) {
            QVERIFY(busy.hold());
        } else if (step == QLatin1String("release")) {
            busy.release();
        } else if (step == QLatin1String("ring")) {
            note->DoAlarm();
        } else if (step == QLatin1String("shaken")) {
            QTRY_VERIFY(!note->tmAlarmShake->isActive());
        } else if (step.startsWith(QLatin1String("heard:"))) {
            QTRY_VERIFY2(reported.contains(at), qPrintable(step));
        } else if (step == QLatin1String("settled")) {
            settle();
        } else {
            QVERIFY(xdotool({QStringLiteral("windowmove"), QString::number(note->winId()),
                             QString::number(at.x()), QString::number(at.y())}));
            QTRY_VERIFY2(reported.contains(at), qPrintable(step));
        }
    }
    settle();
    QCOMPARE(note->pos(), shown);
    QCOMPARE(recordPlace(note), stored);
    App::instance()->doQuit();
    QVERIFY(readBytes(notesPath())
                .contains(QByteArray("coordinates=\"" + QByteArray::number(stored.x()) + ',' +
                                     QByteArray::number(stored.y()) + ',')));
}

QUILLET_TEST_MAIN(tst_WindowManager)
#include "tst_windowmanager.moc"

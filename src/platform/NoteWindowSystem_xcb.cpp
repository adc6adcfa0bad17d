// X11: the compositor is the owner of the selection _NET_WM_CM_S<screen>; task bar and pager
// entries are dropped through _NET_WM_STATE.
#include "platform/NoteWindowSystem.h"

#include "platform/PlatformLog.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

int defaultScreen()
{
    // The screen number is the part after the dot of DISPLAY (":0.1"); 0 without one.
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    if (dot > colon && colon >= 0)
        return display.mid(dot + 1).toInt();
    return 0;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = defaultScreen(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    return screens.data ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The atoms the note windows use, interned once per connection in one round trip: asked per
// window they cost three round trips each.
struct Atoms
{
    xcb_connection_t *connection = nullptr;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t compositor = XCB_ATOM_NONE;
};

const Atoms &atoms(xcb_connection_t *c)
{
    static Atoms cached;
    if (cached.connection == c)
        return cached;
    const QByteArray names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                "_NET_WM_CM_S" + QByteArray::number(defaultScreen())};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(names[i].size()), names[i].constData());
    xcb_atom_t values[4];
    for (int i = 0; i < 4; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    cached = {c, values[0], values[1], values[2], values[3]};
    return cached;
}

// Qt reads _NET_WM_STATE back from the server at every change notice of it, a round trip each.
// Before the first map the state of a note window is the one written here and merged by Qt's own
// show, so the two notices those writes cause tell nothing new; they are dropped, which spares two
// round trips per window (a thousand notes at start-up: two thousand). Anything after the map,
// such as a window manager's change, reaches Qt as before.
class StateEchoes final : public QAbstractNativeEventFilter
{
public:
    static StateEchoes &instance()
    {
        static StateEchoes *echoes = [] {
            auto *filter = new StateEchoes;
            qGuiApp->installNativeEventFilter(filter);
            return filter;
        }();
        return *echoes;
    }

    void expect(xcb_window_t window, xcb_atom_t state) { m_pending.insert(window, Pending{state, 2}); }
    bool pending(xcb_window_t window) const { return m_pending.contains(window); }
    // A window put in its place in the stack before its map, at this geometry (native pixels):
    // the change notice of that restack tells Qt nothing, but Qt would ask where the window is
    // and what frame it has, four round trips per note at start-up.
    void expectRestack(xcb_window_t window, const QRect &geometry) { m_restacked.insert(window, geometry); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        if (m_pending.isEmpty() && m_restacked.isEmpty())
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            if (notify->event != notify->window)
                return false;
            const auto it = m_restacked.constFind(notify->window);
            if (it == m_restacked.cend())
                return false;
            const bool same = !(event->response_type & 0x80) &&
                              QRect(notify->x, notify->y, notify->width, notify->height) == *it;
            m_restacked.erase(it);
            return same;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            const auto it = m_pending.find(notify->window);
            if (it == m_pending.end() || notify->atom != it->state || notify->state != XCB_PROPERTY_NEW_VALUE)
                return false;
            if (--it->echoes == 0)
                m_pending.erase(it);
            return true;
        }
        case XCB_MAP_NOTIFY:
            m_pending.remove(reinterpret_cast<const xcb_map_notify_event_t *>(event)->window);
            return false;
        case XCB_DESTROY_NOTIFY:
            m_pending.remove(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
            m_restacked.remove(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
            return false;
        default: return false;
        }
    }

private:
    struct Pending
    {
        xcb_atom_t state = XCB_ATOM_NONE;
        int echoes = 0;
    };
    QHash<xcb_window_t, Pending> m_pending;
    QHash<xcb_window_t, QRect> m_restacked;
};

const char *const kMarked = "quilletOffTaskbar";

void setSkipState(xcb_connection_t *c, QWidget *window)
{
    const Atoms &a = atoms(c);
    if (a.state == XCB_ATOM_NONE)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    // A widget is visible from its show event on, its native window only once Qt has mapped it.
    const QWindow *handle = window->windowHandle();
    if (!handle || !handle->isVisible()) {
        // Before mapping the window manager reads the property itself; Qt merges its own states
        // into what it finds. Replaced, not appended: a window shown before may still hold it.
        StateEchoes &echoes = StateEchoes::instance();
        if (echoes.pending(id))
            return; // written for this showing already
        const xcb_atom_t hints[] = {a.skipTaskbar, a.skipPager};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, a.state, XCB_ATOM_ATOM, 32, 2, hints);
        echoes.expect(id, a.state);
        // Qt's show writes and flushes right after; a flush of our own would be a write per window.
        return;
    }
    {
        // A mapped window asks the window manager with a client message to the root window.
        const xcb_window_t root = rootWindow(c);
        if (root == XCB_WINDOW_NONE)
            return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = a.state;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = a.skipTaskbar;
        event.data.data32[2] = a.skipPager;
        event.data.data32[3] = 1; // from a normal application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(c);
}

// Sets the state at every showing, when the native window exists and is not mapped yet. A window
// manager drops _NET_WM_STATE when a window is withdrawn, so a note hidden (by a category filter,
// say) and shown again would otherwise come back in the task bar. Waiting for the first showing
// also keeps the native window from being made early, which would make every later move and
// resize a request of its own.
class EveryShow final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            if (xcb_connection_t *c = connection())
                setSkipState(c, static_cast<QWidget *>(watched));
        }
        return false;
    }
};

const char *const kFill = "quilletFillUntilPainted";

// Qt makes every window with no background (the X server leaves what lay beneath until the program
// paints). A window given a fill gets it as its background pixel when its native window exists and
// is not mapped yet, and no background again at its first paint, so later exposes do not flash the
// colour before Qt's picture; two requests, no round trip.
const char *const kPicture = "quilletPictureUntilPainted";

// The picture as the window's background: the X server draws it as it maps the window (a
// compositor shows it from then on), before the program paints. A picture of another size than the
// window's pixels is scaled to them.
void putPicture(xcb_connection_t *c, QWidget *window, const QImage &picture)
{
    const QWindow *handle = window->windowHandle();
    if (!handle || picture.isNull())
        return;
    const qreal ratio = handle->devicePixelRatio();
    const int w = qRound(handle->width() * ratio);
    const int h = qRound(handle->height() * ratio);
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
        return;
    // The window's depth as Qt chose its visual: 32 bits with alpha, else the screen's own.
    const bool alpha = handle->format().alphaBufferSize() > 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = defaultScreen(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    const uint8_t depth = alpha ? 32 : (screens.data ? screens.data->root_depth : 24);
    if (depth != 32 && depth != 24)
        return; // the image below is 32 bits a pixel
    QImage image = picture.size() == QSize(w, h) ? picture : picture.scaled(w, h);
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, id, uint16_t(w), uint16_t(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In as many requests as the server's request size asks.
    const qsizetype line = image.bytesPerLine();
    const qsizetype room = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rows = int(std::max<qsizetype>(1, room / line));
    for (int y = 0; y < h; y += rows) {
        const int n = std::min(rows, h - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(w), uint16_t(n), 0, int16_t(y), 0,
                      depth, uint32_t(line * n), image.constScanLine(y));
    }
    xcb_free_gc(c, gc);
    const uint32_t background = pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    xcb_free_pixmap(c, pixmap); // the window keeps it as long as it is its background
}

class FillUntilPainted final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        // Every event of a waiting window passes here: the connection is looked up only for the
        // two that use it.
        const QEvent::Type type = event->type();
        if (type != QEvent::Paint && (type != QEvent::Show || event->spontaneous()))
            return false;
        auto *window = static_cast<QWidget *>(watched);
        xcb_connection_t *c = connection();
        const QVariant picture = window->property(kPicture);
        // A window no longer cut to a shape when it shows (a compositor started meanwhile) is
        // drawn with per-pixel alpha: a fill would show its whole rectangle.
        if (type == QEvent::Show && c && picture.isValid() && window->mask().isEmpty()) {
            putPicture(c, window, picture.value<QImage>());
        } else if (type == QEvent::Show && c && !window->mask().isEmpty() &&
                   window->property(kFill).isValid()) {
            const QColor colour = window->property(kFill).value<QColor>();
            const QWindow *handle = window->windowHandle();
            const bool alpha = handle && handle->format().alphaBufferSize() > 0;
            const uint32_t pixel = alpha ? colour.rgb() : colour.rgb() & 0xffffffu;
            xcb_change_window_attributes(c, xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
        } else if (type == QEvent::Paint) {
            window->removeEventFilter(this);
            window->setProperty(kFill, QVariant());
            window->setProperty(kPicture, QVariant());
            if (c) {
                const uint32_t none = XCB_BACK_PIXMAP_NONE;
                xcb_change_window_attributes(c, xcb_window_t(window->winId()), XCB_CW_BACK_PIXMAP, &none);
            }
        }
        return false;
    }
};

FillUntilPainted *fillFilter()
{
    static QPointer<FillUntilPainted> fill;
    if (!fill)
        fill = new FillUntilPainted(qApp);
    return fill;
}

const char *const kUnder = "quilletMapUnder";

// Qt raises a window as it shows it; the window given a place under another one is put there at
// its show event, after that raise and before the map.
class MapUnder final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        window->removeEventFilter(this);
        const QVariant above = window->property(kUnder);
        window->setProperty(kUnder, QVariant());
        xcb_connection_t *c = connection();
        if (c && above.isValid()) {
            const uint32_t values[] = {above.toUInt(), XCB_STACK_MODE_BELOW};
            const xcb_window_t id = xcb_window_t(window->winId());
            xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
            if (const QWindow *handle = window->windowHandle()) {
                const qreal ratio = handle->devicePixelRatio();
                const QRect at = handle->geometry();
                StateEchoes::instance().expectRestack(
                    id, QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)),
                              QSize(qRound(at.width() * ratio), qRound(at.height() * ratio))));
            }
        }
        return false;
    }
};

} // namespace

namespace NoteWindowSystem {

bool compositorRunning()
{
    xcb_connection_t *c = connection();
    if (!c)
        return true; // not on X11: Wayland and the others composite
    const xcb_atom_t selection = atoms(c).compositor;
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void keepOffTaskbar(QWidget *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window) {
        static bool told = false;
        if (!told)
            qCInfo(lcPlatform,
                   "note windows: task bar and pager entries cannot be dropped on this window system");
        told = true;
        return;
    }
    // Asked once per window, also where two callers want it (a note window under the launcher
    // switch): one filter sets it at each showing.
    if (window->property(kMarked).toBool())
        return;
    window->setProperty(kMarked, true);
    static QPointer<EveryShow> everyShow;
    if (!everyShow)
        everyShow = new EveryShow(qApp);
    window->installEventFilter(everyShow);
    // Already shown: asked of the window manager now. Created but hidden: the next showing sets it.
    if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible())
        setSkipState(c, window);
}

void fillUntilPainted(QWidget *window, const QColor &colour)
{
    if (!connection() || !window || !colour.isValid())
        return;
    FillUntilPainted *fill = fillFilter();
    const bool filled = window->property(kFill).isValid() || window->property(kPicture).isValid();
    window->setProperty(kFill, colour);
    if (!filled)
        window->installEventFilter(fill);
}

void showUntilPainted(QWidget *window, const QImage &picture)
{
    if (!connection() || !window || picture.isNull())
        return;
    FillUntilPainted *fill = fillFilter();
    window->setProperty(kPicture, picture);
    window->removeEventFilter(fill);
    window->installEventFilter(fill);
}

bool showsUntilPainted()
{
    return connection() != nullptr;
}

bool stackingIsOwn()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // A window manager is the one client that selects the root window's substructure redirection.
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_WINDOW_NONE)
        return false;
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    if (!reply)
        return false;
    const bool managed = (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    std::free(reply);
    return !managed;
}

void mapUnder(QWidget *window, const QWidget *above)
{
    if (!connection() || !window || !above || !above->isWindow() || !above->isVisible() ||
        !above->testAttribute(Qt::WA_WState_Created))
        return;
    static QPointer<MapUnder> under;
    if (!under)
        under = new MapUnder(qApp);
    window->setProperty(kUnder, uint(above->winId()));
    window->installEventFilter(under);
}

} // namespace NoteWindowSystem

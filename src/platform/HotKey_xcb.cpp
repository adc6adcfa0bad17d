/*
 * Grabs one key combination on the X11 root window and turns matching key presses into pressed().
 * registerKey() translates the character into keycodes, grabs each in every Lock and NumLock state
 * and records those grabbed in full; the native event filter compares incoming presses with that
 * record. The filter stays installed for the object's life and passes events on while no keycode
 * is held. unregisterKey() rebuilds the list of grabs from the stored masks, so it has to run
 * before they change.
 */
#include "platform/HotKey.h"
#include "platform/PlatformLog.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

void logOnce(const QString &text)
{
    static bool said = false;
    if (!said)
        platformLogInfo(text);
    said = true;
}

xcb_connection_t *x11Connection()
{
    // Null before the application object exists and on a platform other than X11, such as Wayland,
    // so callers have to check the result.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The modifier that NumLock sets on this display (Mod2 on almost every layout).
uint16_t numLockMask(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    constexpr xcb_keysym_t kNumLock = 0xff7f;
    xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(symbols, kNumLock);
    // Mod2 stands when the mapping cannot be read or no modifier carries NumLock.
    uint16_t mask = XCB_MOD_MASK_2;
    const auto reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (reply && numLockCodes) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
                // The reply is a flat table of eight rows, from Shift to Mod5, with 0 in unused
                // slots. With 4 keycodes per modifier, index 17 lies in row 4, and 1 << 4 = 16 is
                // Mod2.
                const xcb_keycode_t code = codes[modifier * reply->keycodes_per_modifier + i];
                for (xcb_keycode_t *n = numLockCodes; *n != XCB_NO_SYMBOL; ++n) {
                    if (code && code == *n)
                        mask = uint16_t(1 << modifier);
                }
            }
        }
    }
    free(reply);
    free(numLockCodes);
    return mask;
}

} // namespace

struct HotKey::Private : public QAbstractNativeEventFilter
{
    HotKey *q = nullptr;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    // Keycodes whose four grabs all succeeded; empty means that no key is registered.
    QList<xcb_keycode_t> keycodes;
    uint16_t modifiers = 0;
    uint16_t ignored = 0; // Lock and NumLock: the key works whatever they say

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (keycodes.isEmpty() || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
            return false;
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // The low eight bits of the state are modifiers, the higher ones mouse buttons. Control
        // with NumLock on gives 4 | 16 = 20; without the ignored bits (2 | 16) 4 is left, which
        // equals the registered mask.
        if (!keycodes.contains(press->detail) || (press->state & ~ignored & 0xff) != modifiers)
            return false;
        emit q->pressed();
        return true;
    }

    QList<uint16_t> variants() const
    {
        // X matches the modifiers of a grab exactly, so each state of Lock and NumLock needs its
        // own. For Control with NumLock on Mod2 the masks are 4, 6, 20 and 22.
        return {modifiers, uint16_t(modifiers | XCB_MOD_MASK_LOCK),
                uint16_t(modifiers | (ignored & ~XCB_MOD_MASK_LOCK)), uint16_t(modifiers | ignored)};
    }
};

HotKey::HotKey(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->connection = x11Connection();
    if (d->connection) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(d->connection)).data;
        d->root = screen ? screen->root : 0;
        qApp->installNativeEventFilter(d.get());
    }
}

HotKey::~HotKey()
{
    unregisterKey();
    // Qt holds a bare pointer to the filter, so it is taken out before d is destroyed.
    if (d->connection && qApp)
        qApp->removeNativeEventFilter(d.get());
}

bool HotKey::available()
{
    return x11Connection() != nullptr;
}

bool HotKey::registerKey(int characterCode, int modifiers)
{
    // A new key replaces the one held: the old grab is released first.
    unregisterKey();
    if (!d->connection || !d->root) {
        logOnce(QStringLiteral("No X11 display: the global hot key is not available."));
        return false;
    }
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(d->connection);
    if (!symbols)
        return false;
    // Printable Latin-1 characters are their own keysyms.
    const auto keysym = xcb_keysym_t(characterCode);
    // Null when no key of the current layout types the character; otherwise a list ended by
    // XCB_NO_SYMBOL, to be freed here.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    d->ignored = uint16_t(XCB_MOD_MASK_LOCK | numLockMask(d->connection, symbols));
    xcb_key_symbols_free(symbols);
    if (!codes)
        return false;
    // Command becomes the Control key, Option Mod1 (usually Alt) and Control Mod4 (usually Super).
    // Command with Shift gives 4 | 1 = 5.
    d->modifiers = 0;
    if (modifiers & Command)
        d->modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Option)
        d->modifiers |= XCB_MOD_MASK_1;
    if (modifiers & Control)
        d->modifiers |= XCB_MOD_MASK_4;
    if (modifiers & Shift)
        d->modifiers |= XCB_MOD_MASK_SHIFT;
    bool grabbed = false;
    // Several keys may type the same character; one of them grabbed in all four variants is enough
    // for success.
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
        bool all = true;
        for (const uint16_t mask : d->variants()) {
            // The checked request waits for the server's answer, so a combination already grabbed
            // by another client shows up here as an error.
            xcb_generic_error_t *error = xcb_request_check(
                d->connection, xcb_grab_key_checked(d->connection, 1, d->root, mask, *code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            all = all && !error;
            free(error);
        }
        if (all) {
            d->keycodes << *code;
            grabbed = true;
        }
    }
    free(codes);
    xcb_flush(d->connection);
    if (!grabbed)
        unregisterKey();
    return grabbed;
}

void HotKey::unregisterKey()
{
    if (!d->connection || d->keycodes.isEmpty()) {
        d->keycodes.clear();
        return;
    }
    for (const xcb_keycode_t code : std::as_const(d->keycodes)) {
        for (const uint16_t mask : d->variants())
            xcb_ungrab_key(d->connection, code, d->root, mask);
    }
    // Ungrab requests wait in xcb's output buffer until flushed; without this the key could stay
    // taken for a while.
    xcb_flush(d->connection);
    d->keycodes.clear();
}

bool HotKey::isRegistered() const
{
    return !d->keycodes.isEmpty();
}

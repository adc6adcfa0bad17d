#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWidget>

namespace QuilletTest {

// The window's own pixel at (x, y) as the X server holds it, without its alpha; 0xdeadbeef when the
// server gives none.
inline quint32 pixelOnX11(QWidget &window, int x, int y)
{
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window.winId()),
                                          int16_t(x), int16_t(y), 1, 1, ~0u),
                            nullptr);
    if (!reply)
        return 0xdeadbeef;
    quint32 pixel = 0;
    if (xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel & 0xffffffu;
}

} // namespace QuilletTest

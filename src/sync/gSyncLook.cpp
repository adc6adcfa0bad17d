/*
 * Copies the screen font and overrides its size in pixels and its weight.
 */
#include "sync/gSyncLook.h"

#include "common/gAppBase.h"
#include "common/gWindow.h"

namespace gSyncLook {

QFont pixelFont(int pixels, bool bold)
{
    QFont font(gWindow::gPrefScreenFont());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace gSyncLook

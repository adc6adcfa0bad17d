#include "sync/gSyncLook.h"

#include "common/gAppBase.h"
#include "common/gWindow.h"

namespace gSyncLook {

QString localized(const char *key)
{
    return gApp::gAppLocalizeGet(QString::fromLatin1(key), QStringLiteral("localizable"));
}

QFont pixelFont(int pixels, bool bold)
{
    QFont font(gWindow::gPrefScreenFont());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace gSyncLook

// The unread count as a badge on the status item, and as the launcher count.
#include "shell/gApp.h"

#include "common/BundleResources.h"
#include "common/gWindow.h"
#include "platform/LauncherBadge.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/Shell.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace gApp {

BadgeLayout gAppBadgeLayout(int count)
{
    if (count < 1)
        return {};
    if (count <= 99)
        return {QStringLiteral("newnotebadge1&2.png"), 78, 103};
    if (count <= 999)
        return {QStringLiteral("newnotebadge3.png"), 58, 93};
    if (count <= 9999)
        return {QStringLiteral("newnotebadge4.png"), 48, 88};
    return {QStringLiteral("newnotebadge5.png"), 38, 83};
}

QImage gAppBadgeImage(int count)
{
    QImage tile(128, 128, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    const BadgeLayout layout = gAppBadgeLayout(count);
    if (layout.file.isEmpty())
        return tile;
    QPainter painter(&tile);
    painter.drawImage(layout.left, 0, BundleResources::picture(layout.file));
    // "System" 24 pt bold: the system font, bold, 24 pixels.
    const QFont font = gWindow::pixelFont(QFont(), 24, true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QString text = QString::number(count);
    const int width = QFontMetrics(font).horizontalAdvance(text);
    // The text shows only where it lies on the badge.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.drawText(layout.centre - width / 2, 34, text);
    return tile;
}

void gAppUpdateDockTileNewNotes()
{
    const int count = Shell::unreadCount();
    CocoaStatusGlobals::CocoaStatusSetBadge(count);
    LauncherBadge::update(count);
}

void gAppRestoreDockTile()
{
    CocoaStatusGlobals::CocoaStatusSetBadge(0);
    LauncherBadge::update(0);
}

} // namespace gApp

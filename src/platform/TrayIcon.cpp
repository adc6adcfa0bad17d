/*
 * Wraps one QSystemTrayIcon and the menu it shows. setMenu hands the same menu to the tray, for
 * the right click, and to the click handler, which pops it up at the mouse pointer. The test
 * switch is shared by the whole program and changes only what available() answers.
 */
#include "platform/TrayIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {
bool g_availableForTests = false;
}

struct TrayIcon::Private
{
    QSystemTrayIcon tray;
    // The menu belongs to the caller. The pointer turns null when the menu is deleted, so a later
    // click does nothing.
    QPointer<QMenu> menu;
};

TrayIcon::TrayIcon(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    // A left click pops the menu up too, as a right click does.
    connect(&d->tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && d->menu)
            d->menu->popup(QCursor::pos());
    });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available()
{
    return g_availableForTests || QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::desktopPresent()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void TrayIcon::setAvailableForTests(bool on)
{
    g_availableForTests = on;
}

void TrayIcon::setIcon(const QIcon &icon)
{
    d->tray.setIcon(icon);
}

void TrayIcon::setToolTip(const QString &text)
{
    d->tray.setToolTip(text);
}

QString TrayIcon::toolTip() const
{
    return d->tray.toolTip();
}

void TrayIcon::setMenu(QMenu *menu)
{
    d->menu = menu;
    d->tray.setContextMenu(menu);
}

void TrayIcon::show()
{
    // Asks the system and not available(), so the test switch alone never shows an icon.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        d->tray.show();
}

void TrayIcon::hide()
{
    d->tray.hide();
}

bool TrayIcon::isVisible() const
{
    return d->tray.isVisible();
}

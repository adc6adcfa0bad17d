// The Window menu: one entry per open window, after the menu's three fixed items.
#include "app/App.h"

#include "app/MenuEN.h"
#include "common/cWindowMenuItem.h"

#include <QMenu>
#include <QWidget>

namespace {

QMenu *windowMenu()
{
    return MenuEN::instance()->menu(QStringLiteral("WindowMenu"));
}

cWindowMenuItem *entryFor(QWidget *window)
{
    QMenu *menu = windowMenu();
    if (!menu || !window)
        return nullptr;
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        auto *entry = qobject_cast<cWindowMenuItem *>(action);
        if (entry && entry->IsWindow(window))
            return entry;
    }
    return nullptr;
}

} // namespace

void App::doWindowsMenuAppend(QWidget *window)
{
    QMenu *menu = windowMenu();
    if (!menu || !window)
        return;
    auto *entry = new cWindowMenuItem(window, menu);
    entry->setText(window->windowTitle());
    entry->setProperty("AutoEnable", true);
    menu->addAction(entry);
    // A window destroyed without its Close step takes its entry along.
    connect(window, &QObject::destroyed, entry, [entry] {
        if (QMenu *m = windowMenu())
            m->removeAction(entry);
        entry->deleteLater();
    });
}

void App::doWindowsMenuRemove(QWidget *window)
{
    if (cWindowMenuItem *entry = entryFor(window)) {
        windowMenu()->removeAction(entry);
        entry->deleteLater();
    }
}

void App::doWindowsMenuUpdate(QWidget *window)
{
    if (cWindowMenuItem *entry = entryFor(window))
        entry->setText(window->windowTitle());
}

// The Window menu: one entry per open window, after the menu's three fixed items.
#include "app/App.h"

#include "app/MenuEN.h"
#include "common/cWindowMenuItem.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace {

QMenu *windowMenu()
{
    return MenuEN::instance()->menu(QStringLiteral("WindowMenu"));
}

// Each window's entry, found without walking the menu: every note has one, and each note's title
// is set as it opens and again as it closes.
QHash<const QWidget *, QPointer<cWindowMenuItem>> &entries()
{
    static QHash<const QWidget *, QPointer<cWindowMenuItem>> map;
    return map;
}

cWindowMenuItem *entryFor(QWidget *window)
{
    if (!window)
        return nullptr;
    cWindowMenuItem *entry = entries().value(window);
    return entry && entry->IsWindow(window) ? entry : nullptr;
}

} // namespace

void App::doWindowsMenuAppend(QWidget *window)
{
    QMenu *menu = windowMenu();
    if (!menu || !window)
        return;
    auto *entry = new cWindowMenuItem(window, menu);
    entries().insert(window, entry);
    menu->addAction(entry);
    // A window destroyed without its Close step takes its entry along.
    connect(window, &QObject::destroyed, entry, [entry, window] {
        if (entries().value(window) == entry)
            entries().remove(window);
        if (QMenu *m = windowMenu())
            m->removeAction(entry);
        entry->deleteLater();
    });
}

void App::doWindowsMenuRemove(QWidget *window)
{
    if (cWindowMenuItem *entry = entryFor(window)) {
        entries().remove(window);
        windowMenu()->removeAction(entry);
        entry->deleteLater();
    }
}

void App::doWindowsMenuUpdate(QWidget *window)
{
    if (cWindowMenuItem *entry = entryFor(window))
        entry->setText(window->windowTitle());
}

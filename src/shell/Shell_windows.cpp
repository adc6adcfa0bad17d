// The Window menu: one entry per open window, after the menu's three fixed items.
#include "shell/Shell.h"

#include "common/cWindowMenuItem.h"
#include "shell/MenuEN.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <utility>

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

// Windows whose entries are not made yet, in the order they were appended. A window's place in
// the list is kept by the window: removed, or appended again, its old place no longer counts.
struct Waiting
{
    QList<QPointer<QWidget>> order;
    QHash<const QWidget *, qsizetype> place;

    bool has(const QWidget *window) const
    {
        const qsizetype at = place.value(window, -1);
        return at >= 0 && order.at(at).data() == window;
    }
};

Waiting &waiting()
{
    static Waiting w;
    return w;
}

void makeEntry(QMenu *menu, QWidget *window)
{
    auto *entry = new cWindowMenuItem(window, menu);
    entries().insert(window, entry);
    menu->addAction(entry);
    // A window destroyed without its Close step takes its entry along.
    QObject::connect(window, &QObject::destroyed, entry, [entry, window] {
        if (entries().value(window) == entry)
            entries().remove(window);
        if (QMenu *m = windowMenu())
            m->removeAction(entry);
        entry->deleteLater();
    });
}

void makeWaitingEntries()
{
    Waiting &w = waiting();
    if (w.order.isEmpty())
        return;
    const Waiting made = std::exchange(w, {});
    QMenu *menu = windowMenu();
    if (!menu)
        return;
    for (qsizetype i = 0; i < made.order.size(); ++i) {
        QWidget *window = made.order.at(i);
        if (window && made.place.value(window, -1) == i)
            makeEntry(menu, window);
    }
}

} // namespace

void Shell::doWindowsMenuAppend(QWidget *window)
{
    QMenu *menu = windowMenu();
    if (!menu || !window)
        return;
    makeWaitingEntries();
    makeEntry(menu, window);
}

void Shell::doWindowsMenuAppendLater(QWidget *window)
{
    QMenu *menu = windowMenu();
    if (!menu || !window)
        return;
    if (menu->isVisible()) {
        doWindowsMenuAppend(window);
        return;
    }
    static QPointer<QMenu> hooked;
    if (hooked != menu) {
        hooked = menu;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [] { makeWaitingEntries(); });
    }
    Waiting &w = waiting();
    if (w.has(window) || entryFor(window))
        return;
    // Places of windows closed meanwhile are dropped once they are most of the list, so notes
    // opened and closed for days with the menu never shown keep it short.
    if (w.order.size() >= 64 && w.order.size() > 2 * w.place.size()) {
        Waiting kept;
        for (qsizetype i = 0; i < w.order.size(); ++i) {
            QWidget *open = w.order.at(i);
            if (open && w.place.value(open, -1) == i) {
                kept.place.insert(open, kept.order.size());
                kept.order << open;
            }
        }
        w = std::move(kept);
    }
    w.place.insert(window, w.order.size());
    w.order << window;
}

void Shell::doWindowsMenuRemove(QWidget *window)
{
    waiting().place.remove(window);
    if (cWindowMenuItem *entry = entryFor(window)) {
        entries().remove(window);
        windowMenu()->removeAction(entry);
        entry->deleteLater();
    }
}

void Shell::doWindowsMenuUpdate(QWidget *window)
{
    if (cWindowMenuItem *entry = entryFor(window))
        entry->setText(window->windowTitle());
}

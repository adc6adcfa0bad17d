// The status item in the system tray: its icon with the unread badge, its menu and its Contacts submenu.
#include "shell/CocoaStatusGlobals.h"

#include "common/BundleResources.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "platform/TrayIcon.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <functional>

namespace CocoaStatusGlobals {

namespace {

struct State
{
    QPointer<TrayIcon> item;
    QPointer<QMenu> menu;
    QPointer<QMenu> contacts;
    bool placed = false;
    int badge = 0;
};

State &state()
{
    static State s;
    return s;
}

QIcon icon(const QString &name)
{
    const QImage picture = BundleResources::picture(name);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

QAction *addItem(QMenu *menu, const QString &key, const QString &table, int tag, bool enabled)
{
    QAction *action = menu->addAction(gApp::gAppLocalizeGet(key, table));
    action->setData(tag);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, [tag] {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [tag] { CocoaStatusMenuDoItem(tag); });
    });
    return action;
}

bool canSend()
{
    return gApp::gAppSendWindowAvailable();
}

void runPoint(const std::function<void()> &point)
{
    if (point)
        point();
}

// The menu's own items in their order, a separator between groups: each item's tag, text, when it
// can run, whether it shows, and what it does. The menu, its refresh and a chosen tag all read
// this table. The enabled rules are asked again each time the menu shows, so that a name, an
// account or a window connected after the menu was built enables its items.
struct Item
{
    int tag;
    const char *text;
    int group;
    bool (*enabled)();
    void (*run)();
    bool (*shown)() = nullptr; // null: always
    bool front = true;         // the program comes to the front after it
};

const Item kItems[] = {
    {30, "New note...", 1,
     [] {
         const cPreferences &pref = gPreferences::gPref();
         return canSend() && !(pref.BonjourName.isEmpty() && pref.UserName.isEmpty());
     },
     [] {
         gApp::gAppSendNewNote(QString(), QStringLiteral("S"), QString(), QString(), 3);
     }},
    {33, "New local note...", 1, canSend,
     [] {
         gApp::gAppSendNewNote(QString(), QStringLiteral("R"), QString(), QString(), 3);
     }},
    {31, "New desktop note...", 1, [] { return Shell::makeDesktopNoteAvailable(); },
     [] {
         Shell::makeDesktopNote(1, QString());
     }},
    {32, "Send SMS...", 1, canSend,
     [] {
         gApp::gAppSendNewNote(QString(), QStringLiteral("C"), QString(), QString(), 3);
     }},
    {102, "Options...", 2, [] { return bool(ConnectionPoints::points().showOptions); },
     [] {
         runPoint(ConnectionPoints::points().showOptions);
     }},
    {60, "Note archive...", 2, [] { return bool(ConnectionPoints::points().showArchive); },
     [] {
         runPoint(ConnectionPoints::points().showArchive);
     }},
    {61, "Synchronize with iPod...", 2,
     [] {
         const ConnectionPoints::Points &p = ConnectionPoints::points();
         return p.iPodVolumes && p.iPodVolumes() > 0 && p.showiPodSync;
     },
     [] {
         runPoint(ConnectionPoints::points().showiPodSync);
     }},
    // Without an online account the sign-up is offered.
    {50, "Signup...", 3, [] { return gApp::gAppSendApplicationAvailable(); },
     [] { gApp::gAppSendApplication(); },
     [] {
         return !gPreferences::gPrefHasAccount();
     }},
    {10, "Check server", 3, [] { return gApp::gAppCheckServerAvailable(); },
     [] {
         gPreferences::gPrefSetAllNotesAgain(QStringLiteral("N"));
         gApp::gAppCheckServer();
     },
     nullptr, false},
    {40, "Preferences...", 3, [] { return bool(ConnectionPoints::points().showPreferences); },
     [] {
         runPoint(ConnectionPoints::points().showPreferences);
     }},
};

// Quit, below the bar's menus, from the "localizable" table.
constexpr int kQuitTag = 99;

const Item *itemOf(int tag)
{
    for (const Item &item : kItems) {
        if (item.tag == tag)
            return &item;
    }
    return nullptr;
}

void refreshItems(QMenu *menu)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() || action->menu())
            continue;
        if (const Item *item = itemOf(action->data().toInt())) {
            action->setEnabled(item->enabled());
            if (item->shown)
                action->setVisible(item->shown());
        }
    }
}

void applyIcon()
{
    State &s = state();
    if (!s.item)
        return;
    const QString name = gPreferences::gPref().MenubarIconColor ? QStringLiteral("menubariconcolor.tif")
                                                                : QStringLiteral("menubaricongray.tif");
    const QImage base = BundleResources::picture(name);
    // At tray size the badge's figures are too small to read: the tooltip carries the count.
    s.item->setToolTip(s.badge < 1 ? QStringLiteral("Quillet")
                                   : QStringLiteral("Quillet: ") +
                                         gApp::fillIn(gApp::gAppLocalizeGet(
                                                          s.badge == 1 ? QStringLiteral("1 unread note")
                                                                       : QStringLiteral("^0 unread notes")),
                                                      {QString::number(s.badge)}));
    if (s.badge < 1 || base.isNull()) {
        s.item->setIcon(icon(name));
        return;
    }
    // The badge image is drawn for a 128-pixel tile; the picture is scaled up under it.
    QImage tile = base.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tile);
    painter.drawImage(0, 0, gApp::gAppBadgeImage(s.badge));
    painter.end();
    s.item->setIcon(QIcon(QPixmap::fromImage(tile)));
}

} // namespace

TrayIcon *CocoaStatusItem()
{
    return state().item;
}

bool CocoaMenuPlaced()
{
    return state().placed;
}

QMenu *CocoaStatusMenu()
{
    return state().placed ? state().menu.data() : nullptr;
}

void CocoaStatusMenuArise(bool tellUser)
{
    State &s = state();
    s.placed = false;
    delete s.item.data();
    s.item = new TrayIcon(Shell::instance());
    s.placed = TrayIcon::available();
    // The Contacts submenu follows every load and save of the contacts.
    static bool following = false;
    if (!following) {
        following = true;
        if (const auto &follow = Shell::above().followContacts) {
            follow(Shell::instance(), [] {
                gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                                [] { CocoaStatusMenuAddItemContact(); });
            });
        }
    }
    if (!s.placed && tellUser && TrayIcon::desktopPresent()) {
        gAlert::Request request;
        request.icon = gAlert::Icon::Critical;
        request.message = QStringLiteral("Incomplete Framework");
        request.explanation = gApp::gAppLocalizeGet(QStringLiteral(
            "The desktop offers no system tray, so the menu-bar icon cannot be shown. Start a tray or "
            "panel that shows status icons, or turn the icon off in the preferences."));
        gAlert::show(request);
    }
}

void CocoaStatusMenuFill()
{
    State &s = state();
    if (!s.placed || !s.item)
        return;
    applyIcon();
    CocoaStatusMenuAddItem();
    s.item->show();
    CocoaStatusMenuUpdate();
}

void CocoaStatusMenuAddItem()
{
    State &s = state();
    if (!s.placed || !s.item)
        return;
    // Only the current menu's actions live: the old menu goes with its items.
    if (s.menu)
        s.menu->deleteLater();
    auto *menu = new QMenu;
    menu->setObjectName(QStringLiteral("CocoaStatusMenu"));
    QAction *contacts =
        menu->addAction(gApp::gAppLocalizeGet(QStringLiteral("Contacts"), QStringLiteral("menu")));
    contacts->setObjectName(QStringLiteral("Contacts"));
    int group = 0;
    for (const Item &item : kItems) {
        if (item.group != group)
            menu->addSeparator();
        group = item.group;
        QAction *action =
            addItem(menu, QString::fromLatin1(item.text), QStringLiteral("menu"), item.tag, item.enabled());
        if (item.shown)
            action->setVisible(item.shown());
    }
    menu->addSeparator();
    // The desktop holds no menu bar of the program's own: the tray carries the program's menus, so
    // every command stays reachable while no note is shown (Note > Show > All after Show > None).
    for (QMenu *barMenu : MenuEN::instance()->menus())
        menu->addMenu(barMenu);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quit"), QStringLiteral("localizable"), kQuitTag, true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [menu] { refreshItems(menu); });
    });
    s.menu = menu;
    s.item->setMenu(menu);
    CocoaStatusMenuAddItemContact();
}

void CocoaStatusMenuAddItemContact()
{
    State &s = state();
    if (!s.placed || !s.menu)
        return;
    QAction *contacts = s.menu->findChild<QAction *>(QStringLiteral("Contacts"), Qt::FindDirectChildrenOnly);
    if (!contacts)
        return;
    auto *submenu = new QMenu(s.menu);
    submenu->setObjectName(QStringLiteral("CocoaStatusContacts"));
    int counter = 0;
    for (const ContactRow &row : CocoaStatusContacts()) {
        ++counter;
        const int tag = 1000 + counter;
        QAction *action = submenu->addAction(row.name);
        action->setData(tag);
        static const char *const letters[] = {",S", ",R", ",C", ",M"};
        static const char *const icons[] = {"mbariconserver.tif", "mbariconbonjour.tif", "mbariconsms.tif",
                                            "mbariconmail.tif"};
        if (row.type >= 0 && row.type <= 3) {
            action->setProperty("User", QString(row.address + QLatin1String(letters[row.type])));
            action->setIcon(icon(QLatin1String(icons[row.type])));
        } else {
            action->setProperty("User", QString());
        }
        QObject::connect(action, &QAction::triggered, submenu, [tag] {
            gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"),
                            [tag] { CocoaStatusMenuDoItemContact(tag); });
        });
    }
    QMenu *old = s.contacts;
    contacts->setMenu(submenu);
    s.contacts = submenu;
    if (old)
        old->deleteLater();
}

void CocoaStatusMenuUpdate()
{
    State &s = state();
    if (!s.placed || !s.item || !s.menu)
        return;
    // The iPod item follows the volumes coming and going.
    const Item *sync = itemOf(61);
    const auto actions = s.menu->actions();
    for (QAction *action : actions) {
        if (action->data().toInt() == sync->tag) {
            action->setEnabled(sync->enabled());
            break;
        }
    }
}

void CocoaStatusMenuDoItem(int tag)
{
    if (tag == kQuitTag) {
        Shell::instance()->doUserQuit();
        return;
    }
    const Item *item = itemOf(tag);
    if (!item)
        return;
    item->run();
    if (item->front)
        Shell::instance()->bringToFront(1);
}

void CocoaStatusMenuDoItemContact(int tag)
{
    State &s = state();
    if (!s.contacts || tag < 1000 || tag > 1999)
        return;
    // Tags are looked up in the current submenu only: they never reach a contact of an older one.
    const auto actions = s.contacts->actions();
    for (QAction *action : actions) {
        if (action->data().toInt() != tag)
            continue;
        const QString user = action->property("User").toString();
        const qsizetype comma = user.indexOf(QLatin1Char(','));
        const QString recipient = comma < 0 ? user : user.left(comma);
        const QString letter = comma < 0 ? QString() : user.mid(comma + 1);
        gApp::gAppSendNewNote(recipient, letter, QString(), QString(), 3);
        Shell::instance()->bringToFront(1);
        return;
    }
}

void CocoaStatusMenuDie()
{
    State &s = state();
    if (s.item)
        s.item->hide();
    s.placed = false;
}

void CocoaStatusMenuRebuild()
{
    CocoaStatusMenuDie();
    CocoaStatusMenuArise(false);
    CocoaStatusMenuFill();
}

QList<ContactRow> CocoaStatusContacts()
{
    QList<ContactRow> rows;
    if (const auto &contacts = Shell::above().statusContacts) {
        for (const Shell::Above::StatusContact &contact : contacts())
            rows << ContactRow{contact.name, contact.type, contact.address};
    }
    return rows;
}

void CocoaStatusSetBadge(int count)
{
    state().badge = count;
    applyIcon();
}

int CocoaStatusBadge()
{
    return state().badge;
}

} // namespace CocoaStatusGlobals

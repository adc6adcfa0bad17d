// The status item in the system tray: its icon with the unread badge, its menu and its Contacts submenu.
#include "shell/CocoaStatusGlobals.h"

#include "shell/Shell.h"
#include "common/BundleResources.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "common/gAlert.h"
#include "shell/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "platform/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>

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

// Whether the item with this tag can run now; the menu asks again each time it is shown, so that a
// name, an account or a window connected after the menu was built enables its items.
bool itemEnabled(int tag)
{
    const cPreferences &pref = gPreferences::gPref();
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    const bool send = gApp::gAppSendWindowAvailable();
    switch (tag) {
    case 30: return send && !(pref.BonjourName.isEmpty() && pref.UserName.isEmpty());
    case 33:
    case 32: return send;
    case 31: return Shell::makeDesktopNoteAvailable();
    case 102: return bool(p.showOptions);
    case 60: return bool(p.showArchive);
    case 61: return p.iPodVolumes && p.iPodVolumes() > 0 && p.showiPodSync;
    case 50: return gApp::gAppSendApplicationAvailable();
    case 10: return gApp::gAppCheckServerAvailable();
    case 40: return bool(p.showPreferences);
    case 99: return true;
    default: return true;
    }
}

void refreshItems(QMenu *menu)
{
    const bool account = gPreferences::gPrefHasAccount();
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() || action->menu())
            continue;
        const int tag = action->data().toInt();
        action->setEnabled(itemEnabled(tag));
        // The sign-up is offered only without an online account.
        if (tag == 50)
            action->setVisible(!account);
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
                                         gApp::gAppLocalizeGet(s.badge == 1 ? QStringLiteral("1 unread note")
                                                                            : QStringLiteral("^0 unread notes"))
                                             .replace(QLatin1String("^0"), QString::number(s.badge)));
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
    const bool account = gPreferences::gPrefHasAccount();

    // Only the current menu's actions live: the old menu goes with its items.
    if (s.menu)
        s.menu->deleteLater();
    auto *menu = new QMenu;
    menu->setObjectName(QStringLiteral("CocoaStatusMenu"));
    QAction *contacts =
        menu->addAction(gApp::gAppLocalizeGet(QStringLiteral("Contacts"), QStringLiteral("menu")));
    contacts->setObjectName(QStringLiteral("Contacts"));
    menu->addSeparator();
    const QString m = QStringLiteral("menu");
    addItem(menu, QStringLiteral("New note..."), m, 30, itemEnabled(30));
    addItem(menu, QStringLiteral("New local note..."), m, 33, itemEnabled(33));
    addItem(menu, QStringLiteral("New desktop note..."), m, 31, itemEnabled(31));
    addItem(menu, QStringLiteral("Send SMS..."), m, 32, itemEnabled(32));
    menu->addSeparator();
    addItem(menu, QStringLiteral("Options..."), m, 102, itemEnabled(102));
    addItem(menu, QStringLiteral("Note archive..."), m, 60, itemEnabled(60));
    addItem(menu, QStringLiteral("Synchronize with iPod..."), m, 61, false);
    menu->addSeparator();
    // Without an online account the sign-up is offered.
    addItem(menu, QStringLiteral("Signup..."), m, 50, itemEnabled(50))->setVisible(!account);
    addItem(menu, QStringLiteral("Check server"), m, 10, itemEnabled(10));
    addItem(menu, QStringLiteral("Preferences..."), m, 40, itemEnabled(40));
    menu->addSeparator();
    // The desktop holds no menu bar of the program's own: the tray carries the program's menus, so
    // every command stays reachable while no note is shown (Note > Show > All after Show > None).
    for (QMenu *barMenu : MenuEN::instance()->menus())
        menu->addMenu(barMenu);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quit"), QStringLiteral("localizable"), 99, true);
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
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    const auto actions = s.menu->actions();
    for (QAction *action : actions) {
        if (action->data().toInt() == 61) {
            action->setEnabled(p.iPodVolumes && p.iPodVolumes() > 0 && p.showiPodSync);
            break;
        }
    }
}

void CocoaStatusMenuDoItem(int tag)
{
    const ConnectionPoints::Points &p = ConnectionPoints::points();
    auto run = [](const std::function<void()> &point) {
        if (point)
            point();
    };
    switch (tag) {
    case 30: gApp::gAppSendNewNote(QString(), QStringLiteral("S"), QString(), QString(), 3); break;
    case 33: gApp::gAppSendNewNote(QString(), QStringLiteral("R"), QString(), QString(), 3); break;
    case 32: gApp::gAppSendNewNote(QString(), QStringLiteral("C"), QString(), QString(), 3); break;
    case 31: Shell::makeDesktopNote(1, QString()); break;
    case 102: run(p.showOptions); break;
    case 60: run(p.showArchive); break;
    case 61: run(p.showiPodSync); break;
    case 50: gApp::gAppSendApplication(); break;
    case 40: run(p.showPreferences); break;
    case 10:
        gPreferences::gPrefSetAllNotesAgain(QStringLiteral("N"));
        gApp::gAppCheckServer();
        return;
    case 99: Shell::instance()->doQuit(); return;
    default: return;
    }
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

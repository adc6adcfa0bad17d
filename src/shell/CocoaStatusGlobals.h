#pragma once

#include <QList>
#include <QString>

class QMenu;
class TrayIcon;

// The status item: the program's icon in the system tray with a menu of its main commands and a
// Contacts submenu. Each item carries its number tag in QAction::data(); a contact item also
// carries its "User" property (address, a comma, channel letter).
namespace CocoaStatusGlobals {

// The status item, or nullptr before the first Arise.
TrayIcon *CocoaStatusItem();
// The item exists and the desktop offers a tray.
bool CocoaMenuPlaced();
// The status item's current menu (nullptr while none is placed).
QMenu *CocoaStatusMenu();

// Makes a new status item. Without a tray the user is told (when tellUser) and nothing is placed.
void CocoaStatusMenuArise(bool tellUser = true);
// Gives the placed item its icon and menu and shows it.
void CocoaStatusMenuFill();
// Builds the status menu (called by Fill).
void CocoaStatusMenuAddItem();
// Builds the Contacts submenu anew (also after every contacts load and save).
void CocoaStatusMenuAddItemContact();
// Enables the iPod item by the connected music players.
void CocoaStatusMenuUpdate();
void CocoaStatusMenuDoItem(int tag);
void CocoaStatusMenuDoItemContact(int tag);
// Takes the item out of the tray.
void CocoaStatusMenuDie();
// Die, Arise (without a second no-tray message), Fill: the rebuild after the look or the account
// changed.
void CocoaStatusMenuRebuild();

// One contact of the Contacts submenu: display name, channel last used (0 server, 1 local network,
// 2 SMS, 3 e-mail) and the address on that channel.
struct ContactRow
{
    QString name;
    int type = 0;
    QString address;
};
// The contacts marked for the status menu, in store order.
QList<ContactRow> CocoaStatusContacts();

// The unread badge laid over the item's picture (0: the plain picture).
void CocoaStatusSetBadge(int count);
int CocoaStatusBadge();

} // namespace CocoaStatusGlobals

// The insert menu of the send window's note text.
#include "notes/window/gContextualMenus.h"

#include "contacts/stores/gAbbreviations.h"
#include "shell/gApp.h"

#include <QAction>
#include <QMenu>

namespace gContextualMenus {

namespace {

// Builds the three insert submenus, each starting from an empty localised menu made here. The date
// and own-data menus take fixed captions through addItems, while the abbreviations are read from
// their store. As with the other submenus, a null parent leaves the menu to the caller.
QMenu *submenu(const char *caption, QWidget *parent)
{
    auto *menu = new QMenu(gApp::gAppLocalizeGet(QLatin1String(caption)), parent);
    menu->menuAction()->setData(QString());
    return menu;
}

void addItems(QMenu *menu, const char *tag, std::initializer_list<const char *> captions)
{
    for (const char *caption : captions) {
        // The caption "-" stands for a separator and is never localised; the "My" list of eight
        // captions gives seven items and one separator.
        if (QLatin1String(caption) == QLatin1String("-")) {
            QAction *separator = menu->addSeparator();
            separator->setData(QLatin1String(tag));
            continue;
        }
        menu->addAction(
            gApp::gAppNewMenuItem(gApp::gAppLocalizeGet(QLatin1String(caption)), QLatin1String(tag), menu));
    }
}

} // namespace

QMenu *gCMBuildAbbreviations(QWidget *parent)
{
    QMenu *menu = submenu("Abbreviations", parent);
    // The store is read at this moment, so a menu built earlier does not follow later changes.
    for (const gAbbreviations::Abbreviation &entry : gAbbreviations::Abbreviations()) {
        if (entry.Active)
            menu->addAction(gApp::gAppNewMenuItem(entry.Desc, QStringLiteral("CMAbbreviations"), menu));
    }
    return menu;
}

QMenu *gCMBuildDateTime(QWidget *parent)
{
    QMenu *menu = submenu("Date Time", parent);
    addItems(menu, "CMDateTime",
             {"Current date, short", "Current date, long", "Current date, abbreviated", "Current time",
              "Current date and time"});
    return menu;
}

QMenu *gCMBuildMy(QWidget *parent)
{
    QMenu *menu = submenu("My", parent);
    addItems(
        menu, "CMMy",
        {"Name", "Emailaddress", "Username", "-", "Mac Serialnumber", "Mac Name", "Mac OS", "Mac Logon"});
    return menu;
}

} // namespace gContextualMenus

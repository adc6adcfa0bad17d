// The category and theme submenus of a note's contextual menu.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

// The "Set category..." and "Set theme..." submenus of a note's contextual menu: one checkable item
// per category (store order) or theme (sorted), the note's own checked. An item's tag
// ("CMCategories" / "CMThemes") is its data(); the name it stands for, exactly as stored, is its
// "value" property; its text shows the name.
namespace gContextualMenus {

QMenu *gCMBuildCategories(const QString &current, QWidget *parent = nullptr);
QMenu *gCMBuildThemes(const QString &current, QWidget *parent = nullptr);

// The send window's insert menu: "Abbreviations" (one item per active abbreviation, store order,
// tag "CMAbbreviations"), "Date Time" (five items, tag "CMDateTime") and "My" (own data, a separator
// and the machine's data, tag "CMMy"). Captions are localised; the submenus carry no tag.
QMenu *gCMBuildAbbreviations(QWidget *parent = nullptr);
QMenu *gCMBuildDateTime(QWidget *parent = nullptr);
QMenu *gCMBuildMy(QWidget *parent = nullptr);

// The stored name an item of these submenus stands for (its text for any other item).
QString gCMItemValue(const QAction *item);

} // namespace gContextualMenus

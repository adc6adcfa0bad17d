// The look-up functions of the menu bar's items by name.
#include "shell/MenuLookup.h"

#include "shell/MenuEN.h"

namespace MenuLookup {

// Each name in the header's list becomes a function that looks up the item of the same spelling,
// so FileMenu() asks for "FileMenu"; the search runs again at every call, and no pointer is kept
// between calls.
#define QUILLET_DEFINE_MENU_ITEM(name)                                                                       \
    QAction *name()                                                                                          \
    {                                                                                                        \
        return MenuEN::instance()->item(QStringLiteral(#name));                                              \
    }
QUILLET_MENU_ITEMS(QUILLET_DEFINE_MENU_ITEM)
#undef QUILLET_DEFINE_MENU_ITEM

QAction *miCategoriesMenu(int index)
{
    return MenuEN::instance()->categoryItem(index);
}

} // namespace MenuLookup

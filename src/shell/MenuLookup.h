#pragma once

#include <QString>

class QAction;

// The look-up functions of the menu bar, one per item, named exactly like the item they find.
// No part of the program keeps references to the bar's items; each returns nullptr when the bar
// holds no such item.
// The formatter does not settle on one layout for this list.
// clang-format off
#define QUILLET_MENU_ITEMS(X) \
    X(FileMenu) X(miNewNote) X(miNewNoteDesktop) X(miCheck) X(miSynchronize) X(miiPodSynch) \
    X(miiPhoneSynch) X(miCloseWindow) X(miNewFile) X(miOpenFile) X(miPageSetup) X(miPrint) \
    X(miLinksWebsite) X(miLinksMail) X(EditMenu) X(EditUndo) X(EditCut) X(EditCopy) X(EditPaste) \
    X(EditClear) X(miSelectAll) X(miSearch) X(miSearchSearch) X(miSearchNext) X(menuNote) X(miNoteShow) \
    X(miShowNotesAll) X(miShowNotesNone) X(miShowNotesNew) X(miShowNotesAlarm) X(miMarkRead) \
    X(miNoteCollapseAll) X(miNoteExpandAll) X(miNoteResetAll) X(menuOptions) X(miOptions) \
    X(miArchivedNotes) X(miServerConfig) X(miSMSGateway) X(WindowMenu) X(miMinimize) X(miBringToFront) \
    X(menuAbout) X(menuHelp) X(menuInfo) X(menuPrefs) X(FileQuit)
// clang-format on

namespace MenuLookup {

#define QUILLET_DECLARE_MENU_ITEM(name) QAction *name();
QUILLET_MENU_ITEMS(QUILLET_DECLARE_MENU_ITEM)
#undef QUILLET_DECLARE_MENU_ITEM

// Element `index` of the category items under Note > Show (0 is the hidden template).
QAction *miCategoriesMenu(int index);

} // namespace MenuLookup

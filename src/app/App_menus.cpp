// The application object's side of the menu bar: the binding of item names to its handlers.
#include "app/App.h"

#include "app/cScriptingEntry.h"

// Ties the names of menu items to the methods of App that carry them out. setUpMenus creates the
// scripting entry and then has the table m_appHandlers filled, in which each entry takes an item
// index and returns the handler's bool. Nearly all handlers need no index, so a small wrapper
// drops it; the category menu keeps it, because its handler must know which item was chosen.
void App::setUpMenus()
{
    // The services made the menu bar, the window registry and the dispatch already.
    m_scripting = new cScriptingEntry(this);
    _ApplicationAddMenuHandlers();
}

void App::_ApplicationAddMenuHandlers()
{
    // Emptied first, so that a repeated call leaves no entry of an earlier binding behind.
    m_appHandlers.clear();
    auto bind = [this](const char *name, bool (App::*handler)()) {
        // The stored lambda calls the handler on this App, so the table must not be used after the
        // object is gone.
        m_appHandlers.insert(QString::fromLatin1(name), [this, handler](int) { return (this->*handler)(); });
    };
    bind("FileQuit", &App::_FileQuit_Action);
    bind("menuAbout", &App::_menuAbout_Action);
    bind("menuPrefs", &App::_menuPrefs_Action);
    bind("miNewNote", &App::_miNewNote_Action);
    bind("miCheck", &App::_miCheck_Action);
    bind("miLinksWebsite", &App::_miLinksWebsite_Action);
    bind("miSynchronize", &App::_miSynchronize_Action);
    bind("miMarkRead", &App::_miMarkRead_Action);
    bind("miShowNotesAll", &App::_miShowNotesAll_Action);
    bind("miShowNotesNew", &App::_miShowNotesNew_Action);
    // bind accepts only handlers without a parameter, so this one is inserted directly and passes
    // the index on.
    m_appHandlers.insert(QStringLiteral("miCategoriesMenu"),
                         [this](int index) { return _miCategoriesMenu_Action(index); });
    bind("miNewFile", &App::_miNewFile_Action);
    bind("miOpenFile", &App::_miOpenFile_Action);
    bind("miNewNoteDesktop", &App::_miNewNoteDesktop_Action);
    bind("miArchivedNotes", &App::_miArchivedNotes_Action);
    bind("miiPodSynch", &App::_miiPodSynch_Action);
    bind("miNoteCollapseAll", &App::_miNoteCollapseAll_Action);
    bind("miNoteExpandAll", &App::_miNoteExpandAll_Action);
    bind("miShowNotesNone", &App::_miShowNotesNone_Action);
    bind("miNoteResetAll", &App::_miNoteResetAll_Action);
    bind("miOptions", &App::_miOptions_Action);
    bind("miSearchSearch", &App::_miSearchSearch_Action);
    bind("miSearchNext", &App::_miSearchNext_Action);
    bind("miServerConfig", &App::_miServerConfig_Action);
    bind("miSMSGateway", &App::_miSMSGateway_Action);
    bind("miShowNotesAlarm", &App::_miShowNotesAlarm_Action);
    bind("miPageSetup", &App::_miPageSetup_Action);
    bind("menuHelp", &App::_menuHelp_Action);
    bind("miLinksMail", &App::_miLinksMail_Action);
    bind("miiPhoneSynch", &App::_miiPhoneSynch_Action);
}

// The commands of the Note menu and the show-notes filter, carried out by the note manager.
#include "app/App.h"

bool App::_miMarkRead_Action()
{
    return false;
}
bool App::_miShowNotesAll_Action()
{
    return false;
}
bool App::_miShowNotesNew_Action()
{
    return false;
}
bool App::_miShowNotesNone_Action()
{
    return false;
}
bool App::_miShowNotesAlarm_Action()
{
    return false;
}
bool App::_miCategoriesMenu_Action(int)
{
    return false;
}
bool App::_miNewNoteDesktop_Action()
{
    return false;
}
bool App::_miNoteCollapseAll_Action()
{
    return false;
}
bool App::_miNoteExpandAll_Action()
{
    return false;
}
bool App::_miNoteResetAll_Action()
{
    return false;
}
bool App::_miSearchNext_Action()
{
    return false;
}
void App::doInitMenu() {}
void App::doBuildCategoriesMenu() {}
void App::doWindowsMenuAppend(QWidget *) {}
void App::doWindowsMenuRemove(QWidget *) {}
void App::doWindowsMenuUpdate(QWidget *) {}

bool App::scriptingSend(const QString &, const QString &, const QString &, const QString &, const QString &,
                        const QString &)
{
    return false;
}

bool App::makeDesktopNote(int, const QString &)
{
    return false;
}

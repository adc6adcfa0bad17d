// The commands of the Note menu and the show-notes filter, carried out by the note manager.
#include "app/App.h"

#include "app/ConnectionPoints.h"
#include "app/MenuEN.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/zOrovGlobals.h"

#include <QAction>

namespace {

constexpr int kMaxCategoryItems = 999;

const char *const kFixedShowItems[] = {"miShowNotesAll", "miShowNotesNone", "miShowNotesNew",
                                       "miShowNotesAlarm"};

// Checks the one fixed Show item (none for a null name) and unchecks the others.
void markFixedShowItem(const char *checked)
{
    MenuEN *bar = MenuEN::instance();
    for (const char *name : kFixedShowItems) {
        if (QAction *action = bar->item(QString::fromLatin1(name))) {
            action->setCheckable(true);
            action->setChecked(checked && qstrcmp(name, checked) == 0);
        }
    }
}

void showFixed(const char *item, const QString &token, void (*apply)())
{
    markFixedShowItem(item);
    gPreferences::gPref().NoteShow = token;
    apply();
}

} // namespace

bool App::_miMarkRead_Action()
{
    zOrovGlobals::zOrovMarkAllRead();
    return false;
}
bool App::_miShowNotesAll_Action()
{
    showFixed("miShowNotesAll", QStringLiteral("##1##"), zOrovGlobals::zOrovShowAll);
    return false;
}
bool App::_miShowNotesNew_Action()
{
    showFixed("miShowNotesNew", QStringLiteral("##3##"), zOrovGlobals::zOrovShowOnlyNew);
    return false;
}
bool App::_miShowNotesNone_Action()
{
    showFixed("miShowNotesNone", QStringLiteral("##2##"), zOrovGlobals::zOrovShowNone);
    return false;
}
bool App::_miShowNotesAlarm_Action()
{
    showFixed("miShowNotesAlarm", QStringLiteral("##4##"), zOrovGlobals::zOrovShowOnlyAlarm);
    return false;
}
bool App::_miCategoriesMenu_Action(int index)
{
    MenuEN *bar = MenuEN::instance();
    markFixedShowItem(nullptr);
    if (QAction *chosen = bar->categoryItem(index)) {
        chosen->setCheckable(true);
        chosen->setChecked(!chosen->isChecked());
    }
    QString list = QStringLiteral("@@");
    for (int i = 0; i <= kMaxCategoryItems; ++i) {
        if (QAction *item = bar->categoryItem(i); item && item->isChecked())
            list += item->text() + QStringLiteral("@@");
    }
    gPreferences::gPref().NoteShow = list;
    zOrovGlobals::zOrovShowOnlyCategories(list);
    return false;
}
bool App::_miNewNoteDesktop_Action()
{
    zOrovGlobals::zOrovCreateDesktopNote(1, QString(), QString(), QString());
    return false;
}
bool App::_miNoteCollapseAll_Action()
{
    zOrovGlobals::zOrovCollapseAll();
    return false;
}
bool App::_miNoteExpandAll_Action()
{
    zOrovGlobals::zOrovExpandAll();
    return false;
}
bool App::_miNoteResetAll_Action()
{
    zOrovGlobals::zOrovResetAll();
    return false;
}
bool App::_miSearchNext_Action()
{
    if (!zOrovGlobals::zOrovSearchValue().isEmpty())
        zOrovGlobals::zOrovSearchNext();
    else if (ConnectionPoints::points().showSearch)
        ConnectionPoints::points().showSearch();
    return false;
}
void App::doInitMenu() {}
void App::doBuildCategoriesMenu() {}
void App::doWindowsMenuAppend(QWidget *) {}
void App::doWindowsMenuRemove(QWidget *) {}
void App::doWindowsMenuUpdate(QWidget *) {}

bool App::scriptingSend(const QString &netw, const QString &user, const QString &theme,
                        const QString &category, const QString &archive, const QString &text)
{
    if (!zOrovGlobals::iNotes())
        return false;
    zOrovGlobals::zOrovSendByAppleScript(netw, user, theme, category, archive, text);
    return true;
}

bool App::makeDesktopNote(int mode, const QString &text)
{
    if (!zOrovGlobals::iNotes())
        return false;
    zOrovGlobals::zOrovCreateDesktopNote(mode, text, QString(), QString());
    return true;
}

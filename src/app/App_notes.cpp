// The commands of the Note menu, the show-notes filter with its category items, and the calls into
// the note manager.
#include "app/App.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/MenuEN.h"
#include "shell/MenuLookup.h"
#include "shell/cOpenWindows.h"

#include <QAction>
#include <QScopeGuard>

namespace {

// The names must agree with the menu bar's items and with what fixedItemOfToken returns. An item
// left out here would keep its check mark when another filter is chosen.
const char *const kFixedShowItems[] = {"miShowNotesAll", "miShowNotesNone", "miShowNotesNew",
                                       "miShowNotesAlarm"};

// Checks the one fixed Show item named (none for an empty name) and unchecks the others.
void checkFixedShowItem(const QString &name)
{
    for (const char *item : kFixedShowItems) {
        // An item the menu bar does not have is skipped. As each of the others is set either way,
        // at most one ends up checked.
        if (QAction *action = MenuEN::instance()->item(QString::fromLatin1(item)))
            action->setChecked(name == QLatin1String(item));
    }
}

// A category filter such as "@@Work@@" equals none of the tokens and gives an empty name, with
// which checkFixedShowItem clears all the fixed marks.
QString fixedItemOfToken(const QString &token)
{
    if (token == cPreferences::kNoteShowAll)
        return QStringLiteral("miShowNotesAll");
    if (token == cPreferences::kNoteShowNone)
        return QStringLiteral("miShowNotesNone");
    if (token == cPreferences::kNoteShowNew)
        return QStringLiteral("miShowNotesNew");
    if (token == cPreferences::kNoteShowAlarm)
        return QStringLiteral("miShowNotesAlarm");
    return {};
}

} // namespace

void App::doInitMenu()
{
    m_buildingCategories = false;
    cPreferences &pref = gPreferences::gPref();
    // An unset filter is replaced in the preferences themselves and not just for the check mark,
    // so later readers find a valid token.
    if (pref.NoteShow.isEmpty() || pref.NoteShow == QLatin1String("0"))
        pref.NoteShow = cPreferences::kNoteShowAll;
    checkFixedShowItem(fixedItemOfToken(pref.NoteShow));
    // Index 0 is the template item; the real categories count from 1, so it is hidden rather than
    // offered as a choice.
    if (QAction *templateItem = MenuLookup::miCategoriesMenu(0))
        templateItem->setVisible(false);
}

bool App::showFixed(const QString &token)
{
    checkFixedShowItem(fixedItemOfToken(token));
    gPreferences::gPref().NoteShow = token;
    applyNoteShow(token);
    return false;
}

bool App::_miShowNotesAll_Action()
{
    return showFixed(cPreferences::kNoteShowAll);
}

void App::bringBack()
{
    // Each further step is taken only while no window is in front: first all notes are shown, then
    // the preferences window is opened if that brought up nothing. The first step also stores
    // "show all" as the filter, replacing the user's earlier choice.
    if (!openWindows()->front()) {
        _miShowNotesAll_Action();
        if (!openWindows()->front()) {
            if (const auto &show = ConnectionPoints::points().showPreferences)
                show();
        }
    }
    bringToFront(0);
}

bool App::_miShowNotesNone_Action()
{
    return showFixed(cPreferences::kNoteShowNone);
}

bool App::_miShowNotesNew_Action()
{
    return showFixed(cPreferences::kNoteShowNew);
}

bool App::_miShowNotesAlarm_Action()
{
    return showFixed(cPreferences::kNoteShowAlarm);
}

bool App::_miCategoriesMenu_Action(int index)
{
    checkFixedShowItem(QString());
    MenuEN *bar = MenuEN::instance();
    // The mark is flipped before the items are read below, so the new list already includes the
    // change. Index 0, the template, is not flipped.
    if (QAction *chosen = bar->categoryItem(index); chosen && index > 0)
        chosen->setChecked(!chosen->isChecked());
    // Every category item is read, however many there are.
    QString list = QStringLiteral("@@");
    // Counts from 1 up to and including the count, past the template. With Home and Work checked
    // the list becomes "@@Home@@Work@@"; with none checked it stays "@@", which still goes to the
    // category filter and not to "show none".
    for (int i = 1; i <= bar->categoryItemCount(); ++i) {
        const QAction *item = bar->categoryItem(i);
        if (item && item->isChecked())
            list += item->text() + QStringLiteral("@@");
    }
    gPreferences::gPref().NoteShow = list;
    applyNoteShow(list);
    return false;
}

void App::doBuildCategoriesMenu()
{
    // A rebuild already under way (a categories save during a refresh) is not run twice at once.
    if (m_buildingCategories)
        return;
    m_buildingCategories = true;
    // Clears the flag on every way out, including the early return below; left set, it would block
    // all later rebuilds.
    const auto release = qScopeGuard([this] { m_buildingCategories = false; });
    MenuEN *bar = MenuEN::instance();
    // The old items go before the source of names is tested, so without a connected source the
    // menu ends up with no categories.
    bar->removeCategoryItems();
    const auto &names = ConnectionPoints::points().CategoriesName;
    if (!names)
        return;
    const QString filter = gPreferences::gPref().NoteShow;
    const QStringList categories = names();
    for (const QString &name : categories) {
        QAction *item = bar->newCategoryItem();
        item->setText(name);
        item->setCheckable(true);
        // The separators around the name rule out partial matches: with the filter "@@Homework@@",
        // Home is looked up as "@@Home@@" and stays unchecked.
        item->setChecked(
            filter.contains(QStringLiteral("@@") + name + QStringLiteral("@@"), Qt::CaseInsensitive));
        // A name holding "@@" cannot be told apart inside the filter text.
        if (name.contains(QLatin1String("@@"))) {
            // Checked, a category called A@@B would make the list "@@A@@B@@", the same text as for
            // two categories A and B.
            item->setProperty("AutoEnable", false);
            item->setEnabled(false);
        }
    }
}

// ---- calls into the note manager ----

void App::applyNoteShow(const QString &noteShow)
{
    // Anything that is not one of the four tokens is taken as a category list, so a new fixed
    // filter needs its own branch here as well as in fixedItemOfToken.
    if (noteShow == cPreferences::kNoteShowAll)
        zOrovGlobals::zOrovShowAll();
    else if (noteShow == cPreferences::kNoteShowNone)
        zOrovGlobals::zOrovShowNone();
    else if (noteShow == cPreferences::kNoteShowNew)
        zOrovGlobals::zOrovShowOnlyNew();
    else if (noteShow == cPreferences::kNoteShowAlarm)
        zOrovGlobals::zOrovShowOnlyAlarm();
    else
        zOrovGlobals::zOrovShowOnlyCategories(noteShow);
}

bool App::_miMarkRead_Action()
{
    zOrovGlobals::zOrovMarkAllRead();
    return false;
}

bool App::_miNewNoteDesktop_Action()
{
    makeDesktopNote(1, QString());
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
    // Without a search value there is nothing to repeat, so the find window is opened instead,
    // provided one is connected.
    if (!zOrovGlobals::zOrovSearchValue().isEmpty())
        zOrovGlobals::zOrovSearchNext();
    else if (ConnectionPoints::points().showSearch)
        ConnectionPoints::points().showSearch();
    return false;
}

// Returns false when there is no notes object, and done is then not called. True means that the
// request was handed on together with done, not that the note has been stored.
bool App::scriptingSend(const QString &netw, const QString &user, const QString &theme,
                        const QString &category, const QString &archive, const QString &text,
                        std::function<void(const StoreResult &saved)> done)
{
    if (!zOrovGlobals::iNotes())
        return false;
    zOrovGlobals::zOrovSendByAppleScript(netw, user, theme, category, archive, text, std::move(done));
    return true;
}

void App::dimOverlayOff()
{
    zOrovGlobals::zOrovDimOverlayOff(false);
}

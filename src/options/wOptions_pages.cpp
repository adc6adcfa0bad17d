/*
 * Fills the lists of the option pages from the stores and writes edited rows back. Loading
 * rebuilds a list from its store. Saving layers, categories, abbreviations, contacts and groups
 * goes the other way: the rows are read as the truth and handed to the store together, while
 * themes are changed in the store itself. A row index therefore holds only until the next sort or
 * refill, which is why some methods append a row or hold back while an editor is open.
 */
#include "options/wOptions.h"

#include <algorithm>
#include <utility>

#include "common/cItems.h"
#include "common/gAlert.h"
#include "contacts/gContactsSheets.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "controls/cAquaBevelButton.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "options/cGroupNameDelegate.h"
#include "options/cOptionsSheet.h"
#include "options/wCategoryMod.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

QString localizedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// A new row of the list, of the list's row height.
QTreeWidgetItem *appendRow(QTreeWidget *list)
{
    // A list without the property passes a height of 0, as toInt() finds nothing to convert.
    return cOptionsSheet::appendRow(list, list->property("rowHeight").toInt());
}

// The whole list, quietly refilled: the list is disabled while its rows are rebuilt.
class Refill
{
public:
    explicit Refill(QTreeWidget *list) : m_list(list)
    {
        m_list->setEnabled(false);
        // clear() deletes the items, so a QTreeWidgetItem pointer kept from before dangles;
        // doGroupsLoad resets m_groupAdded before it gets here.
        m_list->clear();
    }
    // Runs when the enclosing block ends, on an early return too, so the list cannot stay
    // disabled. Loaders that go on to update() and updateItems() put the refill in an inner block,
    // and those calls then meet an enabled list.
    ~Refill() { m_list->setEnabled(true); }
    Q_DISABLE_COPY_MOVE(Refill)

private:
    QTreeWidget *m_list;
};

} // namespace

// ---- Layers ----

void wOptions::doLayersLoad()
{
    doSetRemoveButton(PageLayers, false);
    {
        Refill refill(lbListLayers);
        const gLayers::LayerTable &table = gLayers::Layers();
        for (int i = 0; i < table.size(); ++i) {
            QTreeWidgetItem *item = appendRow(lbListLayers);
            // value() gives an empty string past the end, so a row with fewer than 11 cells still
            // sets every column.
            const QStringList cells = table.row(i);
            for (int c = 0; c < 11; ++c)
                item->setText(c, cells.value(c));
        }
        // After the sort a row's index need not match its index in the table. doLayersSave relies
        // on no such match: it builds a new table from the rows.
        sortList(lbListLayers);
    }
    lbListLayers->update();
    updateItems(PageLayers);
    cbShowLayerRects->setChecked(false);
}

void wOptions::doLayersSave()
{
    gLayers::LayerTable table;
    for (int r = 0; r < lbListLayers->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = lbListLayers->topLevelItem(r);
        QStringList cells;
        cells.reserve(11);
        for (int c = 0; c < 11; ++c)
            cells << item->text(c);
        table.append(cells);
    }
    // The table is swapped whole, so nothing ever meets it half rebuilt.
    gLayers::gLayersReplaceAll(table);
    // The result of the save only reaches the alert. The sort and the overlays below go on with
    // the table now in memory, even when the file could not be written.
    gStoreAlert(gLayers::gLayersSave());
    zOrovGlobals::zOrovSort();
    if (cbShowLayerRects->isChecked()) {
        // The drawing reads gLayers::Layers(), so it has to come after the replacement above or it
        // would paint the old areas.
        doLayersVisualCreate();
        doLayersVisualDraw();
    }
    updateItems(PageLayers);
}

// ---- Categories ----

void wOptions::doCategoriesLoad()
{
    doSetRemoveButton(PageCategories, false);
    {
        Refill refill(lbListCategories);
        // The load comes before the three references are used, so the rows show the lists as just
        // read.
        gStoreAlert(CategoriesGlobals::CategoriesLoad());
        const QStringList &names = CategoriesGlobals::CategoriesName();
        const QStringList &layers = CategoriesGlobals::CategoriesLayer();
        const QList<bool> &sync = CategoriesGlobals::CategoriesSync();
        // Three parallel lists: the names set the number of rows, and value() supplies an empty
        // layer or an unchecked box where another list is shorter.
        for (int i = 0; i < names.size(); ++i) {
            QTreeWidgetItem *item = appendRow(lbListCategories);
            item->setText(0, names.at(i));
            item->setText(1, layers.value(i));
            item->setData(2, Qt::CheckStateRole, sync.value(i) ? Qt::Checked : Qt::Unchecked);
        }
        sortList(lbListCategories);
    }
    lbListCategories->update();
    updateItems(PageCategories);
}

void wOptions::doCategoriesSave()
{
    // Names are trimmed before the sort, so a row stands where its stored name belongs.
    for (int r = 0; r < lbListCategories->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = lbListCategories->topLevelItem(r);
        item->setText(0, item->text(0).trimmed());
    }
    sortList(lbListCategories);
    QStringList names;
    QStringList layers;
    QList<bool> sync;
    for (int r = 0; r < lbListCategories->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = lbListCategories->topLevelItem(r);
        // A blank name is not stored, though its row stays in the list. All three values are
        // skipped together to keep the lists parallel: rows "Home", "" and "Work" give two
        // entries, and index 1 is Work's in each list.
        const QString name = item->text(0);
        if (name.isEmpty())
            continue;
        names << name;
        layers << item->text(1);
        sync << (item->data(2, Qt::CheckStateRole).toInt() == Qt::Checked);
    }
    CategoriesGlobals::CategoriesReplaceAll(names, layers, sync);
    gStoreAlert(CategoriesGlobals::CategoriesSave());
    updateItems(PageCategories);
}

void wOptions::categoryArrived(const QString &name)
{
    if (wCategoryMod::openInstance()) {
        // The editor holds a row index and the user's input: append, keep both.
        QTreeWidgetItem *item = appendRow(lbListCategories);
        // The row stays last, out of sort order, until doCategoriesSave or a reload sorts the
        // list; sorting now would shift the index the editor holds.
        item->setText(0, name);
        const QStringList &names = CategoriesGlobals::CategoriesName();
        // The new category is taken to be the last one stored, so the store must hold it before
        // this method is called. With three names the index is 2; with none it is -1, for which
        // value() gives an empty layer and false.
        const int stored = int(names.size()) - 1;
        item->setText(1, CategoriesGlobals::CategoriesLayer().value(stored));
        item->setData(2, Qt::CheckStateRole,
                      CategoriesGlobals::CategoriesSync().value(stored) ? Qt::Checked : Qt::Unchecked);
        updateItems(PageCategories);
        return;
    }
    doCategoriesLoad();
}

// ---- Themes ----

void wOptions::doThemesLoad()
{
    // The shared pointer keeps the themes alive for the whole load. When there are none, the list
    // simply ends up empty.
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    lbListThemes->clear();
    if (themes) {
        gStoreAlert(themes->CreateDefaultTheme());
        const QString names = themes->GetThemeNames();
        // The names arrive as one string, parted by character 4. Splitting an empty string would
        // still give one empty part, and so a row without a name.
        if (!names.isEmpty()) {
            for (const QString &name : names.split(QChar(4)))
                appendRow(lbListThemes)->setText(0, name);
        }
    }
    sortList(lbListThemes);
    lbListThemes->clearSelection();
    // clearSelection() does not change the current item, so that is dropped separately.
    lbListThemes->setCurrentItem(nullptr);
    lbListThemes->update();
    updateItems(PageThemes);
    doSetRemoveButton(PageThemes, false);
}

// Unlike the other saves this reads no rows: the themes object already holds the changes, and the
// list only shows names.
void wOptions::doThemesSave()
{
    if (const std::shared_ptr<cThemes> themes = gTheme::Themes())
        gStoreAlert(themes->Save());
    updateItems(PageThemes);
}

// Deletes the theme in the store and saves at once. The row in lbListThemes is not touched here,
// so the caller has to keep the list in step.
void wOptions::doThemesRemove(const QString &name)
{
    if (const std::shared_ptr<cThemes> themes = gTheme::Themes())
        themes->DeleteTheme(name, false);
    doThemesSave();
}

void wOptions::abbAction_MenuChanged(QAction *item)
{
    if (!item)
        return;
    // The menu action carries the name of the set to restore as its data; an action without one is
    // ignored.
    const QString set = item->data().toString();
    if (set.isEmpty())
        return;
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = gApp::gAppLocalizeGet(QStringLiteral("Restore default themes"));
    request.explanation =
        gApp::gAppLocalizeGet(QStringLiteral("After pressing the restore-button, all available themes will "
                                             "be replaced with the default colorthemes."));
    request.buttons = {gApp::gAppLocalizeGet(QStringLiteral("Restore")),
                       gApp::gAppLocalizeGet(QStringLiteral("Cancel"))};
    request.cancelButton = 1;
    request.parent = this;
    // The result is an index into buttons, so only 0, Restore, goes on; Cancel is 1.
    if (gAlert::show(request) != 0)
        return;
    gStoreAlert(gTheme::ThemeRestore(set));
    doThemesLoad();
    const QString def = localizedDefault();
    // doThemesLoad has left no current item, so the default theme is looked up by its localized
    // name and selected. The loop has no break: if two names differed only in case, the later row
    // would win.
    for (int r = 0; r < lbListThemes->topLevelItemCount(); ++r) {
        if (lbListThemes->topLevelItem(r)->text(0).compare(def, Qt::CaseInsensitive) == 0) {
            lbListThemes->setCurrentItem(lbListThemes->topLevelItem(r));
            selectedRow = r;
            m_selectedDesc = def;
            doSetRemoveButton(PageThemes, false);
        }
    }
    zOrovGlobals::zOrovDoRefresh();
}

void wOptions::abbDuplicate_Pressed()
{
    const int row = selectedIndex(lbListThemes);
    if (row < 0 || !hasThemeEditor())
        return;
    themeEditorOpenerCall(row, true);
    doSetRemoveButton(PageThemes, false);
    updateItems(PageThemes);
}

// ---- Abbreviations ----

void wOptions::doAbbreviationsLoad()
{
    {
        Refill refill(lbListAbbreviations);
        for (const gAbbreviations::Abbreviation &entry : gAbbreviations::Abbreviations()) {
            QTreeWidgetItem *item = appendRow(lbListAbbreviations);
            item->setData(0, Qt::CheckStateRole, entry.Active ? Qt::Checked : Qt::Unchecked);
            item->setText(1, entry.Desc);
            item->setText(2, entry.Abbr);
        }
        // Store order: the entries are not sorted.
    }
    lbListAbbreviations->update();
    updateItems(PageAbbreviations);
}

// Neither this nor doAbbreviationsLoad sorts, so row r becomes entry r of the store. Rows with
// empty texts are stored as well, unlike blank categories and groups.
void wOptions::doAbbreviationsSave()
{
    std::vector<gAbbreviations::Abbreviation> entries;
    entries.reserve(size_t(lbListAbbreviations->topLevelItemCount()));
    for (int r = 0; r < lbListAbbreviations->topLevelItemCount(); ++r)
        entries.push_back(abbreviationRow(r));
    gAbbreviations::gAbbrSet(entries);
    gStoreAlert(gAbbreviations::gAbbrSave());
    updateItems(PageAbbreviations);
}

// Flips one check box and stores the whole list at once; the row must change first, since
// doAbbreviationsSave reads the state from it. A row number out of range changes nothing.
void wOptions::toggleAbbreviation(int row)
{
    QTreeWidgetItem *item = lbListAbbreviations->topLevelItem(row);
    if (!item)
        return;
    const bool on = item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
    item->setData(0, Qt::CheckStateRole, on ? Qt::Unchecked : Qt::Checked);
    doAbbreviationsSave();
    lbListAbbreviations->viewport()->update();
}

// A row number out of range gives a default entry rather than an error, so callers cannot tell it
// from a row that holds the same values.
gAbbreviations::Abbreviation wOptions::abbreviationRow(int row) const
{
    gAbbreviations::Abbreviation entry;
    if (const QTreeWidgetItem *item = lbListAbbreviations->topLevelItem(row)) {
        entry.Active = item->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
        entry.Desc = item->text(1);
        entry.Abbr = item->text(2);
    }
    return entry;
}

// Returns the index of a blank row, to be filled with abbreviationRowSet. Neither call reaches the
// store: that takes doAbbreviationsSave.
int wOptions::abbreviationRowAppend()
{
    appendRow(lbListAbbreviations);
    return lbListAbbreviations->topLevelItemCount() - 1;
}

// The columns must agree with doAbbreviationsLoad and abbreviationRow: 0 the check state, 1 Desc,
// 2 Abbr. Changing them in one place alone would mix up the entries at the next save.
void wOptions::abbreviationRowSet(int row, const gAbbreviations::Abbreviation &entry)
{
    QTreeWidgetItem *item = lbListAbbreviations->topLevelItem(row);
    if (!item)
        return;
    item->setData(0, Qt::CheckStateRole, entry.Active ? Qt::Checked : Qt::Unchecked);
    item->setText(1, entry.Desc);
    item->setText(2, entry.Abbr);
}

// ---- Contacts ----

namespace {

// The counterpart of readContact: each field must use the same column and role in both.
// doContactsSave builds its contacts from the rows alone, so a field left out of either function
// would not survive a load followed by a save.
void writeContact(QTreeWidgetItem *item, const gContacts::Contact &c)
{
    item->setText(0, c.Name);
    item->setText(1, c.User);
    // Learnt has no column of its own: it shares column 1 with User, under a different role.
    item->setData(1, wOptions::kTagRole, c.Learnt);
    item->setText(2, c.Emailaddress);
    item->setData(3, wOptions::kTagRole, c.Black);
    item->setText(4, c.GSM);
    // The key rides only under its private role: no text, tool tip or accessible text.
    item->setData(5, wOptions::kContactKeyRole, c.Key);
    item->setText(6, c.Theme);
    item->setText(7, c.Group);
    item->setData(8, wOptions::kTagRole, c.InMenuBar);
    item->setData(9, wOptions::kTagRole, c.Type);
    item->setData(10, wOptions::kTagRole, c.AcceptCategory);
    item->setData(11, wOptions::kTagRole, c.AcceptTheme);
    item->setText(12, c.Category);
}

// Roles never set on a row read as an empty string, 0 or false, so a row fresh from
// contactRowAppend can be read too.
gContacts::Contact readContact(const QTreeWidgetItem *item)
{
    gContacts::Contact c;
    c.Name = item->text(0);
    c.User = item->text(1);
    c.Learnt = item->data(1, wOptions::kTagRole).toString();
    c.Emailaddress = item->text(2);
    c.Black = item->data(3, wOptions::kTagRole).toBool();
    c.GSM = item->text(4);
    c.Key = item->data(5, wOptions::kContactKeyRole).toString();
    c.Theme = item->text(6);
    c.Group = item->text(7);
    c.InMenuBar = item->data(8, wOptions::kTagRole).toBool();
    c.Type = item->data(9, wOptions::kTagRole).toInt();
    c.AcceptCategory = item->data(10, wOptions::kTagRole).toBool();
    c.AcceptTheme = item->data(11, wOptions::kTagRole).toBool();
    c.Category = item->text(12);
    return c;
}

} // namespace

// Works from the contacts in memory and reads no file; doContactsLoad loads the file first,
// contactsChangedElsewhere does not.
void wOptions::fillContactRows()
{
    Refill refill(lbListContacts);
    for (const gContacts::Contact &contact : gContacts::Contacts())
        writeContact(appendRow(lbListContacts), contact);
    sortList(lbListContacts);
}

void wOptions::doContactsLoad()
{
    doSetRemoveButton(PageContacts, false);
    // While the flag is set, contactsChangedElsewhere returns at once, so a change reported during
    // the load cannot refill the rows halfway. It is cleared before the alert, so changes reported
    // from then on count again.
    m_savingContacts = true;
    const StoreResult loaded = gContacts::ContactsLoad();
    m_savingContacts = false;
    gStoreAlert(loaded);
    fillContactRows();
    updateItems(PageContacts);
}

void wOptions::doContactsSave()
{
    // Sorted before reading, so the contacts are handed over in the order shown. A row index taken
    // before this call may then mean another contact.
    sortList(lbListContacts);
    std::vector<gContacts::Contact> rows;
    rows.reserve(size_t(lbListContacts->topLevelItemCount()));
    for (int r = 0; r < lbListContacts->topLevelItemCount(); ++r)
        rows.push_back(readContact(lbListContacts->topLevelItem(r)));
    m_savingContacts = true;
    // Swapped whole: contacts that arrived meanwhile are kept, and no reader meets half a list.
    const StoreResult saved = gContacts::ContactsReplaceAll(rows);
    m_savingContacts = false;
    gStoreAlert(saved);
    updateItems(PageContacts);
}

void wOptions::contactsChangedElsewhere()
{
    if (m_savingContacts)
        return;
    // An open contact sheet holds a row index: leave the rows alone until it closes.
    if (gContactsSheets::contactEditorOpenOn(this))
        return;
    // The refill deletes the items and may move the contact, so the selection is remembered by
    // name and user. If row 1 was selected and a new contact sorts in above it, the old one is
    // found again at row 2.
    const int row = selectedIndex(lbListContacts);
    QString name;
    QString user;
    if (row >= 0) {
        name = lbListContacts->topLevelItem(row)->text(0);
        user = lbListContacts->topLevelItem(row)->text(1);
    }
    fillContactRows();
    updateItems(PageContacts);
    if (row < 0)
        return;
    for (int r = 0; r < lbListContacts->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = lbListContacts->topLevelItem(r);
        // With two contacts of the same name and user the first is selected; when none matches, no
        // row is selected again.
        if (item->text(0) == name && item->text(1) == user) {
            lbListContacts->setCurrentItem(lbListContacts->topLevelItem(r));
            break;
        }
    }
}

gContacts::Contact wOptions::contactRow(int row) const
{
    const QTreeWidgetItem *item = lbListContacts->topLevelItem(row);
    return item ? readContact(item) : gContacts::Contact();
}

int wOptions::contactRowAppend()
{
    appendRow(lbListContacts);
    return lbListContacts->topLevelItemCount() - 1;
}

void wOptions::contactRowSet(int row, const gContacts::Contact &contact)
{
    if (QTreeWidgetItem *item = lbListContacts->topLevelItem(row))
        writeContact(item, contact);
}

void wOptions::contactRowSelect(int row, int firstVisibleRow)
{
    QTreeWidgetItem *item = lbListContacts->topLevelItem(row);
    if (!item)
        return;
    // Setting the current item can scroll the list by itself, so the wanted scroll position is
    // applied afterwards. A firstVisibleRow of -1 is taken as 0, and one past the end leaves the
    // position alone.
    lbListContacts->setCurrentItem(item);
    if (QTreeWidgetItem *top = lbListContacts->topLevelItem(std::max(0, firstVisibleRow)))
        lbListContacts->scrollToItem(top, QAbstractItemView::PositionAtTop);
}

// ---- Groups ----

void wOptions::doGroupsLoad()
{
    doSetRemoveButton(PageGroups, false);
    m_groupAdded = nullptr;
    {
        Refill refill(lbListGroups);
        gStoreAlert(gContacts::UserGroupsLoad());
        for (const QString &name : gContacts::UserGroups())
            appendRow(lbListGroups)->setText(0, name);
        sortList(lbListGroups);
    }
    lbListGroups->update();
    updateItems(PageGroups);
}

// Blank rows are left out of the store but stay in the list, as with categories. The sort may move
// rows, so indexes from before the call no longer hold.
void wOptions::doGroupsSave()
{
    for (int r = 0; r < lbListGroups->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = lbListGroups->topLevelItem(r);
        item->setText(0, item->text(0).trimmed());
    }
    sortList(lbListGroups);
    QStringList names;
    for (int r = 0; r < lbListGroups->topLevelItemCount(); ++r) {
        const QString name = lbListGroups->topLevelItem(r)->text(0);
        if (!name.isEmpty())
            names << name;
    }
    gContacts::UserGroupsSet(names);
    gStoreAlert(gContacts::UserGroupsSave());
    updateItems(PageGroups);
}

void wOptions::groupsEditStarted(int row)
{
    m_groupEditing = true;
    selectedRow = row;
    if (QTreeWidgetItem *item = lbListGroups->topLevelItem(row)) {
        m_selectedDesc = item->text(0);
        // The row grows to fit the editor but is never lower than 18: an editor height of 24 gives
        // 24, one of 15 gives 18. groupsEditEnded sets it back.
        item->setSizeHint(0, QSize(1, std::max(cGroupNameDelegate::editorHeight(), 18)));
    }
    // Remove stays off while a name is edited.
    doSetRemoveButton(PageGroups, false);
}

void wOptions::groupsEditEnded(bool cancelled)
{
    // A second call for the same edit stops here, so the groups are not saved twice.
    if (!m_groupEditing)
        return;
    m_groupEditing = false;
    // Escape on the row Add has just made takes the row back: nothing was added.
    QTreeWidgetItem *added = std::exchange(m_groupAdded, nullptr);
    // The index test comes before text() because it only compares pointers: a row no longer in the
    // list is never read. A row that already has a name is kept even on cancel. Deleting the item
    // also takes it out of the list.
    if (cancelled && added && lbListGroups->indexOfTopLevelItem(added) >= 0 &&
        added->text(0).trimmed().isEmpty())
        delete added;
    for (int r = 0; r < lbListGroups->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = lbListGroups->topLevelItem(r);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setSizeHint(0, QSize(1, 18));
    }
    // doGroupsSave sorts the rows, after which the old index could mean another group.
    selectedRow = -1;
    doSetRemoveButton(PageGroups, false);
    doGroupsSave();
}

// ---- page changes ----

void wOptions::pp_Change()
{
    // Turning to these pages shows what their files hold now.
    switch (pp->currentIndex()) {
    // doLayersLoad and doAbbreviationsLoad only copy what is in memory, so the store has to be
    // loaded before them or the page would show old rows.
    case PageLayers:
        gStoreAlert(gLayers::gLayersLoad());
        doLayersLoad();
        break;
    case PageCategories:
        doCategoriesLoad(); // reads the file afresh
        break;
    case PageAbbreviations:
        gStoreAlert(gAbbreviations::gAbbrLoad());
        doAbbreviationsLoad();
        break;
    // Other pages, among them themes, contacts and groups, keep the rows they have.
    default: break;
    }
    modifiedPage = pp->currentIndex();
}

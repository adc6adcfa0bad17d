/*
 * Edits one category in a small sheet and carries a changed name through to what refers to it. The
 * caller sets selectedRow and then calls Init, which fills the fields from that row of the options
 * window or with the values for a new category. OK writes the fields into the row, saves the list,
 * renames the category elsewhere where needed and sorts the notes. Cancel closes the sheet without
 * touching the row.
 */
#include "options/wCategoryMod.h"
#include "common/StoreResult.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"

#include "common/gWindow.h"
#include "contacts/gContactsDialogs.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "options/wOptions.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using gContactsDialogs::place;

QString tagFor(const char *handler)
{
    return QStringLiteral("wCategoryMod/E/") + QLatin1String(handler);
}

} // namespace

wCategoryMod *wCategoryMod::instance()
{
    return openOrMake([] { return new wCategoryMod; }, [](wCategoryMod *sheet) { sheet->Event_Open(); });
}

wCategoryMod::wCategoryMod() : cOptionsSheet(QStringLiteral("wCategoryMod"), QSize(385, 150))
{
    CreateControls();
    wireControls();
    installMenuBar();
}

wCategoryMod::~wCategoryMod() = default;

QLabel *wCategoryMod::st(int index) const
{
    return index == 0 || index == 1 ? m_st[index] : nullptr;
}

void wCategoryMod::CreateControls()
{
    pbOK = place(new QPushButton(gApp::gAppLocalizeGet("OK"), this), this, QStringLiteral("pbOK"), 265, 110,
                 100, 20);
    pbOK->setDefault(true);
    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel"), this), this, QStringLiteral("pbCancel"),
                     153, 110, 100, 20);
    pbCancel->setAutoDefault(false);
    m_st[0] = place(new QLabel(gApp::gAppLocalizeGet("Description"), this), this, QStringLiteral("st"), 17,
                    20, 128, 20, 11);
    m_st[0]->setProperty("index", 0);
    m_st[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    efDesc = place(new QLineEdit(this), this, QStringLiteral("efDesc"), 153, 20, 212, 20, 11);
    pmLayer = place(new QComboBox(this), this, QStringLiteral("pmLayer"), 153, 53, 136, 20, 11);
    m_st[1] = place(new QLabel(gApp::gAppLocalizeGet("Layer"), this), this, QStringLiteral("st"), 17, 52, 128,
                    20, 11);
    m_st[1]->setProperty("index", 1);
    m_st[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The sync flag rides with the row; the sheet never shows it.
    cbSync = place(new QCheckBox(QStringLiteral("Sync"), this), this, QStringLiteral("cbSync"), 153, 78, 100,
                   20, 11);
    cbSync->hide();

    setTabOrder(efDesc, pmLayer);
    setTabOrder(pmLayer, pbCancel);
    setTabOrder(pbCancel, pbOK);
}

void wCategoryMod::wireControls()
{
    connect(pbOK, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("pbOK_Action"), [this] { pbOK_Action(); }); });
    connect(pbCancel, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(tagFor("pbCancel_Action"), [this] { pbCancel_Action(); }); });
}

void wCategoryMod::Event_Open()
{
    // The layer names are read afresh here, so layers added or renamed since the list was last
    // filled can be chosen.
    pmLayer->clear();
    for (const QString &name : gLayers::Layers().LayersDesc)
        pmLayer->addItem(name);
    // Adding the first item selects it by itself; this takes the choice away, so a category
    // without a layer does not appear to have the first one.
    pmLayer->setCurrentIndex(-1);
}

void wCategoryMod::Init()
{
    wOptions *options = wOptions::openInstance();
    // A negative selectedRow, an index past the end or no options window gives no row, and the
    // sheet is then filled for a new category.
    const QTreeWidgetItem *row =
        options && selectedRow >= 0 ? options->lbListCategories->topLevelItem(selectedRow) : nullptr;
    // The sheet can be used again after showing the built-in category, whose name is locked; a new
    // category must not inherit that lock.
    efDesc->setReadOnly(false);
    if (!row) {
        efDesc->clear();
        doLayerPopup(QString());
        cbSync->setChecked(true);
    } else {
        efDesc->setText(row->text(0));
        doLayerPopup(row->text(1));
        // The sync flag is the check state of column 2, not its text, and pbOK_Action writes it
        // back to the same place.
        cbSync->setChecked(row->data(2, Qt::CheckStateRole).toInt() == Qt::Checked);
        // The built-in category keeps its name: nothing would make it again.
        efDesc->setReadOnly(
            row->text(0).compare(gApp::gAppLocalizeGet(QStringLiteral("Default")), Qt::CaseInsensitive) == 0);
    }
    efDesc->setFocus();
    update();
}

void wCategoryMod::doLayerPopup(const QString &name)
{
    // Case is ignored, and of several equal names the last one wins. A name that is not in the
    // list leaves the current choice as it is.
    for (int i = 0; i < pmLayer->count(); ++i) {
        if (pmLayer->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            pmLayer->setCurrentIndex(i);
    }
}

void wCategoryMod::pbOK_Action()
{
    wOptions *options = wOptions::openInstance();
    if (options) {
        QTreeWidget *list = options->lbListCategories;
        // A row that has gone from the list since the sheet was filled counts as new, so the edit
        // is appended instead of being lost.
        const bool selectedRowIsNew = selectedRow == -1 || !list->topLevelItem(selectedRow);
        if (selectedRowIsNew) {
            appendRow(list, 18);
            selectedRow = list->topLevelItemCount() - 1;
        }
        QTreeWidgetItem *row = list->topLevelItem(selectedRow);
        // Must be read before the row is overwritten. It stays empty for a new row, which keeps
        // the rename below from running for it.
        const QString before = selectedRowIsNew ? QString() : row->text(0).trimmed();
        row->setText(0, efDesc->text());
        row->setText(1, pmLayer->currentIndex() >= 0 ? pmLayer->currentText() : QString());
        row->setData(2, Qt::CheckStateRole, cbSync->isChecked() ? Qt::Checked : Qt::Unchecked);
        options->doCategoriesSave();
        // A renamed category keeps its notes: they take its new name, unless another row still
        // has the old one, and so do the contacts and preferences that would give later notes the
        // old one. A name cleared is no rename: its notes keep their category.
        const QString after = efDesc->text().trimmed();
        // Both names are compared trimmed, so "Work" changed to "Work " renames nothing, while
        // "Work" changed to "work" does.
        if (!before.isEmpty() && !after.isEmpty() && before != after &&
            !CategoriesGlobals::CategoriesExists(before)) {
            const zOrovGlobals::CategoryRenamed renamed = zOrovGlobals::zOrovRenameCategory(before, after);
            gStoreAlert(renamed.contacts);
            if (renamed.prefs)
                gPreferences::gPrefSave();
        }
        zOrovGlobals::zOrovSort();
        options->update();
    }
    accept();
}

void wCategoryMod::pbCancel_Action()
{
    reject();
}

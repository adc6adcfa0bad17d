/*
 * Drives the real options window and category editor, so a test renames a category by the path a
 * user takes and gives up with a warning at the first step that fails.
 */
#include "CategoryEditing.h"
#include "QuilletTest.h"

#include "options/wCategoryMod.h"
#include "options/wOptions.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace CategoryEditing {

bool renameInEditor(const QString &name, const QString &typed)
{
    wOptions *w = wOptions::accessor();
    w->doToolbarAction(QStringLiteral("Categories"));
    QTreeWidget *list = w->lbListCategories;
    QTreeWidgetItem *row = nullptr;
    for (int r = 0; r < list->topLevelItemCount() && !row; ++r) {
        if (list->topLevelItem(r)->text(0) == name)
            row = list->topLevelItem(r);
    }
    if (!row) {
        qWarning() << "no category row" << name;
        return false;
    }
    // The double click is given only a page, so the wanted row has to be current first.
    list->setCurrentItem(row);
    w->listDoubleClick(wOptions::PageCategories);
    wCategoryMod *editor = wCategoryMod::openInstance();
    // Comparing the text too rules out an editor opened on another category.
    if (!editor || editor->efDesc->text() != name) {
        qWarning() << "the category editor did not open on" << name;
        return false;
    }
    editor->efDesc->setText(typed);
    QTest::mouseClick(editor->pbOK, Qt::LeftButton);
    if (!QuilletTest::waitFor([] { return !wCategoryMod::openInstance(); }, 20000)) {
        qWarning() << "the category editor stayed open";
        return false;
    }
    return true;
}

} // namespace CategoryEditing

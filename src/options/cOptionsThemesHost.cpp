// The options window's Themes page as the theme editor's host, and the editor's opener.
#include "options/cOptionsThemesHost.h"

#include "options/wOptions.h"

#include <QDialog>
#include <QTreeWidget>

// The window is held through a QPointer, which turns null when the window is destroyed; the
// methods test it and then do nothing or return an empty result.
cOptionsThemesHost::cOptionsThemesHost(wOptions *window) : m_window(window) {}

void cOptionsThemesHost::setEditorOpener(EditorOpener opener)
{
    // An empty opener clears the registration instead of being wrapped in a callable that would
    // fail when called.
    if (!opener) {
        wOptions::setThemeEditorOpener(nullptr);
        return;
    }
    wOptions::setThemeEditorOpener(
        [opener = std::move(opener)](wOptions *window, int selectedRow, bool duplicate) {
            // Every opening gets a host of its own, and the opener receives ownership of it.
            opener(std::make_unique<cOptionsThemesHost>(window), selectedRow, duplicate);
        });
}

QWidget *cOptionsThemesHost::hostWindow()
{
    return m_window;
}

void cOptionsThemesHost::showSheet(QDialog *editor)
{
    if (m_window)
        m_window->showSheet(editor);
}

QString cOptionsThemesHost::themeRowName(int row) const
{
    if (!m_window)
        return {};
    const QTreeWidgetItem *item = m_window->lbListThemes->topLevelItem(row);
    // A row outside the list has no item and yields an empty name.
    return item ? item->text(0) : QString();
}

void cOptionsThemesHost::doThemesLoad()
{
    if (m_window)
        m_window->doThemesLoad();
}

void cOptionsThemesHost::themesListSort()
{
    // The options window's load sorts its theme list by name already (its own collation).
}

int cOptionsThemesHost::themesRowOf(const QString &name) const
{
    if (!m_window)
        return -1;
    const QTreeWidget *list = m_window->lbListThemes;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        // Case is ignored and the first match wins, so "dark" finds a row named "Dark".
        if (list->topLevelItem(row)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

void cOptionsThemesHost::themesListSelect(int row, int firstVisibleRow)
{
    if (!m_window)
        return;
    QTreeWidget *list = m_window->lbListThemes;
    // A row of -1, as themesRowOf returns for an unknown name, has no item and so clears the
    // selection.
    if (QTreeWidgetItem *item = list->topLevelItem(row)) {
        list->setCurrentItem(item);
        item->setSelected(true);
    } else {
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
    // Scrolled last, because making an item current can itself move the list.
    if (QTreeWidgetItem *top = list->topLevelItem(firstVisibleRow))
        list->scrollToItem(top, QAbstractItemView::PositionAtTop);
    m_window->update();
}

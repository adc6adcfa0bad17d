#pragma once

#include <QString>

class QDialog;
class QWidget;

// What the theme editor needs of the window that opens it: the options window's theme list
// ("lbListThemes", one theme name per row in its first cell) and the list's reload. The options
// window implements it; the editor knows nothing else of that window.
class cThemeEditorHost
{
public:
    virtual ~cThemeEditorHost() = default;
    // The window the editor is a sheet of.
    virtual QWidget *hostWindow() = 0;
    // Shows the editor as a window-modal sheet over that window.
    virtual void showSheet(QDialog *editor) = 0;
    // The name in the first cell of the row; empty for a row the list does not have.
    virtual QString themeRowName(int row) const = 0;
    // Makes sure the store holds its "Default" theme, then refills the list from the store.
    virtual void doThemesLoad() = 0;
    // Sorts the list by its first column, ascending.
    virtual void themesListSort() = 0;
    // The row holding the name (letter case ignored); -1 when none does.
    virtual int themesRowOf(const QString &name) const = 0;
    // Selects the row (-1: none), scrolls so that firstVisibleRow is the top row, and redraws.
    virtual void themesListSelect(int row, int firstVisibleRow) = 0;
};

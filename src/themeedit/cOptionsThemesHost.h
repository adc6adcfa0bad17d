/*
 * Lets the theme editor work against the options window through the cThemesOptionsHost interface.
 * The window is held in a QPointer, which turns null if the window is destroyed while this host
 * still lives.
 */
#pragma once

#include "themeedit/cThemesOptionsHost.h"

#include <QPointer>

class wOptions;

// The options window's Themes page as the theme editor's host.
class cOptionsThemesHost final : public cThemesOptionsHost
{
public:
    explicit cOptionsThemesHost(wOptions *window);

    QWidget *hostWindow() override;
    void showSheet(QDialog *editor) override;
    QString themeRowName(int row) const override;
    void doThemesLoad() override;
    void themesListSort() override;
    int themesRowOf(const QString &name) const override;
    void themesListSelect(int row, int firstVisibleRow) override;

private:
    QPointer<wOptions> m_window;
};

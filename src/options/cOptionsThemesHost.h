// The options window's Themes page as the theme editor's host, and the editor's opener.
#pragma once

#include "themeedit/cThemeEditorHost.h"

#include <QPointer>

#include <functional>
#include <memory>

class wOptions;

// The options window's Themes page as the theme editor's host.
class cOptionsThemesHost final : public cThemeEditorHost
{
public:
    explicit cOptionsThemesHost(wOptions *window);

    // The theme editor registers how it opens on a host (start-up); the Themes page's buttons
    // stay off until it did.
    using EditorOpener =
        std::function<void(std::unique_ptr<cThemeEditorHost> host, int selectedRow, bool duplicate)>;
    static void setEditorOpener(EditorOpener opener);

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

#pragma once

#include "common/SingleWindow.h"

#include <QWidget>

#include <array>

class QPushButton;
class cInfoCanvas;
class cInfoLabel;

// The about box: name, version line, the maker's mark, rights and credits, and the way to the
// agreement text. One at a time; it reads and writes nothing.
class wAboutWindow final : public QWidget, public SingleWindow<wAboutWindow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wAboutWindow)

public:
    // The open about box, or a new one (hidden until shown).
    static wAboutWindow *instance();
    static wAboutWindow *wAboutWindowAccessor() { return instance(); }
    // "Version <short version> (<build number>)", the word localised.
    static QString VersionLine();

    std::array<cInfoLabel *, 2> stCopy{};
    std::array<cInfoLabel *, 2> stTitle{};
    std::array<cInfoLabel *, 2> stAppVersion{};
    cInfoCanvas *cvtolvenark = nullptr;
    QPushButton *bbAgreement = nullptr;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    wAboutWindow();
    void Event_Open();
    void Event_Close();
    void bbAgreement_Action();
    bool _miCloseWindow_Action();
};

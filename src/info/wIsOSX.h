#pragma once

#include "common/SingleWindow.h"

#include <QDialog>

#include <array>

class QPushButton;
class cInfoLabel;
class cInfoCanvas;

// The notice that the system is too old for the program; start-up shows it modally and quits.
// Its texts are fixed English.
class wIsOSX final : public QDialog, public SingleWindow<wIsOSX>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wIsOSX)

public:
    // The open notice, or a new one.
    static wIsOSX *instance();
    static wIsOSX *wIsOSXAccessor() { return instance(); }

    std::array<cInfoLabel *, 3> st{};
    QPushButton *pbOK = nullptr;
    cInfoCanvas *cvIcon = nullptr;

private:
    wIsOSX();
    void st_MouseDown();
    void pbOK_Action();
    void Event_Open();
};

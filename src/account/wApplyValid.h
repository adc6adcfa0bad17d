#pragma once

#include "account/cAccountDialog.h"
#include "common/SingleWindow.h"

#include <QPointer>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class cInfoCanvas;

// The sheet that confirms a sign-up and takes the network identifier mailed to the user. OK stores
// it with automatic checks on; the server settings window, when it opened the sheet, shows it.
class wApplyValid final : public cAccountDialog, public SingleWindow<wApplyValid>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wApplyValid)

public:
    // Shows the sheet on parent; connectedTo (the server settings window, or null) hears of OK.
    static void showOn(QWidget *parent, QWidget *connectedTo);

    QPointer<QWidget> ConnectedTo;
    QGroupBox *gb = nullptr;
    std::array<QLabel *, 4> st{};
    QLineEdit *efNetworkID = nullptr;
    QPushButton *pbOK = nullptr;
    cInfoCanvas *ciIcon = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit wApplyValid(QWidget *parent);
    void pbOK_Action();
};

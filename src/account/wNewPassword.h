#pragma once

#include "account/cAccountDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class cProgressWheel;
class cTicketWait;
class wServerConfig;

// Changes the online account's password: the current one once, the new one twice. OK sends
// "newpassword"; on success the new password is stored at once and shown in the settings window.
class wNewPassword final : public cAccountDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewPassword)

public:
    static wNewPassword *openDialog();
    // Opens the dialog over the settings window, which it writes back to.
    static void showOn(wServerConfig *config);

    static constexpr int kPeriodMs = 1000;

    QLineEdit *efOld = nullptr;
    QLineEdit *efNew1 = nullptr;
    QLineEdit *efNew2 = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbOK = nullptr;
    std::array<QLabel *, 3> st{};
    cProgressWheel *caNetwork = nullptr;
    cTicketWait *tmChange = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void escapePressed() override;

private:
    explicit wNewPassword(wServerConfig *config);
    void efNew2_LostFocus();
    void pbOK_Action();
    void answered(bool ok, int code);
    void setControlsEnabled(bool on);

    wServerConfig *m_config;
    bool m_inLostFocus = false;
};

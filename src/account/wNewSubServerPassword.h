#pragma once

#include "account/cAccountDialog.h"

#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class cProgressWheel;
class cTicketWait;
class wServerConfig;

// Changes the sub-server account's password: the current one once, the new one twice. OK queues
// "newpassword"; on success the new password is stored (and saved) and shown on the settings page.
class wNewSubServerPassword final : public cAccountDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewSubServerPassword)

public:
    static wNewSubServerPassword *openDialog();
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
    void escapePressed() override;

private:
    explicit wNewSubServerPassword(wServerConfig *config);
    void doOKEnabling();
    void efNew2_LostFocus();
    void pbOK_Action();
    void answered(bool ok, int code);
    void setControlsEnabled(bool on);

    QPointer<wServerConfig> m_config;
    bool m_inLostFocus = false;
};

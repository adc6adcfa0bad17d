#pragma once

#include "account/cAccountDialog.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class cProgressWheel;
class cTicketWait;
class wServerConfig;

// Changes the name and e-mail address the online server keeps for the account, once the stored
// password has been typed. OK sends "newcontact"; on success both are stored at once and shown in
// the settings window.
class wNewContact final : public cAccountDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewContact)

public:
    static wNewContact *openDialog();
    static void showOn(wServerConfig *config);

    static constexpr int kPeriodMs = 1000;

    QLineEdit *efPassword = nullptr;
    QLineEdit *efName = nullptr;
    QLineEdit *efEmailaddress = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbOK = nullptr;
    std::array<QLabel *, 3> st{};
    cProgressWheel *caNetwork = nullptr;
    cTicketWait *tmChange = nullptr;

protected:
    void escapePressed() override;

private:
    explicit wNewContact(wServerConfig *config);
    void efPassword_TextChange();
    void pbOK_Action();
    void answered(bool ok, int code);

    wServerConfig *m_config;
};

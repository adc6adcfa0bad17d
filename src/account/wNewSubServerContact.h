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

// Changes the sub-server account's contact name and e-mail address, once the stored sub-server
// password has been typed again. OK queues "newcontact"; on success the settings window's page and
// the preferences hold the new values.
class wNewSubServerContact final : public cAccountDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewSubServerContact)

public:
    static wNewSubServerContact *openDialog();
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
    explicit wNewSubServerContact(wServerConfig *config);
    void efPassword_TextChange();
    void pbOK_Action();
    void answered(bool ok, int code);
    void setControlsEnabled(bool on);

    QPointer<wServerConfig> m_config;
};

#pragma once

#include "account/cAccountDialog.h"
#include "common/SingleWindow.h"

#include <QPointer>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class cPictureCanvas;
class cProgressWheel;
class cTicketWait;
class wServerConfig;

// Creates an account on the chosen sub-server: contact name, user name, password twice, e-mail.
// Apply queues "register"; on success the account goes into the preferences and onto the server
// settings window's sub-server page.
class wNewSubServerAccount final : public cAccountDialog, public SingleWindow<wNewSubServerAccount>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wNewSubServerAccount)

public:
    // Opens the dialog over the settings window, which it writes back to (an open one comes forward).
    static void showOn(wServerConfig *config);

    static constexpr int kPeriodMs = 500;

    QGroupBox *gb = nullptr;
    QLineEdit *efName = nullptr;
    QLineEdit *efUserName = nullptr;
    QLineEdit *efPassword = nullptr;
    QLineEdit *efPassword2 = nullptr;
    QLineEdit *efEmailaddress = nullptr;
    // The captions of the fields, then (5) the rule for the user name and the passwords.
    std::array<QLabel *, 6> st{};
    cPictureCanvas *cvIcon = nullptr;
    cProgressWheel *caNetwork = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbApply = nullptr;
    cPictureCanvas *ciStop = nullptr;
    cTicketWait *tmRegister = nullptr;

    // The field the stop icon stands at, or null when it is hidden.
    QLineEdit *stopField() const { return m_stopAt; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit wNewSubServerAccount(wServerConfig *config);
    void doSetStopIcon(QLineEdit *field);
    void doActivateApplyButton();
    void pbApply_Action();
    void pbCancel_Action();
    void answered(bool ok, int code);
    void setFieldsEnabled(bool on);

    QPointer<wServerConfig> m_config;
    QLineEdit *m_stopAt = nullptr;
};

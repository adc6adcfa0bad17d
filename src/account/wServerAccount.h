#pragma once

#include "account/cAccountDialog.h"
#include "common/SingleWindow.h"
#include <QPointer>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class cInfoCanvas;
class cProgressWheel;
class cTicketWait;

// The sign-up form of the online account: name, e-mail address twice, user name and password twice.
// Apply sends "register" and waits for its answer; on success the account is stored and the opener
// (welcome or server settings window) carries on with its doAfterSignUp.
class wServerAccount final : public cAccountDialog, public SingleWindow<wServerAccount>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wServerAccount)

public:
    // Shows the form as a sheet of the opener. A form open for another opener closes as Cancel
    // closes it (a sheet cannot move).
    static void showOn(QWidget *opener);
    static void closeForm();

    // The value of "register": eight fields, separators removed from each.
    struct Fields
    {
        QString name, email, user, password, system;
        int secondsFromGMT = 0;
        QString version; // "major.minor.fix.stage.build."
        QString language;
    };
    static QString registerValue(const Fields &fields);
    // The program's version as the request carries it (each number followed by ".").
    static QString versionText();

    static constexpr int kPeriodMs = 500;
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 590;

    QPointer<QWidget> ConnectedTo;

    QFrame *Rectangle1 = nullptr;
    std::array<QLabel *, 10> st{};
    QLineEdit *efName = nullptr;
    QLineEdit *efEmailaddress = nullptr;
    QLineEdit *efEmailaddress2 = nullptr;
    QLineEdit *efUserName = nullptr;
    QLineEdit *efPassword = nullptr;
    QLineEdit *efPassword2 = nullptr;
    cTicketWait *tmRegister = nullptr;
    cProgressWheel *caNetwork = nullptr;
    QPushButton *pbLic = nullptr;
    cInfoCanvas *ciStop = nullptr;
    QPushButton *pbApply = nullptr;
    QPushButton *pbCancel = nullptr;

    void doActivateApplyButton();
    void doSetStopIcon(QLineEdit *field);
    int Trials() const;

protected:
    void escapePressed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit wServerAccount(QWidget *opener);
    void CreateControls();
    void Event_Open();
    void fieldLostFocus(QLineEdit *field);
    void pbApply_Action();
    void pbCancel_Action();
    void pbLic_Action();
    void registerAnswered(bool ok, int code);
    void setFieldsEnabled(bool on);
};

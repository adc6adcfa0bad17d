#pragma once

#include "common/SingleWindow.h"

#include <QMainWindow>

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class WindowToolbar;
class cLockCanvas;

// The "Server" window: the online account behind a padlock (page 0), the sub-server account
// (page 1) and the connection options (page 2). It shows the preferences when it opens, writes
// every change straight back into them and saves them when it closes. One at a time.
class wServerConfig final : public QMainWindow, public SingleWindow<wServerConfig>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wServerConfig)

public:
    // The open window, or a new one, opened and shown.
    static wServerConfig *wServerConfigAccessor() { return toFront(instance()); }
    // The open window, or a new one (opened, not shown).
    static wServerConfig *instance();
    ~wServerConfig() override;

    static constexpr int kWidth = 580;
    static constexpr int kHeight = 430;

    // ---- toolbar and pages ----
    WindowToolbar *tb = nullptr;
    QAction *tbQLSButton = nullptr;
    QAction *tbQLSSButton = nullptr;
    QAction *tbOptionsButton = nullptr;
    QStackedWidget *pp = nullptr;
    std::array<QLabel *, 19> st{};

    // ---- page 2: connection options ----
    QGroupBox *gb1 = nullptr;
    QLineEdit *efCheckMinutes = nullptr;
    QRadioButton *rbCheckManual = nullptr;
    QRadioButton *rbCheckAuto = nullptr;
    std::array<QLabel *, 2> stCheckAuto{};
    QCheckBox *cbSynchronizeStartup = nullptr;
    QCheckBox *cbNotifyNewServer = nullptr;
    QComboBox *pmNotifySound = nullptr;
    QCheckBox *cbAllowReceiveConfirmation = nullptr;
    QGroupBox *gb2 = nullptr;
    QCheckBox *cbEncrypt = nullptr;
    QPushButton *bbAboutEncryption = nullptr;
    QLineEdit *efEncryptkey = nullptr;
    QGroupBox *gb3 = nullptr;
    QRadioButton *rbServerDelete = nullptr;
    QRadioButton *rbServerSave = nullptr;
    QLineEdit *efServerDays = nullptr;
    std::array<QLabel *, 2> stServerDays{};

    // ---- page 0: online account ----
    QLineEdit *efNetworkID = nullptr;
    QLineEdit *efUserName = nullptr;
    QLineEdit *efPassword = nullptr;
    QLineEdit *efName = nullptr;
    QLineEdit *efEmailaddress = nullptr;
    cLockCanvas *cvLock = nullptr;
    QPushButton *bbNewPassword = nullptr;
    QPushButton *bbDestroyID = nullptr;
    QPushButton *bbNewContact = nullptr;
    QPushButton *bbQLS = nullptr;

    // ---- page 1: sub-server account ----
    QLineEdit *efQLSSUserName = nullptr;
    QLineEdit *efQLSSPassword = nullptr;
    QLineEdit *efQLSSName = nullptr;
    QLineEdit *efQLSSEmailaddress = nullptr;
    QPushButton *bbQLSSNewPassword = nullptr;
    QPushButton *bbQLSSNewContact = nullptr;
    QComboBox *pmQLSS = nullptr;
    QPushButton *bbQLSSCreateNewAccount = nullptr;

    // ---- outside the visible area ----
    QCheckBox *cbPPPConnection = nullptr;
    QCheckBox *cbSynchronizeDeletedStartup = nullptr;
    QComboBox *pmServerPort = nullptr;

    // ---- workers ----
    void DoGlobal2Value();
    void DoValue2Global();
    void DoPadLock();
    // The sign-up form reports a successful sign-up; the identifier sheet a stored identifier.
    void doAfterSignUp();
    void doAfterValidation();
    void doToolbarAction(const QString &name);
    // The scheduler's sign-up follow-up changed the check settings: the page shows them.
    void doShowCheckSettings();
    // The notes file was switched: the checks are manual now.
    void doNotesFileChanged();
    // The sign-up path: page 0, the toolbar left as it is.
    void showAccountPage();

    bool locked() const { return m_locked; }
    bool InitOK() const { return m_initOK; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    wServerConfig();
    void CreateControls();
    void createOptionsPage(QWidget *page);
    void createAccountPage(QWidget *page);
    void createSubServerPage(QWidget *page);
    void createOutside(QWidget *content);
    void wireControls();
    void Event_Open();
    void Event_Close();
    bool _miCloseWindow_Action();

    // page 0
    void efNetworkID_LostFocus();
    void efUserName_LostFocus();
    void efPassword_LostFocus();
    void cvLock_MouseUp();
    void bbQLS_Action();
    void bbNewPassword_Action();
    void bbNewContact_Action();
    void bbDestroyID_Action();
    // page 1 (the sub-server account dialogs: wServerConfig_subserver.cpp)
    void pmQLSS_Open();
    void pmQLSS_Change();
    void efQLSSUserName_LostFocus();
    void efQLSSPassword_LostFocus();
    void bbQLSSCreateNewAccount_Action();
    void bbQLSSNewPassword_Action();
    void bbQLSSNewContact_Action();
    static bool subServerDialogsAvailable();
    // page 2
    void pmNotifySound_Open();
    void rbCheckManual_Action();
    void rbCheckAuto_Action();
    void efCheckMinutes_LostFocus();
    void pmNotifySound_Change();
    void cbEncrypt_Action();
    void efEncryptkey_LostFocus();
    void bbAboutEncryption_Action();
    void rbServerDelete_Action();
    void rbServerSave_Action();
    void efServerDays_LostFocus();
    void applyEnablingRules();
    void setCheckEnabled(bool on);
    void setDaysEnabled(bool on);

    bool m_initOK = false;
    bool m_locked = true;
    bool m_closing = false;
};

#pragma once

#include "common/SingleWindow.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class WindowToolbar;
class cPictureCanvas;

// The SMS settings window: the own mobile number and its country, the route SMS take (the online
// server's credits or an own gateway account over its XML or e-mail interface), the delivery report
// and the gateway account. Every change goes into the preferences at once; closing saves them.
class wSMSGateway final : public QMainWindow, public SingleWindow<wSMSGateway>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wSMSGateway)

public:
    // The one window: the open one, or a new one (filled, on its first page, visible).
    static wSMSGateway *instance();
    static wSMSGateway *accessor() { return instance(); }
    // Shows the window (instance(), then to the front).
    static void showWindow();
    // Fills the program's connection point of the SMS settings window.
    static void wSMSGatewayConnectPoints();

    // ---- controls (names as designed) ----
    QStackedWidget *pp = nullptr;
    QGroupBox *gb[2] = {};
    QRadioButton *rbSMSviaServer = nullptr;
    QRadioButton *rbSMSviaSelf = nullptr;
    QLineEdit *efGSMNumber = nullptr;
    QCheckBox *cbSMSReturnDelivery = nullptr;
    QLabel *st[8] = {};
    QLabel *stLeftCredits = nullptr;
    QLabel *stCountry = nullptr;
    cPictureCanvas *cvAttention = nullptr;
    QLabel *stHelp = nullptr;
    QPushButton *bbActivate = nullptr;
    QPushButton *bbBuyCredits = nullptr;
    QRadioButton *rbClickatellXML = nullptr;
    QRadioButton *rbClickatellSMTP = nullptr;
    QLineEdit *efSMSUsername = nullptr;
    QLineEdit *efSMSPassword = nullptr;
    QLineEdit *efSMSApiID = nullptr;
    QLineEdit *efSMSClientID = nullptr;
    QPushButton *bbClickatellHome = nullptr;
    QPushButton *bbClickatellAccount = nullptr;
    QPushButton *bbClickatellBuyCredits = nullptr;
    cPictureCanvas *cvClickatell = nullptr;
    WindowToolbar *tb = nullptr;

    QAction *tbQLSButton = nullptr;
    QAction *tbCellphoneButton = nullptr;
    QAction *tbClickatellButton = nullptr;

    void DoGlobal2Value();
    void DoValue2Global();
    void doToolbarAction(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    wSMSGateway();
    void CreateControls();
    void wireControls();
    void tb_Open();
    void tb_Action(QAction *item);
    void Event_Open();
    void Event_Close();
    bool _miCloseWindow_Action();
    void efGSMNumber_TextChange();
    void routeClicked(QRadioButton *own, QRadioButton *other);
    void bbActivate_Action();

    // The ten values as this window last read or wrote them: only a control that differs from its
    // value here is written back, so a change another window made meanwhile stays.
    struct Seen
    {
        QString GSMNumber;
        bool SMSSendServer = false;
        bool ActivateDeliveryReport = false;
        bool SMSSendSelf = false;
        QString SMSClickatellUsername;
        QString SMSClickatellClientID;
        QString SMSClickatellPassword;
        QString SMSClickatellApiID;
        bool SMSSendHttp = false;
        bool SMSSendMail = false;
    };

    bool InitOK = false;
    Seen m_seen;
    bool m_formatting = false;
    bool m_closed = false;
    QButtonGroup *m_interface = nullptr;
    QActionGroup *m_pages = nullptr;
};

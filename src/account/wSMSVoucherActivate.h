#pragma once

#include "common/SingleWindow.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class cTicketWait;
class cProgressWheel;

// Adds the SMS credits of a voucher to a network identifier through the online server. Stands
// beside the program's other windows (not modal); while it waits it shows how far the connection
// has come.
class wSMSVoucherActivate final : public QDialog, public SingleWindow<wSMSVoucherActivate>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wSMSVoucherActivate)

public:
    // The one dialog: the open one, or a new one with empty fields.
    static wSMSVoucherActivate *instance();
    static wSMSVoucherActivate *accessor() { return instance(); }
    static void showWindow();

    QLineEdit *efEmailaddress = nullptr;
    QPlainTextEdit *efVoucher = nullptr;
    QLineEdit *efNetworkID = nullptr;
    QPushButton *pbActivate = nullptr;
    QLabel *st[5] = {};
    cProgressWheel *caNetwork = nullptr;
    QLabel *stStatus = nullptr;
    QPushButton *pbCancel = nullptr;

    int Trials = 0;
    // True while an activation waits for its answer.
    bool waiting() const;

    // The network identifier as the focus loss writes it: the leading whole number in decimal,
    // "0" when the text does not begin with one.
    static QString networkIDText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    wSMSVoucherActivate();
    void CreateControls();
    void wireControls();
    void Event_Open();
    void Event_Close();
    bool _miCloseWindow_Action();
    void doActivateButton();
    void pbActivate_Action();
    // The poll (every 500 ms while waiting): counts and shows the connection's progress.
    void tmServer_Action();
    void answered(bool ok, int code);
    void endWait();
    QString statusWord() const;

    cTicketWait *m_wait = nullptr;
    bool m_closed = false;
};

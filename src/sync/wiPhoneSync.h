#pragma once

#include "common/SingleWindow.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ciPhoneShell;
class ciPhonePingThread;

// The phone sync window: the phone's address, user and password, the categories whose notes go to
// the phone, the font the phone's Notes show, a light that is green while the phone answers, and
// "To iPhone", which copies the notes of the marked categories into the phone's Notes database.
// One window at most; the risk agreement comes up half a second after every opening.
class wiPhoneSync final : public QWidget, public SingleWindow<wiPhoneSync>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wiPhoneSync)

public:
    // The open window, or a new one (built and shown).
    static wiPhoneSync *instance();
    static wiPhoneSync *accessor() { return instance(); }
    static void showWindow();
    ~wiPhoneSync() override;

    QWidget *cviPhone = nullptr;
    QProgressBar *pbarTransfer = nullptr;
    QTimer *tmTransfer = nullptr;
    QLabel *stStatus = nullptr;
    QTimer *tmAgree = nullptr;
    QGroupBox *gbCategories = nullptr;
    QTreeWidget *lbListCategories = nullptr;
    QLineEdit *efIP = nullptr;
    QLineEdit *efUser = nullptr;
    QLineEdit *efPassword = nullptr;
    QWidget *cvPingStatus = nullptr;
    QTimer *tmPing = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QGroupBox *gbOptions = nullptr;
    QWidget *cvFontMarkerFelt = nullptr;
    QWidget *cvFontArial = nullptr;
    QRadioButton *rbMarkerFelt = nullptr;
    QRadioButton *rbArial = nullptr;
    QPushButton *bbCopy = nullptr;

    void doLoadCategories();
    void doSaveCategories();
    void bbCopy_Action();
    void tmTransfer_Action();
    void tmAgree_Action();
    void tmPing_Action();
    void efIP_TextChange();
    void lbListCategories_CellClick(QTreeWidgetItem *item, int column);
    bool _miCloseWindow_Action();

    // The session and the ping of this window (tests read them).
    ciPhoneShell *session() const;
    ciPhonePingThread *ping() const;
    bool runUnderway() const { return m_running; }
    // Limits of new sessions (tests shorten them): first prompt, transfer, pause, exit wait.
    static void setSessionLimitsForTest(int firstPromptMs, int transferMs, int pauseMs, int exitWaitMs);

signals:
    // A copy run has ended (tests).
    void runEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    wiPhoneSync();
    void CreateControls();
    void wireControls();
    void Event_Open();
    void Event_Close();
    void updateCopyEnabled();
    // The session: a new one in place of the old (and without the old run's copy); the old ended.
    void iPhoneShellCreate();
    void iPhoneShellKill();
    // The probe of the phone's address, made when the window opens and ended when it closes.
    void iPhonePingCreate();
    void iPhonePingKill();
    void gather();
    void endRun(const QString &status, QWidget *focus);
    void setFieldsEnabled(bool enabled);

    QButtonGroup *m_fonts = nullptr;
    bool m_running = false;
    bool m_closing = false;
    bool m_closeAfterPut = false;
    bool m_loggingOffAfterFailure = false;
    QString m_endStatus;
};

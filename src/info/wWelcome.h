#pragma once

#include "common/SingleWindow.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class cInfoCanvas;
class cInfoLabel;

// The welcome window of the first start of a user without an online account: six basic settings,
// the name on the local network and the online sign-up. Ready stores the choices and saves them;
// any other way of closing stores nothing.
class wWelcome final : public QDialog, public SingleWindow<wWelcome>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wWelcome)

public:
    // The open welcome window, or a new one (hidden; the caller shows it).
    static wWelcome *instance();
    static wWelcome *wWelcomeAccessor() { return instance(); }

    cInfoCanvas *cvLocal = nullptr;
    std::array<cInfoLabel *, 5> st{}; // indexes 1 to 4 as laid out; 0 unused
    QCheckBox *cbMenubarIconShow = nullptr;
    QCheckBox *cbStartup = nullptr;
    QCheckBox *cbCheckUpdates = nullptr;
    QCheckBox *cbNotifyNew = nullptr;
    QCheckBox *cbOpenSyncWiniPod = nullptr;
    QCheckBox *cbBackupNoteFileBeforeUse = nullptr;
    QLineEdit *efBonjourName = nullptr;
    cInfoCanvas *cvBonjour = nullptr;
    cInfoCanvas *cvQLS = nullptr;
    QPushButton *bbQLS = nullptr;
    QPushButton *pbReady = nullptr;
    QFrame *Separator1 = nullptr;
    QFrame *Separator2 = nullptr;

public slots:
    // Called by the sign-up form after a successful sign-up.
    void doAfterSignUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    wWelcome();
    void wireControls();
    void Event_Open();
    void Event_Close();
    void efBonjourName_LostFocus();
    void bbQLS_Action();
    void pbReady_Action();
    bool _miCloseWindow_Action();
};

#pragma once

#include "common/SingleWindow.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPushButton;
class cContactsOptionsHost;
class cContactsSendHost;

// The contact editor: adds one contact or changes one, for the options window (a row of its
// contacts list) or for the send window (a new contact). A sheet on its opener; one at a time.
class wContactMod final : public QDialog, public SingleWindow<wContactMod>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wContactMod)

public:
    // The open editor, or a new one (its group list and pop-up menus filled).
    static wContactMod *instance();
    // Shows the editor as a sheet on the opener's window.
    void showOn(QWidget *opener);

    // The row of the options window's contacts list that is edited; -1 for a new contact.
    int selectedRow = 0;
    // The window Save reports to; set before Init. Setting one clears the other.
    void setConnectedTo(cContactsOptionsHost *host);
    void setConnectedTo(cContactsSendHost *host);

    void Init();

    // Workers.
    void doPopupTheme(const QString &name);
    void doLoadThemes();
    void doLoadListGroupsNo();
    void doLoadCategories();
    void doPopupCategory(const QString &name);

    // Handlers (public so tests can drive them as the framework would).
    void efUser_LostFocus();
    void efEmailaddress_LostFocus();
    void efGSM_LostFocus();
    void efKey_LostFocus();
    // True when the key is refused (consumed).
    bool efKey_KeyDown(const QKeyEvent *event);
    void lbListGroupsYes_DropObject(const QMimeData *data);
    void bbRemoveGroup_Action();
    void cbAcceptCategory_Action();
    void bbApplyCategory_Action();
    void cbAcceptTheme_Action();
    void bbApplyTheme_Action();
    void pbCancel_Action();
    void pbSave_Action();

    // The label set, by member index (0, 1, 2, 3, 4, 6, 8, 9).
    QLabel *st(int index) const;
    // The drag format of a group name.
    static QString groupMimeType();

    QGroupBox *gbName = nullptr;
    QLineEdit *efName = nullptr;
    QLineEdit *efUser = nullptr;
    QLineEdit *efEmailaddress = nullptr;
    QLineEdit *efGSM = nullptr;
    QCheckBox *cbInMenubar = nullptr;
    QLabel *cvQLS = nullptr;
    QLabel *cvMail = nullptr;
    QLabel *cvSMS = nullptr;
    QLabel *ciStop = nullptr;
    QGroupBox *gbGroup = nullptr;
    QListWidget *lbListGroupsYes = nullptr;
    QListWidget *lbListGroupsNo = nullptr;
    QPushButton *bbRemoveGroup = nullptr;
    QGroupBox *gbSecurity = nullptr;
    QCheckBox *cbBlack = nullptr;
    QLineEdit *efKey = nullptr;
    QLabel *cvEncryptedSign = nullptr;
    QGroupBox *gbPreferences = nullptr;
    QCheckBox *cbAcceptCategory = nullptr;
    QComboBox *pmCategory = nullptr;
    QPushButton *bbApplyCategory = nullptr;
    QCheckBox *cbAcceptTheme = nullptr;
    QComboBox *pmTheme = nullptr;
    QPushButton *bbApplyTheme = nullptr;
    QPushButton *pbCancel = nullptr;
    QPushButton *pbSave = nullptr;
    // The contact's type (last send method), carried from Init to Save; never shown.
    int efType = 0;
    // Where the contact was learnt and the user id it was learnt with: kept while that id stays.
    QString m_learnt;
    QString m_learntUser;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit wContactMod(QWidget *parent = nullptr);
    ~wContactMod() override;
    void Layout();
    void CreateControls();
    void wireControls();
    void Event_Open();
    void doPopup(QComboBox *menu, const QString &name);

    QLabel *m_st[10] = {};
    cContactsOptionsHost *m_optionsHost = nullptr;
    cContactsSendHost *m_sendHost = nullptr;
    QPointer<QWidget> m_hostWindow;
};

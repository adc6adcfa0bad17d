#pragma once

#include "common/cAnchor.h"
#include "contacts/cContactsHosts.h"
#include "send/SendPayload.h"
#include "send/cAddressee.h"
#include "send/cSendRunHost.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class DateFieldYlm;
class HISearchField;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class TimeFieldYlm;
class WindowToolbar;
class cAquaBevelButton;
class cAquaButton;
class cMyGrowIcon;
class cPictureCanvas;
class cProgressWheel;
class cRecipientDelegate;
class cSendRun;
class cWindowBottomBar;

// The send window: a note's text, the channel it goes out on (toolbar), the options of that
// channel, and the recipients picked from the channel's list. Several may be open at once.
class wSendNote final : public QWidget, public cContactsSendHost, public cSendRunHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(wSendNote)

public:
    // Channels, by DeliveryMethod (the payload's).
    using Channel = SendPayload::Channel;
    using enum SendPayload::Channel;

    // Makes a window (built and opened, not yet shown).
    wSendNote();
    ~wSendNote() override;

    // Registers the opener of gApp::gAppSendNewNote: a new window, doInit, shown.
    static void wSendNoteInit();
    static wSendNote *open(const QString &selection, const QString &channel, const QString &text,
                           const QString &noteID, int kind);
    // The word of a channel ("Desktop", "Bonjour", ...); empty for none.
    static QString channelWord(int channel);
    // The send windows open now.
    static QList<wSendNote *> openWindows();

    // ---- properties ----
    QList<cAddressee> Userlist;
    int DeliveryMethod = 0;
    int NoteEditPosition = 0;
    int NoteEditPositionLenght = 0;
    QString UserSelection;
    QString NoteID;
    bool Ready = false;
    int Trials = 0;
    bool searchCancelled = false;
    QAction *tbDesktopButton = nullptr;
    QAction *tbBonjourButton = nullptr;
    QAction *tbSubServerButton = nullptr;
    QAction *tbServerButton = nullptr;
    QAction *tbSelfButton = nullptr;
    QAction *tbSMSButton = nullptr;
    QAction *tbMailButton = nullptr;
    cMyGrowIcon *gicon = nullptr;
    QPointer<QObject> UserListRequest;

    // ---- controls: toolbar and option pages ----
    WindowToolbar *tb = nullptr;
    QStackedWidget *ppOptions = nullptr;
    QCheckBox *cbCopySelf = nullptr;
    QCheckBox *cbActivateAlarm = nullptr;
    QLabel *stMessageIDSMS = nullptr;
    QLineEdit *efMessageIDSMS = nullptr;
    QLabel *stSpeedSMS = nullptr;
    QComboBox *pmSpeedSMS = nullptr;
    QCheckBox *cbReturnMessageIDSMS = nullptr;
    QLabel *stDelivery = nullptr;
    QCheckBox *cbReturnDeliveryReportSMS = nullptr;
    QLabel *stReturnDeliveryReport = nullptr;
    QCheckBox *cbDelivery = nullptr;
    QLabel *stActivateAlarm = nullptr;
    QLabel *stCopySelf = nullptr;
    QLabel *stReturnMessageIDSMS = nullptr;
    QLabel *stCategory = nullptr;
    QComboBox *pmCategory = nullptr;
    QLabel *stTheme = nullptr;
    QComboBox *pmTheme = nullptr;
    QLabel *stDeliverySMS = nullptr;
    QCheckBox *cbReturnDeliveryReport = nullptr;
    QLabel *stReturnDeliveryReportSMS = nullptr;
    QCheckBox *cbDeliverySMS = nullptr;
    DateFieldYlm *tfAlarmDate = nullptr;
    TimeFieldYlm *tfAlarmTime = nullptr;
    TimeFieldYlm *tfDeliveryTime = nullptr;
    DateFieldYlm *tfDeliveryDate = nullptr;
    TimeFieldYlm *tfDeliverySMSTime = nullptr;
    DateFieldYlm *tfDeliverySMSDate = nullptr;

    // ---- timers (the sockets belong to the send dispatch) ----
    QTimer *tmSendBonjour = nullptr;
    QTimer *tmSendBonjourGroup = nullptr;
    QTimer *tmBonjourBrowse = nullptr;
    QTimer *tmRefresh = nullptr;
    QTimer *tmSendSMS = nullptr;
    QTimer *tmSendSMSSMTP = nullptr;
    QTimer *tmSendSMSXML = nullptr;
    QTimer *tmSendNOTESMTP = nullptr;
    QTimer *tmSendNOTESMTPSSL = nullptr;
    QTimer *tmSendServer = nullptr;
    QTimer *tmSendReady = nullptr;
    QTimer *tmSendSubServer = nullptr;
    QTimer *tmSubServerUserlistUpdate = nullptr;
    QTimer *tmCursorInNote = nullptr;

    // ---- controls: composing area ----
    cPictureCanvas *cvCM = nullptr;
    QLabel *stChar = nullptr;
    cPictureCanvas *tbfontsmaller = nullptr;
    cPictureCanvas *tbfontbigger = nullptr;
    QLabel *stCredits = nullptr;
    QPushButton *bbCancel = nullptr;
    QCheckBox *cbArchive = nullptr;
    QCheckBox *cbArchiveSMS = nullptr;
    QLabel *stArchiveSMS = nullptr;
    QPlainTextEdit *efNote = nullptr;
    QLabel *stStatus = nullptr;
    QWidget *cvAddressee = nullptr;

    // ---- controls: recipient area and footer ----
    HISearchField *efSearch = nullptr;
    QListWidget *lbUserlist = nullptr;
    QLabel *stUsersSelected = nullptr;
    // Under the list, only while a sub-server's list is cut: how many users it leaves out.
    QLabel *stUserlistCut = nullptr;
    // Where the local network's list would be, while it is empty for want of an IPv4 address here.
    QLabel *m_userlistNotice = nullptr;
    cAquaButton *abDeselectAll = nullptr;
    cAquaButton *abReload = nullptr;
    cAquaBevelButton *abAdd = nullptr;
    QCheckBox *cbArchiveMail = nullptr;
    cWindowBottomBar *cvBBar = nullptr;
    cProgressWheel *caNetwork = nullptr;
    cAquaButton *tbSend = nullptr;

    // ---- worker methods ----
    void doInit(const QString &selection, const QString &channel, const QString &text, const QString &noteID,
                int kind);
    bool doCheckMessage();
    void doCharacterCounter();
    void doSend();
    void doSendReady();
    void doSendError();
    void doResetDelivery();
    void doBuildUserList();
    void doEnable();
    void doUpdateCategory();
    void doUpdateTheme();
    void doUpdateUsersSelected();
    void doShowMessageDialog(const QString &message, const QString &explanation) override;
    // The stage of the send under way, in the footer's status line.
    void showSendStage(const QString &stage) override;
    void doUsersSet();
    void doUsersGet();
    void doUserListSort(const QString &key);
    void doUserListRequest();
    void doResize(const QString &word);
    void doToolbarAction(const QString &word);
    void doUpdateAfterNewContact(const QString &user) override;
    void doClose();
    // Closes the window, asking first whether a typed note is sent or discarded. False when the
    // user kept the window open.
    bool closeAsked();
    // The note holds text the user typed: not empty, and not only the text the window opened with.
    bool holdsTypedText() const;
    // Before a quit the user asked for: while send windows hold typed notes, asks once whether to
    // quit anyway. False when the user goes back to them (the first of them comes to the front).
    static bool askBeforeQuit();
    void doSearch(const QString &text);
    void doRefreshBug();
    // Shows the footer's busy wheel, status line and Cancel while a send runs; hides them after.
    void showSendFooter(bool sending);
    // The end of a send: every recipient reached (the note is done), or not (it stays to try again).
    void runEnded(bool allOk, int reached, int total);
    // The send under way, if any.
    cSendRun *sendRun() const;

    // The recipient typed into the search field, when the channel takes one (SMS and Mail) and the
    // search found no row for the text; empty otherwise. It goes beside the chosen rows.
    QString typedRecipient() const;

    // What the send step takes of the options: a box or field counts only while it is enabled.
    using Options = SendPayload::Options;
    Options sendOptions() const;

    // ---- handlers ----
    void tb_Open();
    void tb_Action(QAction *item);
    void ppOptions_Change();
    void cbCopySelf_Action();
    void cbActivateAlarm_Action();
    void cbDelivery_Action();
    void cbDeliverySMS_Action();
    void cbReturnDeliveryReport_Action();
    void cbReturnDeliveryReportSMS_Action();
    void cbArchive_Action();
    void cbArchiveSMS_Action();
    void cbArchiveMail_Action();
    // True when the key is refused.
    bool efMessageIDSMS_KeyDown(const QString &key);
    void pmCategory_Change();
    void pmTheme_Change();
    void pmSpeedSMS_Change();
    void cvCM_MouseDown(const QPoint &position);
    void tbfontsmaller_MouseDown();
    void tbfontbigger_MouseDown();
    void bbCancel_Action();
    void efNote_GotFocus();
    // The selection the note field had when it lost the focus, clamped to its present text.
    void restoreNoteSelection();
    void efNote_LostFocus();
    bool efNote_KeyDown(const QKeyEvent *event);
    void tmRefresh_Action();
    void tmCursorInNote_Action();
    void tmBonjourBrowse_Action();
    void tmSubServerUserlistUpdate_Action();
    void efSearch_GotFocus();
    void efSearch_Cancel();
    void efSearch_TextChanged();
    void lbUserlist_Change();
    void lbUserlist_CellClick();
    void abDeselectAll_Pressed();
    void abReload_Pressed();
    void abAdd_Pressed();
    void tbSend_Pressed();
    bool _miCloseWindow_Action();

    // The insert menu's value of a chosen item (tag and caption), read at now.
    QString insertValue(const QString &tag, const QString &caption, const QDateTime &now) const;
    // Inserts text at efNote's selection, replacing it, and selects the insertion.
    void insertIntoNote(const QString &text);
    // The clock of the insert menu (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Picks the insert menu's item (tests; the menu itself is shown by cvCM_MouseDown).
    void setInsertMenuChooser(std::function<QAction *(QMenu *)> chooser) { m_chooser = std::move(chooser); }

    cRecipientDelegate *delegate() const { return m_delegate; }
    int userlistTopRow() const;

    // cContactsSendHost
    QWidget *hostWindow() override { return this; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void bindEvents();
    // The names a screen reader gives the controls: their captions, else their own.
    void nameForReaders();
    void Event_Open();
    void Event_Close();
    void Event_Activate();
    void layoutAnchors(QWidget *parent);
    // The channel buttons of the toolbar, off while a send runs.
    void setChannelButtonsEnabled(bool on);
    // After a send: Send and the channel buttons on again, the current channel's controls shown.
    void giveSendingBack();
    void place(QWidget *widget, const char *name, QRect windowRect, const char *locks);
    // Whether a close may go on: no typed note, or the user discards it (Close); the user chose to
    // send it (Send) or to keep the window (Keep).
    enum class CloseAnswer
    {
        Close,
        Send,
        Keep
    };
    CloseAnswer askBeforeClose();
    QAction *buttonOf(int channel) const;
    bool onToolbar(int channel) const;
    void deselectAll();
    // SMS and Mail: a text typed into the search field is a recipient of its own, beside the rows
    // chosen in the list, so typing, the field's focus and a click in the list leave both alone.
    bool typedBesideRows() const { return DeliveryMethod == SMS || DeliveryMethod == Mail; }
    // The row the search chose for the text it was given (its key), while it stands.
    void forgetSearchPick();
    QString rowKey(int row) const;
    // The key a row of this recipient has on the current channel.
    QString keyOf(const cAddressee &recipient) const;
    // Deselects the rows of recipients that need no second send and selects the rows of the group
    // members (again) that a group reaching only some of them left out.
    void forgetSettledRecipients(const QList<cAddressee> &settled, const QList<cAddressee> &again);
    void setUserlistRows();
    // Shows under the list that the sub-server listed leftOut users more than it holds (none: hidden).
    void showUserlistCut(qint64 leftOut);
    // Says in the empty list why the local network lists nobody: it speaks IPv4, and this computer
    // has no IPv4 address (an IPv6-only network finds no one, this computer neither).
    void showUserlistNotice();
    void updateSendButtonLook();

    // Controls inside other controls too: each keeps its own parent's design size.
    struct Anchor : cAnchor
    {
        QSize design; // the parent's design size
    };
    QList<Anchor> m_anchors;
    QWidget *m_content = nullptr;
    QWidget *m_page[3] = {nullptr, nullptr, nullptr};
    QActionGroup *m_channels = nullptr;
    QList<QAction *> m_onToolbar;
    cRecipientDelegate *m_delegate = nullptr;
    std::function<QDateTime()> m_clock;
    std::function<QAction *(QMenu *)> m_chooser;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
    bool m_closed = false;
    bool m_askingClose = false; // the question before a close stands
    bool m_counted = false;
    bool m_channelChosen = false;
    // doInit was asked for one channel (a menu, the tray, a contact): it opens on that channel
    // even while its button is not on the toolbar, and its own checks say what is missing.
    bool m_channelAsked = false;
    QPointer<cSendRun> m_run;
    // The text the window opened with (a forwarded note, a reply's quote); closing asks only about
    // a text that differs from it.
    QString m_openedText;
    // A reply: its sender (the selection doInit was given) on the channel the note came through.
    // While nobody is chosen there, each rebuild of the list chooses the sender once it is listed
    // (a sub-server's user list comes a moment after the window opens); a choice of the user's
    // stands. On the Server channel the sender has a row even when no contact has that user id.
    QString m_replyTo;
    int m_replyChannel = -1;
    bool m_replyPending = false;
    void pickReplySender();
    // The sub-server users chosen whose rows a rebuild did not find (their keys): their list was
    // empty or still coming. Each is chosen again once it is listed; the next complete list drops
    // those it lacks, and deselecting every row or a search drops them all.
    QStringList m_heldChoice;
    bool m_completeList = false; // the next rebuild shows a complete list
    // Around a sub-server rebuild: the keys chosen before it (rows and held ones) into UserSelection,
    // and after it, those that found no row held.
    QStringList takeHeldChoice();
    void holdUnlisted(const QStringList &chosen);
    // On SMS and Mail: the key of the row the last search chose, whether that search selected it
    // (it was not chosen before), and the text it searched for.
    QString m_searchPick;
    bool m_searchPickAdded = false;
    QString m_searchPickText;
};

/*
 * Runs the first-start dialog, in which the user picks basic settings, a local network name and,
 * if wanted, an online sign-up. The constructor makes the controls, wireControls connects them,
 * and Event_Open copies stored preferences into the boxes. The shared preferences are changed in
 * pbReady_Action alone, which saves them and calls accept(); the Close shortcut and the shell's
 * handler call reject(). Both ways meet in done(), where Event_Close undoes the gWinInfoAppend of
 * Event_Open. The sign-up goes through connection points, which may be unset.
 */
#include "info/wWelcome.h"
#include "common/gAppBase.h"

#include "common/BonjourNameValidator.h"
#include "common/cPreferences.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "info/InfoWidgets.h"
#include "platform/SystemUser.h"
#include "shell/ConnectionPoints.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, int top)
{
    auto *box = new QCheckBox(gApp::gAppLocalizeGet(caption), parent);
    box->setFont(gInfo::pixelFont(10));
    gWindow::placeControl(box, QString::fromLatin1(name), QRect(70, top, 480, 22));
    // A starting value: Event_Open then overwrites five of the six boxes from the preferences.
    // cbStartup is not among them, so it opens ticked, and Ready stores StartDuringLogin as true
    // unless the user clears it.
    box->setChecked(true);
    return box;
}

QFrame *separator(QWidget *parent, const char *name, int top)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gWindow::placeControl(line, QString::fromLatin1(name), QRect(70, top, 460, 4));
    return line;
}

} // namespace

wWelcome *wWelcome::instance()
{
    return openOrMake([] { return new wWelcome; });
}

wWelcome::wWelcome()
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("wWelcome"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(570, 500);

    const QColor black(0, 0, 0);
    cvLocal =
        new cInfoCanvas(this, QStringLiteral("cvLocal"), QStringLiteral("home.png"), QRect(20, 14, 32, 32));
    st[1] = new cInfoLabel(this, QStringLiteral("st1"), gApp::gAppLocalizeGet("@@0101"), 11, false, black,
                           QRect(70, 14, 460, 35), true);
    cbMenubarIconShow = checkBox(this, "cbMenubarIconShow", "Show a menubaricon", 56);
    cbStartup = checkBox(this, "cbStartup", "Start program at login", 78);
    cbCheckUpdates = checkBox(this, "cbCheckUpdates", "Check for updates during startup", 100);
    cbNotifyNew = checkBox(this, "cbNotifyNew", "Notify when new note arrives", 144);
    cbOpenSyncWiniPod =
        checkBox(this, "cbOpenSyncWiniPod", "Open synchronize window when iPod is connected", 166);
    cbBackupNoteFileBeforeUse =
        checkBox(this, "cbBackupNoteFileBeforeUse", "Backup note file before use", 122);
    st[3] = new cInfoLabel(this, QStringLiteral("st3"), gApp::gAppLocalizeGet("@@0102"), 11, false, black,
                           QRect(70, 215, 460, 45), true);
    st[4] = new cInfoLabel(this, QStringLiteral("st4"), gApp::gAppLocalizeGet("@@0103"), 11, false, black,
                           QRect(70, 328, 460, 70), true);
    efBonjourName = new QLineEdit(this);
    efBonjourName->setObjectName(QStringLiteral("efBonjourName"));
    efBonjourName->setFont(gInfo::pixelFont(11));
    efBonjourName->setGeometry(70, 282, 300, 20);
    // Parented to the field so that it is deleted with it; setValidator() itself takes no
    // ownership.
    efBonjourName->setValidator(new BonjourNameValidator(efBonjourName));
    st[2] = new cInfoLabel(this, QStringLiteral("st2"), gApp::gAppLocalizeGet("Name"), 11, false, black,
                           QRect(70, 263, 184, 20), false);
    cvBonjour = new cInfoCanvas(this, QStringLiteral("cvBonjour"), QStringLiteral("tbiconbigbonjour.png"),
                                QRect(20, 215, 32, 32));
    cvQLS = new cInfoCanvas(this, QStringLiteral("cvQLS"), QStringLiteral("tbiconbiginternet.png"),
                            QRect(20, 328, 32, 32));
    bbQLS = new QPushButton(gApp::gAppLocalizeGet("Configure and Signup for free"), this);
    bbQLS->setObjectName(QStringLiteral("bbQLS"));
    bbQLS->setFont(gInfo::pixelFont(11));
    bbQLS->setGeometry(70, 405, 300, 22);
    bbQLS->setFocusPolicy(Qt::NoFocus);
    pbReady = new QPushButton(gApp::gAppLocalizeGet("Ready"), this);
    pbReady->setObjectName(QStringLiteral("pbReady"));
    pbReady->setFont(gInfo::pixelFont(13));
    pbReady->setGeometry(440, 465, 110, 20);
    Separator1 = separator(this, "Separator1", 203);
    Separator2 = separator(this, "Separator2", 313);

    // Return presses no button here.
    for (QPushButton *button : {bbQLS, pbReady}) {
        // A push button in a QDialog is auto-default unless told otherwise, and the dialog could
        // then click it when Return is typed in the name field.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The tab order of the layout: the backup box comes last.
    setTabOrder(cbOpenSyncWiniPod, efBonjourName);
    // Each call moves its second control to just after its first, so the calls build on each
    // other. The result is the boxes at 56, 78, 100, 144 and 166, the name field, Ready, then the
    // backup box at 122.
    setTabOrder(efBonjourName, pbReady);
    setTabOrder(pbReady, cbBackupNoteFileBeforeUse);

    wireControls();
    Event_Open();
}

void wWelcome::wireControls()
{
    efBonjourName->installEventFilter(this);
    connect(bbQLS, &QPushButton::clicked, this,
            [this] { gApp::gAppGuard(QStringLiteral("wWelcome/bbQLS_Action"), [this] { bbQLS_Action(); }); });
    connect(pbReady, &QPushButton::clicked, this, [this] {
        gApp::gAppGuard(QStringLiteral("wWelcome/pbReady_Action"), [this] { pbReady_Action(); });
    });
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });
    auto *closeWindow = new QShortcut(QKeySequence::Close, this);
    closeWindow->setContext(Qt::WindowShortcut);
    connect(closeWindow, &QShortcut::activated, this, [this] { _miCloseWindow_Action(); });
}

void wWelcome::Event_Open()
{
    gWindow::WinCenter(this, gWindow::WinArea::Full, 50);
    gGraph::gGraphGrayGradientWindowSurface(
        this, true, gGraph::gGraphBundlePNG2Picture(QStringLiteral("quillet512-15.png"), 0), 220, 160);
    setWindowTitle(gApp::gAppLocalizeGet("Welcome to Quillet"));
    gWindow::gWinInfoAppend(QStringLiteral("wWelcome"));
    const cPreferences &pref = gPreferences::gPref();
    cbBackupNoteFileBeforeUse->setChecked(pref.BackupNoteFileBeforeUse);
    cbCheckUpdates->setChecked(pref.CheckUpdates);
    cbMenubarIconShow->setChecked(pref.MenubarIconShow);
    // One box stands for two settings: it shows NotifyNewBonjour, while Ready writes its state to
    // NotifyNewServer as well.
    cbNotifyNew->setChecked(pref.NotifyNewBonjour);
    cbOpenSyncWiniPod->setChecked(pref.OpenSyncWiniPod);
    // The sign-up needs the server account dialogs.
    bbQLS->setEnabled(bool(ConnectionPoints::points().showServerAccount));
}

void wWelcome::Event_Close()
{
    gWindow::gWinInfoRemove(QStringLiteral("wWelcome"));
}

void wWelcome::done(int result)
{
    // QDialog sends accept(), reject(), Escape and the title bar's close button through done(), so
    // the clean-up sits here and not in a closeEvent. It comes before the base call, which hides
    // the dialog and, with WA_DeleteOnClose, leads to its deletion.
    Event_Close();
    QDialog::done(result);
}

bool wWelcome::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == efBonjourName && event->type() == QEvent::FocusOut)
        efBonjourName_LostFocus();
    // The event is passed on in either case, so the field still does its own focus handling;
    // returning true would withhold it.
    return QDialog::eventFilter(watched, event);
}

void wWelcome::efBonjourName_LostFocus()
{
    const QString trimmed = efBonjourName->text().trimmed();
    // setText() moves the cursor and clears the undo history, so a text without outer blanks is
    // left alone. " Ann " becomes "Ann".
    if (trimmed != efBonjourName->text())
        efBonjourName->setText(trimmed);
}

void wWelcome::bbQLS_Action()
{
    // The point is tested again at the click; when it is unset, nothing happens.
    if (const auto &show = ConnectionPoints::points().showServerAccount)
        show(this);
}

void wWelcome::doAfterSignUp()
{
    // The button goes first, so that no second sign-up can be started from here. The form is
    // closed before showApplyValid is called with this window, and a point that is unset is
    // skipped.
    bbQLS->setEnabled(false);
    if (const auto &close = ConnectionPoints::points().closeServerAccount)
        close();
    if (const auto &accepted = ConnectionPoints::points().showApplyValid)
        accepted(this);
}

void wWelcome::pbReady_Action()
{
    cPreferences &pref = gPreferences::gPref();
    // The name is chosen in three steps: a typed name wins, an empty field keeps the stored name,
    // and if that is empty too, the system user's full name is cleaned and used. With "Ann" stored
    // and the field empty, "Ann" stays.
    if (!efBonjourName->text().isEmpty())
        pref.BonjourName = efBonjourName->text();
    if (pref.BonjourName.isEmpty())
        pref.BonjourName = BonjourNameValidator::clean(SystemUser::fullName());
    pref.BonjourActive = true;
    pref.BackupNoteFileBeforeUse = cbBackupNoteFileBeforeUse->isChecked();
    pref.CheckUpdates = cbCheckUpdates->isChecked();
    pref.MenubarIconShow = cbMenubarIconShow->isChecked();
    pref.NotifyNewBonjour = cbNotifyNew->isChecked();
    pref.NotifyNewServer = cbNotifyNew->isChecked();
    pref.OpenSyncWiniPod = cbOpenSyncWiniPod->isChecked();
    pref.StartDuringLogin = cbStartup->isChecked();
    // Saved after the last field is set and before accept(), so that whoever waits for the dialog
    // finds the choices stored when it returns.
    gPreferences::gPrefSave();
    accept();
}

bool wWelcome::_miCloseWindow_Action()
{
    reject();
    return true;
}

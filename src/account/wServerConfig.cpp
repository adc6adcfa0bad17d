// The server settings window: its frame, toolbar, opening and closing, and the transfer between
// its controls and the preferences.
#include "account/wServerConfig.h"

#include "account/cLockCanvas.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "controls/WindowToolbar.h"
#include "net/gServer.h"
#include "shell/MenuEN.h"
#include "shell/Shell.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>

using gApp::loc;

namespace {

// Selects item 0, then every item equal to the text (ignoring case): the last match wins.
void choose(QComboBox *popup, const QString &wanted)
{
    // An empty list is left alone, since there is no item 0 to select. With items "None", "Ping"
    // and "ping", the text "PING" selects index 2; a text that is not in the list selects index 0.
    if (popup->count() == 0)
        return;
    int chosen = 0;
    for (int i = 0; i < popup->count(); ++i)
        if (popup->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = i;
    popup->setCurrentIndex(chosen);
}

// Runs a handler under a tag such as "wServerConfig/E/tb_Action". Callers that capture by
// reference need fn to have finished when this returns.
void guard(const char *tag, const std::function<void()> &fn)
{
    gApp::gAppGuard(QStringLiteral("wServerConfig/E/") + QLatin1String(tag), fn);
}

} // namespace

wServerConfig *wServerConfig::instance()
{
    // Construction and opening are separate steps: the constructor builds and wires the controls,
    // and Event_Open fills them from the preferences.
    return openOrMake([] { return new wServerConfig; }, [](wServerConfig *window) { window->Event_Open(); });
}

wServerConfig::wServerConfig() : QMainWindow(nullptr)
{
    // Qt deletes the window once a close is accepted, so pointers to it must not be kept beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("wServerConfig"));
    setWindowTitle(QStringLiteral("Server"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // Has to come first, because the toolbar, the pop-up menus and the wiring below all use the
    // controls it makes.
    CreateControls();
    setMenuBar(MenuEN::instance()->newMenuBar(this));
    Shell::instance()->bindWindowHandler(this, QStringLiteral("miCloseWindow"),
                                         [this] { return _miCloseWindow_Action(); });

    // The toolbar's opening: three page buttons and the trailing space, the first one pushed.
    auto *pages = new QActionGroup(this);
    // One page button stays pushed at a time: checking one releases the others. The flexible space
    // added below is not part of the group.
    pages->setExclusive(true);
    const auto icon = [](const char *name) {
        return QIcon(QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QLatin1String(name), 0)));
    };
    tbQLSButton = tb->Append(QStringLiteral("QuilletServer"), loc("QuilletServer"), icon("tbiconserverx.png"),
                             WindowToolbar::StyleToggleButton);
    tbQLSSButton = tb->Append(QStringLiteral("QuilletSubServer"), loc("QuilletSubServer"),
                              icon("tbiconsubserverx.png"), WindowToolbar::StyleToggleButton);
    tbOptionsButton = tb->Append(QStringLiteral("Options"), loc("Options"), icon("tbiconoptionsx.png"),
                                 WindowToolbar::StyleToggleButton);
    for (QAction *item : {tbQLSButton, tbQLSSButton, tbOptionsButton})
        pages->addAction(item);
    tb->Append(QString(), QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
    tbQLSButton->setChecked(true);

    // The pop-up menus' own opening.
    pmNotifySound_Open();
    // Both menus are prepared before wireControls connects them, so changes made while they are
    // set up do not reach the change handlers.
    pmQLSS_Open();
    wireControls();
    // The layout holds the window at its preferred size. The user cannot resize it, which is why
    // only its position is worth remembering.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

wServerConfig::~wServerConfig() = default;

void wServerConfig::wireControls()
{
    // The item's object name is what selects the page in doToolbarAction, so the names given to
    // Append and the names compared there must agree.
    connect(tb, &WindowToolbar::Action, this,
            [this](QAction *item) { guard("tb_Action", [&] { doToolbarAction(item->objectName()); }); });
    // These fields report their focus loss to eventFilter, which is where edits are corrected and
    // written to the preferences. A new field left out of this list would miss that step.
    for (QLineEdit *f :
         {efNetworkID, efUserName, efPassword, efName, efEmailaddress, efQLSSUserName, efQLSSPassword,
          efQLSSName, efQLSSEmailaddress, efCheckMinutes, efEncryptkey, efServerDays})
        f->installEventFilter(this);
    connect(cvLock, &cLockCanvas::clicked, this,
            [this] { guard("cvLock_MouseUp", [this] { cvLock_MouseUp(); }); });
    connect(bbQLS, &QPushButton::clicked, this,
            [this] { guard("bbQLS_Action", [this] { bbQLS_Action(); }); });
    connect(bbNewPassword, &QPushButton::clicked, this,
            [this] { guard("bbNewPassword_Action", [this] { bbNewPassword_Action(); }); });
    connect(bbNewContact, &QPushButton::clicked, this,
            [this] { guard("bbNewContact_Action", [this] { bbNewContact_Action(); }); });
    connect(bbDestroyID, &QPushButton::clicked, this,
            [this] { guard("bbDestroyID_Action", [this] { bbDestroyID_Action(); }); });

    // Event_Open also calls this handler directly, because the signal is blocked while the window
    // is being filled.
    connect(pmQLSS, &QComboBox::currentIndexChanged, this,
            [this] { guard("pmQLSS_Change", [this] { pmQLSS_Change(); }); });
    connect(bbQLSSCreateNewAccount, &QPushButton::clicked, this,
            [this] { guard("bbQLSSCreateNewAccount_Action", [this] { bbQLSSCreateNewAccount_Action(); }); });
    connect(bbQLSSNewPassword, &QPushButton::clicked, this,
            [this] { guard("bbQLSSNewPassword_Action", [this] { bbQLSSNewPassword_Action(); }); });
    connect(bbQLSSNewContact, &QPushButton::clicked, this,
            [this] { guard("bbQLSSNewContact_Action", [this] { bbQLSSNewContact_Action(); }); });

    // Switching between two radio buttons emits toggled twice, once for the button going off and
    // once for the one going on. Reacting only to "on" runs one handler per choice; the server
    // delete and save pair below works the same way.
    connect(rbCheckManual, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guard("rbCheckManual_Action", [this] { rbCheckManual_Action(); });
    });
    connect(rbCheckAuto, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guard("rbCheckAuto_Action", [this] { rbCheckAuto_Action(); });
    });
    // Written with every keystroke, while the focus-loss handler of the field runs only when
    // editing ends. The preferences can therefore briefly hold a half-typed number.
    connect(efCheckMinutes, &QLineEdit::textChanged, this,
            [this] { guard("efCheckMinutes_TextChange", [this] { DoValue2Global(); }); });
    // One handler serves all these boxes, as DoValue2Global reads every control again and need not
    // know which one changed.
    for (QCheckBox *box : {cbSynchronizeStartup, cbNotifyNewServer, cbAllowReceiveConfirmation,
                           cbPPPConnection, cbSynchronizeDeletedStartup})
        connect(box, &QCheckBox::toggled, this, [this] { guard("cb_Action", [this] { DoValue2Global(); }); });
    connect(pmNotifySound, &QComboBox::currentIndexChanged, this,
            [this] { guard("pmNotifySound_Change", [this] { pmNotifySound_Change(); }); });
    connect(cbEncrypt, &QCheckBox::toggled, this,
            [this] { guard("cbEncrypt_Action", [this] { cbEncrypt_Action(); }); });
    connect(bbAboutEncryption, &QPushButton::clicked, this,
            [this] { guard("bbAboutEncryption_Action", [this] { bbAboutEncryption_Action(); }); });
    connect(rbServerDelete, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guard("rbServerDelete_Action", [this] { rbServerDelete_Action(); });
    });
    connect(rbServerSave, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guard("rbServerSave_Action", [this] { rbServerSave_Action(); });
    });
    connect(efServerDays, &QLineEdit::textChanged, this,
            [this] { guard("efServerDays_TextChange", [this] { DoValue2Global(); }); });
    connect(pmServerPort, &QComboBox::currentIndexChanged, this, [this] {
        if (m_initOK)
            guard("pmServerPort_Change", [this] { DoValue2Global(); });
    });
}

void wServerConfig::Event_Open()
{
    setWindowTitle(loc("Server"));
    Shell::instance()->doWindowsMenuAppend(this);
    gWindow::gWinInfoAppend(QStringLiteral("wServerConfig"));
    // The size must be settled before the position is restored, because the lambda below captures
    // it.
    adjustSize();
    // Only the remembered position survives, kept reachable on the main screen (the window's own
    // frame, not the window manager's: a place of the frame would move it by the title bar each time).
    gWindow::gWinCoordGet(QStringLiteral("serverconfig"), this, [size = size()](const QRect &remembered) {
        // Only the corner of the remembered rectangle is used. With (300, 200) stored at 800 by
        // 600 and a present size of 620 by 480, the rectangle checked is (300, 200) at 620 by 480.
        return gWindow::WinOnMainScreen(QRect(remembered.topLeft(), size));
    });
    gGraph::gGraphGrayGradientWindowSurface(
        centralWidget(), false, gGraph::gGraphBundlePNG2Picture(QStringLiteral("quillet512-15.png"), 0), 240,
        160);
    // While this is false DoValue2Global returns at once, so a half-filled window cannot overwrite
    // the preferences.
    m_initOK = false;
    m_locked = true;
    {
        // The fill writes nothing back; the enabling rules are applied once it is done.
        const QList<QWidget *> controls = findChildren<QWidget *>();
        // findChildren also returns nested widgets, so the controls on every page are silenced.
        // Each blocker restores the earlier state when the block ends, even if the fill throws.
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        blockers.reserve(size_t(controls.size()));
        for (QWidget *control : controls)
            blockers.push_back(std::make_unique<QSignalBlocker>(control));
        DoGlobal2Value();
    }
    applyEnablingRules();
    // The blocked signals ran no handlers, so their effects are made up for here. This happens
    // before m_initOK turns true, so a DoValue2Global reached from these calls still writes
    // nothing.
    pmQLSS_Change();
    DoPadLock();
    m_initOK = true;
    const cPreferences &pref = gPreferences::gPref();
    // An identifier of "0" counts as none, because DoValue2Global stores the field as a number in
    // text form. The button is on only if user name and password are empty too: "0" with a stored
    // user name leaves it off.
    const bool noIdentifier = pref.NetworkID.isEmpty() || pref.NetworkID == QLatin1String("0");
    bbQLS->setEnabled(noIdentifier && pref.UserName.isEmpty() && pref.Password.isEmpty());
    doToolbarAction(QStringLiteral("QuilletServer"));
}

void wServerConfig::closeEvent(QCloseEvent *event)
{
    // A second close event must not save and deregister the window again, so Event_Close runs
    // once; the base class still gets each event.
    if (!m_closing) {
        m_closing = true;
        guard("Close", [this] { Event_Close(); });
    }
    QMainWindow::closeEvent(event);
}

void wServerConfig::Event_Close()
{
    // A field being edited commits its value (and its corrections) before the save.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // clearFocus above delivers the focus loss at once, through eventFilter to DoValue2Global or
    // the field's own handler. Saving before that would lose the last edit.
    gPreferences::gPrefSave();
    gWindow::gWinCoordSet(QStringLiteral("serverconfig"), this);
    gWindow::gWinInfoRemove(QStringLiteral("wServerConfig"));
    Shell::instance()->doWindowsMenuRemove(this);
}

bool wServerConfig::_miCloseWindow_Action()
{
    // Goes through close() so that the menu command takes the same path through closeEvent as the
    // window's own close button.
    close();
    return true;
}

void wServerConfig::doToolbarAction(const QString &name)
{
    // The position in this table is also the page index in pp, so its order must match the pages.
    // "options" matches the third entry whatever its case and opens page 2; an unknown name
    // changes nothing.
    const std::array<std::pair<QString, QAction *>, 3> items{
        {{QStringLiteral("QuilletServer"), tbQLSButton},
         {QStringLiteral("QuilletSubServer"), tbQLSSButton},
         {QStringLiteral("Options"), tbOptionsButton}}};
    for (size_t i = 0; i < items.size(); ++i) {
        if (name.compare(items[i].first, Qt::CaseInsensitive) == 0) {
            pp->setCurrentIndex(int(i));
            items[i].second->setChecked(true);
            return;
        }
    }
}

void wServerConfig::showAccountPage()
{
    // Index 0 is the page that doToolbarAction opens for "QuilletServer".
    pp->setCurrentIndex(0);
}

// ---- transfer ----

void wServerConfig::DoGlobal2Value()
{
    // The counterpart of DoValue2Global: a preference added to one belongs in the other too.
    // Event_Open calls it with signals blocked, since each setter would otherwise set off the
    // handlers connected in wireControls.
    cPreferences &pref = gPreferences::gPref();
    efNetworkID->setText(pref.NetworkID);
    efUserName->setText(pref.UserName);
    efPassword->setText(pref.Password);
    efName->setText(pref.Name);
    efEmailaddress->setText(pref.Emailaddress);
    efQLSSUserName->setText(pref.SubServerUserName);
    efQLSSPassword->setText(pref.SubServerPassword);
    efQLSSName->setText(pref.SubServerContactInfo);
    efQLSSEmailaddress->setText(pref.SubServerEmailAddress);
    rbCheckManual->setChecked(pref.CheckServerManual);
    rbCheckAuto->setChecked(pref.CheckServerAuto);
    efCheckMinutes->setText(gXml::gXmlFromInteger(pref.CheckServerAutoMinute));
    cbPPPConnection->setChecked(pref.PPPConnection);
    cbSynchronizeStartup->setChecked(pref.SynchronizeStartup);
    cbSynchronizeDeletedStartup->setChecked(pref.SynchronizeDeletedStartup);
    rbServerDelete->setChecked(pref.DeleteAfterLoad);
    rbServerSave->setChecked(pref.SaveOnServer);
    efServerDays->setText(gXml::gXmlFromInteger(pref.SaveOnServerDays));
    cbEncrypt->setChecked(pref.Encrypt);
    efEncryptkey->setText(pref.EncryptKey);
    if (!gPreferences::gPrefHasAccount() || pref.UserName.isEmpty()) {
        pref.CheckServerManual = true;
        pref.CheckServerAuto = false;
    }
    cbNotifyNewServer->setChecked(pref.NotifyNewServer);
    // A stored sound is matched regardless of case; one that is no longer in the list shows the
    // first entry.
    choose(pmNotifySound, pref.NotifyNewServerSound);
    // The port is looked up by its text. If the list does not contain it, the first entry is
    // shown, and the next DoValue2Global stores that one.
    choose(pmServerPort, gXml::gXmlFromInteger(pref.QLSServerPort));
    cbAllowReceiveConfirmation->setChecked(pref.AllowReceiveConfirmation);
}

void wServerConfig::DoValue2Global()
{
    // Controls that are still being filled must not be read back, as the later ones would replace
    // good preferences with their old contents.
    if (!m_initOK)
        return;
    cPreferences &pref = gPreferences::gPref();
    // Passing through an integer leaves a plain decimal number in the preferences, whatever was
    // typed.
    pref.NetworkID = QString::number(gXml::gXmlToInteger(efNetworkID->text()));
    pref.UserName = efUserName->text();
    pref.Password = efPassword->text();
    pref.Name = efName->text();
    pref.Emailaddress = efEmailaddress->text();
    // A stored sub-server that was not found at opening stays until the user chooses one.
    if (pmQLSS->currentIndex() >= 0)
        pref.SubServerName = pmQLSS->currentText();
    // Everything here changes the preferences in memory only; Event_Close does the saving.
    pref.SubServerUserName = efQLSSUserName->text();
    pref.SubServerPassword = efQLSSPassword->text();
    pref.SubServerContactInfo = efQLSSName->text();
    pref.SubServerEmailAddress = efQLSSEmailaddress->text();
    pref.CheckServerManual = rbCheckManual->isChecked();
    pref.CheckServerAuto = rbCheckAuto->isChecked();
    pref.CheckServerAutoMinute = gXml::gXmlToInteger(efCheckMinutes->text());
    pref.PPPConnection = cbPPPConnection->isChecked();
    pref.SynchronizeStartup = cbSynchronizeStartup->isChecked();
    pref.SynchronizeDeletedStartup = cbSynchronizeDeletedStartup->isChecked();
    pref.DeleteAfterLoad = rbServerDelete->isChecked();
    pref.SaveOnServer = rbServerSave->isChecked();
    pref.SaveOnServerDays = gXml::gXmlToInteger(efServerDays->text());
    pref.EncryptKey = efEncryptkey->text().trimmed();
    // Encryption needs a key. This reads the trimmed key stored just above, so a key of three
    // spaces becomes empty and Encrypt ends up false although the box is ticked.
    pref.Encrypt = cbEncrypt->isChecked() && !pref.EncryptKey.isEmpty();
    // Has to follow the two radio button lines, because it overrides them: without an account or a
    // user name the stored choice is manual checking.
    if (!gPreferences::gPrefHasAccount() || pref.UserName.isEmpty()) {
        pref.CheckServerManual = true;
        pref.CheckServerAuto = false;
    }
    pref.NotifyNewServer = cbNotifyNewServer->isChecked();
    pref.NotifyNewServerSound = pmNotifySound->currentText();
    pref.QLSServerPort = gXml::gXmlToInteger(pmServerPort->currentText());
    pref.AllowReceiveConfirmation = cbAllowReceiveConfirmation->isChecked();
}

// ---- key and focus events of the fields ----

bool wServerConfig::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == efPassword || watched == efQLSSPassword)) {
        // Passwords keep to the sign-up alphabet: refused keys are dropped, as the rule beside the
        // fields says.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys that produce no text and Ctrl shortcuts pass, so moving, copying and pasting still
        // work. Text pasted that way is not tested here.
        if (!text.isEmpty() && !(key->modifiers() & Qt::ControlModifier) &&
            (gServer::iServerNotAllowedChar(text) || gServer::iServerNotAllowedInUserName(text)))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Fields with rules of their own go to their handler. Those without, such as efName and
        // efEmailaddress, fall through to the plain transfer.
        guard("LostFocus", [&] {
            if (watched == efNetworkID)
                efNetworkID_LostFocus();
            else if (watched == efUserName)
                efUserName_LostFocus();
            else if (watched == efPassword)
                efPassword_LostFocus();
            else if (watched == efQLSSUserName)
                efQLSSUserName_LostFocus();
            else if (watched == efQLSSPassword)
                efQLSSPassword_LostFocus();
            else if (watched == efCheckMinutes)
                efCheckMinutes_LostFocus();
            else if (watched == efServerDays)
                efServerDays_LostFocus();
            else if (watched == efEncryptkey)
                efEncryptkey_LostFocus();
            else
                DoValue2Global();
        });
    }
    // A focus loss is passed on after it has been handled, because the field still needs the event
    // for its own state, such as hiding the cursor.
    return QMainWindow::eventFilter(watched, event);
}

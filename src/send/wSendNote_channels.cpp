// The send window's channels: toolbar, channel switch, layout per channel, the options and their
// enabling, and the set-up of a new window.
#include "send/wSendNote.h"

#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "controls/DateFieldYlm.h"
#include "controls/HISearchField.h"
#include "controls/TimeFieldYlm.h"
#include "controls/WindowToolbar.h"
#include "controls/cAquaButton.h"
#include "controls/cWindowBottomBar.h"
#include "net/gServer.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "send/cProgressWheel.h"
#include "send/cRecipientDelegate.h"
#include "send/zOrovGSMNumber.h"
#include "shell/gApp.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace {

// One row per channel, read by tb_Open to build that channel's button.
struct ChannelButton
{
    int channel;
    const char *icon;
    // Null for the sub-server: its tooltip holds the configured server name, so tb_Open puts it
    // together when the toolbar is built.
    const char *help;
};
// Toolbar order.
const ChannelButton kButtons[] = {
    {wSendNote::Desktop, "tbicondesktopx.png", "Put note directly on desktop..."},
    {wSendNote::Bonjour, "tbiconbonjourx.png", "Using Bonjour on local area network..."},
    {wSendNote::SubServer, "tbiconsubserverx.png", nullptr},
    {wSendNote::Server, "tbiconserverx.png", "Using QuilletServer..."},
    {wSendNote::Self, "tbiconselfx.png", "Sending to myself using QuilletServer..."},
    {wSendNote::SMS, "tbiconsmsx.png", "Sending a SMS..."},
    {wSendNote::Mail, "tbiconmailx.png", "Sending note by email..."},
};

// Compares with channelWord, not with the translated button caption, so a stored or passed word
// works in any interface language. Returns -1 for an empty or unknown word, which doToolbarAction
// and doResize each treat as "no channel".
int channelOfWord(const QString &word)
{
    for (int c = 0; c <= 6; ++c) {
        if (!word.isEmpty() && word.compare(wSendNote::channelWord(c), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Maps the one-letter code doInit receives for a reply or forward to a channel. The position in
// the array is the channel number, so the order must match the channel values: "r" gives 1
// (Bonjour), "L" gives 6 (SubServer), and an empty or unknown letter gives -1.
int channelOfLetter(const QString &letter)
{
    static const char *const letters[] = {"H", "R", "S", "I", "C", "M", "L"};
    for (int c = 0; c <= 6; ++c) {
        if (!letter.isEmpty() && letter.compare(QLatin1String(letters[c]), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Decides from the preferences whether a channel is set up. tb_Open asks once while it fills the
// toolbar, so a preference changed later does not add a button to a window already built.
bool availableOnToolbar(int channel)
{
    const cPreferences &p = gPreferences::gPref();
    switch (channel) {
    case wSendNote::Desktop: return true;
    case wSendNote::Bonjour: return p.BonjourActive;
    case wSendNote::SubServer: return !p.SubServerName.isEmpty();
    case wSendNote::Server:
    case wSendNote::Self: return gServer::iServerHasAccount();
    case wSendNote::SMS: return !p.GSMNumber.isEmpty();
    case wSendNote::Mail: return !p.SMTPServer.isEmpty();
    default: return false;
    }
}

} // namespace

QAction *wSendNote::buttonOf(int channel) const
{
    switch (channel) {
    case Desktop: return tbDesktopButton;
    case Bonjour: return tbBonjourButton;
    case Server: return tbServerButton;
    case Self: return tbSelfButton;
    case SMS: return tbSMSButton;
    case Mail: return tbMailButton;
    case SubServer: return tbSubServerButton;
    default: return nullptr;
    }
}

// Tells whether the button was put on the toolbar, not whether it is enabled: one that
// doResetDelivery switched off still counts.
bool wSendNote::onToolbar(int channel) const
{
    return m_onToolbar.contains(buttonOf(channel));
}

// Builds a checkable action for each channel and must run before doInit, because doResetDelivery
// uses the button pointers without a null check.
void wSendNote::tb_Open()
{
    m_channels = new QActionGroup(this);
    m_channels->setExclusive(true);
    // Indexed by channel number, while kButtons follows the toolbar order, so the two orders may
    // differ. SubServer is third in kButtons but lands in slot 6, tbSubServerButton.
    QAction **buttonSlots[] = {&tbDesktopButton, &tbBonjourButton, &tbServerButton,   &tbSelfButton,
                               &tbSMSButton,     &tbMailButton,    &tbSubServerButton};
    for (const ChannelButton &b : kButtons) {
        const QString word = channelWord(b.channel);
        QAction *button = nullptr;
        if (availableOnToolbar(b.channel)) {
            const QString help =
                b.help ? gApp::gAppLocalizeGet(QLatin1String(b.help))
                       : QStringLiteral("QuilletSubServer: ") + gPreferences::gPref().SubServerName;
            button = tb->Append(
                word, gApp::gAppLocalizeGet(word),
                QIcon(QPixmap::fromImage(gGraph::gGraphBundlePNG2Picture(QLatin1String(b.icon), 0))),
                WindowToolbar::StyleToggleButton, help);
            m_onToolbar.append(button);
        } else {
            // The button exists all the same; it is only not on the toolbar.
            button = new QAction(gApp::gAppLocalizeGet(word), this);
            button->setObjectName(word);
            button->setCheckable(true);
        }
        // The untranslated word travels with the action; tb_Action hands it to doToolbarAction,
        // which could not recognise a localized caption.
        button->setData(word);
        // Actions off the toolbar join the exclusive group too, so checking one of them for an
        // asked channel unchecks the previous channel's button.
        m_channels->addAction(button);
        *buttonSlots[b.channel] = button;
    }
    tb->Append(QString(), QString(), QIcon(), WindowToolbar::StyleFlexibleSpace);
}

// A null item becomes an empty word, which leaves a channel already chosen as it is.
void wSendNote::tb_Action(QAction *item)
{
    doToolbarAction(item ? item->data().toString() : QString());
}

// Fills a new window in a fixed order: options from the preferences, then the channel, then the
// text, and last the recipients, which need the channel's list. A kind of 0 or less is a new note
// on the remembered channel and ignores channel, text and noteID; 1 is a reply and 2 a forward.
void wSendNote::doInit(const QString &selection, const QString &channel, const QString &text,
                       const QString &noteID, int kind)
{
    doUpdateCategory();
    doUpdateTheme();
    cPreferences &p = gPreferences::gPref();
    cbCopySelf->setChecked(p.Copy2Self);
    cbArchive->setChecked(p.ArchiveSentNote);
    cbActivateAlarm->setChecked(false);
    tfAlarmDate->setEnabled(false);
    tfAlarmTime->setEnabled(false);
    cbReturnDeliveryReport->setChecked(p.ActivateDeliveryReport);
    cbDelivery->setChecked(false);
    tfDeliveryDate->setEnabled(false);
    tfDeliveryTime->setEnabled(false);
    // A size of 0 means none was stored, and 13 is written back to the preferences. The clamp
    // below affects only this field's font: a stored 500 is shown at 400 pixels and stays 500 in
    // the preferences.
    if (p.SendNoteFontSize == 0)
        p.SendNoteFontSize = 13;
    QFont noteFont = efNote->font();
    noteFont.setPixelSize(std::clamp(int(p.SendNoteFontSize), 1, 400));
    efNote->setFont(noteFont);
    cbArchiveSMS->setChecked(p.ArchiveSentSMS);
    cbReturnDeliveryReportSMS->setChecked(p.ActivateDeliveryReportSMS);
    cbDeliverySMS->setChecked(false);
    tfDeliverySMSDate->setEnabled(false);
    tfDeliverySMSTime->setEnabled(false);
    cbReturnMessageIDSMS->setChecked(false);
    efMessageIDSMS->clear();
    pmSpeedSMS->setCurrentIndex(1);
    cbArchiveMail->setChecked(p.ArchiveSentMail);

    if (kind <= 0) {
        // A stored number outside 0 to 6 is passed on as an empty word, and doToolbarAction then
        // opens a window without a channel on the desktop.
        const int stored = p.LastDeliveryMethod;
        doToolbarAction(stored >= 0 && stored <= 6 ? channelWord(stored) : QString());
    } else {
        const int c = channelOfLetter(channel);
        if (kind == 1 && !selection.isEmpty()) {
            // Recorded before the channel switch, since doToolbarAction already rebuilds the
            // recipient list through doResetDelivery.
            m_replyTo = selection;
            m_replyChannel = c;
        }
        // Stands only during this one call, so a later switch follows the usual rule that a
        // channel missing from the toolbar gives way to the desktop.
        m_channelAsked = c >= 0;
        doToolbarAction(c >= 0 ? channelWord(c) : QString());
        m_channelAsked = false;
        if (!text.isEmpty()) {
            if (kind == 1)
                setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Reply")));
            else if (kind == 2)
                setWindowTitle(gApp::gAppLocalizeGet(QStringLiteral("Forward")));
            efNote->setPlainText(gText::gTextLineFeeds(text));
            // Read back from the field instead of kept from the argument, so the comparison at
            // closing sees the text in the form the field returns it.
            m_openedText = efNote->toPlainText();
            // The last character is selected, so the first key replaces the closing mark.
            QTextCursor cursor = efNote->textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            efNote->setTextCursor(cursor);
            efNote->ensureCursorVisible();
            // Kept for restoreNoteSelection. For the text "Hi:" the cursor selects from 2 to 3, so
            // the position is 2 and the length 1.
            NoteEditPosition = cursor.selectionStart();
            NoteEditPositionLenght = cursor.selectionEnd() - cursor.selectionStart();
        }
        NoteID = noteID;
    }
    doResetDelivery();
    // Set only after the last rebuild of the list in this method, so doUsersSet looks for the
    // selection among the rows of the final channel.
    UserSelection = selection;
    doUsersSet();
    // Evaluated after doUsersSet: only a reply whose sender could not be chosen yet keeps waiting
    // for a later rebuild to list it.
    m_replyPending = !m_replyTo.isEmpty() && lbUserlist->selectedItems().isEmpty();
    doCharacterCounter();
}

// Switches the window to the channel named by word: clears the search, settles the channel,
// rebuilds list and options through doResetDelivery, then lays the window out. The search is
// cleared even when the word is unknown and the channel stays.
void wSendNote::doToolbarAction(const QString &word)
{
    forgetSearchPick();
    efSearch->SetText(QString());
    int channel = channelOfWord(word);
    if (channel < 0) {
        // An unknown name chooses no channel; a window that has none yet opens on the desktop.
        if (m_channelChosen)
            return;
        channel = Desktop;
    }
    m_channelChosen = true;
    // A remembered channel whose button is not on the toolbar gives way to the desktop; one asked
    // for stays.
    if (!onToolbar(channel) && !m_channelAsked)
        channel = Desktop;
    tmBonjourBrowse->setSingleShot(true);
    tmBonjourBrowse->start(100);
    DeliveryMethod = channel;
    doResetDelivery();
    // Stored after doResetDelivery, which may change the channel. If a reply asks for Bonjour
    // while it is inactive, the asked channel passes the toolbar test, doResetDelivery turns it
    // into Desktop, and Desktop is what is remembered and laid out.
    gPreferences::gPref().LastDeliveryMethod = DeliveryMethod;
    if (DeliveryMethod == SubServer) {
        tmSubServerUserlistUpdate->setSingleShot(false);
        tmSubServerUserlistUpdate->start(100);
    }
    doResize(channelWord(DeliveryMethod));
    // These two channels have no recipient to look up: the first row is chosen for the user and
    // the search field is off.
    if (DeliveryMethod == Desktop || DeliveryMethod == Self) {
        if (lbUserlist->count() > 0)
            lbUserlist->item(0)->setSelected(true);
        efSearch->setEnabled(false);
    } else {
        efSearch->setEnabled(true);
    }
}

// Brings buttons, browse timer, recipient list and option states in line with DeliveryMethod. It
// only switches channel buttons off; a button disabled here is not enabled again by a later call.
void wSendNote::doResetDelivery()
{
    cPreferences &p = gPreferences::gPref();
    if (DeliveryMethod == Bonjour && !p.BonjourActive)
        DeliveryMethod = Desktop;
    if (p.SMSSendSelf &&
        (p.SMSClickatellUsername.isEmpty() || p.SMSClickatellPassword.isEmpty() ||
         p.SMSClickatellApiID.isEmpty() || p.SMSClickatellClientID.isEmpty()) &&
        p.SMTPServer.isEmpty() && p.SMTPServerPort < 1)
        tbSMSButton->setEnabled(false);
    // Server and Self both send through the same account, so they go off together when the name,
    // the password or the account is missing.
    if (p.UserName.isEmpty() || p.Password.isEmpty() || !gServer::iServerHasAccount()) {
        tbServerButton->setEnabled(false);
        tbSelfButton->setEnabled(false);
    }
    if (p.SMTPServer.isEmpty() || p.SMTPServerPort < 1 || p.SMTPServerPort > 64999)
        tbMailButton->setEnabled(false);
    // The checked button always shows the channel.
    if (QAction *button = buttonOf(DeliveryMethod))
        button->setChecked(true);
    doCharacterCounter();
    stCredits->clear();
    tmBonjourBrowse->setInterval(100);
    switch (DeliveryMethod) {
    case Desktop:
        efNote->setFocus();
        tmBonjourBrowse->stop();
        break;
    case Bonjour:
        // Bonjour is the one channel that leaves this timer running. The repeating start replaces
        // the single shot set by doToolbarAction; the other channels stop the timer.
        tmBonjourBrowse->setSingleShot(false);
        tmBonjourBrowse->start(100);
        break;
    case Server:
    case SubServer:
        tmBonjourBrowse->stop();
        // Keeps the rule of cbReturnDeliveryReport_Action that a ticked report implies a ticked
        // archive, for ticks that came from the preferences or from another channel.
        if (cbReturnDeliveryReport->isChecked() && !cbArchive->isChecked())
            cbArchive->setChecked(true);
        break;
    case Self:
        efNote->setFocus();
        tmBonjourBrowse->stop();
        break;
    case SMS:
        tmBonjourBrowse->stop();
        if (p.SMSSendServer)
            stCredits->setText(gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("@@0302")),
                                            {QString::number(p.SMSCredits)}));
        break;
    case Mail: tmBonjourBrowse->stop(); break;
    default: break;
    }
    // Comes after the Bonjour fallback at the top, because the list and the enabled options both
    // depend on the final DeliveryMethod.
    doBuildUserList();
    doEnable();
}

// Sets the panels for the channel and places the controls by hand. With an unknown or empty word
// the panels stay as they are and only the placing is done again.
void wSendNote::doResize(const QString &word)
{
    const int channel = channelOfWord(word);
    if (channel >= 0) {
        m_content->setMinimumSize(600, 480);
        if (m_content->width() < 600 || m_content->height() < 480) {
            // The window is larger than its content, so it grows by what the content lacks and is
            // not set to 600 by 480 itself. A content of 560 by 500 adds 40 to the width and
            // nothing to the height.
            const QSize grow(std::max(0, 600 - m_content->width()), std::max(0, 480 - m_content->height()));
            resize(size() + grow);
            // The layout gives the content its new size at once.
            layout()->activate();
        }
        // Page 1 holds the SMS options and page 0 those shared by Bonjour, Server, SubServer and
        // Self. Desktop and Mail go to page 2 with the whole panel hidden, which gives its height
        // to the note.
        const bool panel = channel != Desktop && channel != Mail;
        ppOptions->setCurrentIndex(channel == SMS ? 1 : (panel ? 0 : 2));
        ppOptions->setVisible(panel);
        if (channel != Desktop && channel != Self)
            cvAddressee->setVisible(true);
    }
    const int W = m_content->width();
    const int H = m_content->height();
    const int footer = 42;
    // Tested with isHidden, not isVisible: doInit runs before the window is shown, when isVisible
    // is still false for every child.
    if (!ppOptions->isHidden())
        ppOptions->move(0, H - ppOptions->height() - footer);
    if (!cvAddressee->isHidden())
        cvAddressee->move(W - cvAddressee->width(), 0);
    // Leaves 40 pixels at the left and 20 at the right. In a content of 600 by 480 with both the
    // recipient area and the options hidden, the note is 540 wide and 402 high. With the options
    // shown it ends 20 pixels above them.
    const int noteWidth = W - 40 - (cvAddressee->isHidden() ? 0 : cvAddressee->width()) - 20;
    const int noteHeight = ppOptions->isHidden() ? H - 14 - 64 : H - 14 - ppOptions->height() - footer - 20;
    efNote->setGeometry(40, 14, noteWidth, noteHeight);
    stCredits->move(40, 14 + noteHeight);
    stChar->move(40 + noteWidth - stChar->width(), 14 + noteHeight);
    caNetwork->move(17, 14);
    tbSend->move(cvBBar->width() - 20 - tbSend->width(), 10);
    // Later resizing by the user starts from these places.
    for (Anchor &a : m_anchors) {
        // W and H are the size of m_content, so they say nothing about controls that sit in
        // another parent.
        if (a.widget->parentWidget() != m_content)
            continue;
        // Converts the present geometry back to the parent's design size, the size anchors are
        // measured from. With a design width of 600 and W at 700 the difference passed is -100.
        // Without this step the next resize would start from the old places and undo the layout
        // made here.
        a.place = a.moved(a.widget->geometry(), a.design.width() - W, a.design.height() - H);
    }
}

// Enables the options the current channel can use. What it disables matters beyond the looks,
// since sendOptions takes a tick only from an enabled box.
void wSendNote::doEnable()
{
    const auto set = [](std::initializer_list<QWidget *> widgets, bool on) {
        for (QWidget *w : widgets)
            w->setEnabled(on);
    };
    // Also drops the tick, unlike a plain disable. After a visit to Desktop, Bonjour or Self the
    // box is enabled again on Server, but nothing here ticks it again.
    const auto offUnticked = [](QLabel *label, QCheckBox *box) {
        label->setEnabled(false);
        box->setEnabled(false);
        box->setChecked(false);
    };
    const bool alarm = cbActivateAlarm->isChecked();
    const bool delivery = cbDelivery->isChecked();
    switch (DeliveryMethod) {
    case Desktop:
    case Bonjour:
    case Self:
        set({stCategory, pmCategory, stTheme, pmTheme}, true);
        offUnticked(stCopySelf, cbCopySelf);
        if (DeliveryMethod == Desktop)
            cbArchive->setEnabled(true);
        set({stActivateAlarm}, true);
        set({tfAlarmDate, tfAlarmTime}, alarm);
        // With the report unticked, cbArchive_Action no longer holds the archive box ticked on
        // these channels.
        offUnticked(stReturnDeliveryReport, cbReturnDeliveryReport);
        set({stDelivery, cbDelivery}, DeliveryMethod == Self);
        // Delayed delivery is offered on Self but not on Desktop or Bonjour. There a tick from
        // another channel may remain, so its date and time fields are switched off with the box.
        if (DeliveryMethod == Self)
            set({tfDeliveryDate, tfDeliveryTime}, delivery);
        else if (delivery)
            set({tfDeliveryDate, tfDeliveryTime}, false);
        break;
    case Server:
    case SubServer:
        set({stCategory, pmCategory, stTheme, pmTheme, stCopySelf, cbCopySelf, stActivateAlarm}, true);
        set({tfAlarmDate, tfAlarmTime}, alarm);
        // On the sub-server the report box is off, and its tick stays.
        set({stReturnDeliveryReport, cbReturnDeliveryReport}, DeliveryMethod == Server);
        set({stDelivery, cbDelivery}, true);
        set({tfDeliveryDate, tfDeliveryTime}, delivery);
        break;
    case SMS: {
        // The two ways of sending an SMS offer different options: a delivery time only through the
        // server, a returned message ID only without it.
        const bool server = gPreferences::gPref().SMSSendServer;
        set({stArchiveSMS, cbArchiveSMS, stReturnDeliveryReportSMS, cbReturnDeliveryReportSMS}, true);
        set({stDeliverySMS, cbDeliverySMS}, server);
        set({tfDeliverySMSDate, tfDeliverySMSTime}, server && cbDeliverySMS->isChecked());
        cbReturnMessageIDSMS->setEnabled(!server);
        set({stMessageIDSMS, efMessageIDSMS, stSpeedSMS, pmSpeedSMS}, true);
        break;
    }
    case Mail: cbArchiveMail->setEnabled(true); break;
    default: break;
    }
    update();
}

// Refills the menu and selects the default category, ignoring case. If the default is not among
// the names the index stays -1, so the menu shows no choice and sendOptions reads an empty
// category.
void wSendNote::doUpdateCategory()
{
    // A copy of the names: the store may change while the menu is filled.
    const QStringList names = CategoriesGlobals::CategoriesName();
    pmCategory->clear();
    int selected = -1;
    for (const QString &name : names) {
        pmCategory->addItem(name);
        // The preference is read afresh for each name, and an empty combo box makes its first
        // added item current. Running pmCategory_Change during the fill would therefore make the
        // first name the default.
        if (name.compare(gPreferences::gPref().DefaultCategory, Qt::CaseInsensitive) == 0)
            selected = pmCategory->count() - 1;
    }
    pmCategory->setCurrentIndex(selected);
}

void wSendNote::doUpdateTheme()
{
    QStringList names;
    if (const std::shared_ptr<cThemes> themes = gTheme::Themes()) {
        // Runs before the names are read, so a default theme created here is already in the menu.
        gStoreAlert(themes->CreateDefaultTheme());
        // The names come as one string separated by character 4; empty parts are skipped, so a
        // trailing separator adds no blank entry. Without a theme store the list stays empty and
        // no theme is selected.
        names = themes->GetThemeNames().split(QChar(4), Qt::SkipEmptyParts);
    }
    pmTheme->clear();
    int selected = -1;
    for (const QString &name : std::as_const(names)) {
        pmTheme->addItem(name);
        if (name.compare(gPreferences::gPref().DefaultTheme, Qt::CaseInsensitive) == 0)
            selected = pmTheme->count() - 1;
    }
    pmTheme->setCurrentIndex(selected);
}

// Showing the shared option page gives the focus back to the note, with the selection it had
// before, so typing goes on where it stopped. The other pages leave the focus alone.
void wSendNote::ppOptions_Change()
{
    if (ppOptions->currentIndex() != 0)
        return;
    efNote->setFocus();
    restoreNoteSelection();
}

void wSendNote::cbCopySelf_Action()
{
    gPreferences::gPref().Copy2Self = cbCopySelf->isChecked();
}

// The enabled state of the date field is more than a display: sendOptions requires it, besides the
// tick, before an alarm is sent.
void wSendNote::cbActivateAlarm_Action()
{
    tfAlarmDate->setEnabled(cbActivateAlarm->isChecked());
    tfAlarmTime->setEnabled(cbActivateAlarm->isChecked());
}

void wSendNote::cbDelivery_Action()
{
    tfDeliveryDate->setEnabled(cbDelivery->isChecked());
    tfDeliveryTime->setEnabled(cbDelivery->isChecked());
}

void wSendNote::cbDeliverySMS_Action()
{
    tfDeliverySMSDate->setEnabled(cbDeliverySMS->isChecked());
    tfDeliverySMSTime->setEnabled(cbDeliverySMS->isChecked());
}

void wSendNote::cbReturnDeliveryReport_Action()
{
    // A report refers to the archived copy of the note.
    if (cbReturnDeliveryReport->isChecked())
        cbArchive->setChecked(true);
    // Both preferences are saved because ticking the report may just have ticked the archive too.
    // Unticking the report leaves the archive as it is.
    gPreferences::gPref().ActivateDeliveryReport = cbReturnDeliveryReport->isChecked();
    gPreferences::gPref().ArchiveSentNote = cbArchive->isChecked();
}

void wSendNote::cbReturnDeliveryReportSMS_Action()
{
    gPreferences::gPref().ActivateDeliveryReportSMS = cbReturnDeliveryReportSMS->isChecked();
}

// The other half of the report rule: while a report is ticked, unticking the archive is reversed
// at once, and the preference is saved from the corrected state.
void wSendNote::cbArchive_Action()
{
    if (cbReturnDeliveryReport->isChecked() && !cbArchive->isChecked())
        cbArchive->setChecked(true);
    gPreferences::gPref().ArchiveSentNote = cbArchive->isChecked();
}

void wSendNote::cbArchiveSMS_Action()
{
    gPreferences::gPref().ArchiveSentSMS = cbArchiveSMS->isChecked();
}

void wSendNote::cbArchiveMail_Action()
{
    gPreferences::gPref().ArchiveSentMail = cbArchiveMail->isChecked();
}

// Lets only ASCII letters and digits into the message ID, judging by the first character of the
// key's text: "7" and "b" pass, "-" and "ä" are refused.
bool wSendNote::efMessageIDSMS_KeyDown(const QString &key)
{
    if (key.isEmpty())
        return false; // arrows, backspace and the other editing keys carry no text
    const ushort c = key.at(0).unicode();
    // Control codes such as backspace (8), tab (9), escape (27) and delete (127) do carry text, so
    // they are let through here to keep editing and moving between fields possible.
    if (c == 8 || c == 9 || (c >= 27 && c <= 31) || c == 127)
        return false;
    const bool digit = c >= '0' && c <= '9';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    return !(digit || upper || lower);
}

// The choice becomes the default that doUpdateCategory selects in the next window.
void wSendNote::pmCategory_Change()
{
    gPreferences::gPref().DefaultCategory = pmCategory->currentText();
    doRefreshBug();
}

void wSendNote::pmTheme_Change()
{
    gPreferences::gPref().DefaultTheme = pmTheme->currentText();
    doRefreshBug();
}

void wSendNote::pmSpeedSMS_Change()
{
    doRefreshBug();
}

wSendNote::Options wSendNote::sendOptions() const
{
    // A box or field counts only while it can be used on the channel: a tick given on another
    // channel stays visible there but does not travel.
    const auto on = [](const QCheckBox *box) {
        return box->isEnabled() && box->isChecked();
    };
    // Joins the date of one field with the time of the other and drops the seconds: 14:35:48 is
    // taken as 14:35:00.
    const auto moment = [](const DateFieldYlm *date, const TimeFieldYlm *time) {
        return TotalSeconds::localMoment(
            date->GetCurrentDate().date(),
            QTime(time->GetCurrentTime().time().hour(), time->GetCurrentTime().time().minute()));
    };
    Options o;
    if (pmCategory->isEnabled())
        o.category = pmCategory->currentText();
    if (pmTheme->isEnabled())
        o.theme = pmTheme->currentText();
    o.copySelf = on(cbCopySelf);
    // The moment is read only when the alarm counts; otherwise alarmAt keeps its initial value, so
    // a reader has to check alarm first. The two delivery times below work the same way.
    o.alarm = on(cbActivateAlarm) && tfAlarmDate->isEnabled();
    if (o.alarm)
        o.alarmAt = moment(tfAlarmDate, tfAlarmTime);
    o.deliveryReport = on(cbReturnDeliveryReport);
    o.delivery = on(cbDelivery) && tfDeliveryDate->isEnabled();
    if (o.delivery)
        o.deliveryAt = moment(tfDeliveryDate, tfDeliveryTime);
    o.archive = on(cbArchive);
    o.deliveryReportSMS = on(cbReturnDeliveryReportSMS);
    o.deliverySMS = on(cbDeliverySMS) && tfDeliverySMSDate->isEnabled();
    if (o.deliverySMS)
        o.deliverySMSAt = moment(tfDeliverySMSDate, tfDeliverySMSTime);
    o.returnMessageIDSMS = on(cbReturnMessageIDSMS);
    if (efMessageIDSMS->isEnabled())
        o.messageIDSMS = efMessageIDSMS->text();
    // A disabled menu yields 1, the same entry doInit preselects.
    o.speedSMS = pmSpeedSMS->isEnabled() ? pmSpeedSMS->currentIndex() : 1;
    o.archiveSMS = on(cbArchiveSMS);
    o.archiveMail = on(cbArchiveMail);
    return o;
}

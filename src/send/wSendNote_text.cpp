// The send window's note text: counter, insert menu, text size, the focus keeper, the checks before
// sending, and the send entry points.
#include "send/wSendNote.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "contacts/stores/gAbbreviations.h"
#include "controls/HISearchField.h"
#include "controls/cAquaButton.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/window/gContextualMenus.h"
#include "platform/SystemInformation.h"
#include "send/cPictureCanvas.h"
#include "send/cProgressWheel.h"
#include "send/cSendRun.h"
#include "send/zOrovGSMNumber.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// The key is translated before the comparison, so the caption must be the menu's text in the
// user's language; letter case is ignored.
bool sameCaption(const QString &caption, const char *key)
{
    return caption.compare(gApp::gAppLocalizeGet(QLatin1String(key)), Qt::CaseInsensitive) == 0;
}

} // namespace

void wSendNote::doCharacterCounter()
{
    // What is shown is the room left, so it drops below zero once the text is over the limit: 165
    // counted characters in an SMS show -5.
    const int limit = DeliveryMethod == SMS ? 160 : gText::kNoteTextLimit;
    stChar->setText(QString::number(limit - gText::gTextCharCount(efNote->toPlainText())));
}

void wSendNote::doRefreshBug()
{
    cvCM->update();
    tbfontbigger->update();
    tbfontsmaller->update();
}

// Selects again what efNote_LostFocus or insertIntoNote stored. Both ends are clamped because the
// text may have become shorter since, and Qt ignores a cursor position outside the document. With
// position 8, length 5 and a text of 10 characters, the selection runs from 8 to 10.
void wSendNote::restoreNoteSelection()
{
    QTextCursor cursor = efNote->textCursor();
    // characterCount() includes the document's closing paragraph separator, which is not a place
    // the cursor can go past, hence the minus one.
    const int length = efNote->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(NoteEditPosition, 0, length));
    cursor.setPosition(std::clamp(NoteEditPosition + NoteEditPositionLenght, 0, length),
                       QTextCursor::KeepAnchor);
    efNote->setTextCursor(cursor);
}

void wSendNote::efNote_GotFocus()
{
    restoreNoteSelection();
    tmCursorInNote->stop();
}

// Remembers the selection and starts the timer whose action brings the focus back; efNote_GotFocus
// stops it. The stored length is never negative, because selectionStart() is the smaller end
// whichever way the user selected.
void wSendNote::efNote_LostFocus()
{
    const QTextCursor cursor = efNote->textCursor();
    NoteEditPosition = cursor.selectionStart();
    NoteEditPositionLenght = cursor.selectionEnd() - cursor.selectionStart();
    tmCursorInNote->start();
}

bool wSendNote::efNote_KeyDown(const QKeyEvent *event)
{
    // The frame characters of the server protocols cannot be typed.
    const QString text = event->text();
    if (text.size() == 1) {
        const ushort c = text.at(0).unicode();
        if (c == 2 || c == 3 || c == 4)
            return true;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier))
        return gWindow::TextAreaCommandKey(efNote, event);
    return false;
}

// Brings the keyboard focus back to the note text. An early return leaves both the timer and the
// stored selection as they are.
void wSendNote::tmCursorInNote_Action()
{
    // Only while this window is in front of the program's others and the program is active.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || QApplication::activeWindow() != this)
        return;
    bool another = false;
    // Menus don't count as another window. When no other top-level window is visible, the focus
    // stays where the user put it.
    for (QWidget *w : QApplication::topLevelWidgets())
        another = another || (w != this && w->isVisible() && w->isWindow() && !w->inherits("QMenu"));
    if (!another)
        return;
    efNote->setFocus();
    // Called directly as well, so the selection is restored and the timer stopped even if
    // setFocus() raises no focus event because the field already had it.
    efNote_GotFocus();
    doRefreshBug();
}

// Steps down one pixel at a time and stops at 9. The resulting size is also stored in the
// preferences.
void wSendNote::tbfontsmaller_MouseDown()
{
    QFont font = efNote->font();
    if (font.pixelSize() > 9)
        font.setPixelSize(font.pixelSize() - 1);
    efNote->setFont(font);
    gPreferences::gPref().SendNoteFontSize = font.pixelSize();
}

// The counterpart of tbfontsmaller_MouseDown, with 24 as its ceiling: 23 becomes 24, and a further
// press leaves it there.
void wSendNote::tbfontbigger_MouseDown()
{
    QFont font = efNote->font();
    if (font.pixelSize() < 24)
        font.setPixelSize(font.pixelSize() + 1);
    efNote->setFont(font);
    gPreferences::gPref().SendNoteFontSize = font.pixelSize();
}

// The tag tells which submenu the choice came from, and the caption which value in it is meant.
// The moment is passed in rather than read here, so one choice works with one time. An unknown tag
// or caption gives an empty text.
QString wSendNote::insertValue(const QString &tag, const QString &caption, const QDateTime &now) const
{
    if (tag == QLatin1String("CMAbbreviations")) {
        QString value;
        // The last active entry of that description wins.
        for (const gAbbreviations::Abbreviation &entry : gAbbreviations::Abbreviations()) {
            if (entry.Active && entry.Desc.compare(caption, Qt::CaseInsensitive) == 0)
                value = entry.Abbr;
        }
        return value;
    }
    const QLocale locale;
    if (tag == QLatin1String("CMDateTime")) {
        if (sameCaption(caption, "Current date, short"))
            return locale.toString(now.date(), QLocale::ShortFormat);
        if (sameCaption(caption, "Current date, long"))
            return locale.toString(now.date(), QLocale::LongFormat);
        if (sameCaption(caption, "Current date, abbreviated"))
            return gWindow::gDate2Local(gXml::gXmlFromDate(now), 12);
        if (sameCaption(caption, "Current time"))
            return locale.toString(now.time(), QLocale::LongFormat);
        // Unlike the neighbouring choices, this one inserts the XML form of the moment and not a
        // locale format.
        if (sameCaption(caption, "Current date and time"))
            return gXml::gXmlFromDate(now);
        return {};
    }
    if (tag == QLatin1String("CMMy")) {
        if (sameCaption(caption, "Name"))
            return gPreferences::gPref().Name;
        if (sameCaption(caption, "Emailaddress"))
            return gPreferences::gPref().Emailaddress;
        if (sameCaption(caption, "Username"))
            return gPreferences::gPref().UserName;
        if (sameCaption(caption, "Mac Serialnumber"))
            return SystemInformation::serialNumber();
        if (sameCaption(caption, "Mac Name"))
            return SystemInformation::computerName();
        if (sameCaption(caption, "Mac OS"))
            return SystemInformation::osVersion();
        if (sameCaption(caption, "Mac Logon"))
            return SystemInformation::loginName();
    }
    return {};
}

// Replaces the selection and leaves the inserted text selected, so another insertion replaces it.
// "Bob" inserted at 5 leaves 5 to 8 selected. The stored position is updated too, otherwise the
// next efNote_GotFocus would bring back the selection from before.
void wSendNote::insertIntoNote(const QString &text)
{
    QTextCursor cursor = efNote->textCursor();
    // Read before insertText(), which moves the cursor to the end of the new text.
    const int start = cursor.selectionStart();
    cursor.insertText(text);
    cursor.setPosition(start);
    cursor.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
    efNote->setTextCursor(cursor);
    NoteEditPosition = start;
    NoteEditPositionLenght = int(text.size());
}

void wSendNote::cvCM_MouseDown(const QPoint &position)
{
    QMenu menu;
    menu.addMenu(gContextualMenus::gCMBuildAbbreviations(&menu));
    menu.addMenu(gContextualMenus::gCMBuildDateTime(&menu));
    menu.addMenu(gContextualMenus::gCMBuildMy(&menu));
    // m_chooser, when set, picks the action in place of the open menu, just as m_clock below
    // replaces the system clock.
    QAction *chosen = m_chooser ? m_chooser(&menu) : menu.exec(cvCM->mapToGlobal(position));
    if (!chosen)
        return;
    // Read after the choice, so a menu left open for a while still inserts the time of choosing.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Line ends are unified first: insertIntoNote takes the text's size as the selection length,
    // and a CRLF pair would count as two where the document has one position.
    insertIntoNote(gText::gTextLineFeeds(insertValue(chosen->data().toString(), chosen->text(), now)));
}

void wSendNote::updateSendButtonLook()
{
    const bool ready = !efNote->toPlainText().isEmpty() && !lbUserlist->selectedItems().isEmpty();
    // Repaints only on a change, as the refresh timer calls this again and again. IsEnabled is not
    // read by doSend, which relies on m_run and doCheckMessage instead.
    if (tbSend->IsEnabled != ready) {
        tbSend->IsEnabled = ready;
        tbSend->update();
    }
}

void wSendNote::tmRefresh_Action()
{
    // A visible caNetwork means a send is under way; updating now could light the send button that
    // doSend switched off.
    if (!caNetwork->isHidden())
        return;
    doCharacterCounter();
    updateSendButtonLook();
}

// The checks run in order and the first failure shows its dialog and ends them. The address checks
// look at the typed recipient only; rows chosen in the list pass without one.
bool wSendNote::doCheckMessage()
{
    const auto refuse = [this](const char *title, const QString &explanation) {
        doShowMessageDialog(gApp::gAppLocalizeGet(QLatin1String(title)), explanation);
        return false;
    };
    const QString typed = typedRecipient();
    if (lbUserlist->selectedItems().isEmpty() && typed.isEmpty())
        return refuse("No recipient found",
                      gApp::gAppLocalizeGet(QStringLiteral(
                          "To send a note to yourself or someone else a recipient is necessary.")));
    if (efNote->toPlainText().isEmpty()) {
        // The answer is not returned at once, because the focus has to move to the empty text
        // after the dialog.
        refuse("No text found",
               gApp::gAppLocalizeGet(QStringLiteral("It's not usefull to send a empty note.")));
        efNote->setFocus();
        return false;
    }
    if (DeliveryMethod == Bonjour && !gPreferences::gPref().BonjourActive)
        return refuse(
            "Bonjour inactive",
            gApp::gAppLocalizeGet(QStringLiteral(
                "Bonjour isn't activated. Select the option in the LAN preferencepane of this program.")));
    if (!typed.isEmpty() && DeliveryMethod == Mail && !gInternet::gNetworkValidateEmailAddress(typed))
        return refuse("Invalid e-mail address",
                      gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("^0 is not a valid e-mail address.")),
                                   {typed}));
    // "+44 7700 900123" becomes "447700900123" and passes; "07700 900123" keeps its leading zero
    // and is refused, as is a text without digits.
    if (!typed.isEmpty() && DeliveryMethod == SMS &&
        !zOrovGlobals::zOrovGSMNumberHasCountryCode(zOrovGlobals::zOrovGSMNumberFormat(typed)))
        return refuse("Invalid mobile number",
                      gApp::fillIn(gApp::gAppLocalizeGet(
                                       QStringLiteral("^0 has no country code; type it as +44 7700 900123.")),
                                   {typed}));
    return true;
}

void wSendNote::tbSend_Pressed()
{
    doSend();
}

void wSendNote::doSend()
{
    // A second press while a send is under way starts nothing.
    if (m_run)
        return;
    if (!doCheckMessage())
        return;
    // Locked for the whole run, because runEnded and doSendReady read DeliveryMethod again and
    // should find the channel the payload was built for.
    setChannelButtonsEnabled(false);
    Ready = false;
    Trials = 0;
    tbSend->IsEnabled = false;
    tbSend->update();
    showSendFooter(true);
    stStatus->setText(gApp::gAppLocalizeGet(QStringLiteral("Starting")));

    // The run gets its own copy of everything it needs, so later changes in the window don't reach
    // it.
    SendPayload payload;
    payload.channel = DeliveryMethod;
    payload.text = efNote->toPlainText();
    payload.options = sendOptions();
    const Options &o = payload.options;
    payload.AlarmDateString = cSendRun::momentText(o.alarm, o.alarmAt);
    payload.DeliveryDateString = cSendRun::momentText(o.delivery, o.deliveryAt);
    payload.DeliveryDateStringSMS = cSendRun::momentText(o.deliverySMS, o.deliverySMSAt);
    payload.userlist = Userlist;
    payload.stMessageIDSMS = stMessageIDSMS->text();
    payload.stDeliverySMS = stDeliverySMS->text();

    // The selected rows in row order, then a typed recipient.
    QList<cAddressee> recipients;
    // Row n of the list belongs to entry n of Userlist; the second bound guards against the two
    // differing in length.
    for (int row = 0; row < lbUserlist->count() && row < Userlist.size(); ++row) {
        if (lbUserlist->item(row)->isSelected())
            recipients.append(Userlist.at(row));
    }
    const QString typed = typedRecipient();
    // runEnded knows this recipient again by its empty connection type and by User() being the
    // typed text.
    if (!typed.isEmpty())
        recipients.append(cAddressee(QString(), typed, QString(), typed, QString(), false, false));

    auto *run = new cSendRun(this, std::move(payload), std::move(recipients));
    // Stored, and connected below, before start(), so a run that ends within start() still reaches
    // runEnded with m_run set.
    m_run = run;
    connect(run, &cSendRun::ended, this, &wSendNote::runEnded);
    run->start();
}

cSendRun *wSendNote::sendRun() const
{
    return m_run;
}

void wSendNote::runEnded(bool allOk, int reached, int total)
{
    // Everything needed from the run is fetched before m_run is cleared; once it is null, doSend
    // accepts a new send.
    const int pending = m_run ? m_run->pending() : 0;
    const bool nothingLeft = m_run && m_run->nothingLeftToSend();
    const QList<cAddressee> settled = m_run ? m_run->settledRecipients() : QList<cAddressee>();
    const QList<cAddressee> again = m_run ? m_run->membersToSendAgain() : QList<cAddressee>();
    m_run = nullptr;
    // A note that may still be arriving is never offered for a second send.
    if (allOk || nothingLeft) {
        doSendReady();
        return;
    }
    // Something was not delivered: the text, the note answered and the recipients not reached
    // (a typed one among them) stay for another try; those reached are no longer chosen.
    const QString typed = typedRecipient();
    // The typed recipient was copied above because this call goes through doToolbarAction; the
    // field is filled again from the copy below.
    giveSendingBack();
    forgetSettledRecipients(settled, again);
    const bool typedSettled = std::any_of(settled.begin(), settled.end(), [&typed](const cAddressee &r) {
        return r.TypeOfConnection().isEmpty() && r.User() == typed;
    });
    if (!typed.isEmpty() && !typedSettled) {
        // Put back as it was typed, without searching the list for it again.
        const QSignalBlocker block(efSearch);
        efSearch->SetText(typed);
    }
    showSendFooter(false);
    QString status = gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("^0 of ^1 recipients reached")),
                                  {QString::number(reached), QString::number(total)});
    // With 2 of 4 reached and 1 pending, the English status reads "2 of 4 recipients reached, 1
    // possibly still arriving".
    if (pending > 0)
        status += QStringLiteral(", ") +
                  gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("^0 possibly still arriving")),
                               {QString::number(pending)});
    stStatus->setText(status);
    // showSendFooter(false) has just hidden the status line, so it is shown again for the result.
    stStatus->setVisible(true);
}

// Deselects the rows that are settled and selects the members to send again. Keys are case-folded
// on both sides, and a row found in both lists ends up selected.
void wSendNote::forgetSettledRecipients(const QList<cAddressee> &settled, const QList<cAddressee> &again)
{
    if (settled.isEmpty())
        return;
    QSet<QString> keys;
    for (const cAddressee &r : settled)
        keys.insert(keyOf(r).toCaseFolded());
    // The members of a group that reached only some of them stand in for it.
    QSet<QString> chosen;
    for (const cAddressee &r : again)
        chosen.insert(keyOf(r).toCaseFolded());
    {
        // Signals are held back while the rows change; the two calls after the loop then bring the
        // chosen recipients up to date once.
        const QSignalBlocker block(lbUserlist);
        for (int row = 0; row < lbUserlist->count() && row < Userlist.size(); ++row) {
            const QString key = rowKey(row).toCaseFolded();
            if (chosen.contains(key))
                lbUserlist->item(row)->setSelected(true);
            else if (lbUserlist->item(row)->isSelected() && keys.contains(key))
                lbUserlist->item(row)->setSelected(false);
        }
    }
    doUsersGet();
    doUpdateUsersSelected();
}

void wSendNote::setChannelButtonsEnabled(bool on)
{
    for (QAction *button : {tbDesktopButton, tbBonjourButton, tbServerButton, tbSelfButton, tbSMSButton,
                            tbMailButton, tbSubServerButton})
        button->setEnabled(on);
}

void wSendNote::giveSendingBack()
{
    // Holds until the next updateSendButtonLook, which works the state out again from text and
    // selection.
    tbSend->IsEnabled = true;
    tbSend->update();
    setChannelButtonsEnabled(true);
    doToolbarAction(channelWord(DeliveryMethod));
}

void wSendNote::showSendFooter(bool sending)
{
    // This also switches tmRefresh_Action, which rests while caNetwork is showing.
    caNetwork->setVisible(sending);
    stStatus->setVisible(sending);
    bbCancel->setVisible(sending);
}

// During a run this only asks the run to cancel and leaves the window's reset to runEnded.
void wSendNote::bbCancel_Action()
{
    if (m_run)
        m_run->cancel();
    else
        doSendReady();
}

void wSendNote::doSendReady()
{
    Ready = false;
    tmSendReady->stop();
    giveSendingBack();
    efNote->clear();
    stStatus->clear();
    showSendFooter(false);
    // A note being answered is deleted through the current channel; for the other channels only
    // its id is dropped. Clearing the id keeps a later call from deleting it again.
    if (!NoteID.isEmpty()) {
        if (DeliveryMethod == Bonjour)
            zOrovGlobals::zOrovDeleteOne(NoteID, true);
        else if (DeliveryMethod == Server)
            gServer::iServerDeleteNote(NoteID);
        else if (DeliveryMethod == SubServer)
            gQLSSServer::gQLSServerDeleteNote(NoteID);
        NoteID.clear();
    }
    // Asked for after the deletion above, so the requests are made in that order.
    if (DeliveryMethod == Server)
        gServer::iServerGetNotesCreate();
    else if (DeliveryMethod == SubServer)
        gQLSSServer::gQLSServerGetNotesCreate();
    if (gPreferences::gPref().SendStayOpen) {
        show();
        update();
    } else {
        doClose();
        close();
    }
}

// Hiding caNetwork lets tmRefresh_Action work again; the status text and the cancel button are
// left as they are.
void wSendNote::doSendError()
{
    // A run that never started a delivery ends here (the run itself reports its failures).
    caNetwork->hide();
    tmSendReady->stop();
}

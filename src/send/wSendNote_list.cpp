// The send window's recipient list: rebuild, selection memory, search, and the buttons below it.
#include "send/wSendNote.h"

#include "common/gText.h"
#include "contacts/gContactsSheets.h"
#include "contacts/stores/gContacts.h"
#include "controls/HISearchField.h"
#include "send/SendSources.h"
#include "send/cRecipientDelegate.h"
#include "send/cVCardBook.h"
#include "send/gSendRows.h"
#include "shell/gApp.h"

#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The states of the sub-server user-list refresh, kept as the timer's period.
enum UserlistRefresh
{
    RequestNow = 100,
    ListArrived = 200,
    Periodic = 20000
};

} // namespace

QString wSendNote::rowKey(int row) const
{
    if (row < 0 || row >= Userlist.size())
        return {};
    return keyOf(Userlist.at(row));
}

QString wSendNote::keyOf(const cAddressee &r) const
{
    if (DeliveryMethod == Bonjour || DeliveryMethod == SMS || DeliveryMethod == Mail)
        return r.User() + QLatin1Char('|') + r.DescriptionOfGroup();
    return r.User();
}

int wSendNote::userlistTopRow() const
{
    return lbUserlist->verticalScrollBar()->value();
}

void wSendNote::doBuildUserList()
{
    // A rebuild asked for while one runs (from a dialog it opened) runs once that one has ended.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    do {
        m_rebuildAgain = false;
        doUsersGet();
        const QStringList chosen = takeHeldChoice();
        const int top = userlistTopRow();
        const QList<cAddressee> previous = Userlist;
        const gSendRows::Own own = gSendRows::ownFromPreferences();
        const std::vector<gContacts::Contact> &contacts = gContacts::Contacts();
        const QString groupWord = gApp::gAppLocalizeGet(QStringLiteral("Group"));
        switch (DeliveryMethod) {
        case Desktop:
            Userlist = gSendRows::desktopRows(own, gApp::gAppLocalizeGet(QStringLiteral("Desktop")));
            break;
        case Bonjour:
            Userlist = gSendRows::bonjourRows(SendSources::hooks().BonjourUsers(), contacts,
                                              gContacts::UserGroups(), groupWord);
            break;
        case Server:
            Userlist = gSendRows::serverRows(own, gSendRows::sortedByName(contacts), gContacts::UserGroups(),
                                             groupWord);
            if (m_replyChannel == Server)
                gSendRows::addReplyRow(Userlist, m_replyTo, own, contacts);
            break;
        case Self: Userlist = gSendRows::selfRows(own, contacts); break;
        case SMS:
            Userlist = gSendRows::smsRows(gSendRows::sortedByName(contacts), cVCardBook::persons());
            break;
        case Mail:
            Userlist = gSendRows::mailRows(gSendRows::sortedByName(contacts), cVCardBook::persons());
            break;
        case SubServer:
            Userlist = gSendRows::subServerRows(own, SendSources::hooks().gQLSSUserlist(), contacts);
            break;
        default: Userlist.clear(); break;
        }
        // The same rows as shown: the list keeps its items, their selection and its scroll position
        // (the periodic refreshes mostly find nothing new).
        const bool same = Userlist == previous && lbUserlist->count() == Userlist.size();
        if (same)
            m_delegate->setRowHeight(DeliveryMethod == SMS ? 42 : 34);
        else
            setUserlistRows();
        if (DeliveryMethod == Desktop || DeliveryMethod == Self) {
            if (lbUserlist->count() == 1) {
                const QSignalBlocker block(lbUserlist);
                lbUserlist->item(0)->setSelected(true);
            }
        } else if (!same) {
            doUsersSet();
            lbUserlist->verticalScrollBar()->setValue(top);
        }
        holdUnlisted(chosen);
        showUserlistCut(DeliveryMethod == SubServer ? SendSources::hooks().gQLSSUserlistLeftOut() : 0);
        showUserlistNotice();
        pickReplySender();
        doUserListSort(QString());
        lbUserlist->setEnabled(true);
        doUpdateUsersSelected();
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

QStringList wSendNote::takeHeldChoice()
{
    if (DeliveryMethod != SubServer) {
        m_heldChoice.clear();
        return {};
    }
    // While the sub-server's list is empty or still coming, the users chosen have no row to keep
    // their choice: it stays with their keys until they are listed again.
    QStringList chosen = UserSelection.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    chosen += std::exchange(m_heldChoice, {});
    UserSelection = chosen.join(QLatin1Char(';'));
    return chosen;
}

void wSendNote::holdUnlisted(const QStringList &chosen)
{
    const bool complete = std::exchange(m_completeList, false) && !Userlist.isEmpty();
    if (DeliveryMethod != SubServer || chosen.isEmpty() || complete)
        return;
    // A row the rebuild chose (or kept chosen) carries its user's choice from now on, so a user
    // deselected there is never chosen again.
    QSet<QString> shown;
    const QList<QListWidgetItem *> selected = lbUserlist->selectedItems();
    for (const QListWidgetItem *item : selected)
        shown.insert(rowKey(lbUserlist->row(item)).toCaseFolded());
    for (const QString &key : chosen) {
        if (!shown.contains(key.toCaseFolded()))
            m_heldChoice.append(key);
    }
}

void wSendNote::setUserlistRows()
{
    const QSignalBlocker block(lbUserlist);
    lbUserlist->setEnabled(false);
    lbUserlist->setUpdatesEnabled(false);
    lbUserlist->clear();
    m_delegate->setRowHeight(DeliveryMethod == SMS ? 42 : 34);
    for (const cAddressee &row : std::as_const(Userlist)) {
        auto *item = new QListWidgetItem(row.Name());
        item->setData(Qt::UserRole, QVariant::fromValue(row));
        lbUserlist->addItem(item);
    }
    lbUserlist->setUpdatesEnabled(true);
}

void wSendNote::showUserlistCut(qint64 leftOut)
{
    const bool cut = leftOut > 0;
    if (cut) {
        const QLocale locale;
        stUserlistCut->setText(
            gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                             "Only the first ^0 users are listed; the sub-server has ^1 more.")),
                         {locale.toString(qint64(SendSources::hooks().gQLSSUserlist().size())),
                          locale.toString(leftOut)}));
    }
    if (cut == !stUserlistCut->isHidden())
        return;
    // The notice stands over the list's bottom edge: the list ends above it while it shows.
    const auto placeOf = [this](QWidget *widget) {
        return std::find_if(m_anchors.begin(), m_anchors.end(),
                            [widget](const Anchor &a) { return a.widget == widget; });
    };
    const QRect notice = placeOf(stUserlistCut)->place;
    placeOf(lbUserlist)->place.setBottom(cut ? notice.top() - 3 : notice.bottom());
    stUserlistCut->setVisible(cut);
    layoutAnchors(cvAddressee);
}

void wSendNote::showUserlistNotice()
{
    const bool noIPv4 = DeliveryMethod == Bonjour && Userlist.isEmpty() &&
                        SendSources::hooks().gBonjourOwnAddress().isEmpty();
    if (noIPv4)
        m_userlistNotice->setText(gApp::gAppLocalizeGet(
            QStringLiteral("Nobody can be listed here: the local network speaks IPv4, and this computer "
                           "has no IPv4 address on it.")));
    m_userlistNotice->setVisible(noIPv4);
}

void wSendNote::doUsersGet()
{
    // Only the selected rows are visited, in row order.
    QList<int> selected;
    for (const QModelIndex &index : lbUserlist->selectionModel()->selectedIndexes())
        selected.append(index.row());
    std::sort(selected.begin(), selected.end());
    QStringList keys;
    const int count = lbUserlist->count();
    for (const int i : std::as_const(selected))
        keys.append(rowKey(i) + (i < count - 1 ? QStringLiteral(";") : QString()));
    UserSelection = keys.join(QString());
}

void wSendNote::doUsersSet()
{
    if (UserSelection.isEmpty())
        return;
    const bool userAlone = DeliveryMethod == Bonjour || DeliveryMethod == SMS || DeliveryMethod == Mail;
    // The texts a remembered key may name a row by: its key and, where the user alone names a
    // row, the user and "name|@address" (a reply picks the one peer of that name at that address).
    const auto formsOf = [this, userAlone](int i) {
        QStringList forms{rowKey(i)};
        if (userAlone && i < Userlist.size())
            forms << Userlist.at(i).User()
                  << Userlist.at(i).User() + QStringLiteral("|@") + Userlist.at(i).IPNumber();
        return forms;
    };
    QSet<QString> listed;
    for (int i = 0; i < lbUserlist->count(); ++i) {
        for (const QString &form : formsOf(i))
            listed.insert(form);
    }
    // Each key compared whole, so it never selects a row whose key only contains it: the rows it
    // names exactly, or, when none does, those it names in another letter case ("sales" is not
    // "Sales" while both are listed).
    QSet<QString> exact;
    QSet<QString> folded;
    for (const QString &key : UserSelection.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (listed.contains(key))
            exact.insert(key);
        else
            folded.insert(key.toCaseFolded());
    }
    const QSignalBlocker block(lbUserlist);
    int last = -1;
    for (int i = 0; i < lbUserlist->count(); ++i) {
        bool hit = false;
        for (const QString &form : formsOf(i))
            hit = hit || exact.contains(form) || folded.contains(form.toCaseFolded());
        lbUserlist->item(i)->setSelected(hit);
        if (hit)
            last = i;
    }
    if (last >= 0)
        lbUserlist->verticalScrollBar()->setValue(std::max(0, last - 3));
    doUpdateUsersSelected();
}

void wSendNote::pickReplySender()
{
    if (!m_replyPending || DeliveryMethod != m_replyChannel)
        return;
    // Someone chosen meanwhile is the user's choice: it stands, and the sender is not added to it.
    if (lbUserlist->selectedItems().isEmpty()) {
        UserSelection = m_replyTo;
        doUsersSet();
    }
    m_replyPending = lbUserlist->selectedItems().isEmpty();
}

void wSendNote::doUpdateUsersSelected()
{
    const int n = int(lbUserlist->selectedItems().size());
    QString text;
    if (n == 0)
        text = gApp::gAppLocalizeGet(QStringLiteral("No users selected"));
    else
        text = gApp::fillIn(gApp::gAppLocalizeGet(n == 1 ? QStringLiteral("^0 user selected")
                                                         : QStringLiteral("^0 users selected")),
                            {QString::number(n)});
    stUsersSelected->setText(text);
}

void wSendNote::doUserListSort(const QString &)
{
    // The rows keep the order their builder gave them.
}

void wSendNote::forgetSearchPick()
{
    m_searchPick.clear();
    m_searchPickAdded = false;
    m_searchPickText.clear();
}

void wSendNote::doSearch(const QString &text)
{
    m_delegate->setSearching(!text.isEmpty());
    lbUserlist->viewport()->update();
    if (typedBesideRows()) {
        // The rows the user chose stay; only the search's own choice moves with the text.
        if (!m_searchPick.isEmpty() && m_searchPickAdded && !text.isEmpty()) {
            const QSignalBlocker block(lbUserlist);
            for (int i = 0; i < lbUserlist->count(); ++i) {
                if (rowKey(i).compare(m_searchPick, Qt::CaseInsensitive) == 0)
                    lbUserlist->item(i)->setSelected(false);
            }
        }
        forgetSearchPick();
        m_searchPickText = text;
    }
    // An emptied search field picks nobody.
    if (text.isEmpty())
        return;
    const bool beside = typedBesideRows();
    gApp::gAppGuard(QStringLiteral("wSendNote/M/doSearch"), [&] {
        searchCancelled = false;
        const QSignalBlocker block(lbUserlist);
        if (!beside) {
            UserSelection.clear();
            m_heldChoice.clear();
            lbUserlist->clearSelection();
        }
        const QRegularExpression expression = gText::gTextSearchPattern(text);
        if (!expression.isValid())
            return;
        const auto select = [this, beside](int row) {
            if (beside) {
                m_searchPick = rowKey(row);
                m_searchPickAdded = !lbUserlist->item(row)->isSelected();
            }
            lbUserlist->item(row)->setSelected(true);
            lbUserlist->scrollToItem(lbUserlist->item(row));
            if (!beside)
                UserSelection = rowKey(row);
            searchCancelled = true;
        };
        for (int i = 0; i < Userlist.size() && !searchCancelled; ++i) {
            QString subject = Userlist.at(i).User();
            if (const qsizetype at = subject.indexOf(QLatin1String(": ")); at >= 0) {
                subject = subject.mid(at + 2);
                if (const qsizetype end = subject.indexOf(QLatin1String(": ")); end >= 0)
                    subject = subject.left(end);
            }
            if (expression.match(subject).hasMatch())
                select(i);
        }
        for (int i = 0; i < Userlist.size() && !searchCancelled; ++i) {
            if (expression.match(Userlist.at(i).Name()).hasMatch())
                select(i);
        }
    });
    if (beside)
        doUsersGet();
    doUpdateUsersSelected();
}

QString wSendNote::typedRecipient() const
{
    if (!typedBesideRows())
        return {};
    const QString text = efSearch->Text();
    // A text the search found a row for is that row, not an address of its own.
    if (!m_searchPick.isEmpty() && text == m_searchPickText)
        return {};
    return text;
}

void wSendNote::deselectAll()
{
    m_heldChoice.clear();
    const QSignalBlocker block(lbUserlist);
    lbUserlist->setEnabled(false);
    lbUserlist->clearSelection();
    lbUserlist->setEnabled(true);
}

void wSendNote::efSearch_GotFocus()
{
    tmCursorInNote->stop();
    if (typedBesideRows())
        return;
    deselectAll();
    doUpdateUsersSelected();
}

void wSendNote::efSearch_Cancel()
{
    searchCancelled = true;
    forgetSearchPick();
    efSearch->SetText(QString());
    efSearch->SetDescriptiveText(gApp::gAppLocalizeGet(QStringLiteral("Search")));
}

void wSendNote::efSearch_TextChanged()
{
    doSearch(efSearch->Text());
}

void wSendNote::lbUserlist_Change()
{
    doUpdateUsersSelected();
}

void wSendNote::lbUserlist_CellClick()
{
    if (typedBesideRows())
        return;
    efSearch->SetText(QString());
}

void wSendNote::abDeselectAll_Pressed()
{
    deselectAll();
    lbUserlist->viewport()->update();
    doUsersGet();
    doUpdateUsersSelected();
}

void wSendNote::abReload_Pressed()
{
    // A reload starts over with nobody chosen, on every channel.
    if (DeliveryMethod == SubServer)
        SendSources::hooks().gQLSSBuildUserlistClean();
    deselectAll();
    doBuildUserList();
    if (DeliveryMethod == SubServer)
        tmSubServerUserlistUpdate->setInterval(RequestNow);
}

void wSendNote::abAdd_Pressed()
{
    lbUserlist->setFocus();
    tmCursorInNote->stop();
    gContactsSheets::editContact(this, static_cast<cContactsSendHost *>(this), -1);
}

void wSendNote::doUpdateAfterNewContact(const QString &user)
{
    doBuildUserList();
    UserSelection = user + QLatin1Char(';');
    doUsersSet();
    lbUserlist->viewport()->repaint();
}

void wSendNote::doUserListRequest()
{
    if (UserListRequest)
        UserListRequest->deleteLater();
    UserListRequest = nullptr;
    const QString address = SendSources::hooks().gQLSSGetAddress();
    const int port = SendSources::hooks().gQLSSGetPort() + 1;
    if (address.isEmpty() || address == QLatin1String("0.0.0.0") || port <= 0 || port > 65535)
        return;
    UserListRequest = SendSources::hooks().userListRequest(address, port, tmSubServerUserlistUpdate, this);
}

void wSendNote::tmBonjourBrowse_Action()
{
    SendSources::hooks().gBonjourBrowse();
    doBuildUserList();
    tmBonjourBrowse->setInterval(54321);
}

void wSendNote::tmSubServerUserlistUpdate_Action()
{
    switch (tmSubServerUserlistUpdate->interval()) {
    case RequestNow:
    case Periodic: doUserListRequest(); break;
    case ListArrived: {
        const QString address = SendSources::hooks().gQLSSGetAddress();
        if (address.isEmpty() || address == QLatin1String("0.0.0.0"))
            SendSources::hooks().gQLSSBuildUserlistClean();
        else
            m_completeList = true;
        doBuildUserList();
        break;
    }
    default: break;
    }
    tmSubServerUserlistUpdate->setInterval(Periodic);
}

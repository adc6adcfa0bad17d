/*
 * Carries one send from its recipient list to its end, driven by the event loop. start() turns the
 * recipients into deliveries, which stay in m_deliveries, while m_claims records whom each one
 * serves and m_deliveriesOf merges recipients of one identity. Hand-overs are started together,
 * transfers one after another, and a finished delivery reports to deliveryFinished(). Messages
 * wait in m_notes and are shown singly from queued calls. Once nothing is unfinished, showing or
 * waiting, endIfDone() emits ended and deletes the run, so the object has to live on the heap.
 */
#include "send/cSendRun.h"

#include "archive/stores/gArchive.h"
#include "common/TotalSeconds.h"
#include "common/gAlert.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "send/SendConfig.h"
#include "send/cDesktopDelivery.h"
#include "send/cLanDelivery.h"
#include "send/cRefusedDelivery.h"
#include "send/cSendRunHost.h"
#include "send/cSendRun_p.h"
#include "send/zOrovGSMNumber.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <utility>

using gApp::loc;
using namespace cSendRunDetail;

// Collects the case-folded user names of the contacts whose comma-separated Group field names the
// group. Callers have to fold a name the same way before looking it up in the set. Contacts
// without a user are left out.
QSet<QString> cSendRunDetail::groupMembers(const QString &group)
{
    QSet<QString> members;
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        if (c.User.isEmpty())
            continue;
        for (const QString &name : c.Group.split(QLatin1Char(','))) {
            if (gText::gTextSame(name, group)) {
                members.insert(c.User.toCaseFolded());
                break;
            }
        }
    }
    return members;
}

// The host may be null; m_hostWindow then stays null too, and messages go to a plain alert.
cSendRun::cSendRun(cSendRunHost *host, SendPayload payload, QList<cAddressee> recipients)
    : m_host(host), m_hostWindow(host ? host->hostWindow() : nullptr), m_payload(std::move(payload)),
      m_recipients(std::move(recipients))
{
    m_stage.setInterval(SendConfigs::current().stagePeriodMs);
    connect(&m_stage, &QTimer::timeout, this, &cSendRun::showStage);
}

cSendRun::~cSendRun()
{
    // Copies of mails that went out before the run was cut short are kept all the same.
    storeMailCopies();
}

// Seconds are dropped: 14:05:37 local time is written as 14:05:00. An invalid date gives the zero
// text, just as switching the moment off does.
QString cSendRun::momentText(bool on, const QDateTime &at)
{
    if (!on || !at.isValid())
        return gXml::kZeroDate;
    const QDateTime local = at.toLocalTime();
    return gXml::gXmlFromDate(
        TotalSeconds::localMoment(local.date(), QTime(local.time().hour(), local.time().minute())));
}

// The cut comes before the trimming, so leading blanks use up part of the limit.
QString cSendRun::noteText(const QString &text)
{
    return gText::gTextLeftChars(text, gText::kNoteTextLimit).trimmed();
}

// Cut first, trimmed second: 10 blanks followed by 155 letters are cut to 160 characters and leave
// 150 letters. Line breaks are converted last, so the limit applies to the text as it was typed.
QString cSendRun::smsText(const QString &text)
{
    return gText::gTextCarriageReturns(gText::gTextLeftChars(text, 160).trimmed());
}

// Looks for the first contact whose field for this method equals the target, letter case ignored,
// and makes a single store call for the target. Methods 0 and 1 both match on the user name.
void cSendRun::markLastSendMethod(const QString &target, int method)
{
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        const QString &field = method == 2 ? c.GSM : method == 3 ? c.Emailaddress : c.User;
        if (field.compare(target, Qt::CaseInsensitive) == 0) {
            const StoreResult saved = gContacts::ContactsSetLastSendMethod(target, method);
            if (saved.toTell()) // told from the main loop's next turn, not inside the run's step
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [saved] { gStoreAlert(saved); }, Qt::QueuedConnection);
            return;
        }
    }
}

int cSendRun::pending() const
{
    int n = 0;
    for (const cDelivery *d : m_deliveries)
        n += d->isFinished() && d->outcome().kind == SendOutcome::Pending ? 1 : 0;
    return n;
}

namespace {

// Pending counts as settled because the recipient may already have the note, and a second send
// could deliver it twice.
bool settled(const cDelivery *d)
{
    return d->isFinished() &&
           (d->outcome().kind == SendOutcome::Ok || d->outcome().kind == SendOutcome::Pending);
}

} // namespace

bool cSendRun::nothingLeftToSend() const
{
    // The empty case needs its own test, since all_of over no deliveries would answer true.
    if (m_cancelled || m_deliveries.isEmpty())
        return false;
    return std::all_of(m_deliveries.begin(), m_deliveries.end(), settled);
}

namespace {

// What the claims of one recipient add up to; settledRecipients() folds them in one by one.
struct Settled
{
    bool some = false; // a delivery reached, or may have reached, its recipient
    bool all = true;   // every delivery did
    bool any = false;  // the recipient has deliveries
    bool group = false;
};

} // namespace

// For a group of three with one failed member, some is true and all is false, so the group is
// listed and the failed member is left to membersToSendAgain(). A recipient that is no group is
// listed only when all its deliveries are settled.
QList<cAddressee> cSendRun::settledRecipients() const
{
    // A recipient without deliveries (a group without members on the channel) is not settled. A
    // group that reached some of its members is: sending to it again would give them the note twice.
    QList<Settled> state(m_recipients.size());
    for (const Claim &claim : m_claims) {
        // Claims with recipient -1 stand for absent group members and must not affect any row's
        // state.
        if (claim.recipient < 0 || claim.recipient >= state.size())
            continue;
        Settled &s = state[claim.recipient];
        const bool done = settled(m_deliveries.at(claim.delivery));
        s.any = true;
        s.some = s.some || done;
        s.all = s.all && done;
        s.group = s.group || claim.member.has_value();
    }
    QList<cAddressee> out;
    for (qsizetype i = 0; i < m_recipients.size(); ++i) {
        const Settled &s = state.at(i);
        if (s.any && (s.all || (s.group && s.some)))
            out.append(m_recipients.at(i));
    }
    return out;
}

// Works in two passes, because a failed member may come before the first one reached. A group in
// which nobody was reached adds nothing here: settledRecipients() does not list it either, so the
// whole group remains to be sent again.
QList<cAddressee> cSendRun::membersToSendAgain() const
{
    QList<bool> some(m_recipients.size(), false);
    for (const Claim &claim : m_claims) {
        const int r = claim.recipient;
        if (r >= 0 && r < some.size() && claim.member && settled(m_deliveries.at(claim.delivery)))
            some[r] = true;
    }
    QList<cAddressee> out;
    for (const Claim &claim : m_claims) {
        const int r = claim.recipient;
        if (r >= 0 && r < some.size() && some.at(r) && claim.member &&
            !settled(m_deliveries.at(claim.delivery)))
            out.append(*claim.member);
    }
    return out;
}

// Counts Ok outcomes only; pending() counts the uncertain ones, so the two never overlap.
int cSendRun::reached() const
{
    int n = 0;
    for (const cDelivery *d : m_deliveries)
        n += d->isFinished() && d->outcome().kind == SendOutcome::Ok ? 1 : 0;
    return n;
}

// First makes all the deliveries, then starts them. The order matters: a later row of the same
// person can still add its ports to a local-network delivery only while that delivery has not
// started, and the mail text is built when all its addresses are known.
void cSendRun::start()
{
    for (int i = 0; i < m_recipients.size(); ++i) {
        // Cleared for each recipient, so after the loop the list holds the deliveries of the last
        // one only, on which the copy to self depends.
        m_lastRecipient.clear();
        const cAddressee &recipient = m_recipients.at(i);
        m_last = recipient;
        // add() and sharesDeliveries() take the recipient index for their claims from here.
        m_dispatching = i;
        if (isGroup(recipient)) {
            doSendItem(recipient); // each member is looked up on its own
            continue;
        }
        // A person chosen twice (also through a group) gets the note once.
        const QString identity = identityOf(recipient);
        if (sharesDeliveries(identity, {recipient}))
            continue;
        const qsizetype from = m_deliveries.size();
        doSendItem(recipient);
        noteDeliveries(identity, from);
    }
    if (m_mail)
        m_mail->transfer.message = SendMail::build(mailMessage(m_mail->transfer.to));
    // The copy to self waits for the last recipient's success.
    for (cDelivery *d : m_lastRecipient)
        connect(d, &cDelivery::finished, this, &cSendRun::doSend2CC);
    for (cDelivery *d : std::as_const(m_deliveries)) {
        if (d->mode() == cDelivery::Mode::Handover)
            d->start();
    }
    startNextTransfer();
    // Asked directly as well, for deliveries that had already finished before their signal was
    // connected above.
    doSend2CC();
    // Never ended inside start(): whoever started the run hears of its end from the event loop.
    QTimer::singleShot(0, this, &cSendRun::endIfDone);
    m_stage.start();
}

// Registers a delivery with everything that tracks it; the run becomes its parent. The claim
// refers to the delivery by its index, so m_deliveries may only grow.
void cSendRun::add(cDelivery *delivery, bool lastRecipient, bool forRecipient,
                   const std::optional<cAddressee> &member)
{
    delivery->setParent(this);
    m_deliveries.append(delivery);
    m_claims.append({m_deliveries.size() - 1, forRecipient ? std::max(0, m_dispatching) : -1, member});
    if (lastRecipient)
        m_lastRecipient.append(delivery);
    if (delivery->mode() == cDelivery::Mode::Transfer)
        m_transfers.append(delivery);
    // deliveryFinished() takes one off for each finished signal. Counting a delivery that has
    // finished already would keep the run from ever ending.
    if (!delivery->isFinished())
        ++m_unfinished;
    connect(delivery, &cDelivery::finished, this, [this, delivery] { deliveryFinished(delivery); });
}

bool cSendRun::isGroup(const cAddressee &recipient) const
{
    const QString type = recipient.TypeOfConnection();
    const auto is = [&type](const char *code) {
        return type.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
    };
    switch (m_payload.channel) {
    case SendPayload::Bonjour: return is("BG");
    case SendPayload::Server: return is("SG");
    case SendPayload::SubServer: return is("LG");
    default: return false;
    }
}

// Two rows with equal identities get one delivery: on the server channels "FrontDesk" and
// "frontdesk" both become "frontdesk".
QString cSendRun::identityOf(const cAddressee &recipient) const
{
    switch (m_payload.channel) {
    case SendPayload::SMS: return zOrovGlobals::zOrovGSMNumberFormat(recipient.User());
    case SendPayload::Mail: return recipient.User().trimmed().toCaseFolded();
    case SendPayload::Bonjour: return lanIdentity(recipient);
    default: return recipient.User().toCaseFolded(); // as group members are matched
    }
}

QString cSendRun::lanIdentity(const cAddressee &row)
{
    // Two computers are two addresses (the peer list keeps one row per address); a row of that
    // name at another port of the same address is the same program, started anew.
    return row.User().toCaseFolded() + QLatin1Char('@') + row.IPNumber().toCaseFolded();
}

// Adds a claim to each existing delivery of the identity, so this recipient is judged by the same
// outcome. The deliveries also join m_lastRecipient, because this may prove to be the last row and
// the copy to self then waits for them.
bool cSendRun::sharesDeliveries(const QString &identity, const QList<cAddressee> &rows,
                                const std::optional<cAddressee> &member)
{
    const auto found = m_deliveriesOf.constFind(identity);
    if (found == m_deliveriesOf.cend())
        return false;
    for (const qsizetype d : *found) {
        cDelivery *delivery = m_deliveries.at(d);
        m_claims.append({d, std::max(0, m_dispatching), member});
        m_lastRecipient.append(delivery);
        // The same computer at another port is one more place to try.
        if (auto *lan = qobject_cast<cLanDelivery *>(delivery))
            lan->addPeers(rows);
    }
    return true;
}

// Called after the identity's deliveries were added. The entry is made even if none were, so a
// later row of the same identity is still taken as handled.
void cSendRun::noteDeliveries(const QString &identity, qsizetype from)
{
    QList<qsizetype> &made = m_deliveriesOf[identity];
    for (qsizetype d = from; d < m_deliveries.size(); ++d)
        made.append(d);
}

// Both sets must hold case-folded users. Each absent member gets a refused delivery with an empty
// message, which deliveryFinished() does not show; the caller reports the returned labels instead.
// A member absent from two chosen groups is returned for the first, so the list for the second may
// be empty.
QStringList cSendRun::membersNotReached(const QSet<QString> &members, const QSet<QString> &present,
                                        const std::function<QString(const gContacts::Contact &)> &label)
{
    QStringList absent;
    QSet<QString> seen;
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        const QString user = c.User.toCaseFolded();
        if (user.isEmpty() || !members.contains(user) || present.contains(user) || seen.contains(user))
            continue;
        seen.insert(user);
        // Named and counted once a run, however many of the chosen groups hold the member.
        if (m_absentTold.contains(user))
            continue;
        m_absentTold.insert(user);
        absent << label(c);
        // Told by the caller, once for all of them.
        add(new cRefusedDelivery({}, {}), false, false);
    }
    return absent;
}

void cSendRun::refuse(const QString &message, const QString &explanation, bool lastRecipient)
{
    add(new cRefusedDelivery(message, explanation), lastRecipient);
}

// Row types are compared without regard to case. A row whose type does not fit the network or
// server channel is refused as a last-recipient delivery, so its failure also rules out the copy
// to self.
void cSendRun::doSendItem(const cAddressee &recipient)
{
    const QString type = recipient.TypeOfConnection();
    const auto is = [&type](const char *code) {
        return type.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
    };
    switch (m_payload.channel) {
    case SendPayload::Desktop: add(new cDesktopDelivery(m_payload, recipient.User()), true); break;
    case SendPayload::Bonjour:
        if (is("B")) {
            doSend2Bonjour(recipient);
        } else if (is("BG")) {
            doSend2BonjourGroup(recipient);
        } else {
            refuse(
                loc(QStringLiteral("Connection error")),
                gApp::fillIn(
                    loc(QStringLiteral(
                        "There is no valid network available to connect with Quillet user on ipaddress ^0")),
                    {recipient.User()}),
                true);
        }
        break;
    case SendPayload::Server:
    case SendPayload::SubServer: {
        // A user row of the channel's own kind ("S", "L") or a group of them ("SG", "LG").
        const bool subServer = m_payload.channel == SendPayload::SubServer;
        const QString user = subServer ? QStringLiteral("L") : QStringLiteral("S");
        if (type.compare(user, Qt::CaseInsensitive) == 0) {
            if (subServer)
                doSend2SubServer(recipient);
            else
                doSend2Server(recipient);
        } else if (type.compare(user + QLatin1Char('G'), Qt::CaseInsensitive) == 0) {
            if (subServer)
                doSend2SubServerGroup(recipient);
            else
                doSend2ServerGroup(recipient);
        } else {
            refuse(loc(QStringLiteral("Connection error")),
                   loc(subServer
                           ? QStringLiteral(
                                 "There is no valid network available to connect with QuilletSubServer.")
                           : QStringLiteral(
                                 "There is no valid network available to connect with QuilletServer.")),
                   true);
        }
        break;
    }
    case SendPayload::Self: doSend2Server(recipient); break;
    case SendPayload::SMS: dispatchSms(recipient); break;
    case SendPayload::Mail: doSend2NOTESMTP(recipient); break;
    default: break;
    }
}

// An empty result means either that the copy was not stored or that the caller did not ask for the
// key; it is no sign of failure by itself.
QString cSendRun::archiveFor(const QString &to, const QString &text, const QString &theme,
                             const QString &category, bool keepKey)
{
    const gArchive::Stored stored =
        gArchive::gArchiveCCopy(QStringLiteral("Sent"), to, text, theme, category);
    if (!stored.stored) {
        tellNotArchived(stored);
        return {};
    }
    return keepKey ? stored.key : QString();
}

void cSendRun::tellNotArchived(const gArchive::Stored &stored)
{
    if (!m_archiveTold) {
        m_archiveTold = true;
        // The result is captured by value, because the call runs later from the message queue.
        postCall([stored] { gArchive::gArchiveAlertNotStored(stored); });
    }
}

void cSendRun::startNextTransfer()
{
    // Several calls may be queued at once; this keeps a second transfer from starting beside the
    // running one.
    if (m_transfer && !m_transfer->isFinished())
        return;
    m_transfer = nullptr;
    while (!m_transfers.isEmpty()) {
        cDelivery *next = m_transfers.takeFirst();
        if (next->isFinished())
            continue;
        // Set before start(), so that a transfer finishing inside start() is recognised in
        // deliveryFinished() and the next one gets queued.
        m_transfer = next;
        next->start();
        return;
    }
}

// Runs inside the delivery's signal, so it only posts messages and queues follow-up calls; the
// next transfer starts after the signal has returned.
void cSendRun::deliveryFinished(cDelivery *delivery)
{
    --m_unfinished;
    const SendOutcome &o = delivery->outcome();
    if ((o.kind == SendOutcome::Failed || o.kind == SendOutcome::Pending) && !o.message.isEmpty())
        post(o.message, o.explanation);
    // A refused login is told once: every further login with that password would be refused too,
    // and servers lock out an account that keeps trying.
    if (const auto *smtp = qobject_cast<cSmtpDelivery *>(delivery); smtp && smtp->loginRefused()) {
        for (cDelivery *waiting : std::as_const(m_transfers)) {
            auto *other = qobject_cast<cSmtpDelivery *>(waiting);
            // The test for a null connection matters: two deliveries without one would otherwise
            // compare equal and count as sharing a login.
            if (other && smtp->connection() && other->connection() == smtp->connection())
                other->notSent();
        }
    }
    // remove() is true only for a delivery of the Mail channel, so the copies are stored when the
    // last of those ends and not at later signals.
    if (m_mailUnfinished.remove(delivery) && m_mailUnfinished.isEmpty())
        storeMailCopies();
    if (delivery == m_transfer)
        QTimer::singleShot(0, this, &cSendRun::startNextTransfer);
    // After what this delivery posted, which is queued already.
    QTimer::singleShot(0, this, &cSendRun::endIfDone);
}

// Called from start() and again whenever a delivery of the last recipient finishes. It returns
// without deciding while one is still open; the first unsettled one rules the copy out for good,
// and m_copyDone keeps later calls from deciding again.
void cSendRun::doSend2CC()
{
    if (m_copyDone || !m_payload.options.copySelf || m_payload.channel == SendPayload::Desktop)
        return;
    if (m_lastRecipient.isEmpty())
        return;
    // A note possibly still arriving is copied as a delivered one: the recipient may have it.
    for (const cDelivery *d : std::as_const(m_lastRecipient)) {
        if (!d->isFinished())
            return;
        if (!settled(d)) {
            m_copyDone = true;
            return;
        }
    }
    const QString type = m_last.TypeOfConnection();
    const auto is = [&type](const char *code) {
        return type.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
    };
    // Only a single-user row of type B, S or L can lead to a copy, and only if it is not the
    // user's own, since that note arrives here anyway. For groups, mail and SMS it stays false.
    bool copy = false;
    if (is("B"))
        copy = m_last.IPNumber().compare(gApp::gAppListIPused(), Qt::CaseInsensitive) != 0;
    else if (is("S"))
        copy = m_last.User().compare(gPreferences::gPref().UserName, Qt::CaseInsensitive) != 0;
    else if (is("L"))
        copy = m_last.User().compare(gPreferences::gPref().SubServerUserName, Qt::CaseInsensitive) != 0;
    m_copyDone = true;
    if (!copy)
        return;
    const QString error = cDesktopDelivery::doSend2Local(m_payload, true, m_last.Name());
    if (!error.isEmpty())
        post(loc(QStringLiteral("The copy could not be stored.")), error);
}

// Queues the message instead of showing it, so callers may post from within a delivery's signal.
void cSendRun::post(const QString &message, const QString &explanation)
{
    m_notes.append({message, explanation, {}});
    QTimer::singleShot(0, this, &cSendRun::showNext);
}

void cSendRun::postCall(std::function<void()> call)
{
    m_notes.append({{}, {}, std::move(call)});
    QTimer::singleShot(0, this, &cSendRun::showNext);
}

void cSendRun::showNext()
{
    // One dialog at a time, never from inside a transport's callback.
    if (m_showing || m_notes.isEmpty())
        return;
    m_showing = true;
    // Taken out of the list before it is shown, because further messages may be posted while the
    // dialog is open.
    const Note note = m_notes.takeFirst();
    if (note.call) {
        note.call();
    } else if (m_host && m_hostWindow) {
        m_host->doShowMessageDialog(note.message, note.explanation);
    } else {
        gAlert::Request request;
        request.icon = gAlert::Icon::Warning;
        request.message = note.message;
        request.explanation = note.explanation;
        request.buttons = {loc(QStringLiteral("OK"))};
        gAlert::show(request);
    }
    m_showing = false;
    // During the dialog endIfDone() returned early, so it has to be asked again once the last
    // message is closed.
    QTimer::singleShot(0, this, m_notes.isEmpty() ? &cSendRun::endIfDone : &cSendRun::showNext);
}

// Polled by m_stage; shows the first delivery in list order that has started and not finished.
void cSendRun::showStage()
{
    if (!m_host || !m_hostWindow)
        return;
    for (const cDelivery *d : std::as_const(m_deliveries)) {
        if (d->started() && !d->isFinished()) {
            m_host->showSendStage(loc(d->stage()));
            return;
        }
    }
}

// May be queued many times over; m_ended makes sure the signal is emitted once.
void cSendRun::endIfDone()
{
    if (m_ended || m_unfinished > 0 || m_showing || !m_notes.isEmpty())
        return;
    m_ended = true;
    m_stage.stop();
    // A pending delivery makes this false without counting as reached: two Ok and one Pending end
    // as false, 2, 3. A run without deliveries that was not cancelled ends as true, 0, 0.
    bool allOk = !m_cancelled;
    for (const cDelivery *d : std::as_const(m_deliveries))
        allOk = allOk && d->outcome().kind == SendOutcome::Ok;
    emit ended(allOk, reached(), total());
    deleteLater();
}

void cSendRun::cancel()
{
    // Set before the loop, so whatever a delivery triggers while being cancelled already sees the
    // run as cancelled.
    m_cancelled = true;
    for (cDelivery *d : std::as_const(m_deliveries))
        d->cancel();
    // A queued startNextTransfer() then finds nothing left to start.
    m_transfers.clear();
}

// Unlike cancel(), this leaves m_cancelled unset, so the result depends on the outcomes alone.
// With the host gone, stages are no longer shown and later messages use the plain alert.
void cSendRun::windowClosed()
{
    m_host = nullptr;
    m_hostWindow.clear();
    for (cDelivery *d : std::as_const(m_deliveries)) {
        if (d->mode() == cDelivery::Mode::Transfer)
            d->cancel();
    }
    m_transfers.clear();
}

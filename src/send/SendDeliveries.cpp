/*
 * Carries a message out by five routes: into the own notes store, to a peer on the local network,
 * as a command to a server or sub-server, by SMTP, and as a form posted to the SMS gateway. Each
 * class starts in begin() and ends through succeed(), fail(), answeredLate() or finish(). Answers
 * come back through callbacks, and those that arrive after the end are dropped by testing
 * isFinished(). The recipients of one SMTP message share a single transfer, and each reads its own
 * part of the result by index.
 */
#include "send/cDesktopDelivery.h"
#include "send/cGatewayHttpDelivery.h"
#include "send/cLanDelivery.h"
#include "send/cSendRun.h"
#include "send/cServerDelivery.h"
#include "send/cSmtpDelivery.h"

#include "shell/gApp.h"
#include "shell/gInternet.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/ServerErrors.h"
#include "net/cBonjourEvents.h"
#include "net/cServerEngine.h"
#include "net/gBonjour.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/manager/zOrovGlobals.h"
#include "send/SendConfig.h"
#include "send/SendGateway.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QCoreApplication>
#include <QThreadPool>
#include <QUrl>

#include <curl/curl.h>
#include <algorithm>
#include <pugixml.hpp>

using gApp::loc;

namespace {

QString serverName(bool subServer)
{
    return subServer ? QStringLiteral("QuilletSubServer") : QStringLiteral("QuilletServer");
}

// "host, port n", as every failure names the other side.
QString whereText(const QString &host, int port)
{
    // The list fills ^0 and ^1 by position: host "nas" and port 25 give "nas, port 25" in English.
    return gApp::fillIn(loc(QStringLiteral("^0, port ^1")), {host, QString::number(port)});
}

// The name a recipient row shows.
QString nameOf(const cAddressee &peer)
{
    return peer.Name().isEmpty() ? peer.User() : peer.Name();
}

// A peer that could not be reached, named with the address tried.
QString notFoundText(const cAddressee &peer)
{
    return gApp::fillIn(
        loc(QStringLiteral("^0 could not be reached at ^1: Quillet may not be running there, or the "
                           "computer is no longer on your network.")),
        {nameOf(peer), whereText(peer.IPNumber(), peer.IPPort())});
}

} // namespace

// ---------------------------------------------------------------- own desktop

void cDesktopDelivery::fillElement(pugi::xml_node element, const SendPayload &p, bool copy,
                                   const QString &fromOrName, const QString &id, const QDateTime &now)
{
    // fromOrName has two meanings. For a copy it is the recipient, named in the heading, and the
    // note is filed as coming from the own user; otherwise it is the sender.
    const cPreferences &pref = gPreferences::gPref();
    QString text;
    if (copy) {
        const QString header = loc(QStringLiteral("Copy of message to")) + QStringLiteral(": ") + fromOrName +
                               QStringLiteral("\n\u2014\n");
        // The inner cut bounds the text before the heading is joined to it, the outer one makes
        // room for the heading. With a limit of 1000 and a heading of 30 characters, 970
        // characters of the text remain.
        text = gText::gTextLeftChars(header + gText::gTextLeftChars(p.text, gText::kNoteTextLimit),
                                     gText::kNoteTextLimit);
    } else {
        // Prepared by the same function as the text handed to a network peer, so both routes store
        // the same text.
        text = cSendRun::noteText(p.text);
    }
    cNote::ReceivedForm form;
    form.ID = id;
    form.From = copy ? pref.UserName : fromOrName;
    form.Message = text;
    form.DateCreated = gXml::gXmlFromDate(now);
    form.Priority = QStringLiteral("0");
    form.Origin = QStringLiteral("H");
    form.OnServer = QStringLiteral("N");
    form.IsNew = QStringLiteral("1");
    form.Category = p.options.category;
    form.Theme = p.options.theme;
    // kZeroDate stands for no alarm; the form then keeps its default AlarmDate.
    if (p.AlarmDateString != gXml::kZeroDate)
        form.AlarmDate = p.AlarmDateString;
    cNote::WriteReceivedForm(element, form);
}

// Returns an empty string on success and otherwise the reason to show; begin() tells the two apart
// by that emptiness. All the work is done within the call, so this delivery has no callback to
// wait for.
QString cDesktopDelivery::doSend2Local(const SendPayload &p, bool copy, const QString &fromOrName)
{
    cNotes *notes = zOrovGlobals::iNotes();
    if (!notes)
        return loc(QStringLiteral("No notes file is open."));
    // One reading of the clock serves both the identifier and the creation date, so they cannot
    // disagree.
    const QDateTime now = zOrovGlobals::zOrovNow();
    // Counted up past every identifier the store holds, so two notes in one second differ.
    const QString id = zOrovGlobals::zOrovNewNoteID(QStringLiteral("1"), now);
    // The order matters: the element is created in the open store, filled, then loaded under its
    // identifier, and saved last so that the complete note goes to the file.
    pugi::xml_node element = notes->CreateNote();
    fillElement(element, p, copy, fromOrName, id, now);
    zOrovGlobals::zOrovLoadOne(element, id, 0);
    zOrovGlobals::zOrovSave();
    return {};
}

void cDesktopDelivery::begin()
{
    const QString error = doSend2Local(m_payload, false, m_from);
    if (error.isEmpty())
        succeed();
    else
        fail(loc(QStringLiteral("The note could not be stored.")), error);
}

// ---------------------------------------------------------------- local network

cLanDelivery::cLanDelivery(const SendPayload &payload, QList<cAddressee> peers)
    : cDelivery(Mode::Handover), m_payload(payload), m_peers(std::move(peers))
{
    // A blank row keeps peer() valid for an empty list; tryPeer() then judges its address like
    // that of any other row.
    if (m_peers.isEmpty())
        m_peers.append(cAddressee());
    // The timer repeats handOver() every 100 ms until the service is registered.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &cLanDelivery::handOver);
}

void cLanDelivery::addPeers(const QList<cAddressee> &peers)
{
    // Rows are taken only before the start, so the list that m_at walks does not change during the
    // delivery.
    if (started())
        return;
    for (const cAddressee &row : peers) {
        // Rows are compared by address and port, not by name: the same address with another port
        // is a further row to try.
        const bool listed = std::any_of(m_peers.cbegin(), m_peers.cend(), [&row](const cAddressee &held) {
            return held.IPNumber() == row.IPNumber() && held.IPPort() == row.IPPort();
        });
        if (!listed)
            m_peers.append(row);
    }
}

void cLanDelivery::begin()
{
    m_at = 0;
    tryPeer();
}

// Moves on to the next row, or fails with the message of the last one. It is meant for cases where
// nothing went out, as the note could otherwise arrive twice. With three rows m_at goes 0, 1, 2,
// and the call made at 2 fails.
void cLanDelivery::notReached(const QString &message, const QString &explanation)
{
    if (m_at + 1 < m_peers.size()) {
        ++m_at;
        // Zero matches no hand-over, so a late signal or answer timer of the row just left is
        // ignored.
        m_number = 0;
        tryPeer();
        return;
    }
    fail(message, explanation);
}

void cLanDelivery::tryPeer()
{
    const int port = peer().IPPort();
    // Ports 1 to 64999 are accepted. A row outside that range or without an address counts as not
    // reached, and notReached() comes straight back here for the next one, so the calls nest at
    // most one level per row.
    if (peer().IPNumber().isEmpty() || port <= 0 || port >= 65000) {
        notReached(
            loc(QStringLiteral("Connection error")),
            gApp::fillIn(
                loc(QStringLiteral(
                    "There is no valid network available to connect with Quillet user on ipaddress ^0")),
                {peer().IPNumber().isEmpty() ? QStringLiteral("0.0.0.0") : peer().IPNumber()}));
        return;
    }
    // The lookup may answer after a cancel or when another row is already being tried; the index
    // remembered here shows whether the answer still belongs to the current row.
    const qsizetype at = m_at;
    gInternet::gNetworkCheckDNS(peer().IPNumber(), this, [this, at](bool found) {
        if (isFinished() || at != m_at)
            return;
        if (!found) {
            notReached(
                loc(QStringLiteral("Connection error")),
                gApp::fillIn(
                    loc(QStringLiteral(
                        "There is no valid network available to connect with Quillet user on ipaddress ^0")),
                    {peer().IPNumber()}));
            return;
        }
        // The wait for the registration is measured afresh for each row. The direct call to
        // handOver() saves the first 100 ms when the service is already registered.
        m_waited.start();
        m_timer.start();
        handOver();
    });
}

void cLanDelivery::handOver()
{
    if (isFinished()) {
        m_timer.stop();
        return;
    }
    if (!gBonjour::hasRegistration()) {
        // With the default of 5000 ms this allows about 50 tries. The whole delivery fails, not
        // just this row, because the missing registration is on the own side and would stop the
        // other rows as well.
        if (m_waited.elapsed() > SendConfigs::current().lanRegistrationMs) {
            m_timer.stop();
            fail(loc(QStringLiteral("Connecting failed")),
                 loc(QStringLiteral(
                     "The local network service is not registered, so nothing could be sent.")));
        }
        return;
    }
    // Stopped before the note is handed over, or the next tick would send it again.
    m_timer.stop();
    // This line is reached once for each row handed over. Without the unique connection, a second
    // row would make ended() run twice for one signal.
    connect(gBonjour::events(), &cBonjourEvents::deliveryEnded, this, &cLanDelivery::ended,
            Qt::UniqueConnection);
    const cPreferences &pref = gPreferences::gPref();
    // The number identifies this hand-over; ended() and the answer timer compare it with theirs.
    // Zero means that no hand-over began.
    m_number = gBonjour::gBonjourSend(
        peer().IPNumber(), peer().IPPort(), pref.BonjourName, m_payload.options.category, QString(),
        cSendRun::noteText(m_payload.text), m_payload.options.theme, QString(), m_payload.AlarmDateString);
    if (m_number == 0) {
        fail(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
        return;
    }
    // Recorded at the hand-over, before the answer is known, so a peer that then refuses the note
    // is marked too.
    cSendRun::markLastSendMethod(peer().User(), 1);
    // The timer carries the number it was started for, so one left over from an earlier row cannot
    // end a later hand-over. It fails without trying another row, since it is not known here
    // whether the note went out.
    QTimer::singleShot(SendConfigs::current().lanAnswerMs, this, [this, number = m_number] {
        if (!isFinished() && number == m_number)
            fail(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
    });
}

void cLanDelivery::ended(quint32 number, qint32 result)
{
    // The signal comes from one shared object and may concern the hand-over of another delivery,
    // or one that has already ended by timeout or cancel.
    if (number != m_number || isFinished())
        return;
    if (result == gBonjour::kDeliveryAccepted) {
        succeed();
        return;
    }
    // The peer took the connection and the note, then gave no answer (paused, or gone mid-answer).
    if (result == gBonjour::kDeliveryNoAnswer) {
        answeredLate(nameOf(peer()));
        return;
    }
    if (result == gBonjour::kDeliveryRefused) {
        fail(loc(QStringLiteral("Connecting failed")),
             gApp::fillIn(
                 loc(QStringLiteral("^0 has put you on the blacklist and does not accept notes from you.")),
                 {nameOf(peer())}));
        return;
    }
    // No connection could be made: nothing went out, so another row of the recipient may be tried.
    notReached(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
}

void cLanDelivery::cancel()
{
    // Stops the wait for the registration. A hand-over already made is not withdrawn; its answer
    // finds the delivery finished and is dropped.
    m_timer.stop();
    cDelivery::cancel();
}

// ---------------------------------------------------------------- server and sub-server

cServerDelivery::cServerDelivery(bool subServer, const QString &command, const QString &value)
    : cDelivery(Mode::Handover), m_subServer(subServer),
      m_engine(subServer ? gQLSSServer::gQLSServerEngine() : gServer::iServerEngine()), m_command(command),
      m_value(value)
{
    // The backstop covers an engine that does not answer in time. A command already written may
    // have been carried out, so it ends as answered late; one not yet written ends as a timeout
    // error.
    m_backstop.setSingleShot(true);
    connect(&m_backstop, &QTimer::timeout, this, [this] {
        // Ended first: the engine answers a cancelled ticket at once, and that answer is no refusal.
        if (m_written)
            answeredLate(serverName(m_subServer));
        else
            fail(loc(m_subServer ? QStringLiteral("QuilletSubServer error")
                                 : QStringLiteral("QuilletServer error")),
                 loc(m_subServer ? gQLSSServer::gQLSServerErrorText(ServerErrors::kTimeout)
                                 : gServer::iServerErrorText(ServerErrors::kTimeout)));
        // Withdraws the command, so that it does not stay with the engine after its end has been
        // reported.
        if (m_engine && m_ticket)
            m_engine->cancel(m_ticket);
    });
}

void cServerDelivery::begin()
{
    const QString noNetwork = loc(
        m_subServer ? QStringLiteral("There is no valid network available to connect with QuilletSubServer.")
                    : QStringLiteral("There is no valid network available to connect with QuilletServer."));
    // Without an engine there is nothing to connect to or to queue in; the user sees the same text
    // as when the command is not queued.
    if (!m_engine) {
        fail(loc(QStringLiteral("Connection error")), noNetwork);
        return;
    }
    // The engine is shared, and its signals name the ticket they concern, so both receivers
    // compare it with their own.
    connect(m_engine, &cServerEngine::commandFinished, this, &cServerDelivery::answered);
    connect(m_engine, &cServerEngine::commandWritten, this, [this](qint64 ticket) {
        if (ticket == m_ticket)
            m_written = true;
    });
    // Noted now, because the profile may have changed by the time a failure has to name the
    // address that was tried.
    if (m_subServer)
        m_where = whereText(m_engine->profile().address(), m_engine->profile().port());
    m_ticket = m_subServer ? gQLSSServer::gQLSServerCommandPut(m_command, m_value)
                           : gServer::iServerCommandPut(m_command, m_value);
    // No answer will come for a command that was not queued, so the delivery ends here and the
    // backstop is not started.
    if (m_ticket == cServerEngine::kNotQueued) {
        fail(loc(QStringLiteral("Connection error")), noNetwork);
        return;
    }
    m_backstop.start(SendConfigs::current().serverBackstopMs);
}

void cServerDelivery::answered(qint64 ticket, bool ok, int code)
{
    // Drops the answers to other commands, and also the one the engine gives when the backstop or
    // cancel() withdraws this ticket.
    if (ticket != m_ticket || isFinished())
        return;
    m_backstop.stop();
    if (ok) {
        succeed();
        return;
    }
    // Out, and then the connection or the wait for the answer failed: the server may have stored
    // it. An answer of the server's own (a refusal, with or without a code) says it did not.
    const bool transport = (code >= ServerErrors::kFirstSocketCode && code < ServerErrors::kSocketCodesEnd) ||
                           (code >= ServerErrors::kNoConnection && code <= ServerErrors::kLoginNotConfirmed);
    // The same code can lead to two ends: kNoConnection after the command was written means that
    // it may have arrived, while before the writing it is a plain failure and the ticket is
    // withdrawn below.
    if (m_written && transport) {
        answeredLate(serverName(m_subServer));
        return;
    }
    // Reported unsent: it must never go out later.
    if (m_engine)
        m_engine->cancel(ticket);
    // Code 0 is an answer without a code, which has no entry to look up; it gets a general text.
    // The other codes are worded by the server or sub-server they came from.
    const QString text = code == 0     ? QStringLiteral("The server did not accept the request.")
                         : m_subServer ? gQLSSServer::gQLSServerErrorText(code)
                                       : gServer::iServerErrorText(code);
    QString explanation = loc(text);
    // The sub-server is one of the local network: which one, and where it was looked for.
    if (m_subServer && transport)
        explanation = gApp::fillIn(loc(QStringLiteral("The sub-server ^0 at ^1 could not be reached: ^2")),
                                   {gPreferences::gPref().SubServerName, m_where, explanation});
    fail(loc(m_subServer ? QStringLiteral("QuilletSubServer error") : QStringLiteral("QuilletServer error")),
         explanation);
}

void cServerDelivery::cancel()
{
    m_backstop.stop();
    // Read before cDelivery::cancel(), which ends the delivery; afterwards it could not be told
    // whether the ticket was still open. A delivery that had already ended leaves the engine
    // alone.
    const bool open = !isFinished();
    // Ended first: the engine answers a cancelled ticket at once, and that answer is no refusal.
    cDelivery::cancel();
    if (open && m_engine && m_ticket)
        m_engine->cancel(m_ticket);
}

QString cServerDelivery::stage() const
{
    // The tests follow the course of a session: running, connected, logged in. They describe the
    // engine's session and not this ticket, and the first step not yet reached gives the stage.
    if (!m_engine || !m_engine->hasRunner() || !m_engine->running())
        return QStringLiteral("Starting");
    if (!m_engine->connectorConnected())
        return QStringLiteral("Connecting");
    if (!m_engine->flag(cServerEngine::OKLogin))
        return QStringLiteral("Authenticating");
    return QStringLiteral("Sending");
}

// ---------------------------------------------------------------- SMTP

std::shared_ptr<cSmtpDelivery::Shared> cSmtpDelivery::share(const SendMail::Transfer &transfer)
{
    // The limits and the certificate file are copied when the message is set up, so a later change
    // of the configuration does not reach a transfer already prepared.
    auto shared = std::make_shared<Shared>();
    shared->transfer = transfer;
    const SendConfig &config = SendConfigs::current();
    shared->transfer.connectMs = config.smtpConnectMs;
    shared->transfer.sessionMs = config.smtpSessionMs;
    shared->transfer.caFile = config.caFile;
    return shared;
}

// Sets up a new message with this delivery as its recipient 0. Further recipients join through the
// other constructor, with the same Shared and their own index.
cSmtpDelivery::cSmtpDelivery(const SendMail::Transfer &transfer, bool checkHost,
                             std::shared_ptr<std::optional<bool>> hostFound)
    : cSmtpDelivery(share(transfer), 0, checkHost, std::move(hostFound))
{}

// The index is the recipient's place both in transfer.to and in the result's replies, so the two
// lists must keep the same order. Without a hostFound the delivery gets a cell of its own, which
// lets begin() use m_hostFound without a null test.
cSmtpDelivery::cSmtpDelivery(std::shared_ptr<Shared> shared, qsizetype index, bool checkHost,
                             std::shared_ptr<std::optional<bool>> hostFound)
    : cDelivery(Mode::Transfer), m_shared(std::move(shared)), m_index(index), m_checkHost(checkHost),
      m_hostFound(hostFound ? std::move(hostFound) : std::make_shared<std::optional<bool>>())
{
    // The list holds QPointers: a member that is deleted becomes null there and does not have to
    // be removed.
    m_shared->members.append(this);
}

// While this destructor runs, the QPointer to this object is still set, so the object has to be
// left out of the search by comparison. Members deleted earlier are null already.
cSmtpDelivery::~cSmtpDelivery()
{
    // The transfer stops with the last of its recipients.
    const bool last = std::none_of(m_shared->members.cbegin(), m_shared->members.cend(),
                                   [this](const QPointer<cSmtpDelivery> &m) { return m && m != this; });
    if (last && m_shared->control)
        m_shared->control->abort();
}

void cSmtpDelivery::begin()
{
    if (!m_checkHost) {
        runTransfer();
        return;
    }
    // Deliveries that share the cell use one lookup once its answer is in; one that begins before
    // then starts a lookup of its own. The double dereference goes through the pointer and then
    // the optional, whose value may well be false.
    if (m_hostFound->has_value()) {
        hostChecked(**m_hostFound);
        return;
    }
    gInternet::gNetworkCheckDNS(m_shared->transfer.host, this, [this](bool found) {
        *m_hostFound = found;
        hostChecked(found);
    });
}

void cSmtpDelivery::hostChecked(bool found)
{
    // The lookup can outlast a cancel, and a cancelled recipient must not start the transfer.
    if (isFinished())
        return;
    if (found)
        runTransfer();
    else
        fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
             loc(QStringLiteral(
                 "The domain or ipaddress you entered in the preferences could not be found.")));
}

void cSmtpDelivery::runTransfer()
{
    // The first recipient to come here starts the session for the whole message. One that comes
    // while it runs just waits, and one that comes after its end reads the stored result at once.
    Shared &shared = *m_shared;
    if (shared.done) {
        done();
        return;
    }
    // Under way for another recipient of the message: its end ends this one too.
    if (shared.running)
        return;
    // Not reset when the session ends, so one Shared carries one session and the mail is not sent
    // again for a later recipient.
    shared.running = true;
    // Control and result are held by the worker as well, so they outlive the deliveries if these
    // are deleted during the session.
    shared.control = std::make_shared<SendMail::Control>();
    shared.result = std::make_shared<SendMail::Result>();
    // Pooled threads: a transfer does not pay for a new thread (and its TLS set-up) each time. The
    // answer comes back on the main thread, where the deliveries may be gone by then.
    const std::weak_ptr<Shared> watch = m_shared;
    // The worker has its own copy of the transfer and touches no delivery. It fills the result
    // before it posts the queued call, and the main thread reads the result only after that call
    // has set done.
    QThreadPool::globalInstance()->start(
        [transfer = shared.transfer, control = shared.control, result = shared.result, watch] {
            *result = SendMail::run(transfer, control);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [watch] {
                    // The weak pointer does not keep Shared alive: if it cannot be locked, no
                    // delivery is left to be told.
                    const std::shared_ptr<Shared> ended = watch.lock();
                    if (!ended)
                        return;
                    // Set before the members are told, so that a recipient that begins from now on
                    // takes the result and does not wait for an end that has passed.
                    ended->done = true;
                    // The loop runs over a copy, since ending one delivery may cause others to be
                    // added or deleted. A member deleted on the way is null in the copy too.
                    const QList<QPointer<cSmtpDelivery>> members = ended->members;
                    for (const QPointer<cSmtpDelivery> &member : members) {
                        if (member)
                            member->done();
                    }
                },
                Qt::QueuedConnection);
        });
}

void cSmtpDelivery::done()
{
    // Called for each living member when the session ends, also for one that has not begun, and
    // from runTransfer() for one that begins later. A delivery cancelled before keeps the end it
    // has.
    if (isFinished() || !m_shared->result)
        return;
    const SendMail::Result &r = *m_shared->result;
    if (r.cancelled) {
        finish({SendOutcome::Cancelled, {}, {}});
        return;
    }
    const SendMail::Transfer &transfer = m_shared->transfer;
    // Every failure names the server and where it is set; the library's own words come last.
    const QString server = whereText(transfer.host, transfer.port);
    // value() gives a default reply when the list has no entry for this recipient, for instance
    // because the session broke off earlier.
    const SendMail::RecipientReply own = r.recipients.value(m_index);
    // Tested before r.ok, because a session can succeed for the others while this address is
    // refused. With replies 250 and 550, the second recipient fails here with 550 and the first
    // goes on to the test of the whole session.
    if (own.replyCode >= 400) {
        // Refused alone: the others of the message are not concerned.
        fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Error")) + QLatin1Char(' ') +
                 QString::number(own.replyCode),
             gApp::fillIn(loc(QStringLiteral("The mail server ^0 refused the address ^1: ^2")),
                          {server, transfer.to.value(m_index),
                           QString::number(own.replyCode) + QLatin1Char(' ') + own.replyText}));
        return;
    }
    if (r.ok) {
        succeed();
        return;
    }
    // The whole session failed: one message for all its recipients.
    m_loginRefused = r.loginRefused();
    // exchange() returns the old value: the first member finds false and brings the full message,
    // the others find true and end as failed without a text. m_loginRefused is set before this, so
    // each of them has it.
    if (std::exchange(m_shared->told, true)) {
        finish({SendOutcome::Failed, {}, {}});
        return;
    }
    const QString said = QString::number(r.replyCode) + QLatin1Char(' ') + r.replyText;
    const QString error = QStringLiteral("SMTP, ") + loc(QStringLiteral("Error")) + QLatin1Char(' ') +
                          QString::number(r.replyCode);
    // Must come before the general refusal below, since a refused login can carry a reply code of
    // its own, such as 535. The server's words are shown if there are any, otherwise the
    // library's.
    if (m_loginRefused) {
        fail(
            QStringLiteral("SMTP, ") + loc(QStringLiteral("Login refused")),
            gApp::fillIn(loc(QStringLiteral(
                             "The mail server ^0 refused the login (^1). Check the user name and password in "
                             "Preferences > SMTP. No further mail of this send was sent.")),
                         {server, r.replyCode >= 400 ? said : r.error}));
        return;
    }
    if (r.replyCode >= 400) {
        // This text uses ^0 and ^2 but no ^1; the empty string holds that place so that the reply
        // stays at position 2.
        fail(error, gApp::fillIn(loc(QStringLiteral("The mail server ^0 refused the mail: ^2")),
                                 {server, QString(), said}));
        return;
    }
    QString reason;
    // The server gave no refusing reply, so the library's code chooses the wording. Each reason
    // keeps its ^0 until the common fail() after the switch fills in the server; the first case
    // has a complete text and returns by itself.
    switch (r.curlCode) {
    case CURLE_USE_SSL_FAILED:
        fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
             loc(QStringLiteral("The mail server offers no encrypted connection, so the login and passwords "
                                "were not sent to it.")) +
                 QLatin1Char(' ') +
                 gApp::fillIn(
                     loc(QStringLiteral("Server: ^0. Check the encryption settings in Preferences > SMTP.")),
                     {server}));
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        reason = loc(QStringLiteral("The mail server ^0 could not be found."));
        break;
    case CURLE_COULDNT_CONNECT:
        reason = loc(QStringLiteral("The mail server ^0 could not be reached."));
        break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK: // the session's own limit
        reason = loc(QStringLiteral("The mail server ^0 did not answer in time."));
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        reason = loc(QStringLiteral("The encrypted connection to the mail server ^0 could not be made or its "
                                    "certificate is not trusted."));
        break;
    default: reason = loc(QStringLiteral("The session with the mail server ^0 failed.")); break;
    }
    fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
         gApp::fillIn(reason, {server}) + QLatin1Char(' ') +
             loc(QStringLiteral("Check the server and its port in Preferences > SMTP.")) +
             QStringLiteral(" (") + r.error + QLatin1Char(')'));
}

void cSmtpDelivery::notSent()
{
    // Ends a delivery that was never begun as failed, with no text of its own. One that has begun
    // is left alone, because its transfer brings its end.
    if (!started())
        finish({SendOutcome::Failed, {}, {}});
}

void cSmtpDelivery::cancel()
{
    // The session carries the others of the message too: they end as cancelled with it.
    if (m_shared->control && !m_shared->done)
        m_shared->control->abort();
    // This recipient ends now, the others when the aborted session reports back. Before the
    // session starts there is no control to abort, and the cancel then concerns this recipient
    // alone.
    cDelivery::cancel();
}

QString cSmtpDelivery::stage() const
{
    if (!m_shared->control)
        return QStringLiteral("Connecting");
    // The worker moves the stage on while the main thread reads it here. The return after the
    // switch serves a number outside the enumeration.
    switch (SendMail::Stage(m_shared->control->stage.load())) {
    case SendMail::Stage::Connecting: return QStringLiteral("Connecting");
    case SendMail::Stage::Authenticating: return QStringLiteral("Authenticating");
    case SendMail::Stage::Sending: return QStringLiteral("Sending");
    case SendMail::Stage::Completed: return QStringLiteral("Completed");
    }
    return QStringLiteral("Connecting");
}

// ---------------------------------------------------------------- SMS gateway over HTTPS

cGatewayHttpDelivery::cGatewayHttpDelivery(const QByteArray &form) : cDelivery(Mode::Transfer), m_form(form)
{
    // A single deadline covers connection, TLS set-up, request and reply. It is started in post(),
    // so the lookup before it is not counted.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { abortWith(loc(QStringLiteral("The SMS gateway did not answer in time."))); });
}

void cGatewayHttpDelivery::begin()
{
    const SendConfig &config = SendConfigs::current();
    const QString host = config.gatewayHost();
    // Built once for three cases that look alike to the user: a base that is not HTTPS, a base
    // without a host, and a host that is not found.
    const QString d4 =
        loc(QStringLiteral("A connection to https://") + host + QStringLiteral(" could not be made."));
    // The form carries the gateway password: only ever over a checked TLS connection.
    if (QUrl(config.gatewayBaseUrl).scheme() != QLatin1String("https") || host.isEmpty()) {
        fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Connection error")), d4);
        return;
    }
    gInternet::gNetworkCheckDNS(host, this, [this, d4](bool found) {
        if (isFinished())
            return;
        if (found)
            post();
        else
            fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Connection error")), d4);
    });
}

void cGatewayHttpDelivery::post()
{
    const SendConfig &config = SendConfigs::current();
    const QUrl url(config.gatewayBaseUrl);
    m_socket = new QSslSocket(this);
    // Starts from the default configuration, so the usual authorities stay valid; the extra file
    // is added for this socket alone.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!config.caFile.isEmpty())
        ssl.addCaCertificates(config.caFile);
    m_socket->setSslConfiguration(ssl);
    // encrypted() comes after the handshake and the certificate check, and certificate errors are
    // not ignored here, so the form with its password is not written before that.
    connect(m_socket, &QSslSocket::encrypted, this, [this, url] {
        QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        // Avoids a double slash: a base path of "/sms/" gives "/sms/xml/xml", and an empty one
        // gives "/xml/xml".
        if (path.endsWith('/'))
            path.chop(1);
        // With HTTP/1.0 the server marks the end of its reply by closing the connection and does
        // not send it in chunks, so closed() can take the collected bytes as they are.
        QByteArray request = "POST " + path + "/xml/xml HTTP/1.0\r\n";
        request += "Host: " + url.host(QUrl::FullyEncoded).toUtf8();
        // port() is -1 when the base names none; the Host header then leaves it out.
        if (url.port() > 0)
            request += ':' + QByteArray::number(url.port());
        request += "\r\nContent-Type: application/x-www-form-urlencoded\r\n";
        request += "Content-Length: " + QByteArray::number(m_form.size()) + "\r\n\r\n";
        m_sending = true;
        m_socket->write(request + m_form);
    });
    connect(m_socket, &QSslSocket::readyRead, this, &cGatewayHttpDelivery::read);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The gateway's close after its reply is the normal end.
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        // The first error is kept, as it is nearest to the cause.
        if (m_socketError.isEmpty())
            m_socketError = m_socket->errorString();
        // A connection that was never made sends no disconnected(): end now, not at the deadline.
        QTimer::singleShot(0, this, [this] {
            // By this later turn the socket's state has settled. If disconnected() has ended the
            // delivery in the meantime, the first test stops a second end.
            if (!isFinished() && m_socket->state() == QAbstractSocket::UnconnectedState)
                closed();
        });
    });
    connect(m_socket, &QSslSocket::disconnected, this, &cGatewayHttpDelivery::closed);
    m_deadline.start(config.httpMs);
    m_socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

void cGatewayHttpDelivery::read()
{
    // 4096 bytes are allowed for the headers, and one byte more is asked for so that an overflow
    // shows. With the default limit 69632 bytes pass, and the 69633rd ends the delivery.
    const qint64 limit = SendConfigs::current().httpReplyLimit;
    // Headers and body together are bounded; a longer reply is not read further.
    m_reply += m_socket->read(limit + 4096 + 1 - m_reply.size());
    if (m_reply.size() > limit + 4096)
        abortWith(loc(QStringLiteral("The answer of the SMS gateway was too long.")));
}

void cGatewayHttpDelivery::abortWith(const QString &text)
{
    if (isFinished())
        return;
    // fail() has to come before abort(): abort() can emit disconnected() at once, and closed()
    // would otherwise judge the reply that was cut off.
    fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Error")),
         loc(QStringLiteral("Errormessage")) + QLatin1Char(' ') + text);
    m_deadline.stop();
    if (m_socket)
        m_socket->abort();
}

void cGatewayHttpDelivery::closed()
{
    // Reached through disconnected() or through the error handler, whichever is first; the other
    // then finds the delivery finished.
    if (isFinished())
        return;
    m_deadline.stop();
    // Fetches what arrived just before the close. read() may find the reply too long and end the
    // delivery, hence the second test below.
    if (m_socket->bytesAvailable() > 0)
        read();
    if (isFinished())
        return;
    const qsizetype headerEnd = m_reply.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = m_reply.left(m_reply.indexOf("\r\n")).split(' ');
    // "HTTP/1.0 200 OK" gives 200. The status stays 0 when the headers are incomplete, the first
    // line is not HTTP, or its second word is not a number.
    const int status = headerEnd >= 0 && statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/")
                           ? statusLine.at(1).toInt()
                           : 0;
    const QString failed =
        QStringLiteral("HTTP, ") + loc(QStringLiteral("Error")) + QLatin1Char(' ') + QString::number(status);
    const QString because = loc(QStringLiteral("Errormessage")) + QLatin1Char(' ');
    const QUrl url(SendConfigs::current().gatewayBaseUrl);
    const QString gateway = whereText(url.host(), url.port(443));
    if (status == 0) {
        // No HTTP answer: no number to show; who was asked, the connection's own reason, and where
        // the way SMS are sent is chosen.
        const QString reason =
            m_socketError.isEmpty()
                ? gApp::fillIn(
                      loc(QStringLiteral("The SMS gateway ^0 closed the connection without an answer.")),
                      {gateway})
                : gApp::fillIn(loc(QStringLiteral("The connection to the SMS gateway ^0 failed: ^1")),
                               {gateway, m_socketError});
        fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Connection error")),
             reason + QLatin1Char(' ') +
                 loc(QStringLiteral("Check the network connection, or choose another way to send SMS in "
                                    "Options > SMS Gateway...")));
        return;
    }
    const QByteArray body = m_reply.mid(headerEnd + 4);
    // read() bounds headers and body together, so short headers let a longer body through: 200
    // bytes of headers and 66000 of body pass there and are refused here at the default limit.
    if (body.size() > SendConfigs::current().httpReplyLimit) {
        fail(failed, because + loc(QStringLiteral("The answer of the SMS gateway was too long.")));
        return;
    }
    // A confirmed SMS counts first, then a fault named by the gateway; the HTTP status decides
    // only when the body gives neither.
    const SendGateway::Reply answer = SendGateway::read(status, body);
    if (answer.sent) {
        succeed();
        return;
    }
    if (!answer.fault.isEmpty()) {
        // The gateway's own refusal ("001, Authentication failed"): its code and text, not the
        // HTTP status that carried it.
        const QString code = answer.fault.section(QLatin1Char(','), 0, 0).trimmed();
        // Only a code of one to eight digits goes into the heading: "001, Authentication failed"
        // shows 001. A fault without a comma is taken whole as the code, fails this test unless it
        // is such a number, and appears in the explanation alone.
        const bool numbered = !code.isEmpty() && code.size() <= 8 &&
                              std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
        fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("SMS gateway error")) +
                 (numbered ? QLatin1Char(' ') + code : QString()),
             gApp::fillIn(loc(QStringLiteral("The SMS gateway refused the SMS: ^0")), {answer.fault}));
        return;
    }
    if (status >= 200 && status < 300) {
        // An answer that confirms nothing (no message id, no fault): the HTTP status says nothing.
        fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("SMS not confirmed")),
             gApp::fillIn(loc(QStringLiteral(
                              "The SMS gateway ^0 did not confirm the SMS: its answer held no message id, "
                              "so the SMS may not have been sent.")),
                          {gateway}));
        return;
    }
    // What remains is an HTTP error without a gateway fault; its status line, such as "HTTP/1.0
    // 503 Service Unavailable", is the explanation.
    fail(failed, because + QString::fromLatin1(m_reply.left(m_reply.indexOf("\r\n"))));
}

void cGatewayHttpDelivery::cancel()
{
    // Ended first, so that closed(), if abort() triggers it, finds the delivery finished and adds
    // no failure.
    cDelivery::cancel();
    m_deadline.stop();
    if (m_socket)
        m_socket->abort();
}

QString cGatewayHttpDelivery::stage() const
{
    // There is no stage for a login, because the password travels inside the form.
    if (!m_socket || !m_socket->isEncrypted())
        return QStringLiteral("Connecting");
    return m_sending ? QStringLiteral("Sending") : QStringLiteral("Connecting");
}

/*
 * Delivers an e-mail through one SMTP session shared by its recipients, with one object per
 * recipient. begin() looks up the host if asked, then runTransfer() starts the session on a pooled
 * thread for the first recipient to get there, while the others wait. The worker touches only its
 * copy of the transfer, Control and Result; its end is posted to the main thread, where done()
 * turns the shared result into an outcome for each member that still exists.
 */
#include "send/cSmtpDelivery.h"

#include "send/SendConfig.h"
#include "send/cDelivery_p.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <curl/curl.h>

using cDeliveryDetail::whereText;
using gApp::loc;

// The limits and the CA file are copied from the configuration here, over those in the caller's
// transfer, so a later change of settings does not reach this message.
std::shared_ptr<cSmtpDelivery::Shared> cSmtpDelivery::share(const SendMail::Transfer &transfer)
{
    auto shared = std::make_shared<Shared>();
    shared->transfer = transfer;
    const SendConfig &config = SendConfigs::current();
    shared->transfer.connectMs = config.smtpConnectMs;
    shared->transfer.sessionMs = config.smtpSessionMs;
    shared->transfer.endOfDataMs = config.smtpEndOfDataMs;
    shared->transfer.caFile = config.caFile;
    return shared;
}

cSmtpDelivery::cSmtpDelivery(const SendMail::Transfer &transfer, bool checkHost,
                             std::shared_ptr<std::optional<bool>> hostFound)
    : cSmtpDelivery(share(transfer), 0, checkHost, std::move(hostFound))
{}

// index counts in transfer.to and in the result's recipients, not in members. A missing hostFound
// is replaced by an empty one, so begin() can dereference it unchecked.
cSmtpDelivery::cSmtpDelivery(std::shared_ptr<Shared> shared, qsizetype index, bool checkHost,
                             std::shared_ptr<std::optional<bool>> hostFound)
    : cDelivery(Mode::Transfer), m_shared(std::move(shared)), m_index(index), m_checkHost(checkHost),
      m_hostFound(hostFound ? std::move(hostFound) : std::make_shared<std::optional<bool>>())
{
    m_shared->members.append(this);
}

// QPointers to this object are still set here, as QObject clears them in its own destructor, so
// the search has to leave it out by comparison.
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
    // The delivery may have ended while the lookup was under way; without this check a transfer
    // would still start for it.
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
    Shared &shared = *m_shared;
    if (shared.done) {
        done();
        return;
    }
    // Under way for another recipient of the message: its end ends this one too.
    if (shared.running)
        return;
    // Never set back, so one Shared runs one session at most and the message is not sent again for
    // the next recipient.
    shared.running = true;
    shared.control = std::make_shared<SendMail::Control>();
    shared.result = std::make_shared<SendMail::Result>();
    // Pooled threads: a transfer does not pay for a new thread (and its TLS set-up) each time. The
    // answer comes back on the main thread, where the deliveries may be gone by then.
    const std::weak_ptr<Shared> watch = m_shared;
    // The worker holds control and result itself, so it can finish after the deliveries are gone.
    // It writes result without a lock: done() reads it only after the queued call below has set
    // ended->done.
    QThreadPool::globalInstance()->start(
        [transfer = shared.transfer, control = shared.control, result = shared.result, watch] {
            *result = SendMail::run(transfer, control);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [watch] {
                    const std::shared_ptr<Shared> ended = watch.lock();
                    if (!ended)
                        return;
                    ended->done = true;
                    // Looping over a copy stays valid if ending one delivery changes the list; a
                    // member deleted meanwhile reads as null.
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
    // value() gives a default reply if the session ended before this address was answered. The own
    // refusal is judged before r.ok because the others may have got the mail: with 550 at index 1
    // and r.ok set, index 1 fails and index 0 can succeed.
    const SendMail::RecipientReply own = r.recipients.value(m_index);
    if (own.replyCode >= 400) {
        // Refused alone: the others of the message are not concerned. A temporary refusal (4xx,
        // such as a greylisting server's 451) asks for a later try: the note stays for Send again.
        const QString said = QString::number(own.replyCode) + QLatin1Char(' ') + own.replyText;
        fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Error")) + QLatin1Char(' ') +
                 QString::number(own.replyCode),
             gApp::fillIn(loc(own.replyCode < 500
                                  ? QStringLiteral("The mail server ^0 asks to try the address ^1 again "
                                                   "later (^2): nothing was sent to it yet.")
                                  : QStringLiteral("The mail server ^0 refused the address ^1: ^2")),
                          {server, transfer.to.value(m_index), said}));
        return;
    }
    if (r.ok) {
        succeed();
        return;
    }
    // The whole session failed: one message for all its recipients.
    m_loginRefused = r.loginRefused();
    // The first recipient to get here reads false and gives the message; later ones read true and
    // end with empty texts. Three recipients of a failed session thus cause one message, not
    // three.
    const bool told = std::exchange(m_shared->told, true);
    if (r.unconfirmed) {
        // The server has the whole message and did not say whether it took it: the recipients may
        // have it, so it is not sent again.
        if (told)
            finish({SendOutcome::Pending, {}, {}});
        else
            answeredLate(gApp::fillIn(loc(QStringLiteral("The mail server ^0")), {server}));
        return;
    }
    if (told) {
        finish({SendOutcome::Failed, {}, {}});
        return;
    }
    const QString said = QString::number(r.replyCode) + QLatin1Char(' ') + r.replyText;
    const QString error = QStringLiteral("SMTP, ") + loc(QStringLiteral("Error")) + QLatin1Char(' ') +
                          QString::number(r.replyCode);
    // Tested before the general reply codes, since a login reply such as 535 would otherwise be
    // told as a refused mail.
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
        fail(error,
             gApp::fillIn(loc(r.replyCode < 500 ? QStringLiteral("The mail server ^0 asks to try the "
                                                                 "mail again later (^1): it was not "
                                                                 "sent yet.")
                                                : QStringLiteral("The mail server ^0 refused the mail: ^1")),
                          {server, said}));
        return;
    }
    QString reason;
    // No reply of 400 or above explains the failure here, so the curl code decides. The ^0 in
    // reason is filled in after the switch.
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
    // A cancelled session has already returned at r.cancelled, so an abort that gets this far is
    // told as a timeout.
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
    // r.error is appended after fillIn(), so a marker such as ^0 in the library's text stays as it
    // is.
    fail(QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
         gApp::fillIn(reason, {server}) + QLatin1Char(' ') +
             loc(QStringLiteral("Check the server and its port in Preferences > SMTP.")) +
             QStringLiteral(" (") + r.error + QLatin1Char(')'));
}

// A delivery that has started is left alone: its outcome comes from the host lookup or the
// session.
void cSmtpDelivery::notSent()
{
    if (!started())
        finish({SendOutcome::Failed, {}, {}});
}

// control is null until runTransfer() has run, so during the host lookup there is no session to
// stop. The other recipients end later, when the worker's result reaches done().
void cSmtpDelivery::cancel()
{
    // The session carries the others of the message too: they end as cancelled with it.
    if (m_shared->control && !m_shared->done)
        m_shared->control->abort();
    cDelivery::cancel();
}

QString cSmtpDelivery::stage() const
{
    // The host lookup, and the wait before it, also show as connecting.
    if (!m_shared->control)
        return QStringLiteral("Connecting");
    switch (SendMail::Stage(m_shared->control->stage.load())) {
    case SendMail::Stage::Connecting: return QStringLiteral("Connecting");
    case SendMail::Stage::Authenticating: return QStringLiteral("Authenticating");
    case SendMail::Stage::Sending: return QStringLiteral("Sending");
    case SendMail::Stage::Completed: return QStringLiteral("Completed");
    }
    return QStringLiteral("Connecting");
}

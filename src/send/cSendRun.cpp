#include "send/cSendRun.h"

#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"
#include "archive/stores/gArchive.h"
#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/stores/gTheme.h"
#include "notes/manager/zOrovGlobals.h"
#include "send/SendConfig.h"
#include "send/SendGateway.h"
#include "send/cDesktopDelivery.h"
#include "send/cGatewayHttpDelivery.h"
#include "send/cLanDelivery.h"
#include "send/cRefusedDelivery.h"
#include "send/cSendRunHost.h"
#include "send/cServerDelivery.h"
#include "send/zOrovGSMNumber.h"

#include <QCoreApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <utility>

using gApp::loc;

namespace {

// The preferences window's page of the mail server.
constexpr int kSmtpPreferencesPage = 6;
const QChar kField(4);

cPreferences &prefs()
{
    return gPreferences::gPref();
}

// The users of the contacts in the group, case-folded: one pass over the contacts.
QSet<QString> groupMembers(const QString &group)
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

bool validPort(int port)
{
    return port > 0 && port < 65000;
}

// The chosen sub-server has no usable address: which one, and how it was looked for.
QString subServerNotFound(const QString &address, int port)
{
    const QString name = prefs().SubServerName;
    const QString settings = loc(QStringLiteral("Check that it runs, and its name in Options > Server..., "
                                                "page QuilletSubServer."));
    if (name.isEmpty())
        return loc(QStringLiteral("No sub-server is chosen. Choose one in Options > Server..., page "
                                  "QuilletSubServer."));
    if (address.isEmpty() || address == QLatin1String("0.0.0.0"))
        return gApp::fillIn(loc(QStringLiteral(
                                "The sub-server ^0 was not found on the local network: no sub-server of "
                                "that name announces itself there.")),
                            {name}) +
               QLatin1Char(' ') + settings;
    return gApp::fillIn(
               loc(QStringLiteral("The sub-server ^0 announces an address that cannot be used (^1).")),
               {name, address + QLatin1Char(':') + QString::number(port)}) +
           QLatin1Char(' ') + settings;
}

// The SMTP session of the preferences that sends the message; a session that must not go
// unencrypted asks for STARTTLS unless it is encrypted from the start.
SendMail::Transfer smtpTransfer(const SendMail::Message &message, bool mustEncrypt,
                                std::shared_ptr<SendMail::Connection> connection)
{
    const cPreferences &pref = prefs();
    SendMail::Transfer t;
    t.host = pref.SMTPServer.trimmed();
    t.port = pref.SMTPServerPort;
    t.implicitTls = pref.SMTPUseSSL;
    t.requireTls = !pref.SMTPUseSSL && mustEncrypt;
    t.user = pref.SMTPUsername;
    t.password = pref.SMTPPassword;
    t.from = message.from;
    t.to = QStringList{message.to};
    t.message = SendMail::build(message);
    t.connection = std::move(connection);
    return t;
}

// The frame bytes never travel inside a field.
} // namespace

// ---------------------------------------------------------------- cDelivery

void cDelivery::start()
{
    if (m_started)
        return;
    m_started = true;
    if (startDelayMs > 0)
        QTimer::singleShot(startDelayMs, this, [this] {
            if (!m_finished)
                begin();
        });
    else
        begin();
}

void cDelivery::cancel()
{
    finish({SendOutcome::Cancelled, {}, {}});
}

void cDelivery::answeredLate(const QString &taker)
{
    finish({SendOutcome::Pending, gApp::gAppLocalizeGet(QStringLiteral("Possibly still arriving")),
            gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                             "^0 took the note but did not confirm it in time. The recipient may "
                             "have it already, so it is not sent again.")),
                         {taker})});
}

void cDelivery::finish(SendOutcome outcome)
{
    if (m_finished)
        return;
    m_started = true;
    m_finished = true;
    m_outcome = std::move(outcome);
    if ((m_outcome.kind == SendOutcome::Ok || m_outcome.kind == SendOutcome::Pending) && onSent)
        onSent();
    emit finished();
}

// ---------------------------------------------------------------- cSendRun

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

QString cSendRun::momentText(bool on, const QDateTime &at)
{
    if (!on || !at.isValid())
        return gXml::kZeroDate;
    const QDateTime local = at.toLocalTime();
    return gXml::gXmlFromDate(
        TotalSeconds::localMoment(local.date(), QTime(local.time().hour(), local.time().minute())));
}

QString cSendRun::noteText(const QString &text)
{
    return gText::gTextLeftChars(text, gText::kNoteTextLimit).trimmed();
}

QString cSendRun::smsText(const QString &text)
{
    return gText::gTextCarriageReturns(gText::gTextLeftChars(text, 160).trimmed());
}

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

bool settled(const cDelivery *d)
{
    return d->isFinished() &&
           (d->outcome().kind == SendOutcome::Ok || d->outcome().kind == SendOutcome::Pending);
}

} // namespace

bool cSendRun::nothingLeftToSend() const
{
    if (m_cancelled || m_deliveries.isEmpty())
        return false;
    return std::all_of(m_deliveries.begin(), m_deliveries.end(), settled);
}

namespace {

struct Settled
{
    bool some = false; // a delivery reached, or may have reached, its recipient
    bool all = true;   // every delivery did
    bool any = false;  // the recipient has deliveries
    bool group = false;
};

} // namespace

QList<cAddressee> cSendRun::settledRecipients() const
{
    // A recipient without deliveries (a group without members on the channel) is not settled. A
    // group that reached some of its members is: sending to it again would give them the note twice.
    QList<Settled> state(m_recipients.size());
    for (const Claim &claim : m_claims) {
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

int cSendRun::reached() const
{
    int n = 0;
    for (const cDelivery *d : m_deliveries)
        n += d->isFinished() && d->outcome().kind == SendOutcome::Ok ? 1 : 0;
    return n;
}

void cSendRun::start()
{
    for (int i = 0; i < m_recipients.size(); ++i) {
        m_lastRecipient.clear();
        const cAddressee &recipient = m_recipients.at(i);
        m_last = recipient;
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
    doSend2CC();
    // Never ended inside start(): whoever started the run hears of its end from the event loop.
    QTimer::singleShot(0, this, &cSendRun::endIfDone);
    m_stage.start();
}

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

QString cSendRun::identityOf(const cAddressee &recipient) const
{
    switch (m_payload.channel) {
    case SendPayload::SMS: return zOrovGlobals::zOrovGSMNumberFormat(recipient.User());
    case SendPayload::Mail: return recipient.User().trimmed().toCaseFolded();
    default: return recipient.User().toCaseFolded(); // as group members are matched
    }
}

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
        // The same name at another address (a second computer) is one more place to try.
        if (auto *lan = qobject_cast<cLanDelivery *>(delivery))
            lan->addPeers(rows);
    }
    return true;
}

void cSendRun::noteDeliveries(const QString &identity, qsizetype from)
{
    QList<qsizetype> &made = m_deliveriesOf[identity];
    for (qsizetype d = from; d < m_deliveries.size(); ++d)
        made.append(d);
}

void cSendRun::reportAbsentMembers(const QString &group, const QSet<QString> &members,
                                   const QSet<QString> &present)
{
    QStringList absent;
    QSet<QString> told;
    for (const gContacts::Contact &c : gContacts::Contacts()) {
        const QString user = c.User.toCaseFolded();
        if (user.isEmpty() || !members.contains(user) || present.contains(user) || told.contains(user))
            continue;
        told.insert(user);
        // Named and counted once a run, however many of the chosen groups hold the member.
        if (m_absentTold.contains(user))
            continue;
        m_absentTold.insert(user);
        absent << (c.Name.isEmpty() ? c.User : c.Name);
        // Told once below, for all of them.
        add(new cRefusedDelivery({}, {}), false, false);
    }
    if (absent.isEmpty())
        return;
    post(
        loc(QStringLiteral("Not on the network")),
        gApp::fillIn(loc(QStringLiteral(
                         "These members of the group ^0 were not on the local network and got nothing: ^1.")),
                     {group, absent.join(QStringLiteral(", "))}));
}

void cSendRun::refuse(const QString &message, const QString &explanation, bool lastRecipient)
{
    add(new cRefusedDelivery(message, explanation), lastRecipient);
}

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

void cSendRun::doSend2Bonjour(const cAddressee &recipient)
{
    auto *d = new cLanDelivery(m_payload, {recipient});
    if (m_payload.options.archive)
        d->onSent = [this, user = recipient.User()] {
            archiveFor(user, m_payload.text, m_payload.options.theme, m_payload.options.category, false);
        };
    add(d, true);
}

void cSendRun::doSend2BonjourGroup(const cAddressee &recipient)
{
    // Members: the peer rows whose contact is in the group, a hand-over every gap. A member
    // listed more than once (on two computers) is one recipient: one note, counted once.
    const QSet<QString> members = groupMembers(recipient.User());
    QStringList order;
    QHash<QString, QList<cAddressee>> rowsOf;
    for (const cAddressee &row : std::as_const(m_payload.userlist)) {
        const QString user = row.User().toCaseFolded();
        if (row.TypeOfConnection().compare(QLatin1String("B"), Qt::CaseInsensitive) != 0 ||
            !members.contains(user))
            continue;
        QList<cAddressee> &rows = rowsOf[user];
        if (rows.isEmpty())
            order.append(user);
        rows.append(row);
    }
    QSet<QString> present;
    auto archived = std::make_shared<bool>(false);
    int k = 0;
    for (const QString &user : std::as_const(order)) {
        present.insert(user);
        const QList<cAddressee> &rows = rowsOf.value(user);
        // Chosen already (on its own row, or in another group): the note goes to the member once.
        if (sharesDeliveries(user, rows, rows.constFirst()))
            continue;
        const qsizetype from = m_deliveries.size();
        auto *member = new cLanDelivery(m_payload, rows);
        member->startDelayMs = k++ * SendConfigs::current().lanGroupGapMs;
        if (m_payload.options.archive) {
            member->onSent = [this, archived, group = recipient.User()] {
                if (*archived)
                    return;
                *archived = true;
                archiveFor(group, m_payload.text, m_payload.options.theme, m_payload.options.category, false);
            };
        }
        add(member, true, true, rows.constFirst());
        noteDeliveries(user, from);
    }
    reportAbsentMembers(recipient.User(), members, present);
}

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

void cSendRun::doSend2Server(const cAddressee &recipient)
{
    dispatchServer(recipient, false, false);
}

void cSendRun::doSend2ServerGroup(const cAddressee &recipient)
{
    dispatchServer(recipient, false, true);
}

void cSendRun::doSend2SubServer(const cAddressee &recipient)
{
    dispatchServer(recipient, true, false);
}

void cSendRun::doSend2SubServerGroup(const cAddressee &recipient)
{
    dispatchServer(recipient, true, true);
}

void cSendRun::tellNotArchived(const gArchive::Stored &stored)
{
    if (!m_archiveTold) {
        m_archiveTold = true;
        postCall([stored] { gArchive::gArchiveAlertNotStored(stored); });
    }
}

void cSendRun::storeMailCopies()
{
    if (m_mailCopiesTo.isEmpty())
        return;
    QList<gArchive::SentCopy> copies;
    copies.reserve(m_mailCopiesTo.size());
    for (const QString &to : std::exchange(m_mailCopiesTo, {}))
        copies.append({to, m_payload.text, m_payload.options.theme, m_payload.options.category});
    for (const gArchive::Stored &stored : gArchive::gArchiveCCopies(copies)) {
        if (!stored.stored) {
            tellNotArchived(stored);
            return;
        }
    }
}

void cSendRun::dispatchServer(const cAddressee &recipient, bool subServer, bool group)
{
    cServerEngine *engine = subServer ? gQLSSServer::gQLSServerEngine() : gServer::iServerEngine();
    const QString d2 = loc(
        subServer ? QStringLiteral("There is no valid network available to connect with QuilletSubServer.")
                  : QStringLiteral("There is no valid network available to connect with QuilletServer."));
    const bool hasAccount = subServer ? gQLSSServer::gQLSServerHasAccount() : gServer::iServerHasAccount();
    if (!hasAccount) {
        refuse(loc(QStringLiteral("Connection error")),
               loc(subServer ? QStringLiteral("There is no account for QuilletSubServer set up.")
                             : QStringLiteral("There is no account for QuilletServer set up.")),
               true);
        return;
    }
    if (!group) {
        const QString address = engine ? engine->profile().address() : QString();
        const int port = engine ? engine->profile().port() : 0;
        // An unspecified address reaches this machine on Linux, never the chosen server.
        if (address.isEmpty() || address == QLatin1String("0.0.0.0") || !validPort(port)) {
            refuse(loc(QStringLiteral("Connection error")), subServer ? subServerNotFound(address, port) : d2,
                   true);
            return;
        }
    }
    const SendPayload &p = m_payload;
    const QString text = noteText(p.text);
    // One archive copy: the recipient's, or the group's for every member.
    const bool report = p.options.archive && p.options.deliveryReport;
    QString reportKey;
    bool archivedOnce = false;
    const auto makeValue = [this, subServer, text, &reportKey, &archivedOnce,
                            report](const QString &to, const QString &archiveTo) {
        const SendPayload &pl = m_payload;
        if (pl.options.archive && !archivedOnce) {
            archivedOnce = true;
            reportKey = archiveFor(archiveTo, pl.text, pl.options.theme, pl.options.category, report);
        }
        const QString wire =
            subServer ? gQLSSServer::gQLSServerCryptEncode(text, to) : gServer::iServerCryptEncode(text, to);
        const QStringList fields = {gText::gTextWithoutSeparators(to),
                                    wire,
                                    gText::gTextWithoutSeparators(pl.options.theme),
                                    gText::gTextWithoutSeparators(pl.options.category),
                                    zOrovGlobals::zOrovCRCCalculate(text),
                                    gText::gTextWithoutSeparators(gTheme::ThemePack(pl.options.theme)),
                                    pl.AlarmDateString,
                                    pl.DeliveryDateString,
                                    gText::gTextWithoutSeparators(reportKey)};
        return fields.join(kField);
    };
    if (!group) {
        auto *d = new cServerDelivery(subServer, QStringLiteral("putnote"),
                                      makeValue(recipient.User(), recipient.User()));
        const QString user = recipient.User();
        d->onSent = [user] {
            markLastSendMethod(user, 0);
        };
        add(d, true);
        return;
    }
    const QString memberType = subServer ? QStringLiteral("L") : QStringLiteral("S");
    const QSet<QString> members = groupMembers(recipient.User());
    // A member listed twice, or chosen already (on its own row, or in another group), gets one note.
    QSet<QString> sent;
    bool shared = false;
    for (const cAddressee &row : std::as_const(p.userlist)) {
        const QString user = row.User().toCaseFolded();
        if (row.TypeOfConnection().compare(memberType, Qt::CaseInsensitive) != 0 || !members.contains(user) ||
            sent.contains(user))
            continue;
        sent.insert(user);
        if (sharesDeliveries(user, {row}, row)) {
            shared = true;
            continue;
        }
        const qsizetype from = m_deliveries.size();
        add(new cServerDelivery(subServer, QStringLiteral("putnote"),
                                makeValue(row.User(), recipient.User())),
            true, true, row);
        noteDeliveries(user, from);
    }
    // Members who all had the note from another row have their copies already.
    if (p.options.archive && !archivedOnce && !shared)
        archiveFor(recipient.User(), p.text, p.options.theme, p.options.category, false);
}

void cSendRun::dispatchSms(const cAddressee &recipient)
{
    const SendPayload &p = m_payload;
    const cPreferences &pref = prefs();
    const QString number = zOrovGlobals::zOrovGSMNumberFormat(recipient.User());
    if (!zOrovGlobals::zOrovGSMNumberHasCountryCode(number)) {
        refuse(loc(QStringLiteral("Invalid mobile number")),
               gApp::fillIn(loc(QStringLiteral("^0 has no country code; type it as +44 7700 900123.")),
                            {recipient.User()}),
               true);
        return;
    }
    const QString text = smsText(p.text);
    // The archive keeps the text with LF line breaks, as every text inside the program.
    const QString copyText = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')) +
                             QStringLiteral("\n\n-----\n") + loc(p.stMessageIDSMS) + QStringLiteral(": ") +
                             p.options.messageIDSMS + QLatin1Char('\n') + loc(p.stDeliverySMS) +
                             QStringLiteral(": ") + p.DeliveryDateStringSMS;
    bool any = false;
    if (pref.SMSSendServer) {
        any = true;
        doSend2SMSSERVER(number, text, copyText);
    }
    if (pref.SMSSendSelf && (pref.SMSSendMail || pref.SMSSendHttp)) {
        SendGateway::Sms sms;
        sms.apiId = pref.SMSClickatellApiID;
        sms.user = pref.SMSClickatellUsername;
        sms.password = pref.SMSClickatellPassword;
        sms.from = zOrovGlobals::zOrovGSMNumberFormat(pref.GSMNumber);
        sms.to = number;
        sms.speed = p.options.speedSMS;
        sms.deliveryAck = p.options.deliveryReportSMS;
        sms.messageId = p.options.returnMessageIDSMS;
        sms.climsgid =
            pref.NetworkID + QLatin1Char(',') + pref.UserName + QLatin1Char(',') + p.options.messageIDSMS;
        sms.text = text;
        sms.reply = pref.Emailaddress;
        const auto delivered = [this, number, copyText] {
            markLastSendMethod(number, 2);
            if (m_payload.options.archiveSMS)
                archiveFor(number, copyText, {}, {}, false);
        };
        if (pref.SMSSendMail) {
            any = true;
            doSend2SMSSMTP(sms, delivered);
        }
        if (pref.SMSSendHttp) {
            any = true;
            doSend2SMSXML(sms, delivered);
        }
    }
    if (!any)
        refuse(loc(QStringLiteral("No way to send SMS")),
               loc(QStringLiteral("Choose in the SMS settings how SMS are sent.")), true);
}

void cSendRun::doSend2SMSSERVER(const QString &number, const QString &text, const QString &copyText)
{
    const SendPayload &p = m_payload;
    cServerEngine *engine = gServer::iServerEngine();
    const QString d2 =
        loc(QStringLiteral("There is no valid network available to connect with QuilletServer."));
    if (!gServer::iServerHasAccount()) {
        refuse(loc(QStringLiteral("Connection error")),
               loc(QStringLiteral("There is no account for QuilletServer set up.")), true);
    } else if (!engine || engine->profile().address().isEmpty() || !validPort(engine->profile().port())) {
        refuse(loc(QStringLiteral("Connection error")), d2, true);
    } else {
        if (p.options.archiveSMS)
            archiveFor(number, copyText, {}, {}, false);
        const QStringList fields = {number,
                                    QString::fromLatin1(text.toUtf8().toBase64()),
                                    gText::gTextWithoutSeparators(p.options.messageIDSMS),
                                    QString::number(p.options.speedSMS),
                                    p.options.deliveryReportSMS ? QStringLiteral("Y") : QStringLiteral("N"),
                                    p.DeliveryDateStringSMS};
        auto *d = new cServerDelivery(false, QStringLiteral("putsms"), fields.join(kField));
        d->onSent = [number] {
            markLastSendMethod(number, 2);
        };
        add(d, true);
    }
}

void cSendRun::doSend2SMSSMTP(const SendGateway::Sms &sms, const std::function<void()> &delivered)
{
    const cPreferences &pref = prefs();
    if (smtpRefused({pref.Emailaddress}))
        return;
    SendMail::Message message;
    message.from = pref.Emailaddress;
    message.to = SendConfigs::current().gatewayEmail;
    message.text = SendGateway::mailBody(sms);
    message.base64 = false;
    message.date = QDateTime::currentDateTime();
    message.messageId = SendMail::newMessageId();
    // The body holds the gateway password: never over an unencrypted session.
    auto *d = new cSmtpDelivery(smtpTransfer(message, true, m_gatewayMailConnection), false);
    d->onSent = delivered;
    add(d, true);
}

void cSendRun::doSend2SMSXML(const SendGateway::Sms &sms, const std::function<void()> &delivered)
{
    auto *d = new cGatewayHttpDelivery(SendGateway::form(sms));
    d->onSent = delivered;
    add(d, true);
}

bool cSendRun::smtpRefused(const QStringList &addresses)
{
    const cPreferences &pref = prefs();
    // "0.0.0.0" is what the preferences hold until a mail server is entered.
    const QString server = pref.SMTPServer.trimmed();
    if (server.isEmpty() || server == QLatin1String("0.0.0.0")) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("No mail server")),
               loc(QStringLiteral("No mail server is set. Enter the server you send e-mail through in "
                                  "File > Preferences..., page SMTP.")),
               true);
        return true;
    }
    if (!validPort(pref.SMTPServerPort)) {
        refuse(
            QStringLiteral("SMTP, ") + loc(QStringLiteral("Connection error")),
            loc(QStringLiteral("The domain or ipaddress you entered in the preferences could not be found.")),
            true);
        return true;
    }
    // A login without its password would only be refused by the server.
    if (!pref.SMTPUsername.isEmpty() && pref.SMTPPassword.isEmpty()) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Password not kept")),
               loc(QStringLiteral(
                   "The password of your mail server was not kept (the system keyring did not store "
                   "it), so no mail was sent. Type it again in File > Preferences..., page SMTP.")),
               true);
        if (const auto &show = ConnectionPoints::points().showPreferencesPage)
            show(kSmtpPreferencesPage);
        return true;
    }
    // The first address is always the own one, the sender.
    if (!addresses.isEmpty() && addresses.constFirst().trimmed().isEmpty()) {
        refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Own e-mail address missing")),
               loc(QStringLiteral("Your own e-mail address, the sender of the mail, is not set. Enter it in "
                                  "Options > Server..., page QuilletServer, field Emailaddress.")),
               true);
        return true;
    }
    for (const QString &address : addresses) {
        if (!gInternet::gNetworkValidateEmailAddress(address)) {
            refuse(QStringLiteral("SMTP, ") + loc(QStringLiteral("Invalid e-mail address")),
                   gApp::fillIn(loc(QStringLiteral("^0 is not a valid e-mail address.")), {address}), true);
            return true;
        }
    }
    return false;
}

SendMail::Message cSendRun::mailMessage(const QStringList &to) const
{
    const cPreferences &pref = prefs();
    SendMail::Message message;
    message.from = pref.Emailaddress;
    // The recipients of one message never learn each other's addresses.
    message.to = to.size() == 1 ? to.constFirst() : QStringLiteral("undisclosed-recipients:;");
    message.subject = QStringLiteral("Quillet note from: ") + pref.UserName;
    message.text = noteText(m_payload.text);
    message.base64 = true;
    message.date = QDateTime::currentDateTime();
    message.messageId = SendMail::newMessageId();
    return message;
}

void cSendRun::doSend2NOTESMTP(const cAddressee &recipient)
{
    const cPreferences &pref = prefs();
    const QString to = recipient.User().trimmed();
    if (smtpRefused({pref.Emailaddress, to}))
        return;
    // One message for every recipient of the run, in one session with one login: its text is made
    // once they are all known (start).
    if (!m_mail) {
        // A login never goes over an unencrypted session.
        m_mail = cSmtpDelivery::share(
            smtpTransfer(mailMessage({to}), !pref.SMTPUsername.isEmpty(), m_mailConnection));
        m_mail->transfer.to.clear();
    }
    const qsizetype index = m_mail->transfer.to.size();
    m_mail->transfer.to.append(to);
    auto *d = new cSmtpDelivery(m_mail, index, true, m_mailHostFound);
    // The copies are stored together once the run's last mail has ended (deliveryFinished).
    d->onSent = [this, to] {
        markLastSendMethod(to, 3);
        if (m_payload.options.archiveMail)
            m_mailCopiesTo.append(to);
    };
    m_mailUnfinished.insert(d);
    add(d, true);
}

void cSendRun::startNextTransfer()
{
    if (m_transfer && !m_transfer->isFinished())
        return;
    m_transfer = nullptr;
    while (!m_transfers.isEmpty()) {
        cDelivery *next = m_transfers.takeFirst();
        if (next->isFinished())
            continue;
        m_transfer = next;
        next->start();
        return;
    }
}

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
            if (other && smtp->connection() && other->connection() == smtp->connection())
                other->notSent();
        }
    }
    if (m_mailUnfinished.remove(delivery) && m_mailUnfinished.isEmpty())
        storeMailCopies();
    if (delivery == m_transfer)
        QTimer::singleShot(0, this, &cSendRun::startNextTransfer);
    // After what this delivery posted, which is queued already.
    QTimer::singleShot(0, this, &cSendRun::endIfDone);
}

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
    bool copy = false;
    if (is("B"))
        copy = m_last.IPNumber().compare(gApp::gAppListIPused(), Qt::CaseInsensitive) != 0;
    else if (is("S"))
        copy = m_last.User().compare(prefs().UserName, Qt::CaseInsensitive) != 0;
    else if (is("L"))
        copy = m_last.User().compare(prefs().SubServerUserName, Qt::CaseInsensitive) != 0;
    m_copyDone = true;
    if (!copy)
        return;
    const QString error = cDesktopDelivery::doSend2Local(m_payload, true, m_last.Name());
    if (!error.isEmpty())
        post(loc(QStringLiteral("The copy could not be stored.")), error);
}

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
    QTimer::singleShot(0, this, m_notes.isEmpty() ? &cSendRun::endIfDone : &cSendRun::showNext);
}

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

void cSendRun::endIfDone()
{
    if (m_ended || m_unfinished > 0 || m_showing || !m_notes.isEmpty())
        return;
    m_ended = true;
    m_stage.stop();
    bool allOk = !m_cancelled;
    for (const cDelivery *d : std::as_const(m_deliveries))
        allOk = allOk && d->outcome().kind == SendOutcome::Ok;
    emit ended(allOk, reached(), total());
    deleteLater();
}

void cSendRun::cancel()
{
    m_cancelled = true;
    for (cDelivery *d : std::as_const(m_deliveries))
        d->cancel();
    m_transfers.clear();
}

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

#pragma once

#include "send/SendGateway.h"
#include "send/SendMail.h"
#include "send/SendPayload.h"
#include "send/cAddressee.h"
#include "send/cSmtpDelivery.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class cDelivery;
class cSendRunHost;

namespace gArchive {
struct Stored;
}

namespace gContacts {
struct Contact;
}

// A send: every recipient's deliveries, their messages one at a time, the copy to self, and the
// end once every delivery has finished. Outlives its window; deletes itself at the end.
class cSendRun final : public QObject
{
    Q_OBJECT

public:
    // host: the window that started the send, or none.
    cSendRun(cSendRunHost *host, SendPayload payload, QList<cAddressee> recipients);
    ~cSendRun() override;

    void start();
    // Cancel: every delivery stops what is left.
    void cancel();
    // The window closes: its own transfers stop; hand-overs stay watched and still report.
    void windowClosed();

    int total() const { return int(m_deliveries.size()); }
    int reached() const;
    // Deliveries handed over whose answer came too late (the recipient may have the note).
    int pending() const;
    // Nothing is left to send again: every delivery reached or may have reached its recipient.
    bool nothingLeftToSend() const;
    // The recipients (as given, in order) that need no second send: each of their deliveries
    // reached, or may have reached, its recipient; a group also when some of its members were
    // reached (those who were not are in membersToSendAgain).
    QList<cAddressee> settledRecipients() const;
    // The member rows of the groups among settledRecipients whose own delivery needs a second send.
    QList<cAddressee> membersToSendAgain() const;
    const QList<cDelivery *> &deliveries() const { return m_deliveries; }

    // The moment text of a date and time, or the zero text when off.
    static QString momentText(bool on, const QDateTime &at);
    // The note text sent: the first 4096 code points, trimmed.
    static QString noteText(const QString &text);
    // The SMS text sent: the first 160 code points, trimmed, every line break as CR.
    static QString smsText(const QString &text);
    // Records the channel as the last one used for the contacts of target (0 server or sub-server
    // user, 1 local network user, 2 mobile number, 3 e-mail address). The contacts file is written
    // only when some contact has that target.
    static void markLastSendMethod(const QString &target, int method);

signals:
    void ended(bool allOk, int reached, int total);

private:
    // Hands one recipient to the sender of the channel, or refuses it with the reason.
    void doSendItem(const cAddressee &recipient);
    // A group row of the run's channel (its members are dispatched one by one).
    bool isGroup(const cAddressee &recipient) const;
    // Who a row reaches on the run's channel: the user's name (letter case ignored), on the local
    // network with the computer's address, the mobile number or the e-mail address. Rows of one
    // identity share one delivery.
    QString identityOf(const cAddressee &recipient) const;
    // A local-network row's identity: its name on its computer.
    static QString lanIdentity(const cAddressee &row);
    // The recipient being dispatched (or the group member, given its rows) is one whose deliveries
    // were made already: it shares them instead of getting its own. False when it has none yet.
    bool sharesDeliveries(const QString &identity, const QList<cAddressee> &rows,
                          const std::optional<cAddressee> &member = std::nullopt);
    // The deliveries added from index `from` on are the identity's.
    void noteDeliveries(const QString &identity, qsizetype from);
    // forRecipient false: the delivery stands for someone the recipient row does not list, so it
    // never keeps that row for a second send. member: the row of the group member it goes to.
    void add(cDelivery *delivery, bool lastRecipient, bool forRecipient = true,
             const std::optional<cAddressee> &member = std::nullopt);
    // The group members (contacts, by folded user) not among present, each once a run, counted as
    // not reached: as label names them.
    QStringList membersNotReached(const QSet<QString> &members, const QSet<QString> &present,
                                  const std::function<QString(const gContacts::Contact &)> &label);
    // Group members who are not on the local network: counted as not reached and named once.
    void reportAbsentMembers(const QString &group, const QSet<QString> &members,
                             const QSet<QString> &present);
    // Group members without a user on the server of the channel (learnt on the local network, on
    // the blacklist): counted as not reached and named once, each with the reason.
    void reportMembersWithoutUser(const QString &group, const QSet<QString> &members,
                                  const QSet<QString> &present, bool subServer);
    void refuse(const QString &message, const QString &explanation, bool lastRecipient);
    void startNextTransfer();
    void deliveryFinished(cDelivery *delivery);
    void post(const QString &message, const QString &explanation);
    void postCall(std::function<void()> call);
    void showNext();
    // Ends the run once every delivery has finished and every note about it was shown: asked
    // after each of those, never on a timer.
    void endIfDone();
    void showStage();
    // The copy to self, on the own desktop, once the last recipient was reached.
    void doSend2CC();
    QString archiveFor(const QString &to, const QString &text, const QString &theme, const QString &category,
                       bool keepKey);
    // A copy that was not stored is told once a run.
    void tellNotArchived(const gArchive::Stored &stored);
    // The copies of the mails that went out, in one archive transaction.
    void storeMailCopies();
    void doSend2Bonjour(const cAddressee &recipient);
    void doSend2BonjourGroup(const cAddressee &recipient);
    void doSend2Server(const cAddressee &recipient);
    void doSend2ServerGroup(const cAddressee &recipient);
    void doSend2SubServer(const cAddressee &recipient);
    void doSend2SubServerGroup(const cAddressee &recipient);
    // "putnote" to the online server or the sub-server, for a user or every member of a group.
    void dispatchServer(const cAddressee &recipient, bool subServer, bool group);
    void dispatchSms(const cAddressee &recipient);
    // The SMS through the online server, the gateway's e-mail interface, its HTTPS interface.
    void doSend2SMSSERVER(const QString &number, const QString &text, const QString &copyText);
    void doSend2SMSSMTP(const SendGateway::Sms &sms, const std::function<void()> &delivered);
    void doSend2SMSXML(const SendGateway::Sms &sms, const std::function<void()> &delivered);
    void doSend2NOTESMTP(const cAddressee &recipient);
    // The note as the Mail channel's message to these recipients.
    SendMail::Message mailMessage(const QStringList &to) const;
    // Refuses the recipient, with the reason, when the SMTP preferences name no usable server or
    // one of the addresses is not a valid e-mail address.
    bool smtpRefused(const QStringList &addresses);

    // The host, used only while its window stands.
    cSendRunHost *m_host = nullptr;
    QPointer<QObject> m_hostWindow;
    SendPayload m_payload;
    QList<cAddressee> m_recipients;
    std::shared_ptr<std::optional<bool>> m_mailHostFound = std::make_shared<std::optional<bool>>();
    // A run's mails share one connection to the mail server; the gateway's mails, which must be
    // encrypted, keep one of their own.
    std::shared_ptr<SendMail::Connection> m_mailConnection = std::make_shared<SendMail::Connection>();
    // The Mail channel's recipients: one message, its text made once they are all known.
    std::shared_ptr<cSmtpDelivery::Shared> m_mail;
    std::shared_ptr<SendMail::Connection> m_gatewayMailConnection = std::make_shared<SendMail::Connection>();
    QSet<const cDelivery *> m_mailUnfinished; // the Mail channel's deliveries not yet ended
    QStringList m_mailCopiesTo;               // the recipients of mails sent, whose copies wait
    QList<cDelivery *> m_deliveries;
    // Whom a delivery is for: the recipient's index in m_recipients (-1: someone the rows do not
    // list) and the group member's row, if any. Each delivery has one; a person chosen again (a
    // row and a group, two groups) adds one more to the delivery made first.
    struct Claim
    {
        qsizetype delivery = 0;
        int recipient = -1;
        std::optional<cAddressee> member;
    };
    QList<Claim> m_claims;
    QHash<QString, QList<qsizetype>> m_deliveriesOf; // per identity (identityOf): its deliveries
    QSet<QString> m_absentTold;                      // group members told as not reached through the group
    int m_dispatching = -1;
    QList<cDelivery *> m_transfers; // waiting, in row order
    cDelivery *m_transfer = nullptr;
    QList<cDelivery *> m_lastRecipient;
    cAddressee m_last;
    bool m_copyDone = false;
    struct Note
    {
        QString message;
        QString explanation;
        std::function<void()> call;
    };
    QList<Note> m_notes;
    bool m_showing = false;
    bool m_archiveTold = false;
    bool m_ended = false;
    bool m_cancelled = false;
    int m_unfinished = 0; // deliveries added and not finished yet
    // The status line shows the stage of the delivery in progress; a stage changes without a signal.
    QTimer m_stage;
};

#pragma once

#include "send/SendGateway.h"
#include "send/SendMail.h"
#include "send/cAddressee.h"
#include "send/wSendNote.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include <pugixml.hpp>
#include <memory>
#include <optional>

class QSslSocket;
class cServerEngine;

namespace gArchive {
struct Stored;
}

// What a send takes from its window when Send is pressed; the run works on this copy only, so it
// can go on after the window has closed.
struct SendPayload
{
    int channel = 0;
    QString text; // the note text as it stands
    wSendNote::Options options;
    // The alarm and delivery moments as "yyyy-MM-dd hh:mm:00", gXml::kZeroDate when off.
    QString AlarmDateString;
    QString DeliveryDateString;
    QString DeliveryDateStringSMS;
    QList<cAddressee> userlist; // the channel's rows (group members are found among them)
    QString stMessageIDSMS;     // captions used in the SMS archive copy
    QString stDeliverySMS;
};

// How one delivery ended.
struct SendOutcome
{
    enum Kind
    {
        Ok,
        Failed,
        Cancelled,
        // Handed over, but the other side's answer did not come: the recipient may have it, so it
        // is neither counted as not reached nor sent again.
        Pending
    };
    Kind kind = Failed;
    QString message;
    QString explanation;
};

// One recipient reached by one transport: start(), then finished() once.
class cDelivery : public QObject
{
    Q_OBJECT

public:
    // Hand-overs start at once; transfers of the window's own (SMTP, HTTP) run one at a time.
    enum class Mode
    {
        Handover,
        Transfer
    };

    explicit cDelivery(Mode mode) : m_mode(mode) {}
    Mode mode() const { return m_mode; }
    void start();
    // Stops what is left; a delivery that is already finished stays as it is.
    virtual void cancel();
    bool started() const { return m_started; }
    bool isFinished() const { return m_finished; }
    const SendOutcome &outcome() const { return m_outcome; }
    // The stage key shown in the status line ("Starting", "Connecting", ...).
    virtual QString stage() const { return QStringLiteral("Connecting"); }
    // Waits this long before its start (local-network group members are spaced).
    int startDelayMs = 0;
    // Called once, before finished(), when the note went out: delivered, or handed over and
    // possibly still arriving (the recipient may have it, so the sender keeps what a delivered note
    // leaves: the archive copy, the last send method).
    std::function<void()> onSent;

signals:
    void finished();

protected:
    virtual void begin() = 0;
    void finish(SendOutcome outcome);
    void succeed() { finish({SendOutcome::Ok, {}, {}}); }
    void fail(const QString &message, const QString &explanation)
    {
        finish({SendOutcome::Failed, message, explanation});
    }
    // The note went out and its answer did not come in time; who took it is named in the message.
    void answeredLate(const QString &taker);

private:
    Mode m_mode;
    bool m_started = false;
    bool m_finished = false;
    SendOutcome m_outcome;
};

// A recipient that failed before anything was handed over (its message is ready).
class cRefusedDelivery final : public cDelivery
{
public:
    cRefusedDelivery(const QString &message, const QString &explanation)
        : cDelivery(Mode::Handover), m_message(message), m_explanation(explanation)
    {}

protected:
    void begin() override { fail(m_message, m_explanation); }

private:
    QString m_message;
    QString m_explanation;
};

// A note on the own desktop.
class cDesktopDelivery final : public cDelivery
{
public:
    cDesktopDelivery(const SendPayload &payload, const QString &from)
        : cDelivery(Mode::Handover), m_payload(payload), m_from(from)
    {}
    // Makes the note (or, with a recipient name, the copy of a sent note); an error text or "".
    static QString doSend2Local(const SendPayload &payload, bool copy, const QString &fromOrName);
    // Writes the new note's attributes into element, in their order.
    static void fillElement(pugi::xml_node element, const SendPayload &payload, bool copy,
                            const QString &fromOrName, const QString &id, const QDateTime &now);

protected:
    void begin() override;

private:
    SendPayload m_payload;
    QString m_from;
};

// A note to a peer on the local network, followed to the peer's answer. A recipient listed at
// several addresses (a group member on two computers) is given all its rows: they are tried in
// turn while no connection can be made, so the note reaches the recipient once at most.
class cLanDelivery final : public cDelivery
{
    Q_OBJECT

public:
    cLanDelivery(const SendPayload &payload, QList<cAddressee> peers);
    void cancel() override;
    // More rows of the same recipient (the same name chosen again): those at an address not listed
    // yet are tried in turn too. Nothing changes once the delivery has started.
    void addPeers(const QList<cAddressee> &peers);

protected:
    void begin() override;

private:
    const cAddressee &peer() const { return m_peers.at(m_at); }
    void tryPeer();
    void handOver();
    void ended(quint32 number, qint32 result);
    // The row could not be reached: the next row, or the failure when none is left.
    void notReached(const QString &message, const QString &explanation);
    SendPayload m_payload;
    QList<cAddressee> m_peers;
    qsizetype m_at = 0;
    quint32 m_number = 0;
    QTimer m_timer;
    QElapsedTimer m_waited;
};

// A command queued with the online server or the sub-server, followed through its ticket.
class cServerDelivery final : public cDelivery
{
    Q_OBJECT

public:
    // subServer: the sub-server's client, its texts and its dialog title.
    cServerDelivery(bool subServer, const QString &command, const QString &value);
    void cancel() override;
    QString stage() const override;

protected:
    void begin() override;

private:
    void answered(qint64 ticket, bool ok, int code);
    bool m_subServer;
    bool m_written = false; // the command went out
    QPointer<cServerEngine> m_engine;
    QString m_command;
    QString m_value;
    QString m_where; // the sub-server's address and port when the command was queued
    qint64 m_ticket = 0;
    QTimer m_backstop;
};

// One recipient of an e-mail over SMTP or SMTPS, sent on a worker thread. The recipients of one
// message share its transfer: one session, one message, and each its own answer, so an address the
// server refuses leaves the session (and its login) to the others.
class cSmtpDelivery final : public cDelivery
{
    Q_OBJECT

public:
    // The transfer the recipients of one message share.
    struct Shared
    {
        SendMail::Transfer transfer;
        std::shared_ptr<SendMail::Control> control;
        std::shared_ptr<SendMail::Result> result;
        bool running = false;
        bool done = false;
        bool told = false; // a failure of the whole session was told, by one recipient
        QList<QPointer<cSmtpDelivery>> members;
    };
    static std::shared_ptr<Shared> share(const SendMail::Transfer &transfer);

    // checkHost: the server's name is looked up first (the Mail channel); a failure is D3. The
    // deliveries of one run share hostFound, so the name is looked up once per run.
    cSmtpDelivery(const SendMail::Transfer &transfer, bool checkHost,
                  std::shared_ptr<std::optional<bool>> hostFound = {});
    // The recipient at index of the shared transfer's recipients.
    cSmtpDelivery(std::shared_ptr<Shared> shared, qsizetype index, bool checkHost,
                  std::shared_ptr<std::optional<bool>> hostFound = {});
    ~cSmtpDelivery() override;
    void cancel() override;
    QString stage() const override;
    // The server refused the login: the run's other mails over that connection are not tried.
    bool loginRefused() const { return m_loginRefused; }
    const std::shared_ptr<SendMail::Connection> &connection() const { return m_shared->transfer.connection; }
    // Ends a delivery that never started as not sent, without a message of its own.
    void notSent();

protected:
    void begin() override;

private:
    void runTransfer();
    void done();
    void hostChecked(bool found);
    std::shared_ptr<Shared> m_shared;
    qsizetype m_index = 0;
    bool m_checkHost;
    std::shared_ptr<std::optional<bool>> m_hostFound;
    bool m_loginRefused = false;
};

// One SMS through the gateway's HTTPS interface: one HTTP/1.0 POST on a certificate-checked TLS
// connection, the reply read until the gateway closes. Nothing is ever sent twice, no redirect is
// followed and no credentials are offered to an authentication request.
class cGatewayHttpDelivery final : public cDelivery
{
    Q_OBJECT

public:
    explicit cGatewayHttpDelivery(const QByteArray &form);
    void cancel() override;
    QString stage() const override;

protected:
    void begin() override;

private:
    void post();
    void read();
    void closed();
    void abortWith(const QString &text);
    QByteArray m_form;
    QSslSocket *m_socket = nullptr;
    QByteArray m_reply;
    QTimer m_deadline;
    QString m_socketError;
    bool m_sending = false;
};

// A send: every recipient's deliveries, their messages one at a time, the copy to self, and the
// end once every delivery has finished. Outlives its window; deletes itself at the end.
class cSendRun final : public QObject
{
    Q_OBJECT

public:
    cSendRun(wSendNote *window, SendPayload payload, QList<cAddressee> recipients);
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
    // Who a row reaches on the run's channel: the peer's or user's name (letter case ignored), the
    // mobile number or the e-mail address. Rows of one identity share one delivery.
    QString identityOf(const cAddressee &recipient) const;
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
    // Group members who are not on the local network: counted as not reached and named once.
    void reportAbsentMembers(const QString &group, const QSet<QString> &members,
                             const QSet<QString> &present);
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

    QPointer<wSendNote> m_window;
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
    QSet<QString> m_absentTold;                      // group members told as not on the local network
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

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// E-mail for the send transports: the message text (headers and body as the mail format wants
// them) and one SMTP or SMTPS transfer of one message to its recipients, through libcurl.
namespace SendMail {

// libcurl's one-time set-up; main() calls it before any thread starts. Later calls do nothing.
void globalInit();

// A header value: plain when it is printable ASCII, else RFC 2047 encoded words (UTF-8, Base64).
// Line breaks and other control characters never reach the header.
QByteArray headerValue(const QString &text);

struct Message
{
    QString from;
    QString to;
    QString subject;
    QString text;       // LF line ends; they become CRLF
    bool base64 = true; // body in Base64 lines of 76; else 8bit lines
    QDateTime date;
    QString messageId; // without the angle brackets
};

// The whole message: From, To, Subject, Date, Message-ID, MIME-Version, Content-Type,
// Content-Transfer-Encoding, X-Mailer, an empty line and the body; every line ends with CRLF.
QByteArray build(const Message &message);

// A new Message-ID for this computer.
QString newMessageId();

// Progress of a transfer, as the status line shows it.
enum class Stage : int
{
    Connecting = 0,
    Authenticating = 1,
    Sending = 2,
    Completed = 3
};

class Connection;

struct Transfer
{
    QString host;
    int port = 25;
    bool implicitTls = false; // smtps://
    bool requireTls = false;  // STARTTLS or nothing; otherwise STARTTLS whenever the server offers it
    QString user;             // no login when empty
    QString password;
    QString from;
    // The envelope's recipients. With more than one, an address the server refuses leaves the
    // others (and the session) alone; each gets its own answer in Result::recipients.
    QStringList to;
    QByteArray message;
    int connectMs = 10000; // connection, greeting and login; then each reply of the mail transaction
    int sessionMs = 60000; // the whole session up to the end of the message
    // The server's answer to the end of the message: mail servers may take long to accept a message
    // (their filters run then), and RFC 5321 gives them 10 minutes for it.
    int endOfDataMs = 600000;
    QString caFile; // trusted in addition to the system's certificates
    // Kept for the next transfer to the same server when given; a connection of its own otherwise.
    std::shared_ptr<Connection> connection;
};

// The command a refusal answered.
enum class Refused : int
{
    None = 0,
    Login,     // AUTH (and its continuation lines)
    Sender,    // MAIL FROM
    Recipient, // RCPT TO
    Message    // DATA and the message
};

// The server's answer to one recipient of the envelope (0: not asked).
struct RecipientReply
{
    int replyCode = 0;
    QString replyText;
};

struct Result
{
    bool ok = false; // the server took the message (for the recipients it accepted)
    bool cancelled = false;
    // What the server's refusal (replyCode >= 400) answered; the answers to the recipients are
    // in recipients, never here.
    Refused refused = Refused::None;
    // The server refused the login (or offered none it could use): the password is wrong or missing.
    bool loginRefused() const;
    int curlCode = 0;                 // libcurl's result
    int replyCode = 0;                // the server's last reply code (0: none heard)
    QString replyText;                // and its text
    QString error;                    // libcurl's description of the failure
    QList<RecipientReply> recipients; // one per Transfer::to, in its order
    // The whole message went out and the wait for the answer to its end ran out: the server may
    // have taken it, so the recipients may have it.
    bool unconfirmed = false;
};

// Shared between a transfer running on a worker thread and its owner.
struct Control
{
    std::atomic<bool> cancel{false};
    std::atomic<int> stage{int(Stage::Connecting)};

    // Cancels the transfer and shuts its connections down, so that it ends even while libcurl
    // waits for the server's answer to the message (a wait that calls no progress function).
    void abort();

    // The transfer's sockets, known from their creation until their close.
    void socketOpened(int fd);
    void socketClosing(int fd);

private:
    std::mutex m_mutex;
    std::vector<int> m_sockets;
};

// One connection to a mail server kept from transfer to transfer, so the messages of a send run
// share one connection and one TLS handshake. Its transfers take turns. Closing it says QUIT and
// waits a moment for the answer, so a connection let go on the main thread closes on a worker.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    struct State;

private:
    friend Result run(const Transfer &transfer, const std::shared_ptr<Control> &control);
    std::unique_ptr<State> d;
};

// Runs one transfer to its end (blocking: call it off the main thread). Success only when the
// server accepted the message; a recipient has it when its own answer was a success too.
Result run(const Transfer &transfer, const std::shared_ptr<Control> &control);

} // namespace SendMail

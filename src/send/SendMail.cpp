#include "send/SendMail.h"

#include "common/gText.h"
#include "platform/SocketDescriptors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace SendMail {

struct Connection::State
{
    std::mutex use; // one transfer at a time
    CURL *curl = nullptr;

    // The connection's sockets, which outlive a transfer, and the transfer using them now: its
    // abort must reach a socket an earlier transfer opened. Taken by libcurl's socket callbacks.
    std::mutex lock;
    std::vector<int> sockets;
    Control *current = nullptr;

    void attach(Control *control)
    {
        const std::lock_guard<std::mutex> guard(lock);
        current = control;
        for (int fd : sockets)
            control->socketOpened(fd);
    }
    void detach()
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (int fd : sockets)
            current->socketClosing(fd);
        current = nullptr;
    }
    void close()
    {
        if (curl)
            curl_easy_cleanup(curl);
        curl = nullptr;
    }
};

Connection::Connection() : d(std::make_unique<State>()) {}

Connection::~Connection()
{
    if (!d->curl)
        return;
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QThreadPool::globalInstance()->start(
            [state = std::shared_ptr<State>(std::move(d))] { state->close(); });
        return;
    }
    d->close();
}

namespace {

// Control characters (line breaks included) never reach a header.
QString headerSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            out.append(c);
    }
    return out;
}

bool printableAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// LF, CR and CRLF line ends as CRLF.
QByteArray crlfLines(const QString &text)
{
    QByteArray bytes = gText::gTextLineFeeds(text).toUtf8();
    bytes.replace("\n", "\r\n");
    return bytes;
}

QByteArray dateHeader(const QDateTime &date)
{
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

struct Session
{
    const Transfer *transfer = nullptr;
    Control *control = nullptr;
    QByteArray upload;
    qsizetype sent = 0;
    QByteArray partial; // an incomplete reply line
    int replyCode = 0;
    QString replyText;
    Refused command = Refused::None; // the last command sent
    Refused refused = Refused::None; // the command the kept refusal answered
    QList<RecipientReply> recipients;
    qsizetype recipient = -1; // the recipient the last RCPT TO named
    QElapsedTimer clock;
    // The waits, in milliseconds of clock: since the command whose answer is awaited went out (-1:
    // none awaited), and since the whole message went out (-1: not yet).
    qint64 commandAt = -1;
    qint64 messageSentAt = -1;
    bool goAhead = false;         // the server asked for the message (354)
    bool messageAnswered = false; // and answered its end

    // The server has the whole message and its answer has not come yet.
    bool awaitingEndOfMessage() const { return messageSentAt >= 0 && !messageAnswered; }
};

size_t readBody(char *buffer, size_t size, size_t count, void *user)
{
    auto *session = static_cast<Session *>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype left = session->upload.size() - session->sent;
    const qsizetype n = std::min(room, left);
    std::copy_n(session->upload.constData() + session->sent, n, buffer);
    session->sent += n;
    // libcurl ends the message as soon as it has all of it: the server's wait starts then.
    if (session->sent == session->upload.size() && session->messageSentAt < 0)
        session->messageSentAt = session->clock.elapsed();
    return size_t(n);
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *session = static_cast<Session *>(user);
    if (session->control->cancel.load())
        return 1;
    // libcurl calls this about once a second, also while it waits for an answer.
    const Transfer &transfer = *session->transfer;
    const qint64 now = session->clock.elapsed();
    const bool late = session->awaitingEndOfMessage()
                          ? now - session->messageSentAt > transfer.endOfDataMs
                          : now > transfer.sessionMs ||
                                (session->commandAt >= 0 && now - session->commandAt > transfer.connectMs);
    return late ? 1 : 0;
}

// The socket callbacks get the connection's state, which lives as long as its sockets: libcurl
// keeps the close callback of the transfer that opened a connection.
int socketOpened(void *user, curl_socket_t fd, curlsocktype)
{
    auto *state = static_cast<Connection::State *>(user);
    const std::lock_guard<std::mutex> guard(state->lock);
    state->sockets.push_back(int(fd));
    if (state->current)
        state->current->socketOpened(int(fd));
    return CURL_SOCKOPT_OK;
}

int socketClose(void *user, curl_socket_t fd)
{
    // Forgotten before it is closed, so an abort never shuts down a reused descriptor.
    auto *state = static_cast<Connection::State *>(user);
    {
        const std::lock_guard<std::mutex> guard(state->lock);
        std::erase(state->sockets, int(fd));
        if (state->current)
            state->current->socketClosing(int(fd));
    }
    return SocketDescriptors::close(fd);
}

// The text of a reply line as a window may show it: UTF-8, at most 512 characters.
QString replyTextOf(const QByteArray &line)
{
    return gText::gTextShownFromOutside(QString::fromUtf8(line.mid(4)), 512);
}

// Keeps only what the server said: the last complete reply line's code and text. What the
// client sends (AUTH among it) is looked at for the stage and never kept.
int debugLine(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *session = static_cast<Session *>(user);
    if (type == CURLINFO_HEADER_OUT) {
        session->commandAt = session->clock.elapsed();
        const QByteArray head = QByteArray::fromRawData(data, qsizetype(std::min<size_t>(size, 9))).toUpper();
        // Login continuation lines are Base64 without blanks: they never look like MAIL FROM or RCPT TO.
        if (head.startsWith("AUTH")) {
            session->control->stage = int(Stage::Authenticating);
            session->command = Refused::Login;
        } else if (head.startsWith("MAIL FROM")) {
            session->control->stage = int(Stage::Sending);
            session->command = Refused::Sender;
        } else if (head.startsWith("RCPT TO")) {
            // libcurl names the recipients one at a time, in their order, each after the answer
            // to the one before.
            session->command = Refused::Recipient;
            ++session->recipient;
        } else if (head.startsWith("DATA") && session->command == Refused::Recipient) {
            session->command = Refused::Message;
        } else if (head.startsWith("QUIT") && session->command == Refused::Recipient) {
            // The session ends after a refused recipient: its answer is no recipient's.
            session->command = Refused::None;
        }
        return 0;
    }
    if (type != CURLINFO_HEADER_IN)
        return 0;
    session->partial.append(data, qsizetype(size));
    if (session->partial.size() > 4096)
        session->partial = session->partial.right(4096);
    qsizetype end;
    while ((end = session->partial.indexOf('\n')) >= 0) {
        const QByteArray line = session->partial.left(end).trimmed();
        session->partial.remove(0, end + 1);
        if (line.size() >= 3 &&
            std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; })) {
            const int code = line.left(3).toInt();
            // The last line of a reply ("250 OK", not "250-SIZE"): the awaited answer has come.
            if (line.size() == 3 || line.at(3) == ' ') {
                session->commandAt = -1;
                if (session->command == Refused::Message && session->goAhead)
                    session->messageAnswered = true;
                else if (session->command == Refused::Message && code == 354)
                    session->goAhead = true;
            }
            // The answer to a recipient is that recipient's alone.
            if (session->command == Refused::Recipient) {
                if (session->recipient >= 0 && session->recipient < session->recipients.size())
                    session->recipients[session->recipient] = {code, replyTextOf(line)};
                continue;
            }
            // A refusal is kept over the replies that follow it (the QUIT's among them).
            if (code >= 400 || session->replyCode < 400) {
                if (code >= 400 && session->replyCode < 400)
                    session->refused = session->command;
                session->replyCode = code;
                session->replyText = replyTextOf(line);
            }
        }
    }
    return 0;
}

} // namespace

bool Result::loginRefused() const
{
    return !ok && !cancelled && (curlCode == CURLE_LOGIN_DENIED || refused == Refused::Login);
}

void Control::abort()
{
    cancel = true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (int fd : m_sockets)
        SocketDescriptors::shutdown(fd);
}

void Control::socketOpened(int fd)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sockets.push_back(fd);
    if (cancel.load())
        SocketDescriptors::shutdown(fd);
}

void Control::socketClosing(int fd)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_sockets, fd);
}

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray headerValue(const QString &text)
{
    const QString safe = headerSafe(text);
    if (printableAscii(safe))
        return safe.toLatin1();
    // Encoded words of at most 45 bytes each (60 in Base64), never splitting a character.
    QByteArray out;
    const QByteArray utf8 = safe.toUtf8();
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + 45, utf8.size());
        while (end < utf8.size() && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QString newMessageId()
{
    QString host = QSysInfo::machineHostName();
    host = headerSafe(host).remove(QLatin1Char('@')).remove(QLatin1Char('>')).remove(QLatin1Char('<'));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + host;
}

QByteArray build(const Message &message)
{
    QByteArray out;
    out += "From: " + headerValue(message.from) + "\r\n";
    out += "To: " + headerValue(message.to) + "\r\n";
    out += "Subject: " + headerValue(message.subject) + "\r\n";
    out += "Date: " + dateHeader(message.date) + "\r\n";
    out += "Message-ID: <" + headerValue(message.messageId) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += QByteArray("Content-Transfer-Encoding: ") + (message.base64 ? "base64" : "8bit") + "\r\n";
    out += "X-Mailer: Quillet\r\n";
    out += "\r\n";
    const QByteArray body = crlfLines(message.text);
    if (message.base64) {
        const QByteArray encoded = body.toBase64();
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            out += encoded.mid(i, 76) + "\r\n";
    } else {
        out += body;
        if (!body.endsWith("\r\n"))
            out += "\r\n";
    }
    return out;
}

Result run(const Transfer &transfer, const std::shared_ptr<Control> &control)
{
    globalInit();
    Result result;
    const std::shared_ptr<Connection> connection =
        transfer.connection ? transfer.connection : std::make_shared<Connection>();
    Connection::State &state = *connection->d;
    const std::lock_guard<std::mutex> use(state.use);
    if (!state.curl)
        state.curl = curl_easy_init();
    CURL *curl = state.curl;
    if (!curl) {
        result.error = QStringLiteral("The mail transfer could not be set up.");
        return result;
    }
    // Options start afresh for every transfer; the kept connection stays in the handle.
    curl_easy_reset(curl);
    Session session;
    session.transfer = &transfer;
    session.control = control.get();
    session.upload = transfer.message;
    session.recipients.resize(transfer.to.size());
    session.clock.start();

    const QString host = transfer.host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + transfer.host + QLatin1Char(']')
                             : transfer.host;
    const QByteArray url =
        QStringLiteral("%1://%2:%3")
            .arg(transfer.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
            .arg(transfer.port)
            .toUtf8();
    const QByteArray from = '<' + transfer.from.toUtf8() + '>';
    curl_slist *recipients = nullptr;
    for (const QString &address : transfer.to) {
        const QByteArray to = '<' + address.toUtf8() + '>';
        recipients = curl_slist_append(recipients, to.constData());
    }
    const QByteArray user = transfer.user.toUtf8();
    const QByteArray password = transfer.password.toUtf8();
    const QByteArray caFile = transfer.caFile.toLocal8Bit();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    // A refused recipient does not end the transaction for the others (and so neither the session:
    // libcurl closes the connection of a transfer that fails, and the next one would log in again).
#if LIBCURL_VERSION_NUM >= 0x080200
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT_ALLOWFAILS, transfer.to.size() > 1 ? 1L : 0L);
#else
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT_ALLLOWFAILS, transfer.to.size() > 1 ? 1L : 0L);
#endif
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &session);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(session.upload.size()));
    // Without a login the session may stay plain, but only where the server offers no STARTTLS.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(transfer.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!transfer.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    if (!transfer.caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // The connection, greeting and login within connectMs; each later answer within connectMs too,
    // but the answer to the end of the message within endOfDataMs (the progress function keeps
    // those, so libcurl's own limits are the longest waits).
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(transfer.connectMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long(std::max(1, (std::max(transfer.connectMs, transfer.endOfDataMs) + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(transfer.sessionMs) + long(transfer.endOfDataMs));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &session);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, socketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &state);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, socketClose);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &state);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session);

    state.attach(control.get());
    const CURLcode code = curl_easy_perform(curl);
    state.detach();
    // Nothing of this transfer may be called when the kept connection closes later; its QUIT waits
    // a second at most.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 1L);
    curl_slist_free_all(recipients);

    result.curlCode = int(code);
    result.replyCode = session.replyCode;
    result.replyText = session.replyText;
    result.refused = session.replyCode >= 400 ? session.refused : Refused::None;
    result.recipients = session.recipients;
    if (code == CURLE_OK) {
        result.ok = true;
        control->stage = int(Stage::Completed);
    } else if (control->cancel.load()) {
        // Stopped by the progress function or by the connection's shutdown.
        result.cancelled = true;
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    } else {
        result.error = QString::fromUtf8(curl_easy_strerror(code));
    }
    // Only a wait that ran out: a server that closes instead of answering did not take the message.
    result.unconfirmed = !result.ok && !result.cancelled && session.awaitingEndOfMessage() &&
                         (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT);
    return result;
}

} // namespace SendMail

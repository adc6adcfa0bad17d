// A mail server's replies as the sending side reads them: a server on loopback answers one message
// for one to four recipients with the input's bytes, all of them at once, and then closes its
// sending side (so nothing is ever waited for); libcurl's reading of the replies, the program's own
// (the last reply, the refusal kept, each recipient's answer, the end of the message) and the
// recipients' deliveries, which read the transfer's result as the send window hears it. The first
// byte chooses the recipients (bits 0 and 1), a login (bit 2) and an encrypted session (bit 3).
#include "FuzzSupport.h"

#include "send/SendMail.h"
#include "send/cSmtpDelivery.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("Fuzz-Pass-7");

struct Peer
{
    QTcpServer server;
    QByteArray replies; // what the next connection is answered
    QByteArray message; // the one message sent
};

Peer &peer()
{
    static Peer p;
    return p;
}

// Everything at once, then the end of the connection's sending side: the client reads the
// replies it asks for from what came, and the end where they run out. What it sends is dropped.
void answer(QTcpSocket *socket)
{
    const auto endSending = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, endSending);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (peer().replies.isEmpty())
        endSending();
    else
        socket->write(peer().replies);
}

// What a window shows of a text: whole characters, and no control character a server's reply
// could slip into it.
bool showable(const QString &text)
{
    if (!text.isValidUtf16())
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

void fuzzSetup()
{
    Peer &p = peer();
    if (!p.server.listen(QHostAddress::LocalHost, 0))
        std::abort();
    QObject::connect(&p.server, &QTcpServer::newConnection, &p.server, [] {
        while (QTcpSocket *socket = peer().server.nextPendingConnection())
            answer(socket);
    });
    SendMail::Message message;
    message.from = QStringLiteral("me@example.org");
    message.to = QStringLiteral("you@example.org");
    message.subject = QStringLiteral("A note");
    message.text = QStringLiteral("The note's text.\nA second line.");
    message.date = QDateTime::fromSecsSinceEpoch(1700000000);
    message.messageId = QStringLiteral("fuzz@example.org");
    p.message = SendMail::build(message);
}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const auto flags = static_cast<unsigned char>(input.at(0));
    peer().replies = input.mid(1);
    SendMail::Transfer transfer;
    transfer.host = QStringLiteral("127.0.0.1");
    transfer.port = peer().server.serverPort();
    transfer.requireTls = (flags & 8) != 0;
    if (flags & 4) {
        transfer.user = QStringLiteral("fuzz");
        transfer.password = kPassword;
    }
    transfer.from = QStringLiteral("me@example.org");
    const qsizetype count = 1 + (flags & 3);
    for (qsizetype i = 0; i < count; ++i)
        transfer.to << QStringLiteral("r%1@example.org").arg(i);
    transfer.message = peer().message;

    // As the send run makes them: one transfer that the message's recipients share.
    const std::shared_ptr<cSmtpDelivery::Shared> shared = cSmtpDelivery::share(transfer);
    std::vector<std::unique_ptr<cSmtpDelivery>> deliveries;
    std::vector<int> ends(size_t(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        deliveries.push_back(std::make_unique<cSmtpDelivery>(shared, i, false));
        QObject::connect(deliveries.back().get(), &cDelivery::finished, [&ends, i] { ++ends[size_t(i)]; });
    }
    QSignalSpy ended(deliveries.front().get(), &cDelivery::finished);
    for (const std::unique_ptr<cSmtpDelivery> &delivery : deliveries)
        delivery->start();
    // Longer than libFuzzer's own limit, which names an input that keeps a transfer waiting.
    if (ended.isEmpty())
        ended.wait(60000);

    const SendMail::Result &result = *shared->result;
    if (result.recipients.size() != count)
        std::abort(); // one answer per address, in their order
    if (result.ok && result.unconfirmed)
        std::abort();
    const bool passwordSent = input.contains(kPassword.toUtf8());
    bool someoneHasIt = false;
    for (qsizetype i = 0; i < count; ++i) {
        const SendOutcome &outcome = deliveries[size_t(i)]->outcome();
        if (ends[size_t(i)] != 1)
            std::abort(); // every recipient's delivery ends, once
        if (outcome.kind == SendOutcome::Cancelled)
            std::abort(); // nobody cancelled
        if (outcome.kind == SendOutcome::Ok && !result.ok)
            std::abort(); // delivered only when the server took the message
        if (outcome.kind == SendOutcome::Pending && !result.unconfirmed)
            std::abort();
        someoneHasIt = someoneHasIt || outcome.kind == SendOutcome::Ok;
        for (const QString &text : {outcome.message, outcome.explanation}) {
            if (!showable(text))
                std::abort();
            if (!passwordSent && text.contains(kPassword))
                std::abort(); // the login's password is never shown
        }
    }
    // The server took the message for a recipient it accepted: told as not sent to everyone, it
    // would be sent again.
    if (result.ok && !someoneHasIt)
        std::abort();
}

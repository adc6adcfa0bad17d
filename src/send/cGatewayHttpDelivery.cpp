/*
 * Sends one prepared form to the SMS gateway and turns the reply into an outcome. begin() checks
 * the address and looks up the host, post() opens the TLS connection and writes the request once
 * it is encrypted, read() gathers the reply, and closed() judges it when the connection has ended.
 * One deadline timer runs beside this. Failures may come from several signals, so each path first
 * asks isFinished(), and the delivery is ended before the socket is aborted.
 */
#include "send/cGatewayHttpDelivery.h"

#include "send/SendConfig.h"
#include "send/SendGateway.h"
#include "send/cDelivery_p.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>

using cDeliveryDetail::whereText;
using gApp::loc;

cGatewayHttpDelivery::cGatewayHttpDelivery(const QByteArray &form) : cDelivery(Mode::Transfer), m_form(form)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
            [this] { abortWith(loc(QStringLiteral("The SMS gateway did not answer in time."))); });
}

void cGatewayHttpDelivery::begin()
{
    const SendConfig &config = SendConfigs::current();
    const QString host = config.gatewayHost();
    const QString d4 =
        loc(QStringLiteral("A connection to https://") + host + QStringLiteral(" could not be made."));
    // The form carries the gateway password: only ever over a checked TLS connection.
    if (QUrl(config.gatewayBaseUrl).scheme() != QLatin1String("https") || host.isEmpty()) {
        fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Connection error")), d4);
        return;
    }
    gInternet::gNetworkCheckDNS(host, this, [this, d4](bool found) {
        // The lookup answers later, and cancel() may have come in between; without this test a
        // cancelled SMS would still go out.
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
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // These certificates are added to the default authorities and do not replace them.
    if (!config.caFile.isEmpty())
        ssl.addCaCertificates(config.caFile);
    m_socket->setSslConfiguration(ssl);
    connect(m_socket, &QSslSocket::encrypted, this, [this, url] {
        // The closing slash goes because the fixed part begins with one: a base path of "/api/"
        // gives "/api/xml/xml", not "/api//xml/xml".
        QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
        if (path.endsWith('/'))
            path.chop(1);
        // In HTTP/1.0 the server's close ends the reply, which is why closed() does the judging
        // and no Content-Length is read.
        QByteArray request = "POST " + path + "/xml/xml HTTP/1.0\r\n";
        request += "Host: " + url.host(QUrl::FullyEncoded).toUtf8();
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
        // The first error is kept, as later ones may only follow from it; closed() shows it when
        // no HTTP answer came.
        if (m_socketError.isEmpty())
            m_socketError = m_socket->errorString();
        // A connection that was never made sends no disconnected(): end now, not at the deadline.
        QTimer::singleShot(0, this, [this] {
            if (!isFinished() && m_socket->state() == QAbstractSocket::UnconnectedState)
                closed();
        });
    });
    connect(m_socket, &QSslSocket::disconnected, this, &cGatewayHttpDelivery::closed);
    // Started once and not renewed by arriving data, so it bounds connecting, handshake, sending
    // and reply together. The host lookup before it is not counted.
    m_deadline.start(config.httpMs);
    m_socket->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

void cGatewayHttpDelivery::read()
{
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
    // Must come before abort(), which can emit disconnected() and so run closed(); that call has
    // to find the delivery finished, or it would report an outcome of its own.
    fail(QStringLiteral("HTTP, ") + loc(QStringLiteral("Error")),
         loc(QStringLiteral("Errormessage")) + QLatin1Char(' ') + text);
    m_deadline.stop();
    if (m_socket)
        m_socket->abort();
}

void cGatewayHttpDelivery::closed()
{
    if (isFinished())
        return;
    m_deadline.stop();
    // Bytes may still wait in the socket when it closes. read() can itself end the delivery over
    // the length, hence the second isFinished() test.
    if (m_socket->bytesAvailable() > 0)
        read();
    if (isFinished())
        return;
    const qsizetype headerEnd = m_reply.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = m_reply.left(m_reply.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 200 OK" splits into three parts, of which the second gives 200. A reply without
    // the blank line after its headers, or with a status that is no number, gives 0 and counts as
    // no answer.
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
    // read() bounds headers and body together, so short headers leave room for a body over the
    // limit: with a limit of 1000, 100 bytes of headers and 2000 of body pass there and are
    // refused here.
    if (body.size() > SendConfigs::current().httpReplyLimit) {
        fail(failed, because + loc(QStringLiteral("The answer of the SMS gateway was too long.")));
        return;
    }
    const SendGateway::Reply answer = SendGateway::read(status, body);
    // The order matters: a confirmed SMS wins, then the gateway's own fault text, and only then
    // does the HTTP status choose the message.
    if (answer.sent) {
        succeed();
        return;
    }
    if (!answer.fault.isEmpty()) {
        // The gateway's own refusal ("001, Authentication failed"): its code and text, not the
        // HTTP status that carried it.
        const QString code = answer.fault.section(QLatin1Char(','), 0, 0).trimmed();
        // "001, Authentication failed" gives the code "001", which joins the title; "Error, no
        // credit" gives letters, so the title stays without a code. The empty test is needed
        // because all_of() is true for an empty text.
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
    // Any other status without a fault text is explained by the reply's own status line.
    fail(failed, because + QString::fromLatin1(m_reply.left(m_reply.indexOf("\r\n"))));
}

void cGatewayHttpDelivery::cancel()
{
    // Ends the delivery first, so that a closed() set off by abort() returns at once. The socket
    // is still null when cancelling comes before post().
    cDelivery::cancel();
    m_deadline.stop();
    if (m_socket)
        m_socket->abort();
}

QString cGatewayHttpDelivery::stage() const
{
    if (!m_socket || !m_socket->isEncrypted())
        return QStringLiteral("Connecting");
    return m_sending ? QStringLiteral("Sending") : QStringLiteral("Connecting");
}

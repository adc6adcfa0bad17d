/*
 * Downloads a user list over TCP and publishes it in SendSources as it arrives. start() sets off
 * the time limit and the connection, read() cuts the bytes into lines, and the end mark, an error
 * or a limit leads to end(), which emits finished() once. The state is never reset, so an object
 * serves one fetch.
 */
#include "send/cSubServerUserlistFetch.h"

#include "app/gApp.h"
#include "send/SendSources.h"

#include <QTcpSocket>
#include <QTimer>

cSubServerUserlistFetch::cSubServerUserlistFetch(QObject *parent) : QObject(parent)
{
    m_socket = new QTcpSocket(this);
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    m_limit->setInterval(kTimeLimitMs);
    connect(m_limit, &QTimer::timeout, this, [this] { end(false); });
    connect(m_socket, &QTcpSocket::connected, this, [] { SendSources::setUserlist({}); });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        gApp::gAppGuard(QStringLiteral("cSubServerUserlistFetch/E/DataAvailable"), [this] { read(); });
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] { end(false); });
}

cSubServerUserlistFetch::~cSubServerUserlistFetch() = default;

void cSubServerUserlistFetch::start(const QString &address, int port, QTimer *refresher)
{
    Refresher = refresher;
    m_limit->start();
    m_socket->connectToHost(address, quint16(port));
}

void cSubServerUserlistFetch::read()
{
    if (m_ended)
        return;
    const QByteArray data = m_socket->readAll();
    m_total += data.size();
    if (m_total > kMaxBytes) {
        gApp::gAppLogX(QStringLiteral("Sub-server user list: over 1 MiB, dropped"));
        SendSources::setUserlist({});
        end(false);
        return;
    }
    m_buffer += data;
    QStringList lines = SendSources::userlist();
    qsizetype cr;
    // Bytes after the last carriage return wait for the next read: Ann, CR, Bo adds Ann and keeps
    // Bo. Decoding whole lines keeps a UTF-8 character split between two reads intact.
    while ((cr = m_buffer.indexOf('\r')) >= 0) {
        lines.append(QString::fromUtf8(m_buffer.left(cr)));
        m_buffer.remove(0, cr + 1);
    }
    SendSources::setUserlist(lines);
    if (m_buffer == QByteArray(1, '\x01')) {
        if (Refresher)
            Refresher->setInterval(200);
        end(true);
    }
}

void cSubServerUserlistFetch::end(bool complete)
{
    if (m_ended)
        return;
    // Set before abort(), so a signal raised by closing the socket cannot end the fetch a second
    // time.
    m_ended = true;
    m_limit->stop();
    m_socket->abort();
    emit finished(complete);
}

#pragma once

#include "../net/NetFixture.h"
#include "FixedInfoLoader.h"
#include "QuilletTest.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/gServer.h"
#include "send/cSendRun.h"
#include "send/wSendNote.h"
#include "shell/ConnectionPoints.h"
#include "shell/gBackgroundJob.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// What the send run tests share: the online server's address as the information loader would give
// it, a payload, a run driven to its end, and a server peer that stops answering at a chosen point.
namespace SendRun {

inline const QString kNoMoment = QStringLiteral("0000-00-00 00:00:00");

// The online server is at 127.0.0.1:port (0: no address known).
inline void useServerAt(int port)
{
    QuilletTest::useInfoLoaderAt(port);
}

// Fresh stores with the online account alice/1001, its client stopped and no server address known.
inline void startStores()
{
    NetFixture::startStores(QString());
    cPreferences &p = gPreferences::gPref();
    p.UserName = QStringLiteral("alice");
    p.NetworkID = QStringLiteral("1001");
    p.Password = QStringLiteral("pw");
    gServer::iServerQuit();
    useServerAt(0);
}

// Closes every send window and waits until all are gone; false when one stayed.
inline bool closeSendWindows()
{
    QList<QPointer<wSendNote>> open;
    for (wSendNote *w : wSendNote::openWindows())
        open << w;
    for (const QPointer<wSendNote> &w : open)
        w->close();
    return QuilletTest::waitFor([&] {
        for (const QPointer<wSendNote> &w : open)
            if (w)
                return false;
        return true;
    });
}

inline SendPayload payload(int channel, const QString &text)
{
    SendPayload p;
    p.channel = channel;
    p.text = text;
    p.options.category = QStringLiteral("Default");
    p.options.theme = QStringLiteral("Default");
    p.AlarmDateString = p.DeliveryDateString = p.DeliveryDateStringSMS = kNoMoment;
    return p;
}

struct RunResult
{
    bool ended = false;
    bool allOk = false;
    int reached = -1;
    int total = -1;
    int pending = -1;         // handed over, answered too late
    bool nothingLeft = false; // no recipient needs a second send
};

// Starts the run and waits for its end.
inline RunResult runToEnd(cSendRun *run, int timeoutMs = 30000)
{
    RunResult r;
    QObject::connect(run, &cSendRun::ended, run, [&r, run](bool allOk, int reached, int total) {
        r.ended = true;
        r.pending = run->pending();
        r.nothingLeft = run->nothingLeftToSend();
        r.allOk = allOk;
        r.reached = reached;
        r.total = total;
    });
    run->start();
    QuilletTest::waitFor([&r] { return r.ended; }, timeoutMs);
    return r;
}

// A server on loopback that takes connections and then goes quiet: it never answers the login, or
// it answers the login with "ok" and nothing after it. The frames it received are kept.
class QuietServer
{
public:
    explicit QuietServer(bool answerLogin) : m_answerLogin(answerLogin)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end;
                    while ((end = buffer->indexOf('\x03')) >= 0) {
                        const QByteArray frame = buffer->left(end).mid(1);
                        buffer->remove(0, end + 1);
                        m_frames << QString::fromUtf8(frame);
                        if (m_answerLogin && frame.startsWith("login"))
                            socket->write("\x02login:3.0=ok\x03");
                    }
                });
            }
        });
    }
    int port() const { return m_server.serverPort(); }
    // The frames received whose command word is word.
    QStringList frames(const QString &word) const
    {
        QStringList out;
        for (const QString &frame : m_frames)
            if (frame.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('='), 0, 0) == word)
                out << frame;
        return out;
    }

private:
    bool m_answerLogin;
    QTcpServer m_server;
    QStringList m_frames;
};

} // namespace SendRun

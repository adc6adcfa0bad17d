#include "send/cServerDelivery.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/ServerErrors.h"
#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "send/SendConfig.h"
#include "send/cDelivery_p.h"
#include "shell/gApp.h"

using cDeliveryDetail::whereText;
using gApp::loc;

namespace {

QString serverName(bool subServer)
{
    return subServer ? QStringLiteral("QuilletSubServer") : QStringLiteral("QuilletServer");
}

} // namespace

cServerDelivery::cServerDelivery(bool subServer, const QString &command, const QString &value)
    : cDelivery(Mode::Handover), m_subServer(subServer),
      m_engine(subServer ? gQLSSServer::gQLSServerEngine() : gServer::iServerEngine()), m_command(command),
      m_value(value)
{
    m_backstop.setSingleShot(true);
    connect(&m_backstop, &QTimer::timeout, this, [this] {
        // Ended first: the engine answers a cancelled ticket at once, and that answer is no refusal.
        if (m_written)
            answeredLate(serverName(m_subServer));
        else
            fail(loc(m_subServer ? QStringLiteral("QuilletSubServer error")
                                 : QStringLiteral("QuilletServer error")),
                 loc(m_subServer ? gQLSSServer::gQLSServerErrorText(ServerErrors::kTimeout)
                                 : gServer::iServerErrorText(ServerErrors::kTimeout)));
        if (m_engine && m_ticket)
            m_engine->cancel(m_ticket);
    });
}

void cServerDelivery::begin()
{
    const QString noNetwork = loc(
        m_subServer ? QStringLiteral("There is no valid network available to connect with QuilletSubServer.")
                    : QStringLiteral("There is no valid network available to connect with QuilletServer."));
    if (!m_engine) {
        fail(loc(QStringLiteral("Connection error")), noNetwork);
        return;
    }
    connect(m_engine, &cServerEngine::commandFinished, this, &cServerDelivery::answered);
    connect(m_engine, &cServerEngine::commandWritten, this, [this](qint64 ticket) {
        if (ticket == m_ticket)
            m_written = true;
    });
    if (m_subServer)
        m_where = whereText(m_engine->profile().address(), m_engine->profile().port());
    m_ticket = m_subServer ? gQLSSServer::gQLSServerCommandPut(m_command, m_value)
                           : gServer::iServerCommandPut(m_command, m_value);
    if (m_ticket == cServerEngine::kNotQueued) {
        fail(loc(QStringLiteral("Connection error")), noNetwork);
        return;
    }
    m_backstop.start(SendConfigs::current().serverBackstopMs);
}

void cServerDelivery::answered(qint64 ticket, bool ok, int code)
{
    if (ticket != m_ticket || isFinished())
        return;
    m_backstop.stop();
    if (ok) {
        succeed();
        return;
    }
    // Out, and then the connection or the wait for the answer failed: the server may have stored
    // it. An answer of the server's own (a refusal, with or without a code) says it did not.
    const bool transport = (code >= ServerErrors::kFirstSocketCode && code < ServerErrors::kSocketCodesEnd) ||
                           (code >= ServerErrors::kNoConnection && code <= ServerErrors::kLoginNotConfirmed);
    if (m_written && transport) {
        answeredLate(serverName(m_subServer));
        return;
    }
    // Reported unsent: it must never go out later.
    if (m_engine)
        m_engine->cancel(ticket);
    const QString text = code == 0     ? QStringLiteral("The server did not accept the request.")
                         : m_subServer ? gQLSSServer::gQLSServerErrorText(code)
                                       : gServer::iServerErrorText(code);
    QString explanation = loc(text);
    // The sub-server is one of the local network: which one, and where it was looked for.
    if (m_subServer && transport)
        explanation = gApp::fillIn(loc(QStringLiteral("The sub-server ^0 at ^1 could not be reached: ^2")),
                                   {gPreferences::gPref().SubServerName, m_where, explanation});
    fail(loc(m_subServer ? QStringLiteral("QuilletSubServer error") : QStringLiteral("QuilletServer error")),
         explanation);
}

void cServerDelivery::cancel()
{
    m_backstop.stop();
    const bool open = !isFinished();
    // Ended first: the engine answers a cancelled ticket at once, and that answer is no refusal.
    cDelivery::cancel();
    if (open && m_engine && m_ticket)
        m_engine->cancel(m_ticket);
}

QString cServerDelivery::stage() const
{
    if (!m_engine || !m_engine->hasRunner() || !m_engine->running())
        return QStringLiteral("Starting");
    if (!m_engine->connectorConnected())
        return QStringLiteral("Connecting");
    if (!m_engine->flag(cServerEngine::OKLogin))
        return QStringLiteral("Authenticating");
    return QStringLiteral("Sending");
}

/*
 * Keeps the answer to one ticket until the window's timer takes it up. onFinished() only stores
 * what the engine reports; onTimer() emits tick and then either restarts the single-shot timer or
 * clears the wait and emits answered(). cancel() ends a wait without an answer.
 */
#include "account/cTicketWait.h"

#include "common/gAppBase.h"
#include "net/ServerErrors.h"
#include "net/cServerEngine.h"

namespace {
int s_periodOverride = 0;
constexpr int kNotQueuedCode = ServerErrors::kNoConnection;
} // namespace

cTicketWait::cTicketWait(cServerEngine *engine, int periodMs, QObject *parent)
    : QObject(parent), m_engine(engine)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(period(periodMs));
    connect(&m_timer, &QTimer::timeout, this, [this] { onTimer(); });
    if (m_engine)
        connect(m_engine, &cServerEngine::commandFinished, this,
                [this](qint64 ticket, bool ok, int code) { onFinished(ticket, ok, code); });
}

cTicketWait::~cTicketWait() = default;

void cTicketWait::start(qint64 ticket)
{
    m_ticket = ticket;
    m_ticks = 0;
    // Ticket 0 counts as answered at once, with a failure code, yet the caller hears of it at the
    // first tick and not from inside start().
    m_have = ticket == 0;
    m_ok = false;
    m_code = ticket == 0 ? kNotQueuedCode : 0;
    m_timer.start();
}

void cTicketWait::cancel()
{
    m_timer.stop();
    if (m_ticket != 0 && !m_have && m_engine)
        m_engine->cancel(m_ticket);
    m_ticket = 0;
    m_have = false;
}

void cTicketWait::onFinished(qint64 ticket, bool ok, int code)
{
    // The engine reports all its tickets here; only the first answer to the awaited one is kept.
    if (ticket == 0 || ticket != m_ticket || m_have)
        return;
    m_have = true;
    m_ok = ok;
    m_code = code;
}

void cTicketWait::onTimer()
{
    ++m_ticks;
    emit tick(m_ticks);
    if (!m_have) {
        m_timer.start();
        return;
    }
    // Copied and cleared before the signal, so that waiting() is already false in a slot of
    // answered() and the slot may start the next wait.
    const bool ok = m_ok;
    const int code = m_code;
    const qint64 ticket = m_ticket;
    m_ticket = 0;
    m_have = false;
    // A failed request that went back to the queue must not go out later unawaited.
    if (!ok && ticket != 0 && m_engine)
        m_engine->cancel(ticket);
    emit answered(ok, code);
}

QString cTicketWait::failureText(int code)
{
    return code == 0 ? ServerErrors::notAcceptedText() : ServerErrors::text(code);
}

void cTicketWait::setPeriodOverride(int ms)
{
    s_periodOverride = ms;
}

int cTicketWait::period(int realMs)
{
    return s_periodOverride > 0 ? s_periodOverride : realMs;
}

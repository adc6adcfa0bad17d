#pragma once

#include <QObject>
#include <QTimer>

class cServerEngine;

// Waits for the answer to one queued server command. The answer (the client answers every ticket
// once) is taken up at the next tick of the window's own timer, so a window acts on it at the same
// pace as it polls; no tick count ends a wait.
class cTicketWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cTicketWait)

public:
    // periodMs: the window's polling period (tests shorten every period with setPeriodOverride).
    cTicketWait(cServerEngine *engine, int periodMs, QObject *parent);
    ~cTicketWait() override;

    // Starts waiting on the ticket; ticket 0 (nothing was queued) is answered "not queued" (2001).
    void start(qint64 ticket);
    // Stops waiting and cancels the ticket at the client: an unsent request leaves its queue, a
    // request already written runs on.
    void cancel();
    bool waiting() const { return m_ticket != 0 || m_timer.isActive(); }
    int ticks() const { return m_ticks; }
    qint64 ticket() const { return m_ticket; }

    // The text a failed answer shows: the client's text of the code, or for a refusal without a
    // code, that the server did not accept the request.
    static QString failureText(int code);

    // Tests: every window period becomes ms (0 restores the real periods).
    static void setPeriodOverride(int ms);
    static int period(int realMs);

signals:
    void tick(int count);
    void answered(bool ok, int code);

private:
    void onFinished(qint64 ticket, bool ok, int code);
    void onTimer();

    cServerEngine *m_engine;
    QTimer m_timer;
    qint64 m_ticket = 0;
    bool m_have = false;
    bool m_ok = false;
    int m_code = 0;
    int m_ticks = 0;
};

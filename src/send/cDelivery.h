#pragma once

#include "send/SendOutcome.h"

#include <QObject>
#include <QString>

#include <functional>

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

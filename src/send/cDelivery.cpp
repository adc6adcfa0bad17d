/*
 * Carries a delivery from start() to its single end. Success, failure, cancelling and a late
 * answer all pass through finish(), where the first outcome stands and later ones are dropped.
 */
#include "send/cDelivery.h"

#include "send/cDelivery_p.h"
#include "shell/gApp.h"

#include <QTimer>

void cDelivery::start()
{
    if (m_started)
        return;
    m_started = true;
    if (startDelayMs > 0)
        QTimer::singleShot(startDelayMs, this, [this] {
            // cancel() may have ended the delivery during the delay.
            if (!m_finished)
                begin();
        });
    else
        begin();
}

void cDelivery::cancel()
{
    finish({SendOutcome::Cancelled, {}, {}});
}

void cDelivery::answeredLate(const QString &taker)
{
    finish({SendOutcome::Pending, gApp::gAppLocalizeGet(QStringLiteral("Possibly still arriving")),
            gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                             "^0 took the note but did not confirm it in time. The recipient may "
                             "have it already, so it is not sent again.")),
                         {taker})});
}

void cDelivery::finish(SendOutcome outcome)
{
    if (m_finished)
        return;
    // Also set when a delivery is cancelled before its start, so a later start() does nothing.
    m_started = true;
    m_finished = true;
    m_outcome = std::move(outcome);
    // The outcome is stored first, so onSent and the receivers of finished() can already read it.
    if ((m_outcome.kind == SendOutcome::Ok || m_outcome.kind == SendOutcome::Pending) && onSent)
        onSent();
    emit finished();
}

// "host, port n", as every failure names the other side.
QString cDeliveryDetail::whereText(const QString &host, int port)
{
    return gApp::fillIn(gApp::loc(QStringLiteral("^0, port ^1")), {host, QString::number(port)});
}

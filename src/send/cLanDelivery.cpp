/*
 * Hands a note to a recipient on the local network, trying the recipient's rows one after another.
 * tryPeer() checks the address of the current row, handOver() waits for the own service to be
 * registered and gives the note to gBonjour, and ended() receives the result. Only a row that
 * could not be reached leads on to the next, through notReached(); other failures end the
 * delivery. m_at marks the current row and m_number the current send, and late answers are
 * recognised by comparing with them.
 */
#include "send/cLanDelivery.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "net/cBonjourEvents.h"
#include "net/gBonjour.h"
#include "send/SendConfig.h"
#include "send/cDelivery_p.h"
#include "send/cSendRun.h"
#include "shell/gApp.h"
#include "shell/gInternet.h"

#include <algorithm>

using cDeliveryDetail::whereText;
using gApp::loc;

namespace {

// The name a recipient row shows.
QString nameOf(const cAddressee &peer)
{
    return peer.Name().isEmpty() ? peer.User() : peer.Name();
}

// A peer that could not be reached, named with the address tried.
QString notFoundText(const cAddressee &peer)
{
    return gApp::fillIn(
        loc(QStringLiteral("^0 could not be reached at ^1: Quillet may not be running there, or the "
                           "computer is no longer on your network.")),
        {nameOf(peer), whereText(peer.IPNumber(), peer.IPPort())});
}

} // namespace

cLanDelivery::cLanDelivery(const SendPayload &payload, QList<cAddressee> peers)
    : cDelivery(Mode::Handover), m_payload(payload), m_peers(std::move(peers))
{
    // The blank row has no address, so tryPeer() passes over it; without further rows the delivery
    // ends in a failure that names 0.0.0.0.
    if (m_peers.isEmpty())
        m_peers.append(cAddressee());
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &cLanDelivery::handOver);
}

void cLanDelivery::addPeers(const QList<cAddressee> &peers)
{
    // Once started, the rows stay as they are.
    if (started())
        return;
    for (const cAddressee &row : peers) {
        const bool listed = std::any_of(m_peers.cbegin(), m_peers.cend(), [&row](const cAddressee &held) {
            // Address and port together make a row the same, whatever its name: one address with
            // ports 5000 and 5001 gives two rows.
            return held.IPNumber() == row.IPNumber() && held.IPPort() == row.IPPort();
        });
        if (!listed)
            m_peers.append(row);
    }
}

void cLanDelivery::begin()
{
    m_at = 0;
    tryPeer();
}

void cLanDelivery::notReached(const QString &message, const QString &explanation)
{
    if (m_at + 1 < m_peers.size()) {
        ++m_at;
        // Clears the previous row's number, so a late result or timeout for it no longer matches
        // while the next row is prepared.
        m_number = 0;
        tryPeer();
        return;
    }
    fail(message, explanation);
}

void cLanDelivery::tryPeer()
{
    const int port = peer().IPPort();
    // Ports 1 to 64999 are taken; 0, which fromInfo() gives for a missing port, and 65000 upwards
    // count as unreachable.
    if (peer().IPNumber().isEmpty() || port <= 0 || port >= 65000) {
        notReached(
            loc(QStringLiteral("Connection error")),
            gApp::fillIn(
                loc(QStringLiteral(
                    "There is no valid network available to connect with Quillet user on ipaddress ^0")),
                {peer().IPNumber().isEmpty() ? QStringLiteral("0.0.0.0") : peer().IPNumber()}));
        return;
    }
    // The lookup answers later, so the row it was asked for is kept; an answer for a row already
    // left behind is dropped.
    const qsizetype at = m_at;
    gInternet::gNetworkCheckDNS(peer().IPNumber(), this, [this, at](bool found) {
        if (isFinished() || at != m_at)
            return;
        if (!found) {
            notReached(
                loc(QStringLiteral("Connection error")),
                gApp::fillIn(
                    loc(QStringLiteral(
                        "There is no valid network available to connect with Quillet user on ipaddress ^0")),
                    {peer().IPNumber()}));
            return;
        }
        m_waited.start();
        m_timer.start();
        // Called at once, so a registered service need not wait for the first tick. Otherwise the
        // timer calls it again every 100 ms until registration or the time limit.
        handOver();
    });
}

void cLanDelivery::handOver()
{
    if (isFinished()) {
        m_timer.stop();
        return;
    }
    if (!gBonjour::hasRegistration()) {
        if (m_waited.elapsed() > SendConfigs::current().lanRegistrationMs) {
            m_timer.stop();
            fail(loc(QStringLiteral("Connecting failed")),
                 loc(QStringLiteral(
                     "The local network service is not registered, so nothing could be sent.")));
        }
        return;
    }
    m_timer.stop();
    // handOver() gets here once for each row tried; without the unique connection a second row
    // would have ended() called twice per result.
    connect(gBonjour::events(), &cBonjourEvents::deliveryEnded, this, &cLanDelivery::ended,
            Qt::UniqueConnection);
    const cPreferences &pref = gPreferences::gPref();
    m_number = gBonjour::gBonjourSend(
        peer().IPNumber(), peer().IPPort(), pref.BonjourName, m_payload.options.category, QString(),
        cSendRun::noteText(m_payload.text), m_payload.options.theme, QString(), m_payload.AlarmDateString);
    if (m_number == 0) {
        fail(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
        return;
    }
    cSendRun::markLastSendMethod(peer().User(), 1);
    // The number is held by value, so the timeout of an earlier send does nothing to a later one:
    // if row one had number 7 and row two has 8, the first timer finds 7 unequal to 8.
    QTimer::singleShot(SendConfigs::current().lanAnswerMs, this, [this, number = m_number] {
        if (!isFinished() && number == m_number)
            fail(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
    });
}

void cLanDelivery::ended(quint32 number, qint32 result)
{
    // The signal comes from a shared object and may tell of another delivery's send, so only the
    // own number counts.
    if (number != m_number || isFinished())
        return;
    if (result == gBonjour::kDeliveryAccepted) {
        succeed();
        return;
    }
    // The peer took the connection and the note, then gave no answer (paused, or gone mid-answer).
    if (result == gBonjour::kDeliveryNoAnswer) {
        answeredLate(nameOf(peer()));
        return;
    }
    if (result == gBonjour::kDeliveryRefused) {
        fail(loc(QStringLiteral("Connecting failed")),
             gApp::fillIn(
                 loc(QStringLiteral("^0 has put you on the blacklist and does not accept notes from you.")),
                 {nameOf(peer())}));
        return;
    }
    // No connection could be made: nothing went out, so another row of the recipient may be tried.
    notReached(loc(QStringLiteral("Connecting failed")), notFoundText(peer()));
}

void cLanDelivery::cancel()
{
    // Stops the wait for registration. A note already given to gBonjour is not called back here;
    // its result is ignored by ended().
    m_timer.stop();
    cDelivery::cancel();
}

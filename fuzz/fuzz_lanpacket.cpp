// A request from another computer on the local network, as its connection delivers it in pieces:
// the receiver's own framing and limits, then its command (the packet's XML, the sender, the
// receive rules, the note stored, placed and written, the answer). New senders accept the theme
// their note brings, so a packed theme is unpacked; "Sales" is blacklisted, so every sender's name
// is held against it. The first byte chooses the size of the pieces.
#include "FuzzSupport.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/cBonjourReceiver.h"
#include "net/gBonjour.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>

namespace {

void blacklistSales()
{
    if (gContacts::ContactsIsANewUser(QStringLiteral("Sales")))
        gContacts::ContactsAdd(QStringLiteral("Sales"), true, QStringLiteral("Sales"), {}, {}, {}, {}, {},
                               false, 0, false, false, {});
}

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes();
    // The new-sender default that takes the sender's theme.
    gPreferences::gPref().DefaultTheme = QStringLiteral("@");
    // The cap within reach of the fuzzer's inputs.
    gBonjour::limits().maxRequestBytes = 3000;
    blacklistSales();
}

void fuzzOne(const QByteArray &input)
{
    if (Fuzz::restartNotesNowAndThen()) {
        gPreferences::gPref().DefaultTheme = QStringLiteral("@");
        blacklistSales();
    }
    if (input.isEmpty())
        return;
    const qsizetype piece = 1 + (static_cast<unsigned char>(input.at(0)) % 64);
    const QByteArray stream = input.mid(1);
    // A connection that never was: the answer goes nowhere, and the receiver closes after it.
    QPointer<cBonjourReceiver> receiver(new cBonjourReceiver(new QTcpSocket, nullptr));
    QSignalSpy gone(receiver.data(), &cBonjourReceiver::gone);
    for (qsizetype at = 0; at < stream.size() && gone.isEmpty(); at += piece)
        receiver->DataReceived(stream.mid(at, piece));
    // A stored note is answered once the notes file is written, a few milliseconds later; a
    // receiver that still waits for its request is not waited for.
    if (gone.isEmpty() && receiver && !receiver->evictable())
        gone.wait(5000);
    if (gone.isEmpty() && receiver)
        receiver->drop(cBonjourReceiver::Closed::PeerClosed);
}

// The answer of another computer on the local network to a note sent to it, as the connection
// delivers it in pieces: the sender's own reading of it. Only the whole accept or refusal answer
// (letter case ignored) ends a send as accepted or refused; anything longer than the refusal ends
// it unanswered at once, and less is held until more comes. The first byte chooses the size of the
// pieces.
#include "FuzzSupport.h"

#include "net/cBonjourSender.h"
#include "net/gBonjour.h"

#include <cstdlib>

namespace {

// The two answers the protocol has.
const QByteArray kAccept = QByteArrayLiteral("<root><result>ok</result></root>");
const QByteArray kRefuse = QByteArrayLiteral("<root><result>blacklist</result></root>");

bool same(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes(); // the theme store the note's packet is made from
}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const qsizetype piece = 1 + (static_cast<unsigned char>(input.at(0)) % 64);
    const QByteArray stream = input.mid(1);
    // A send that never connected: what it reads comes from here, and nothing leaves it.
    auto *sender = new cBonjourSender(nullptr, 7, QStringLiteral("Me"), QStringLiteral("Default"), QString(),
                                      QStringLiteral("a note"), QStringLiteral("Default"),
                                      QStringLiteral("0000-00-00 00:00:00"));
    int ends = 0;
    qint32 result = -1;
    // Heard as the communicator hears it: by another object (the sender lets go of its own).
    QObject listener;
    QObject::connect(sender, &cBonjourSender::finished, &listener, [&](quint32 number, qint32 value) {
        if (number != 7)
            std::abort();
        ++ends;
        result = value;
    });
    for (qsizetype at = 0; at < stream.size() && !sender->ended(); at += piece)
        sender->DataReceived(stream.mid(at, piece));
    const QByteArray &held = sender->BufferReceived;
    if (ends > 1 || sender->ended() != (ends == 1))
        std::abort(); // a send ends once, and says so
    if (!sender->ended()) {
        if (held.size() > kRefuse.size())
            std::abort(); // more than any answer held, still waiting for more
    } else if (result == gBonjour::kDeliveryAccepted) {
        if (!same(held, kAccept))
            std::abort(); // accepted on something else than the accept answer
    } else if (result == gBonjour::kDeliveryRefused) {
        if (!same(held, kRefuse))
            std::abort();
    } else if (result != gBonjour::kDeliveryNoAnswer || held.size() <= kRefuse.size()) {
        std::abort(); // given up before the bytes could no longer become an answer
    }
    delete sender;
}

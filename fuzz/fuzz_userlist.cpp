// The chosen sub-server's user list as it arrives from its port + 1, in pieces: the fetch's own
// framing (lines ended by CR, the end mark, the cap), then the send window's rows of the list.
// The first byte chooses the size of the pieces.
#include "FuzzSupport.h"

#include "contacts/stores/gContacts.h"
#include "net/cUserListRequest.h"
#include "net/gQLSS.h"
#include "send/gSendRows.h"

void fuzzSetup()
{
    gContacts::ContactsInit();
}

void fuzzOne(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const qsizetype piece = 1 + (static_cast<unsigned char>(input.at(0)) % 64);
    const QByteArray stream = input.mid(1);
    gQLSS::gQLSSBuildUserlistClean();
    cUserListRequest request;
    for (qsizetype at = 0; at < stream.size() && !request.complete(); at += piece)
        request.DataReceived(stream.mid(at, piece));
    gSendRows::Own own;
    own.SubServerUserName = QStringLiteral("me");
    gSendRows::subServerRows(own, gQLSS::gQLSSUserlist(), gContacts::Contacts());
}

// The bytes a server sends, handed in pieces to the reader of the online server's client or of the
// sub-server's: cut into frames, each dispatched as the connection dispatches it (frames after a
// note batch wait until its import ends), note batches imported into the notes file. The first
// byte chooses the size of the pieces (its low six bits) and the client (its top bit set: the
// sub-server's).
#include "FuzzSupport.h"

#include "net/cServerEngine.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"

#include <QCoreApplication>

void fuzzSetup()
{
    Fuzz::startNotes();
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    if (input.isEmpty())
        return;
    const unsigned char control = static_cast<unsigned char>(input.at(0));
    const qsizetype piece = 1 + (control % 64);
    const QByteArray stream = input.mid(1);
    // A fresh client for every input, with the reply words of the server it speaks to.
    const bool subServer = control & 0x80;
    cServerEngine engine(subServer ? gQLSSServer::gQLSServerEngine()->profile()
                                   : gServer::iServerEngine()->profile());
    // Batches are imported one part per posted step; no event loop runs here, so the steps are
    // delivered by hand: one between pieces (an import under way while more arrives), then enough
    // for the rest (a record's frame takes more than eight bytes).
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        if (!engine.receive(stream.mid(at, piece)))
            break;
        QCoreApplication::sendPostedEvents(&engine);
    }
    for (qsizetype turn = 0; turn <= stream.size() / 8 + 1; ++turn)
        QCoreApplication::sendPostedEvents(&engine);
    engine.quit();
}

/*
 * Builds the default hooks, each a thin forwarder to gBonjour, gQLSS or cUserListRequest, and
 * keeps the one shared table that hooks() hands out and reset() refills.
 */
#include "send/SendSources.h"

#include "net/cUserListRequest.h"
#include "net/gBonjour.h"
#include "net/gQLSS.h"

namespace SendSources {

namespace {

Hooks defaults()
{
    Hooks h;
    h.BonjourUsers = [] {
        return gBonjour::BonjourUsers();
    };
    h.gBonjourBrowse = [] {
        gBonjour::gBonjourBrowse();
    };
    h.gBonjourOwnAddress = [] {
        return gBonjour::gBonjourOwnAddress();
    };
    h.gQLSSUserlist = [] {
        return gQLSS::gQLSSUserlist();
    };
    h.gQLSSUserlistLeftOut = [] {
        return gQLSS::gQLSSUserlistLeftOut();
    };
    h.gQLSSBuildUserlistClean = [] {
        gQLSS::gQLSSBuildUserlistClean();
    };
    h.gQLSSGetAddress = [] {
        return gQLSS::gQLSSGetAddress();
    };
    h.gQLSSGetPort = [] {
        return gQLSS::gQLSSGetPort();
    };
    h.userListRequest = [](const QString &address, int port, QTimer *refresher,
                           QObject *parent) -> QObject * {
        auto *request = new cUserListRequest(parent);
        // Set before start(), so the request already holds its refresher when the fetch begins.
        request->Refresher = refresher;
        request->start(address, quint16(port));
        return request;
    };
    return h;
}

} // namespace

Hooks &hooks()
{
    // Built on first use. Callers get a reference to this one object, and reset() assigns into it,
    // so references held earlier stay valid.
    static Hooks h = defaults();
    return h;
}

void reset()
{
    hooks() = defaults();
}

} // namespace SendSources

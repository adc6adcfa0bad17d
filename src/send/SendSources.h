#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QTimer;

// What the send window reads of the local-network and sub-server transports, in one small seam.
// By default the local network's peers and browse come from gBonjour, the sub-server's address,
// port and user list from gQLSS, and a user-list fetch is a cUserListRequest; tests may point a hook
// elsewhere (a peer on loopback) and put the defaults back with reset().
namespace SendSources {

struct Hooks
{
    // The peers found on the local network: nine "|"-separated fields per entry (name, type, domain,
    // address, port, -, -, computer name, "Y" when the peer takes notes).
    std::function<QStringList()> BonjourUsers;
    std::function<void()> gBonjourBrowse;
    // This computer's IPv4 address on the local network; empty when it has none.
    std::function<QString()> gBonjourOwnAddress;
    // The chosen sub-server's user list, one "display name,account" line per user.
    std::function<QStringList()> gQLSSUserlist;
    // How many users the sub-server listed past those the list keeps; 0 when it is whole.
    std::function<qint64()> gQLSSUserlistLeftOut;
    std::function<void()> gQLSSBuildUserlistClean;
    std::function<QString()> gQLSSGetAddress;
    std::function<int()> gQLSSGetPort;
    // Starts one fetch of the user list from address:port; when the whole list has arrived the fetch
    // sets the refresher's period to 200 ms. The returned object ends itself; the window drops the
    // previous one when it asks again.
    std::function<QObject *(const QString &address, int port, QTimer *refresher, QObject *parent)>
        userListRequest;
};

Hooks &hooks();
// Back to the defaults.
void reset();

} // namespace SendSources

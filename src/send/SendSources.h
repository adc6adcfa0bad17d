#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QTcpSocket;
class QTimer;

// What the send window reads of the local-network and sub-server transports, in one small seam.
// The local network's peers and browse come from gBonjour. Until the sub-server client is built,
// the defaults below stand in for it:
// - the sub-server's address from the shell's connection point ("0.0.0.0" while there is none) and
//   port 12330, and a user list kept here, fetched by cSubServerUserlistFetch.
namespace SendSources {

struct Hooks
{
    // The peers found on the local network: nine "|"-separated fields per entry (name, type, domain,
    // address, port, -, -, computer name, "Y" when the peer takes notes).
    std::function<QStringList()> BonjourUsers;
    std::function<void()> gBonjourBrowse;
    // The chosen sub-server's user list, one "display name,account" line per user.
    std::function<QStringList()> gQLSSUserlist;
    std::function<void()> gQLSSBuildUserlistClean;
    std::function<QString()> gQLSSGetAddress;
    std::function<int()> gQLSSGetPort;
    // Starts one fetch of the user list from address:port; when the whole list has arrived the fetch
    // sets the refresher's period to 200 ms. The returned object ends itself; the window drops the
    // previous one when it asks again.
    std::function<QObject *(const QString &address, int port, QTimer *refresher, QObject *parent)> userListRequest;
};

Hooks &hooks();
// Back to the stand-ins (tests, and a transport that stops).
void reset();

// The stand-in's user list.
QStringList userlist();
void setUserlist(const QStringList &lines);

} // namespace SendSources

#pragma once

#include "net/ServerErrors.h"

#include <QString>
#include <QStringList>

class cBonjourEvents;

// The local-network transport: publishes the user as a DNS-SD service, keeps the list of peers
// found, sends notes to peers over short TCP connections and receives theirs. Everything runs on
// the main thread, driven by the event loop; nothing here waits.
namespace gBonjour {

// Who asked for a registration (the log says which). A failure is shown once, and again only
// after a success in between, whoever asked.
enum class Cause
{
    Automatic,
    User
};

// Results of a delivery (deliveryEnded, BonjourError).
constexpr qint32 kDeliveryAccepted = 0;
constexpr qint32 kDeliveryRefused = 3; // the peer has the sender on its blacklist
// The failures share the server clients' codes.
constexpr qint32 kDeliveryNotFound = ServerErrors::kNoConnection; // no connection could be made
constexpr qint32 kDeliveryNoAnswer = ServerErrors::kTimeout;      // connected, but no valid answer in time

// The service's type, and the port every copy listens on.
QString serviceType(); // "_quillet._tcp."
constexpr quint16 kDefaultPort = 12300;

// ---- life cycle ----
void gBonjourInit();
void gBonjourRegister(Cause cause = Cause::Automatic);
void gBonjourUnregister();
// Prunes the peer list and browses again.
void gBonjourBrowse();
// Starts a resolve of a found instance unless one for that name is under way.
void gBonjourLookup(const QString &name, const QString &type, const QString &domain);
// Starts or drops the listener after the preference BonjourActive.
void gBonjourListen();

// Fills the shell's local-network connection points (start-up, scheduler, sleep and wake).
void gBonjourConnectPoints();

// ---- state read by the send window and the send dispatch ----
bool BonjourRegistered();
// True from the first registration attempt until gBonjourUnregister.
bool hasRegistration();
// The peer list: one entry per peer, nine fields joined by "|": own name, service type, domain,
// IPv4 address, port, two reserved fields, computer name, "Y" when the peer accepts notes.
const QStringList &BonjourUsers();
// Changes whenever the peer list changes (0 after init and unregister).
qint64 BonjourUpdateStamp();
// Result of the delivery handed over last (see kDelivery...); the send window may reset it.
qint32 BonjourError();
void setBonjourError(qint32 value);
// Progress text of a delivery; never set by this module (kept for the send window).
QString BonjourStatus();
// True while a listener is open.
bool listening();

// ---- sending ----
// Hands one note to the sender pool. Returns the delivery number (> 0), or 0 when nothing was
// handed over (not registered). The result arrives through events()->deliveryEnded(number, result)
// within the delivery deadline. The reserved argument is not used.
quint32 gBonjourSend(const QString &address, qint32 port, const QString &name, const QString &category,
                     const QString &priority, const QString &message, const QString &theme,
                     const QString &reserved, const QString &alarm);

// Signals of the module (deliveries ended, peer list changed).
cBonjourEvents *events();

// The machine's own address: the first IPv4 address that is not a loopback one, else empty.
QString gBonjourOwnAddress();

// ---- settings changed only by tests and the test peer ----
struct Limits
{
    quint16 port = kDefaultPort;
    qint64 maxRequestBytes = 1024 * 1024;
    int idleMs = 30000; // a connection silent this long is closed
    int perAddress = 5; // open connections from one address
    int total = 256;    // open connections in all
    qint64 maxBufferedBytes = 16 * 1024 * 1024;
    int deliveryDeadlineMs = 8000; // from the start of a delivery's connection to a result
    QString host;                  // the host the service is published on; empty: this machine
};
Limits &limits();

} // namespace gBonjour

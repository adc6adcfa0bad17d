#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;

// Sub-servers found on the local network (DNS-SD type "_quilletsubs._tcp"), the address and port of
// the one the user chose (SubServerName), and the user list of that server.
namespace gQLSS {

// One found sub-server: the nine fields of its entry, kept apart so that a "|" in a name shifts
// nothing.
struct Entry
{
    QString name; // server name (instance name part 1)
    QString type;
    QString domain;
    QString address; // IPv4 of the host's A record
    int port = 0;
    QString txt1;
    QString txt2;
    QString computer; // instance name part 2
    QString flag;     // instance name part 3, "Y" when listed
    QString instance; // the whole instance name
    // Every field joined by "|" (the fuzz target reads each entry whole through it).
    QString joined() const;
};

inline constexpr const char *kServiceType = "_quilletsubs._tcp";
inline constexpr int kDefaultPort = 12330;

// Empties the found list, the resolvers and the user list (start-up and power-on).
void gQLSSInit();
// Restarts the browse; every instance still there is reported and resolved again.
void gQLSSBrowse();
// Ends the browse and the resolves (quit, sleep); the found list stays until the next gQLSSInit.
void gQLSSStopBrowse();
// The found servers, earliest first.
QList<Entry> gQLSSList();
// Fills a pop-up with the found servers' names, the latest found first, and selects the chosen one.
void gQLSSFillPopup(QComboBox *popup);
// The chosen server's address, "0.0.0.0" when none bears the name; its port, 12330 then.
QString gQLSSGetAddress();
int gQLSSGetPort();

// The browse's and resolves' events (the DNS-SD answers end here; tests call them directly).
void gQLSSServiceFound(const QString &instance, const QString &type, const QString &domain);
void gQLSSServiceLost(const QString &instance, const QString &type, const QString &domain);
void gQLSSServiceResolved(const QString &instance, const QString &type, const QString &domain,
                          const QString &address, int port, const QString &text);

// ---- the user list of the chosen sub-server ----
QStringList gQLSSUserlist();
// How many users the server listed past those the list keeps (cUserListRequest::kMaxUsers): 0 for
// a list that is not cut.
qint64 gQLSSUserlistLeftOut();
void gQLSSBuildUserlistAdd(const QString &line);
void gQLSSBuildUserlistLeftOut(qint64 count);
// Empties the list, and it is not cut then.
void gQLSSBuildUserlistClean();

} // namespace gQLSS

// What DNS-SD brings from any host on the local network: instance names found or lost, and the TXT
// records of resolved instances, for the peer list and the sub-server list, then the send window's
// rows and the sub-server pop-up built from them. The input is a run of announcements, each
//   kind (1 byte), name length (1 byte), name, TXT length (2 bytes, big-endian), TXT record
// where the kind's low two bits choose a peer resolved, a peer lost, a sub-server resolved or a
// sub-server lost, and its other bits the host's address and port.
#include "FuzzSupport.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "net/gBonjour.h"
#include "net/gBonjour_p.h"
#include "net/gQLSS.h"
#include "platform/DnsServiceDiscovery.h"
#include "send/gSendRows.h"

#include <QComboBox>
#include <QHostAddress>

namespace {

struct Reader
{
    const QByteArray &input;
    qsizetype at = 0;

    bool more() const { return at < input.size(); }
    int byte() { return more() ? static_cast<unsigned char>(input.at(at++)) : 0; }
    QByteArray take(qsizetype count)
    {
        const QByteArray part = input.mid(at, count);
        at += part.size();
        return part;
    }
};

} // namespace

void fuzzSetup()
{
    gContacts::ContactsInit();
}

void fuzzOne(const QByteArray &input)
{
    gBonjour::gBonjourInit();
    gQLSS::gQLSSInit();
    Reader in{input};
    QString lastServer;
    for (int announcement = 0; announcement < 64 && in.more(); ++announcement) {
        const int kind = in.byte();
        const QString name = QString::fromUtf8(in.take(in.byte()));
        const int high = in.byte();
        const int textLength = high << 8 | in.byte();
        const QByteArray record = in.take(textLength);
        const QString text = DnsServiceDiscovery::textOfRecord(
            reinterpret_cast<const unsigned char *>(record.constData()), quint16(record.size()));
        // Host 0 stands for an address no resolve should hand on; port 0 likewise.
        const int host = (kind >> 2) & 0x0f;
        const QString address =
            host == 0 ? QStringLiteral("0.0.0.0") : QHostAddress(quint32(0x0a000000 | host)).toString();
        const quint16 port = (kind & 0x40) ? 0 : quint16(12300 + (kind >> 7));
        switch (kind & 3) {
        case 0:
            gBonjour::detail::addUser(name, gBonjour::serviceType(), QStringLiteral("local."), address, port,
                                      text);
            break;
        case 1: gBonjour::detail::removeUser(name); break;
        case 2:
            gQLSS::gQLSSServiceResolved(name, QString::fromLatin1(gQLSS::kServiceType),
                                        QStringLiteral("local."), address, port, text);
            lastServer = name.section(QLatin1Char(';'), 0, 0);
            break;
        default:
            gQLSS::gQLSSServiceLost(name, QString::fromLatin1(gQLSS::kServiceType), QStringLiteral("local."));
            break;
        }
    }

    gSendRows::bonjourRows(gBonjour::BonjourUsers(), gContacts::Contacts(), gContacts::UserGroups(),
                           QStringLiteral("Group"));
    for (const gQLSS::Entry &entry : gQLSS::gQLSSList())
        entry.joined();
    gPreferences::gPref().SubServerName = lastServer;
    gQLSS::gQLSSGetAddress();
    gQLSS::gQLSSGetPort();
    static QComboBox popup;
    gQLSS::gQLSSFillPopup(&popup);
}

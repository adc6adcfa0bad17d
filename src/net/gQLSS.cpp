/*
 * Turns DNS-SD announcements into a list of usable sub-servers and looks up the one named by the
 * preference SubServerName. The browser reports an instance, a resolver of its own asks for its
 * address, and gQLSSServiceResolved parses the answer, filters it and appends an entry. The pop-up
 * and the address and port getters then search that list by name. One static State holds all of
 * it, with a user list that other code fills line by line and that shares only the reset in
 * gQLSSInit.
 */
#include "net/gQLSS.h"
#include "common/gText.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "platform/DnsServiceDiscovery.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSignalBlocker>

namespace gQLSS {

namespace {

struct State
{
    QList<Entry> list;
    // A QPointer goes null when its object is deleted elsewhere, for example by the application as
    // parent, so a key can outlast its resolver.
    QHash<QString, QPointer<DnsServiceDiscovery>> resolvers; // by instance name, unanswered ones
    QPointer<DnsServiceDiscovery> browser;
    QStringList userlist;
    qint64 userlistLeftOut = 0; // lines the fetch did not keep
};

State &state()
{
    static State s;
    return s;
}

// "Resolves" means the text is an address; DNS-SD hands us the A record's IPv4 already.
bool usableAddress(const QString &address)
{
    QHostAddress parsed;
    return parsed.setAddress(address) && parsed.protocol() == QAbstractSocket::IPv4Protocol &&
           parsed != QHostAddress(QHostAddress::AnyIPv4);
}

// Runs inside the resolver's own signals, hence deleteLater and not delete. The key goes at once,
// so the name can be resolved again; an unknown name does nothing.
void dropResolver(const QString &instance)
{
    if (QPointer<DnsServiceDiscovery> resolver = state().resolvers.take(instance))
        resolver->deleteLater();
}

void dropResolvers()
{
    for (const QPointer<DnsServiceDiscovery> &resolver : std::as_const(state().resolvers)) {
        if (resolver)
            resolver->deleteLater();
    }
    state().resolvers.clear();
}

} // namespace

QString Entry::joined() const
{
    return QStringList{name, type, domain, address, QString::number(port), txt1, txt2, computer, flag}.join(
        QLatin1Char('|'));
}

void gQLSSInit()
{
    dropResolvers();
    state().list.clear();
    state().userlist.clear();
    state().userlistLeftOut = 0;
}

void gQLSSBrowse()
{
    if (!state().browser) {
        auto *browser = new DnsServiceDiscovery(QCoreApplication::instance());
        QObject::connect(browser, &DnsServiceDiscovery::serviceFound, browser, &gQLSSServiceFound);
        QObject::connect(browser, &DnsServiceDiscovery::serviceLost, browser, &gQLSSServiceLost);
        state().browser = browser;
    }
    state().browser->close();
    // A resolver that never answered must not keep its name from being resolved again.
    dropResolvers();
    // Backwards, so that a removal does not shift the entries still to be visited.
    for (qsizetype i = state().list.size() - 1; i >= 0; --i) {
        if (!usableAddress(state().list.at(i).address))
            state().list.removeAt(i);
    }
    state().browser->browse(QString::fromLatin1(kServiceType), QString());
}

void gQLSSStopBrowse()
{
    // Closed now, not only when deleted: a dropped resolve would otherwise stay open until the
    // event loop turns again.
    for (const QPointer<DnsServiceDiscovery> &resolver : std::as_const(state().resolvers)) {
        if (resolver)
            resolver->close();
    }
    dropResolvers();
    if (QPointer<DnsServiceDiscovery> browser = state().browser) {
        browser->close();
        browser->deleteLater();
    }
    // deleteLater leaves the object alive for now; without this a gQLSSBrowse in the meantime
    // would reuse a browser about to vanish.
    state().browser = nullptr;
}

QList<Entry> gQLSSList()
{
    return state().list;
}

void gQLSSServiceFound(const QString &instance, const QString &type, const QString &domain)
{
    if (state().resolvers.contains(instance))
        return;
    auto *resolver = new DnsServiceDiscovery(QCoreApplication::instance());
    // Entered before resolve() starts, so that an answer or failure signalled from within that
    // call finds the key to remove.
    state().resolvers.insert(instance, resolver);
    QObject::connect(
        resolver, &DnsServiceDiscovery::resolved, resolver,
        [instance, type, domain](const QString &address, quint16 port, const QString &text, const QString &) {
            gQLSSServiceResolved(instance, type, domain, address, port, text);
        });
    QObject::connect(resolver, &DnsServiceDiscovery::failed, resolver,
                     [instance] { dropResolver(instance); });
    if (!resolver->resolve(instance, type, domain))
        dropResolver(instance);
}

void gQLSSServiceLost(const QString &instance, const QString &, const QString &)
{
    // Only the instance that went: the others stay usable.
    dropResolver(instance);
    // Compares the whole instance name, so a server of the same name on another computer stays.
    for (qsizetype i = state().list.size() - 1; i >= 0; --i) {
        if (state().list.at(i).instance == instance)
            state().list.removeAt(i);
    }
}

void gQLSSServiceResolved(const QString &instance, const QString &type, const QString &domain,
                          const QString &address, int port, const QString &text)
{
    // Done before the checks below, so a refused answer also frees the name for a later resolve.
    dropResolver(instance);
    Entry entry;
    // "Hall;PC;Y" gives name Hall, computer PC and flag Y; value() yields an empty text for a part
    // that is absent.
    const QStringList parts = instance.split(QLatin1Char(';'));
    entry.name = parts.value(0);
    entry.computer = parts.value(1);
    entry.flag = parts.value(2);
    const QStringList txt = text.split(QLatin1Char('|'));
    entry.txt1 = txt.value(0);
    entry.txt2 = txt.value(1);
    entry.type = type;
    entry.domain = domain;
    entry.address = address;
    entry.port = port;
    entry.instance = instance;
    if (!gText::gTextSame(entry.flag, QStringLiteral("Y")) || !usableAddress(address) || port < 1 ||
        port > 65535)
        return;
    // One entry per address and port: two sub-servers on one host can both be chosen.
    for (const Entry &held : std::as_const(state().list)) {
        // The entry held first stays. This also keeps the list from doubling when a restarted
        // browse reports the same servers again.
        if (held.address == address && held.port == port)
            return;
    }
    state().list.append(entry);
}

void gQLSSFillPopup(QComboBox *popup)
{
    const QString chosen = gPreferences::gPref().SubServerName;
    int chosenRow = -1;
    {
        // A pop-up makes its first item current by itself: nothing is chosen until the fill is done.
        const QSignalBlocker quiet(popup);
        popup->clear();
        // Latest found first. If two entries bear the chosen name, the last matching row wins,
        // which is the earliest found and so the one gQLSSGetAddress returns.
        for (qsizetype i = state().list.size() - 1; i >= 0; --i) {
            const Entry &entry = state().list.at(i);
            popup->addItem(entry.name);
            if (gText::gTextSame(entry.name, chosen))
                chosenRow = popup->count() - 1;
        }
        popup->setCurrentIndex(-1);
    }
    // Signals are on again here, so listeners hear of one change at most, and of none when no row
    // matches.
    popup->setCurrentIndex(chosenRow);
}

QString gQLSSGetAddress()
{
    const QString chosen = gPreferences::gPref().SubServerName;
    for (const Entry &entry : std::as_const(state().list)) {
        // An empty preference matches nothing, not even an entry without a name.
        if (!chosen.isEmpty() && gText::gTextSame(entry.name, chosen))
            return entry.address;
    }
    return QStringLiteral("0.0.0.0");
}

int gQLSSGetPort()
{
    const QString chosen = gPreferences::gPref().SubServerName;
    // Same search as in gQLSSGetAddress, so address and port come from the same entry while list
    // and preference are unchanged.
    for (const Entry &entry : std::as_const(state().list)) {
        if (!chosen.isEmpty() && gText::gTextSame(entry.name, chosen))
            return entry.port;
    }
    return kDefaultPort;
}

QStringList gQLSSUserlist()
{
    return state().userlist;
}

void gQLSSBuildUserlistAdd(const QString &line)
{
    state().userlist.append(line);
}

qint64 gQLSSUserlistLeftOut()
{
    return state().userlistLeftOut;
}

void gQLSSBuildUserlistLeftOut(qint64 count)
{
    state().userlistLeftOut = count;
}

// Belongs before a new fill, as gQLSSBuildUserlistAdd only appends. The count goes too, or the
// next list would seem cut.
void gQLSSBuildUserlistClean()
{
    state().userlist.clear();
    state().userlistLeftOut = 0;
}

} // namespace gQLSS

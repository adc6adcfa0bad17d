#include "net/gBonjour.h"
#include "common/LogCategories.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "net/cBonjourBrowser.h"
#include "net/cBonjourCommunicator.h"
#include "net/cBonjourEvents.h"
#include "net/cBonjourLookup.h"
#include "net/cBonjourRegister.h"
#include "net/cBonjourServer.h"
#include "net/gBonjour_p.h"
#include "shell/ConnectionPoints.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QSysInfo>

#include <memory>

namespace gBonjour {

namespace {

// Drops an object that may be inside one of its own signals right now: it stops working at once
// (a service is withdrawn, connections end) and is deleted from the event loop.
template <typename T> void drop(QPointer<T> &object)
{
    if (T *old = object.data()) {
        object.clear();
        old->Close();
        old->deleteLater();
    }
}

struct State
{
    QPointer<cBonjourRegister> BonjourRegister;
    bool BonjourRegistered = false;
    QPointer<cBonjourBrowser> BonjourBrowser;
    QStringList BonjourUsers;
    // The entries' rows by address and by service (folded): one of each, found without a walk over
    // the list.
    QHash<QString, qsizetype> usersByAddress;
    QHash<QString, qsizetype> usersByService;
    // The resolves since the last browse, by folded instance name.
    QHash<QString, QPointer<cBonjourLookup>> BonjourLookupTable;
    qint64 BonjourUpdateStamp = 0;
    QPointer<cBonjourCommunicator> BonjourCommunicator;
    QPointer<cBonjourServer> BonjourServer;
    qint32 BonjourError = kDeliveryAccepted;
    QString BonjourStatus;
    quint32 lastDelivery = 0;
    // A registration failure was shown and the daemon confirmed no registration since.
    bool failureShown = false;
    // The daemon confirmed the registration under way (once it has, a failure ends it).
    bool confirmed = false;
    // The name was taken on the network even with every computer part tried: said once.
    bool nameTakenShown = false;
};

// How many computer parts a registration tries before it tells the user the name is taken.
constexpr int kNameAttempts = 4;

State &state()
{
    static State s;
    return s;
}

Limits &theLimits()
{
    static Limits l;
    return l;
}

qint64 ticks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() * 60 / 1000;
}

// A change of the peer list: the stamp moves on, also for two changes within one tick.
void stamp()
{
    State &s = state();
    s.BonjourUpdateStamp = std::max(ticks(), s.BonjourUpdateStamp + 1);
    emit events()->usersChanged();
}

QString field(const QString &entry, int number)
{
    return entry.section(QLatin1Char('|'), number - 1, number - 1);
}

// Entries of one computer: the same address.
QString addressKey(const QString &entry)
{
    return field(entry, 4).toCaseFolded();
}

// Entries of one service: the same instance name (own name, computer, letter), type and domain.
QString serviceKey(const QString &entry)
{
    QStringList parts;
    for (const int number : {1, 2, 3, 8, 9})
        parts << field(entry, number);
    return parts.join(QLatin1Char('|')).toCaseFolded();
}

// After entries went: the rows are found again.
void reindexUsers()
{
    State &s = state();
    s.usersByAddress.clear();
    s.usersByService.clear();
    for (qsizetype i = 0; i < s.BonjourUsers.size(); ++i) {
        s.usersByAddress.insert(addressKey(s.BonjourUsers.at(i)), i);
        s.usersByService.insert(serviceKey(s.BonjourUsers.at(i)), i);
    }
}

// The entry of a row becomes another.
void setUser(qsizetype row, const QString &entry)
{
    State &s = state();
    if (row < s.BonjourUsers.size()) {
        s.usersByAddress.remove(addressKey(s.BonjourUsers.at(row)));
        s.usersByService.remove(serviceKey(s.BonjourUsers.at(row)));
        s.BonjourUsers[row] = entry;
    } else {
        s.BonjourUsers.append(entry);
    }
    s.usersByAddress.insert(addressKey(entry), row);
    s.usersByService.insert(serviceKey(entry), row);
}

// Two entries of one instance name: own name, computer and letter.
bool sameInstanceOf(const QString &a, const QString &b)
{
    for (const int number : {1, 8, 9}) {
        if (field(a, number).compare(field(b, number), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// A text from the network, fit to stand in a "|"-separated field.
QString fieldText(const QString &text)
{
    QString cleaned = gXml::gXmlStripInvalid(text);
    cleaned.remove(QLatin1Char('|'));
    return cleaned;
}

void gBonjourNotAvailable(Cause cause)
{
    State &s = state();
    // Told once a run, whoever asked; again only after a registration worked in between.
    if (s.failureShown) {
        gApp::gAppLogInfo(lcNet(),
                          cause == Cause::User
                              ? QStringLiteral("Local network: the asked-for registration failed again.")
                              : QStringLiteral("Local network: registration failed again."));
        return;
    }
    s.failureShown = true;
    gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: registration failed; the user is told."));
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourNotAvailable"), [] {
        gAlert::message(
            gAlert::Icon::Warning, gApp::gAppLocalizeGet(QStringLiteral("Bonjour registering failed")),
            gApp::gAppLocalizeGet(QStringLiteral(
                "The minimum requirements using this protocol are OS X 10.2 and a connection to a "
                "local network.")));
    });
}

QString programVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

void dropLookups()
{
    State &s = state();
    for (QPointer<cBonjourLookup> &lookup : s.BonjourLookupTable)
        drop(lookup);
    s.BonjourLookupTable.clear();
}

void emptyLists()
{
    State &s = state();
    dropLookups();
    s.BonjourUsers.clear();
    reindexUsers();
    s.BonjourUpdateStamp = 0;
    emit events()->usersChanged();
}

} // namespace

QString serviceType()
{
    return QStringLiteral("_quillet._tcp.");
}

Limits &limits()
{
    return theLimits();
}

cBonjourEvents *events()
{
    static cBonjourEvents *object = [] {
        auto *e = new cBonjourEvents(QCoreApplication::instance());
        QObject::connect(e, &cBonjourEvents::deliveryEnded, e, [](quint32 number, qint32 result) {
            // Only the delivery handed over last decides the value the send window polls.
            if (number == state().lastDelivery)
                state().BonjourError = result;
        });
        return e;
    }();
    return object;
}

void gBonjourInit()
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourInit"), [] {
        emptyLists();
        state().BonjourRegistered = false;
        state().BonjourUpdateStamp = 0;
    });
}

namespace {

void registerService(Cause cause, int attempt);

// The computer part of the published name: the host name, and after a clash a number of its own.
QString computerPart(int attempt)
{
    const QString host = QSysInfo::machineHostName();
    return attempt == 0 ? host : host + QLatin1Char('-') + QString::number(attempt + 1);
}

// Every computer part was tried: the user hears it once, until a registration keeps its name.
void nameTaken()
{
    State &s = state();
    if (std::exchange(s.nameTakenShown, true))
        return;
    gAlert::message(
        gAlert::Icon::Warning,
        gApp::gAppLocalizeGet(QStringLiteral("Your name is taken on the local network")),
        gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                         "Another user of the name \"^0\" on a computer of the same name is on the local "
                         "network, so others cannot find you. Choose another name in the preferences.")),
                     {gPreferences::gPref().BonjourName}));
}

// The daemon ended the registration: it stopped (a restart, an upgrade) or dropped the service.
// Nothing is published any more, so the scheduler's next pass registers again, and browses again
// once that is accepted. What was found stays until then, as after a failed browse, and so do the
// sender pool and the listener: peers that know the address still reach it. Told once, as a
// failed registration is, until the daemon confirms one again.
// The message that the registration ended stands while nothing is published, and goes once the
// daemon has published this computer again.
const QString kEndedNotice = QStringLiteral("gBonjour registration ended");

void registrationEnded(int error)
{
    State &s = state();
    s.BonjourRegistered = false;
    if (std::exchange(s.failureShown, true)) {
        gApp::gAppLogInfo(
            lcNet(), QStringLiteral("Local network: the registration ended again (error %1).").arg(error));
        return;
    }
    gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: the registration ended (error %1), the DNS-SD "
                                              "daemon stopped or dropped it; the user is told, and the "
                                              "next pass registers again.")
                                   .arg(error));
    gAlert::standing(kEndedNotice, gAlert::Icon::Warning,
                     gApp::gAppLocalizeGet(QStringLiteral("Bonjour Listening Error")) + QLatin1Char(' ') +
                         QString::number(error),
                     gApp::gAppLocalizeGet(QStringLiteral(
                         "Others on the local network cannot find you until the Avahi daemon (avahi-daemon) "
                         "runs again; Quillet then publishes you again by itself.")));
}

// Another program that uses this daemon publishes the very name: true when the next computer part
// is tried; once every one was, the user hears it.
bool nameInUseHere(Cause cause, int attempt, const QString &name)
{
    gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: the name %1 is in use here").arg(name));
    if (attempt + 1 < kNameAttempts) {
        registerService(cause, attempt + 1);
        return true;
    }
    nameTaken();
    return false;
}

void registrationAnswered(Cause cause, int attempt, const QString &requested, int error,
                          const QString &registered, bool nameInUse)
{
    State &s = state();
    if (error != 0) {
        s.BonjourRegistered = false;
        if (nameInUse)
            nameInUseHere(cause, attempt, requested);
        else if (!s.confirmed)
            gBonjourNotAvailable(cause); // refused before it was ever published
        else
            registrationEnded(error);
        return;
    }
    if (registered.isEmpty())
        return;
    s.confirmed = true;
    if (std::exchange(s.failureShown, false) && gAlert::stands(kEndedNotice)) {
        gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: published again; the message that others "
                                                  "could not find this computer goes."));
        gAlert::dismiss(kEndedNotice);
    }
    if (registered == requested) {
        state().nameTakenShown = false;
        return;
    }
    // The daemon renames a service whose name another computer holds ("...;Y #2"), and peers read
    // neither the letter nor the computer part of that name: it registers again with a computer
    // part of its own.
    gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: the name %1 is in use; the daemon published %2")
                                   .arg(requested, registered));
    if (attempt + 1 < kNameAttempts)
        registerService(cause, attempt + 1);
    else
        nameTaken();
}

} // namespace

void gBonjourRegister(Cause cause)
{
    registerService(cause, 0);
}

namespace {

void registerService(Cause cause, int attempt)
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourRegister"), [cause, attempt] {
        State &s = state();
        cPreferences &pref = gPreferences::gPref();
        if (pref.BonjourName.isEmpty())
            pref.BonjourActive = false;
        const QString letter = pref.BonjourActive ? QStringLiteral("Y") : QStringLiteral("N");

        s.BonjourRegistered = false;
        s.confirmed = false;
        drop(s.BonjourRegister);
        s.BonjourRegister = new cBonjourRegister(events());
        QObject::connect(s.BonjourRegister, &cBonjourRegister::answered, events(),
                         &cBonjourEvents::registrationAnswered);

        if (!s.BonjourRegister->Available()) {
            gBonjourNotAvailable(cause);
        } else {
            const QString name =
                pref.BonjourName + QLatin1Char(';') + computerPart(attempt) + QLatin1Char(';') + letter;
            // Taken on the event loop's next turn, outside the daemon's answer: what it does may show
            // an alert, whose event loop must not run inside the answer. An answer of a registration
            // replaced since is no news.
            const QPointer<cBonjourRegister> registration = s.BonjourRegister;
            QObject::connect(
                s.BonjourRegister, &cBonjourRegister::answered, s.BonjourRegister,
                [cause, attempt, name, registration](int error, const QString &registered) {
                    gApp::gAppGuard(QStringLiteral("gBonjour/E/RegistrationAnswered"), [&] {
                        if (registration && registration == state().BonjourRegister)
                            registrationAnswered(cause, attempt, name, error, registered,
                                                 registration->NameInUse());
                    });
                },
                Qt::QueuedConnection);
            const QString text = programVersion() + QStringLiteral("|3500");
            if (s.BonjourRegister->Register(name, serviceType(), QString(), limits().port, text)) {
                s.BonjourRegistered = true;
                drop(s.BonjourBrowser);
                s.BonjourBrowser = new cBonjourBrowser(events());
                gBonjourBrowse();
            } else if (s.BonjourRegister->NameInUse()) {
                if (nameInUseHere(cause, attempt, name))
                    return;
            } else {
                gBonjourNotAvailable(cause);
            }
        }

        if (s.BonjourRegistered) {
            stamp();
            drop(s.BonjourCommunicator);
            s.BonjourCommunicator = new cBonjourCommunicator(events());
            QObject::connect(s.BonjourCommunicator, &cBonjourCommunicator::deliveryEnded, events(),
                             &cBonjourEvents::deliveryEnded);
            s.BonjourCommunicator->Init();
            gBonjourListen();
        }
        gApp::gAppSetListIPused(gBonjourOwnAddress());
        emit events()->registrationStarted();
    });
}

} // namespace

void gBonjourUnregister()
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourUnregister"), [] {
        State &s = state();
        drop(s.BonjourCommunicator);
        drop(s.BonjourServer);
        drop(s.BonjourRegister);
        drop(s.BonjourBrowser);
        s.BonjourRegistered = false;
        emptyLists();
        // Twelve digits: a text that matches no address.
        gApp::gAppSetListIPused(QStringLiteral("%1").arg(ticks(), 12, 10, QLatin1Char('0')));
    });
}

void gBonjourBrowse()
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourBrowse"), [] {
        State &s = state();
        if (s.BonjourBrowser)
            s.BonjourBrowser->Close();
        // A resolve that never answered must not hold its name off for good.
        dropLookups();
        // Entries whose address is not an IPv4 address go (an address text never blocks a look-up).
        const qsizetype before = s.BonjourUsers.size();
        s.BonjourUsers.removeIf([](const QString &entry) {
            QHostAddress address;
            return !address.setAddress(field(entry, 4)) ||
                   address.protocol() != QAbstractSocket::IPv4Protocol;
        });
        if (s.BonjourUsers.size() != before) {
            reindexUsers();
            stamp();
        }
        if (s.BonjourRegister && s.BonjourBrowser)
            s.BonjourBrowser->Browse(QStringLiteral("_quillet._tcp"), QString());
    });
}

void gBonjourLookup(const QString &name, const QString &type, const QString &domain)
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourLookup"), [&] {
        State &s = state();
        const QString key = name.toCaseFolded();
        // One under way for the name is enough; an answered or failed one makes room for a new one.
        QPointer<cBonjourLookup> &held = s.BonjourLookupTable[key];
        if (held && !held->Ready && !held->Failed)
            return;
        drop(held);
        if (!s.BonjourRegister) {
            s.BonjourLookupTable.remove(key);
            return;
        }
        auto *lookup = new cBonjourLookup(name, type, domain, events());
        if (!lookup->Lookup()) {
            delete lookup;
            s.BonjourLookupTable.remove(key);
            return;
        }
        s.BonjourLookupTable.insert(key, lookup);
    });
}

void gBonjourListen()
{
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourListen"), [] {
        State &s = state();
        if (!gPreferences::gPref().BonjourActive) {
            drop(s.BonjourServer);
            return;
        }
        if (s.BonjourRegistered && !s.BonjourServer)
            gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourRunListener"), [&s] {
                s.BonjourServer = new cBonjourServer(events());
                if (!s.BonjourServer->listen(QHostAddress::AnyIPv4, limits().port)) {
                    // The listener stays, closed, until the next registration (as a failed one would).
                    const int code = s.BonjourServer->serverError() == QAbstractSocket::AddressInUseError
                                         ? 105
                                         : 100 + int(s.BonjourServer->serverError());
                    gApp::gAppLogInfo(lcNet(), QStringLiteral("Local network: cannot listen on port %1: %2")
                                                   .arg(limits().port)
                                                   .arg(s.BonjourServer->errorString()));
                    gAlert::message(gAlert::Icon::Warning,
                                    gApp::gAppLocalizeGet(QStringLiteral("Bonjour Listening Error")) +
                                        QLatin1Char(' ') + QString::number(code));
                }
            });
    });
}

void gBonjourConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.gBonjourInit = [] {
        gBonjourInit();
    };
    points.gBonjourRegister = [] {
        gBonjourRegister(Cause::Automatic);
    };
    points.gBonjourRegisterRetry = [] {
        gBonjourRegister(Cause::Automatic);
    };
    points.gBonjourUnregister = [] {
        gBonjourUnregister();
    };
    points.gBonjourBrowse = [] {
        gBonjourBrowse();
    };
    points.gBonjourRegistered = [] {
        return BonjourRegistered();
    };
}

bool BonjourRegistered()
{
    return state().BonjourRegistered;
}

bool hasRegistration()
{
    return !state().BonjourRegister.isNull();
}

const QStringList &BonjourUsers()
{
    return state().BonjourUsers;
}

qint64 BonjourUpdateStamp()
{
    return state().BonjourUpdateStamp;
}

qint32 BonjourError()
{
    return state().BonjourError;
}

void setBonjourError(qint32 value)
{
    state().BonjourError = value;
}

QString BonjourStatus()
{
    return state().BonjourStatus;
}

bool listening()
{
    return state().BonjourServer && state().BonjourServer->isListening();
}

quint32 gBonjourSend(const QString &address, qint32 port, const QString &name, const QString &category,
                     const QString &priority, const QString &message, const QString &theme,
                     const QString &reserved, const QString &alarm)
{
    quint32 number = 0;
    gApp::gAppGuard(QStringLiteral("gBonjour/M/gBonjourSend"), [&] {
        State &s = state();
        if (!s.BonjourCommunicator)
            return;
        number = s.BonjourCommunicator->Add(address, port, name, category, priority, message, theme, reserved,
                                            alarm);
        s.lastDelivery = number;
    });
    return number;
}

QString gBonjourOwnAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QString();
}

namespace detail {

QString peerEntry(const QString &name, const QString &type, const QString &domain, const QString &ip,
                  quint16 port, const QString &text)
{
    const QStringList parts = name.split(QLatin1Char(';'));
    const QStringList texts = text.split(QLatin1Char('|'));
    const auto part = [](const QStringList &list, int index) {
        return index < list.size() ? fieldText(list.at(index)) : QString();
    };
    return QStringList{part(parts, 0),        fieldText(type), fieldText(domain), ip,
                       QString::number(port), part(texts, 0),  part(texts, 1),    part(parts, 1),
                       part(parts, 2)}
        .join(QLatin1Char('|'));
}

void addUser(const QString &name, const QString &type, const QString &domain, const QString &ip, quint16 port,
             const QString &text)
{
    State &s = state();
    const QString entry = peerEntry(name, type, domain, ip, port, text);
    // One entry per address (a computer runs one copy of the program), and one per service: a
    // peer whose computer changed its address announces the same service at the new one, and its
    // old entry would otherwise stay beside it, a second row that no longer reaches anybody. So the
    // list never holds two of either, and an entry the same as this one is the one of its address.
    const qsizetype sameAddress = s.usersByAddress.value(addressKey(entry), -1);
    if (sameAddress >= 0 && s.BonjourUsers.at(sameAddress).compare(entry, Qt::CaseInsensitive) == 0)
        return;
    const qsizetype sameService = s.usersByService.value(serviceKey(entry), -1);
    if (sameService >= 0) {
        setUser(sameService, entry);
        if (sameAddress >= 0 && sameAddress != sameService) {
            s.BonjourUsers.removeAt(sameAddress);
            reindexUsers();
        }
    } else if (sameAddress >= 0) {
        setUser(sameAddress, entry);
    } else {
        setUser(s.BonjourUsers.size(), entry);
    }
    stamp();
}

void removeUser(const QString &instanceName)
{
    State &s = state();
    // The instance's fields as its entry holds them: a computer that leaves takes its own row
    // only, never that of another computer where a person of the same name works.
    const QString gone = peerEntry(instanceName, QString(), QString(), QString(), 0, QString());
    const qsizetype removed =
        s.BonjourUsers.removeIf([&gone](const QString &entry) { return sameInstanceOf(entry, gone); });
    if (removed > 0) {
        reindexUsers();
        stamp();
    }
}

} // namespace detail

} // namespace gBonjour

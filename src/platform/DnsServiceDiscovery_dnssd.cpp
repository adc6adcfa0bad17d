/*
 * Publishes, browses for and resolves DNS-SD services through the dns_sd C API, driven by the Qt
 * event loop. A request first closes the one before it, then opens a daemon reference whose socket
 * a notifier watches. When that socket is readable, process() lets the library run the static
 * callbacks, which queue events, and deliver() runs those once the library has returned. A resolve
 * has a second stage: the host name it yields is turned into an IPv4 address by an A-record query,
 * or else by QHostInfo. close() is where all of this ends, and it also advances the generation
 * that marks older work as stale.
 */
#include "platform/DnsServiceDiscovery.h"

#include "platform/DnsServiceDiscovery_p.h"
#include "platform/PlatformLog.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>

#include <dns_sd.h>

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

namespace {

using DnsSd::noteReachable;

// How long the A-record query may take before the system resolver is asked instead.
constexpr int addressQueryTimeoutMs = 3000;
// Builds a TXT record of one string: a length byte, then the bytes, so "abc" becomes 03 61 62 63.
// The length must fit in that byte, which registerService() ensures by refusing texts over
// kMaxTextBytes before it calls this.
QByteArray encodeText(const QByteArray &bytes)
{
    // No text gives no record at all, not a lone zero byte; registerService() then passes a null
    // pointer and length 0.
    if (bytes.isEmpty())
        return QByteArray();
    return char(bytes.size()) + bytes;
}

// The API reads a null pointer as "use the default", which an empty C string does not say. The
// result points into bytes, so the array has to outlive the call it is passed to.
const char *nullWhenEmpty(const QByteArray &bytes)
{
    return bytes.isEmpty() ? nullptr : bytes.constData();
}

} // namespace

// State of the single operation an object runs. Its address is the context pointer of the daemon
// callbacks, so both references have to be released before it is destroyed.
struct DnsServiceDiscovery::Private
{
    using Mode = DnsSd::Mode;

    explicit Private(DnsServiceDiscovery *owner) : q(owner) {}

    DnsServiceDiscovery *q;
    Mode mode = Mode::Idle;
    quint64 generation = 0; // counts close() calls, so answers of an ended operation are dropped
    // The reference of the running operation, null when there is none; close() releases it only
    // when set.
    DNSServiceRef ref = nullptr;
    DNSServiceErrorType refused = kDNSServiceErr_NoError; // of the last request the daemon refused at once
    QSocketNotifier *notifier = nullptr;
    // Callbacks only record what happened; the signals go out after DNSServiceProcessResult has
    // returned, so a receiver may close or delete this object safely.
    std::deque<std::function<void()>> pending;

    // Resolving: the answer of the resolve, waiting for the host's address.
    quint16 port = 0;
    QString text;
    QString hostName;
    // True from the start of an address lookup until an address is delivered, the system resolver
    // finds none, or close(). It lets the first answer win and makes later ones do nothing.
    bool addressWanted = false;
    DNSServiceRef addressRef = nullptr;
    QSocketNotifier *addressNotifier = nullptr;
    QTimer addressTimer;
    // -1 while no QHostInfo lookup is under way.
    int hostLookupId = -1;

    bool start(Mode newMode, DNSServiceErrorType error);
    void watch(DNSServiceRef which, QSocketNotifier *&watcher);
    void process(DNSServiceRef which);
    void fail(DNSServiceErrorType error);
    void retire(QSocketNotifier *&watcher);
    void closeAddressLookup();
    void startAddressLookup(uint32_t interfaceIndex);
    void lookUpWithSystemResolver();
    void deliverAddress(const QString &address);
    static void deliver(DnsServiceDiscovery *q);

    static void DNSSD_API onRegistered(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error,
                                       const char *name, const char *, const char *, void *context);
    static void DNSSD_API onBrowsed(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                    const char *name, const char *type, const char *domain, void *context);
    static void DNSSD_API onResolved(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                     DNSServiceErrorType error, const char *, const char *host, uint16_t port,
                                     uint16_t textLength, const unsigned char *textRecord, void *context);
    static void DNSSD_API onAddress(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                    const char *, uint16_t type, uint16_t, uint16_t length, const void *data,
                                    uint32_t, void *context);
};

// Common end of the three requests, given the error their API call returned. The callers have run
// close() before, so a refusal leaves the mode Idle and is told by the return value alone, without
// a signal.
bool DnsServiceDiscovery::Private::start(Mode newMode, DNSServiceErrorType error)
{
    refused = error;
    if (error != kDNSServiceErr_NoError) {
        // A refused call leaves nothing to release, so close() must not find a reference here.
        ref = nullptr;
        qCWarning(lcPlatform, "DNS-SD request refused with error %d", int(error));
        // The compatibility layer answers "unknown" when it cannot reach the daemon.
        if (error == kDNSServiceErr_Unknown)
            noteReachable(false, error);
        return false;
    }
    noteReachable(true, 0);
    mode = newMode;
    watch(ref, notifier);
    return true;
}

// The notifier is bound to this one reference, so it must be retired before the reference is
// deallocated; otherwise process() could be called with a freed one.
void DnsServiceDiscovery::Private::watch(DNSServiceRef which, QSocketNotifier *&watcher)
{
    watcher = new QSocketNotifier(DNSServiceRefSockFD(which), QSocketNotifier::Read, q);
    QObject::connect(watcher, &QSocketNotifier::activated, q, [this, which] { process(which); });
}

void DnsServiceDiscovery::Private::process(DNSServiceRef which)
{
    // Runs the callbacks synchronously, and they fill pending before this returns.
    const DNSServiceErrorType error = DNSServiceProcessResult(which);
    if (error != kDNSServiceErr_NoError) {
        // A broken address query does not end the resolve, since the system resolver can still
        // answer. An address queued just before goes out first and clears addressWanted, which
        // turns this fallback into a no-op.
        if (which == addressRef)
            pending.push_back([this] { lookUpWithSystemResolver(); });
        else
            pending.push_back([this, error] { fail(error); });
    }
    deliver(q);
}

// Runs the queued events in order. It is static and goes through a QPointer because a receiver may
// delete the object, and this Private with it, in the middle of the loop.
void DnsServiceDiscovery::Private::deliver(DnsServiceDiscovery *q)
{
    QPointer<DnsServiceDiscovery> self(q);
    // If a receiver calls close(), or starts another request, the generation moves on and the loop
    // stops. Events of the new operation are left to its own notifier.
    const quint64 generation = q->d->generation;
    while (self && self->d->generation == generation && !self->d->pending.empty()) {
        // Moved out of the queue before it runs: the event may call close(), which clears pending
        // and would destroy the function while it executes.
        const std::function<void()> event = std::move(self->d->pending.front());
        self->d->pending.pop_front();
        event();
    }
}

// The operation ended with an error: the daemon reported one (it went away, or dropped the
// service), or the connection to it broke. Called only after DNSServiceProcessResult returned, so
// the reference is released here with its notifier retired first; the receivers then hear it once.
void DnsServiceDiscovery::Private::fail(DNSServiceErrorType error)
{
    // close() resets the mode to Idle, so it is kept here to choose the signal below.
    const Mode failed = mode;
    q->close();
    // The compatibility layer reports a lost daemon as "unknown".
    if (error == kDNSServiceErr_Unknown)
        noteReachable(false, error);
    // The signal comes last, and nothing of this object is touched after it, because the receiver
    // may delete it.
    if (failed == Mode::Registering)
        emit q->registered(error, QString());
    else
        emit q->failed(error);
}

// The notifier may be the one whose signal is being handled right now: silence it, delete it later.
void DnsServiceDiscovery::Private::retire(QSocketNotifier *&watcher)
{
    if (!watcher)
        return;
    watcher->setEnabled(false);
    watcher->deleteLater();
    watcher = nullptr;
}

// Stops whichever lookup is under way, the A-record query with its timer or the QHostInfo one, and
// may be called when there is none. It leaves addressWanted alone, so the fallback can drop the
// query and still want an address.
void DnsServiceDiscovery::Private::closeAddressLookup()
{
    addressTimer.stop();
    // The notifier goes before the reference, whose deallocation closes the watched socket.
    retire(addressNotifier);
    if (addressRef)
        DNSServiceRefDeallocate(addressRef);
    addressRef = nullptr;
    if (hostLookupId >= 0)
        QHostInfo::abortHostLookup(hostLookupId);
    hostLookupId = -1;
}

// The compatibility layer has no address look-up of its own: ask for the host's A record, and
// fall back to the system resolver when that fails or stays silent.
void DnsServiceDiscovery::Private::startAddressLookup(uint32_t interfaceIndex)
{
    // A resolve can answer more than once; a later answer replaces the lookup of the earlier one.
    closeAddressLookup();
    addressWanted = true;
    const QByteArray host = hostName.toUtf8();
    const DNSServiceErrorType error =
        DNSServiceQueryRecord(&addressRef, 0, interfaceIndex, host.constData(), kDNSServiceType_A,
                              kDNSServiceClass_IN, onAddress, this);
    if (error != kDNSServiceErr_NoError) {
        addressRef = nullptr;
        lookUpWithSystemResolver();
        return;
    }
    watch(addressRef, addressNotifier);
    addressTimer.start(addressQueryTimeoutMs);
}

// Reached from a refused query, a failed one, or the timeout. It ends the query first, so only one
// of the two ways is under way at a time.
void DnsServiceDiscovery::Private::lookUpWithSystemResolver()
{
    if (!addressWanted)
        return;
    closeAddressLookup();
    QString host = hostName;
    // The daemon gives a fully qualified name, so "printer.local." is asked as "printer.local".
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    const quint64 asked = generation;
    // This answer comes straight from the event loop, not through pending, so it checks the
    // generation itself. With q as context it is not called once q is destroyed.
    hostLookupId = QHostInfo::lookupHost(host, q, [this, asked](const QHostInfo &info) {
        if (generation != asked)
            return;
        hostLookupId = -1;
        // The first IPv4 address is taken and others are skipped, in line with the A-record query.
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                qCDebug(lcPlatform, "DNS-SD host address found by the system resolver");
                deliverAddress(address.toString());
                return;
            }
        }
        addressWanted = false;
        qCWarning(lcPlatform, "no IPv4 address for a resolved DNS-SD service host");
        emit q->failed(kDNSServiceErr_NoSuchRecord);
    });
}

// Both ways of finding an address end here. The resolve reference stays open and the mode stays
// Resolving until close().
void DnsServiceDiscovery::Private::deliverAddress(const QString &address)
{
    if (!addressWanted)
        return;
    addressWanted = false;
    // Done before the signal, as the receiver may delete this object.
    closeAddressLookup();
    emit q->resolved(address, port, text, hostName);
}

void DNSSD_API DnsServiceDiscovery::Private::onRegistered(DNSServiceRef, DNSServiceFlags,
                                                          DNSServiceErrorType error, const char *name,
                                                          const char *, const char *, void *context)
{
    auto *d = static_cast<Private *>(context);
    if (error != kDNSServiceErr_NoError) {
        d->pending.push_back([d, error] { d->fail(error); });
        return;
    }
    // The name is taken from the daemon, which may have changed the requested one to avoid a
    // conflict.
    const QString registeredName = QString::fromUtf8(name);
    d->pending.push_back(
        [d, registeredName] { emit d->q->registered(kDNSServiceErr_NoError, registeredName); });
}

void DNSSD_API DnsServiceDiscovery::Private::onBrowsed(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                                       DNSServiceErrorType error, const char *name,
                                                       const char *type, const char *domain, void *context)
{
    auto *d = static_cast<Private *>(context);
    if (error != kDNSServiceErr_NoError) {
        d->pending.push_back([d, error] { d->fail(error); });
        return;
    }
    // The C strings are valid only during the callback, so they are copied before the event is
    // queued.
    const QString found = QString::fromUtf8(name);
    const QString foundType = QString::fromUtf8(type);
    const QString foundDomain = QString::fromUtf8(domain);
    // Without the Add flag the daemon reports that the service has gone.
    if (flags & kDNSServiceFlagsAdd)
        d->pending.push_back([=] { emit d->q->serviceFound(found, foundType, foundDomain); });
    else
        d->pending.push_back([=] { emit d->q->serviceLost(found, foundType, foundDomain); });
}

void DNSSD_API DnsServiceDiscovery::Private::onResolved(DNSServiceRef, DNSServiceFlags,
                                                        uint32_t interfaceIndex, DNSServiceErrorType error,
                                                        const char *, const char *host, uint16_t port,
                                                        uint16_t textLength, const unsigned char *textRecord,
                                                        void *context)
{
    auto *d = static_cast<Private *>(context);
    if (error != kDNSServiceErr_NoError) {
        d->pending.push_back([d, error] { d->fail(error); });
        return;
    }
    // The port arrives in network byte order: 8080 is sent as the bytes 1F 90.
    const quint16 hostPort = ntohs(port);
    const QString resolvedText = textOfRecord(textRecord, textLength);
    const QString resolvedHost = QString::fromUtf8(host);
    d->pending.push_back([=] {
        d->port = hostPort;
        d->text = resolvedText;
        d->hostName = resolvedHost;
        d->startAddressLookup(interfaceIndex);
    });
}

void DNSSD_API DnsServiceDiscovery::Private::onAddress(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                                       DNSServiceErrorType error, const char *, uint16_t type,
                                                       uint16_t, uint16_t length, const void *data, uint32_t,
                                                       void *context)
{
    auto *d = static_cast<Private *>(context);
    if (error != kDNSServiceErr_NoError) {
        d->pending.push_back([d] { d->lookUpWithSystemResolver(); });
        return;
    }
    // Skips withdrawn records and whatever is not a four-byte IPv4 address; the query then goes on
    // until another answer or the timeout.
    if (!(flags & kDNSServiceFlagsAdd) || type != kDNSServiceType_A || length != 4 || !data)
        return;
    // QHostAddress takes the number in host order: the bytes C0 00 02 01 become 0xC0000201, which
    // prints as 192.0.2.1.
    const QString address = QHostAddress(qFromBigEndian<quint32>(data)).toString();
    d->pending.push_back([d, address] {
        qCDebug(lcPlatform, "DNS-SD host address found by its A record");
        d->deliverAddress(address);
    });
}

DnsServiceDiscovery::DnsServiceDiscovery(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->addressTimer.setSingleShot(true);
    connect(&d->addressTimer, &QTimer::timeout, this, [this] { d->lookUpWithSystemResolver(); });
}

DnsServiceDiscovery::~DnsServiceDiscovery()
{
    // Has to run while d still exists, since the daemon references carry it as their context.
    close();
}

bool DnsServiceDiscovery::available()
{
    // Opening a browse is the one portable way to ask whether the daemon answers.
    DNSServiceRef probe = nullptr;
    const DNSServiceErrorType error = DNSServiceBrowse(
        &probe, 0, kDNSServiceInterfaceIndexAny, "_quillet._tcp", nullptr,
        [](DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType, const char *, const char *,
           const char *, void *) {},
        nullptr);
    // Only an accepted browse has a reference to release. It is never processed, so the empty
    // callback has nothing to do.
    if (error == kDNSServiceErr_NoError)
        DNSServiceRefDeallocate(probe);
    noteReachable(error == kDNSServiceErr_NoError, error);
    return error == kDNSServiceErr_NoError;
}

bool DnsServiceDiscovery::registerService(const QString &name, const QString &type, const QString &domain,
                                          quint16 port, const QString &text, const QString &host)
{
    close();
    const QByteArray textBytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 200 letters "é" take 400 bytes and are
    // refused.
    if (textBytes.size() > DnsSd::kMaxTextBytes) {
        qCWarning(lcPlatform, "DNS-SD text of %d bytes is too long to publish", int(textBytes.size()));
        return false;
    }
    const QByteArray record = encodeText(textBytes);
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray typeBytes = type.toUtf8();
    const QByteArray domainBytes = domain.toUtf8();
    const QByteArray hostBytes = host.toUtf8();
    // Empty name, domain and host are passed as null, which leaves the choice to the daemon; the
    // name it settled on comes back through onRegistered.
    const DNSServiceErrorType error = DNSServiceRegister(
        &d->ref, 0, kDNSServiceInterfaceIndexAny, nullWhenEmpty(nameBytes), typeBytes.constData(),
        nullWhenEmpty(domainBytes), nullWhenEmpty(hostBytes), htons(port), uint16_t(record.size()),
        record.isEmpty() ? nullptr : record.constData(), Private::onRegistered, d.get());
    return d->start(Private::Mode::Registering, error);
}

bool DnsServiceDiscovery::browse(const QString &type, const QString &domain)
{
    close();
    const QByteArray typeBytes = type.toUtf8();
    const QByteArray domainBytes = domain.toUtf8();
    const DNSServiceErrorType error =
        DNSServiceBrowse(&d->ref, 0, kDNSServiceInterfaceIndexAny, typeBytes.constData(),
                         nullWhenEmpty(domainBytes), Private::onBrowsed, d.get());
    return d->start(Private::Mode::Browsing, error);
}

bool DnsServiceDiscovery::resolve(const QString &name, const QString &type, const QString &domain)
{
    close();
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray typeBytes = type.toUtf8();
    // Resolving needs a domain; the default one is "local.".
    const QByteArray domainBytes = domain.isEmpty() ? QByteArrayLiteral("local.") : domain.toUtf8();
    const DNSServiceErrorType error =
        DNSServiceResolve(&d->ref, 0, kDNSServiceInterfaceIndexAny, nameBytes.constData(),
                          typeBytes.constData(), domainBytes.constData(), Private::onResolved, d.get());
    return d->start(Private::Mode::Resolving, error);
}

// Ends whatever is running without a signal, and does no harm when nothing is. Every request,
// fail() and the destructor go through it.
void DnsServiceDiscovery::close()
{
    // Makes a deliver() loop further up the stack stop, and a late QHostInfo answer be ignored.
    ++d->generation;
    d->pending.clear();
    d->addressWanted = false;
    d->closeAddressLookup();
    d->retire(d->notifier);
    if (d->ref)
        DNSServiceRefDeallocate(d->ref);
    d->ref = nullptr;
    d->mode = Private::Mode::Idle;
}

bool DnsServiceDiscovery::running() const
{
    // Stays true after a result has been signalled; only close() makes the object idle again.
    return d->mode != Private::Mode::Idle;
}

bool DnsServiceDiscovery::refusedNameInUse() const
{
    return d->refused == kDNSServiceErr_NameConflict;
}

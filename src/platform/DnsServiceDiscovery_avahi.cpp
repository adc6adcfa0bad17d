// The objects' side of DNS-SD through Avahi's own client: each object's operation is handed to the
// client's thread (DnsServiceDiscovery_avahithread.cpp) and its answers come back from the event loop.
#include "platform/DnsServiceDiscovery.h"

#include "platform/DnsServiceDiscovery_avahi_p.h"
#include "platform/DnsServiceDiscovery_p.h"
#include "platform/PlatformLog.h"

#include <avahi-common/domain.h>
#include <avahi-common/malloc.h>

#include <QHash>

using namespace DnsSdAvahi;

namespace {

// A name as the daemon takes it (no trailing dot), empty when it is none.
QByteArray normalised(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    char *plain = avahi_normalize_name_strdup(bytes.constData());
    if (!plain)
        return {};
    QByteArray result(plain);
    avahi_free(plain);
    return result;
}

} // namespace

struct DnsServiceDiscovery::Private
{
    using Mode = DnsSd::Mode;

    explicit Private(DnsServiceDiscovery *owner) : q(owner) {}

    DnsServiceDiscovery *q;
    Mode mode = Mode::Idle;
    quint64 operation = 0;  // the number of the operation under way; 0 for none
    int refused = kNoError; // of the last request refused, at once or by the daemon
    bool start(Mode newMode, Request request);
    void ended();
    static QHash<quint64, DnsServiceDiscovery *> &open();
    static void take(quint64 operation, const Answer &answer);
};

QHash<quint64, DnsServiceDiscovery *> &DnsServiceDiscovery::Private::open()
{
    static QHash<quint64, DnsServiceDiscovery *> operations;
    return operations;
}

bool DnsServiceDiscovery::Private::start(Mode newMode, Request request)
{
    if (DnsSd::daemonGone()) {
        // Refused at once, as long as no daemon answers; the client is made again if it went.
        DnsSdAvahi::connect();
        refused = kUnknown;
        qCWarning(lcPlatform, "DNS-SD request refused with error %d", int(kUnknown));
        return false;
    }
    static quint64 counter = 0;
    const quint64 number = ++counter;
    open().insert(number, q);
    operation = number;
    mode = newMode;
    DnsSdAvahi::open(&Private::take, number, request);
    return true;
}

void DnsServiceDiscovery::Private::ended()
{
    open().remove(operation);
    operation = 0;
    mode = Mode::Idle;
}

// On the main thread, one answer at a time from the event loop: a receiver may close or delete the
// object safely, and an answer of an ended operation finds none.
void DnsServiceDiscovery::Private::take(quint64 operation, const Answer &answer)
{
    DnsServiceDiscovery *owner = open().value(operation);
    if (!owner)
        return;
    Private &d = *owner->d;
    switch (answer.kind) {
    case Answer::Kind::Registered:
        if (answer.error != kNoError) {
            d.refused = answer.nameInUse ? kNameConflict : answer.error;
            d.ended();
        }
        emit owner->registered(answer.error, answer.name);
        return;
    case Answer::Kind::Found: emit owner->serviceFound(answer.name, answer.type, answer.domain); return;
    case Answer::Kind::Lost: emit owner->serviceLost(answer.name, answer.type, answer.domain); return;
    case Answer::Kind::Resolved:
        emit owner->resolved(answer.address, answer.port, answer.text, answer.host);
        return;
    case Answer::Kind::Failed:
        d.ended();
        emit owner->failed(answer.error);
        return;
    }
}

DnsServiceDiscovery::DnsServiceDiscovery(QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{}

DnsServiceDiscovery::~DnsServiceDiscovery()
{
    close();
}

bool DnsServiceDiscovery::available()
{
    // Known without asking the daemon: what the one client last saw. A client that went with the
    // system bus is made again now; one that waits for the daemon says when it has come.
    DnsSdAvahi::connect();
    return !DnsSd::daemonGone();
}

bool DnsServiceDiscovery::registerService(const QString &name, const QString &type, const QString &domain,
                                          quint16 port, const QString &text, const QString &host)
{
    close();
    d->refused = kNoError;
    Request request;
    request.kind = Request::Kind::Register;
    request.text = text.toUtf8();
    if (request.text.size() > DnsSd::kMaxTextBytes) {
        qCWarning(lcPlatform, "DNS-SD text of %d bytes is too long to publish", int(request.text.size()));
        return false;
    }
    request.name = name.toUtf8();
    request.type = normalised(type);
    request.domain = normalised(domain);
    request.host = normalised(host);
    request.port = port;
    // What the daemon would refuse is refused here, at once.
    if (!avahi_is_valid_service_name(request.name.constData()) ||
        !avahi_is_valid_service_type_generic(request.type.constData()) ||
        (!request.domain.isEmpty() && !avahi_is_valid_domain_name(request.domain.constData())) ||
        (!request.host.isEmpty() && !avahi_is_valid_domain_name(request.host.constData()))) {
        d->refused = kBadParam;
        qCWarning(lcPlatform, "DNS-SD request refused with error %d", int(kBadParam));
        return false;
    }
    return d->start(Private::Mode::Registering, std::move(request));
}

bool DnsServiceDiscovery::browse(const QString &type, const QString &domain)
{
    close();
    Request request;
    request.kind = Request::Kind::Browse;
    request.type = normalised(type);
    request.domain = normalised(domain);
    if (!avahi_is_valid_service_type_generic(request.type.constData()) ||
        (!request.domain.isEmpty() && !avahi_is_valid_domain_name(request.domain.constData()))) {
        qCWarning(lcPlatform, "DNS-SD request refused with error %d", int(kBadParam));
        return false;
    }
    return d->start(Private::Mode::Browsing, std::move(request));
}

bool DnsServiceDiscovery::resolve(const QString &name, const QString &type, const QString &domain)
{
    close();
    Request request;
    request.kind = Request::Kind::Resolve;
    request.name = name.toUtf8();
    request.type = normalised(type);
    request.domain = normalised(domain);
    if (!avahi_is_valid_service_name(request.name.constData()) ||
        !avahi_is_valid_service_type_generic(request.type.constData()) ||
        (!request.domain.isEmpty() && !avahi_is_valid_domain_name(request.domain.constData()))) {
        qCWarning(lcPlatform, "DNS-SD request refused with error %d", int(kBadParam));
        return false;
    }
    return d->start(Private::Mode::Resolving, std::move(request));
}

void DnsServiceDiscovery::close()
{
    if (d->operation) {
        DnsSdAvahi::close(d->operation);
    }
    d->ended();
}

bool DnsServiceDiscovery::running() const
{
    return d->mode != Private::Mode::Idle;
}

bool DnsServiceDiscovery::refusedNameInUse() const
{
    return d->refused == kNameConflict;
}

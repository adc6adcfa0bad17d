#include "net/cBonjourLookup.h"

#include "common/gAppBase.h"
#include "net/gBonjour.h"
#include "net/gBonjour_p.h"
#include "platform/DnsServiceDiscovery.h"

cBonjourLookup::cBonjourLookup(const QString &serviceName, const QString &serviceType,
                               const QString &serviceDomain, QObject *parent)
    : QObject(parent), name(serviceName), type(serviceType), domain(serviceDomain),
      m_dns(new DnsServiceDiscovery(this))
{
    connect(m_dns, &DnsServiceDiscovery::resolved, this,
            [this](const QString &address, quint16 port, const QString &text, const QString &) {
                Event_ServiceLookup(address, port, text);
            });
    // A resolve that fails is given up, so the next found report of the name starts a fresh one.
    connect(m_dns, &DnsServiceDiscovery::failed, this, [this](int) {
        Failed = true;
        m_dns->close();
    });
}

cBonjourLookup::~cBonjourLookup() = default;

bool cBonjourLookup::Lookup()
{
    return m_dns->resolve(name, type, domain);
}

void cBonjourLookup::Close()
{
    m_dns->close();
}

void cBonjourLookup::Event_ServiceLookup(const QString &ip, quint16 port, const QString &text)
{
    // Answered: the resolve ends now, so a crowd of answered ones holds nothing of the daemon's.
    m_dns->close();
    gApp::gAppGuard(QStringLiteral("cBonjourLookup/E/ServiceLookup"),
                    [&] { gBonjour::detail::addUser(name, type, domain, ip, port, text); });
    Ready = true;
}

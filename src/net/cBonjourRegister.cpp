#include "net/cBonjourRegister.h"

#include "common/gAppBase.h"
#include "net/gBonjour.h"
#include "platform/DnsServiceDiscovery.h"

cBonjourRegister::cBonjourRegister(QObject *parent) : QObject(parent), m_dns(new DnsServiceDiscovery(this))
{
    connect(m_dns, &DnsServiceDiscovery::registered, this, &cBonjourRegister::Event_ServiceRegistration);
}

cBonjourRegister::~cBonjourRegister() = default;

bool cBonjourRegister::Available() const
{
    return DnsServiceDiscovery::available();
}

bool cBonjourRegister::Register(const QString &name, const QString &type, const QString &domain, quint16 port,
                                const QString &text)
{
    return m_dns->registerService(name, type, domain, port, text, gBonjour::limits().host);
}

void cBonjourRegister::Close()
{
    m_dns->close();
}

bool cBonjourRegister::NameInUse() const
{
    return m_dns->refusedNameInUse();
}

// A failure (the daemon stopped, or dropped the service) is told by the local-network module, once
// and from a later turn of the event loop: never from inside the daemon's answer.
void cBonjourRegister::Event_ServiceRegistration(int error, const QString &name)
{
    gApp::gAppGuard(QStringLiteral("cBonjourRegister/E/ServiceRegistration"),
                    [&] { emit answered(error, name); });
}

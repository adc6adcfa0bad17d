/*
 * Passes the reports of a service browse on to the local-network module's peer list. Browse()
 * starts the reports and Close() ends the browse; both kinds of report meet in
 * Event_ServiceBrowse, where a found instance is looked up and a lost one is removed.
 */
#include "net/cBonjourBrowser.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "net/gBonjour.h"
#include "net/gBonjour_p.h"
#include "platform/DnsServiceDiscovery.h"

// m_dns is a child of this object, so Qt deletes it and the destructor has nothing to do.
cBonjourBrowser::cBonjourBrowser(QObject *parent) : QObject(parent), m_dns(new DnsServiceDiscovery(this))
{
    connect(m_dns, &DnsServiceDiscovery::serviceFound, this,
            [this](const QString &name, const QString &type, const QString &domain) {
                Event_ServiceBrowse(0, name, type, domain);
            });
    connect(m_dns, &DnsServiceDiscovery::serviceLost, this,
            [this](const QString &name, const QString &type, const QString &domain) {
                Event_ServiceBrowse(1, name, type, domain);
            });
    // A failed browse (the daemon went) is not a lost peer: the list stays until the next browse.
    connect(m_dns, &DnsServiceDiscovery::failed, this, [](int error) {
        gApp::gAppLogInfo(
            lcNet(), QStringLiteral("Local network: the browse for peers ended with error %1").arg(error));
    });
}

cBonjourBrowser::~cBonjourBrowser() = default;

bool cBonjourBrowser::Browse(const QString &type, const QString &domain)
{
    return m_dns->browse(type, domain);
}

void cBonjourBrowser::Close()
{
    m_dns->close();
}

void cBonjourBrowser::Event_ServiceBrowse(int message, const QString &name, const QString &type,
                                          const QString &domain)
{
    gApp::gAppGuard(QStringLiteral("cBonjourBrowser/E/ServiceBrowse"), [&] {
        // Without a registration, found and lost reports are both dropped.
        if (!gBonjour::hasRegistration())
            return;
        // A found instance still has to be looked up, while a loss is applied at once and by name
        // alone.
        if (message == 0)
            gBonjour::gBonjourLookup(name, type, domain);
        else if (message == 1)
            gBonjour::detail::removeUser(name);
    });
}

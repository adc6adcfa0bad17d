#pragma once

#include <QObject>
#include <QString>

class DnsServiceDiscovery;

// The browse for peers' services.
class cBonjourBrowser final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourBrowser)

public:
    explicit cBonjourBrowser(QObject *parent = nullptr);
    ~cBonjourBrowser() override;

    bool Browse(const QString &type, const QString &domain);
    void Close();

private:
    // message 0: an instance appeared; 1: it went away.
    void Event_ServiceBrowse(int message, const QString &name, const QString &type, const QString &domain);

    DnsServiceDiscovery *m_dns = nullptr;
};

#pragma once

#include <QObject>
#include <QString>

class DnsServiceDiscovery;

// The registration of the own service; dropping it withdraws the service from the network.
class cBonjourRegister final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourRegister)

public:
    explicit cBonjourRegister(QObject *parent = nullptr);
    ~cBonjourRegister() override;

    bool Available() const;
    bool Register(const QString &name, const QString &type, const QString &domain, quint16 port,
                  const QString &text);
    // Withdraws the service now.
    void Close();
    // The last Register was refused because another service of this computer holds the name.
    bool NameInUse() const;

signals:
    // The daemon's answer: 0 and the name published, or the error that ended the registration.
    void answered(int error, const QString &name);

private:
    void Event_ServiceRegistration(int error, const QString &name);

    DnsServiceDiscovery *m_dns = nullptr;
};

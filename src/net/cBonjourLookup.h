#pragma once

#include <QObject>
#include <QString>

class DnsServiceDiscovery;

// One resolve of a found instance to its address, port and TXT text.
class cBonjourLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cBonjourLookup)

public:
    cBonjourLookup(const QString &name, const QString &type, const QString &domain,
                   QObject *parent = nullptr);
    ~cBonjourLookup() override;

    bool Lookup();
    void Close();

    bool Ready = false;
    bool Failed = false;
    QString name;
    QString type;
    QString domain;

private:
    void Event_ServiceLookup(const QString &ip, quint16 port, const QString &text);

    DnsServiceDiscovery *m_dns = nullptr;
};

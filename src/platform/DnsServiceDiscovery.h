#pragma once

#include <memory>

#include <QObject>
#include <QString>

// One DNS-SD operation on the local network: registering a service, browsing for a service type,
// or resolving one found instance to an IPv4 address and port. Answers arrive as signals on the
// event loop; no call here waits for the daemon (where it answers slowly, the answers come later).
// Starting another operation on the same object, close() or destroying the object ends the running
// one (a registration is then withdrawn). An empty domain means the system's default domain.
class DnsServiceDiscovery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DnsServiceDiscovery)

public:
    explicit DnsServiceDiscovery(QObject *parent = nullptr);
    ~DnsServiceDiscovery() override;

    // Can the DNS-SD daemon be reached, as far as is known without asking it now? False once it was
    // found gone, until it answers again. A lost daemon is written once to the trace log, and again
    // only after it has been reachable in between.
    static bool available();

    // Each returns true when the request was taken; the outcome follows as a signal, also a refusal
    // of the daemon's. False, and nothing follows, for a request the daemon could not take (a name
    // or type that is none, a longer text) or while the daemon is known to be gone. The text (at
    // most 255 bytes as UTF-8) is published as the service's TXT record and handed back by resolve()
    // as it was. An empty host is this machine's.
    bool registerService(const QString &name, const QString &type, const QString &domain, quint16 port,
                         const QString &text, const QString &host = QString());
    bool browse(const QString &type, const QString &domain);
    bool resolve(const QString &name, const QString &type, const QString &domain);
    void close();
    bool running() const;
    // The last registration was refused because its name is in use on this daemon: said by a failed
    // registered() or by registerService() returning false (the daemon renames only a clash it finds
    // on the network, and reports the new name through registered()).
    bool refusedNameInUse() const;

    // The text of a resolved service's TXT record as resolved() hands it on: its character-strings
    // joined by "|", a string that runs past the record's end dropped with what follows.
    static QString textOfRecord(const unsigned char *record, quint16 length);

signals:
    // The registration's outcome: error 0 and the name registered (the daemon may have renamed it
    // after a conflict), or the error code of the failure, also later (the daemon stopped); a
    // failed registration has ended, its service withdrawn.
    void registered(int error, const QString &name);
    void serviceFound(const QString &name, const QString &type, const QString &domain);
    void serviceLost(const QString &name, const QString &type, const QString &domain);
    // The resolved IPv4 address in dotted form, the port and the TXT text (several strings joined
    // by "|"). The host name is the target host the service runs on.
    void resolved(const QString &address, quint16 port, const QString &text, const QString &hostName);
    // The running operation failed and has ended (browse or resolve; a registration reports through
    // registered()).
    void failed(int error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

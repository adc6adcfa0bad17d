#pragma once

#include <QString>

// Inside the local-network module: what its DNS-SD classes call.
namespace gBonjour::detail {

// The peer entry of a resolved instance. Fields from the network lose "|" and the separator and
// control characters, so a peer cannot shift the fields.
QString peerEntry(const QString &name, const QString &type, const QString &domain, const QString &ip,
                  quint16 port, const QString &text);
// A resolve answered: adds the peer, or replaces the entry of the same address or of the same
// service (a peer that moved to another address).
void addUser(const QString &name, const QString &type, const QString &domain, const QString &ip, quint16 port,
             const QString &text);
// An instance went away: its entry goes (own name, computer and letter), not another computer's
// entry of the same own name.
void removeUser(const QString &instanceName);

} // namespace gBonjour::detail

#pragma once

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "send/SendMail.h"

#include <QChar>
#include <QSet>
#include <QString>

#include <memory>

// What the send run's source files share and nothing else uses.
namespace cSendRunDetail {

// Separates the fields of a server command; the frame bytes never travel inside a field.
inline const QChar kField(4);

inline bool validPort(int port)
{
    return port > 0 && port < 65000;
}

// The users of the contacts in the group, case-folded: one pass over the contacts.
QSet<QString> groupMembers(const QString &group);

// The SMTP session of the preferences that sends the message; a session that must not go
// unencrypted asks for STARTTLS unless it is encrypted from the start.
SendMail::Transfer smtpTransfer(const SendMail::Message &message, bool mustEncrypt,
                                std::shared_ptr<SendMail::Connection> connection);

} // namespace cSendRunDetail

#pragma once

#include <functional>

#include <QString>

class QObject;

// Address checks shared by the account dialogs, the contact editor and the transports.
namespace gInternet {

// True when the text has the form of an e-mail address the program accepts.
bool gNetworkValidateEmailAddress(const QString &address);

// Resolves a host name without blocking the window; done(true) when it resolves. The answer is
// delivered on the event loop and dropped when context is gone.
void gNetworkCheckDNS(const QString &host, QObject *context, std::function<void(bool)> done);

} // namespace gInternet

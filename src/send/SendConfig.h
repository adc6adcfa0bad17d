#pragma once

#include <QString>

// The limits and fixed addresses of the send transports. One instance serves the program; tests
// replace it (shorter limits, a loopback gateway, a throw-away certificate authority) as they
// replace the alert function.
struct SendConfig
{
    // Local network: the peer's answer, and how long a delivery waits for the service's registration.
    int lanAnswerMs = 10000;
    int lanRegistrationMs = 5000;
    // Hand-overs of a local-network group are spaced by this.
    int lanGroupGapMs = 500;
    // Server and sub-server: a command not answered by then is reported as possibly still arriving.
    int serverBackstopMs = 120000;
    // SMTP: connection and greeting (then each answer), the whole session up to the end of the
    // message, and the answer to that end, which RFC 5321 lets a server take 10 minutes for.
    int smtpConnectMs = 10000;
    int smtpSessionMs = 60000;
    int smtpEndOfDataMs = 600000;
    // SMS gateway over HTTPS: the whole exchange.
    int httpMs = 60000;
    // The largest gateway reply read.
    qint64 httpReplyLimit = 64 * 1024;
    // How often the status line shows the stage of the delivery in progress.
    int stagePeriodMs = 100;

    // The SMS gateway: the HTTPS base of its XML interface (the path "/xml/xml" is added) and the
    // address of its e-mail interface.
    QString gatewayBaseUrl = QStringLiteral("https://api.clickatell.com");
    QString gatewayEmail = QStringLiteral("sms@messaging.clickatell.com");

    // A certificate file (PEM) trusted in addition to the system's; empty for none.
    QString caFile;

    // The host of gatewayBaseUrl.
    QString gatewayHost() const;
};

namespace SendConfigs {

// The configuration in use.
SendConfig &current();
// Replaces it (tests); returns the previous one.
SendConfig replace(const SendConfig &config);

} // namespace SendConfigs

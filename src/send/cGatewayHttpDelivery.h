#pragma once

#include "send/cDelivery.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

class QSslSocket;

// One SMS through the gateway's HTTPS interface: one HTTP/1.0 POST on a certificate-checked TLS
// connection, the reply read until the gateway closes. Nothing is ever sent twice, no redirect is
// followed and no credentials are offered to an authentication request.
class cGatewayHttpDelivery final : public cDelivery
{
    Q_OBJECT

public:
    explicit cGatewayHttpDelivery(const QByteArray &form);
    void cancel() override;
    QString stage() const override;

protected:
    void begin() override;

private:
    void post();
    void read();
    void closed();
    void abortWith(const QString &text);
    QByteArray m_form;
    QSslSocket *m_socket = nullptr;
    QByteArray m_reply;
    QTimer m_deadline;
    QString m_socketError;
    bool m_sending = false;
};

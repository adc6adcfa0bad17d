#pragma once

#include "send/SendMail.h"
#include "send/cDelivery.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

// One recipient of an e-mail over SMTP or SMTPS, sent on a worker thread. The recipients of one
// message share its transfer: one session, one message, and each its own answer, so an address the
// server refuses leaves the session (and its login) to the others.
class cSmtpDelivery final : public cDelivery
{
    Q_OBJECT

public:
    // The transfer the recipients of one message share.
    struct Shared
    {
        SendMail::Transfer transfer;
        std::shared_ptr<SendMail::Control> control;
        std::shared_ptr<SendMail::Result> result;
        bool running = false;
        bool done = false;
        bool told = false; // a failure of the whole session was told, by one recipient
        QList<QPointer<cSmtpDelivery>> members;
    };
    static std::shared_ptr<Shared> share(const SendMail::Transfer &transfer);

    // checkHost: the server's name is looked up first (the Mail channel); a failure is D3. The
    // deliveries of one run share hostFound, so the name is looked up once per run.
    cSmtpDelivery(const SendMail::Transfer &transfer, bool checkHost,
                  std::shared_ptr<std::optional<bool>> hostFound = {});
    // The recipient at index of the shared transfer's recipients.
    cSmtpDelivery(std::shared_ptr<Shared> shared, qsizetype index, bool checkHost,
                  std::shared_ptr<std::optional<bool>> hostFound = {});
    ~cSmtpDelivery() override;
    void cancel() override;
    QString stage() const override;
    // The server refused the login: the run's other mails over that connection are not tried.
    bool loginRefused() const { return m_loginRefused; }
    const std::shared_ptr<SendMail::Connection> &connection() const { return m_shared->transfer.connection; }
    // Ends a delivery that never started as not sent, without a message of its own.
    void notSent();

protected:
    void begin() override;

private:
    void runTransfer();
    void done();
    void hostChecked(bool found);
    std::shared_ptr<Shared> m_shared;
    qsizetype m_index = 0;
    bool m_checkHost;
    std::shared_ptr<std::optional<bool>> m_hostFound;
    bool m_loginRefused = false;
};

// The send run's SMS: through the online server, the gateway's e-mail interface, its HTTPS interface.
#include "send/cSendRun.h"

#include "common/gText.h"
#include "net/cServerEngine.h"
#include "net/gServer.h"
#include "send/SendConfig.h"
#include "send/SendGateway.h"
#include "send/cGatewayHttpDelivery.h"
#include "send/cSendRun_p.h"
#include "send/cServerDelivery.h"
#include "send/cSmtpDelivery.h"
#include "send/zOrovGSMNumber.h"
#include "shell/gApp.h"

#include <QDateTime>
#include <QStringList>

using gApp::loc;
using namespace cSendRunDetail;

// The routes do not exclude each other: with the server, the mail and the HTTPS interface all
// switched on, one SMS is handed to all three. Each route makes its own checks and its own
// delivery.
void cSendRun::dispatchSms(const cAddressee &recipient)
{
    const SendPayload &p = m_payload;
    const cPreferences &pref = gPreferences::gPref();
    // From here on the formatted number is used for sending, archiving and marking; the refusal
    // below quotes what was typed, so that the user recognises it.
    const QString number = zOrovGlobals::zOrovGSMNumberFormat(recipient.User());
    if (!zOrovGlobals::zOrovGSMNumberHasCountryCode(number)) {
        refuse(loc(QStringLiteral("Invalid mobile number")),
               gApp::fillIn(loc(QStringLiteral("^0 has no country code; type it as +44 7700 900123.")),
                            {recipient.User()}),
               true);
        return;
    }
    // This goes out as it is, while the copy for the archive gets a footer: a line of dashes, then
    // the message ID and the delivery date, each after its label.
    const QString text = smsText(p.text);
    // The archive keeps the text with LF line breaks, as every text inside the program.
    const QString copyText = QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')) +
                             QStringLiteral("\n\n-----\n") + loc(p.stMessageIDSMS) + QStringLiteral(": ") +
                             p.options.messageIDSMS + QLatin1Char('\n') + loc(p.stDeliverySMS) +
                             QStringLiteral(": ") + p.DeliveryDateStringSMS;
    // Records that a route was chosen, not that it worked. A route that refuses has given its own
    // reason, so the general refusal at the end must not follow it.
    bool any = false;
    if (pref.SMSSendServer) {
        any = true;
        doSend2SMSSERVER(number, text, copyText);
    }
    // Own sending switched on without either interface leaves no route here, and ends in the
    // refusal below unless the server was chosen.
    if (pref.SMSSendSelf && (pref.SMSSendMail || pref.SMSSendHttp)) {
        SendGateway::Sms sms;
        sms.apiId = pref.SMSClickatellApiID;
        sms.user = pref.SMSClickatellUsername;
        sms.password = pref.SMSClickatellPassword;
        sms.from = zOrovGlobals::zOrovGSMNumberFormat(pref.GSMNumber);
        sms.to = number;
        sms.speed = p.options.speedSMS;
        sms.deliveryAck = p.options.deliveryReportSMS;
        sms.messageId = p.options.returnMessageIDSMS;
        // Three parts joined by commas: network 7, user Anna and message 12 give "7,Anna,12".
        sms.climsgid =
            pref.NetworkID + QLatin1Char(',') + pref.UserName + QLatin1Char(',') + p.options.messageIDSMS;
        sms.text = text;
        sms.reply = pref.Emailaddress;
        // Handed to both interfaces and run after this function has returned, hence the captures
        // by value. Here the archive copy waits for the success of the delivery, whereas the
        // server route stores it beforehand.
        const auto delivered = [this, number, copyText] {
            markLastSendMethod(number, 2);
            if (m_payload.options.archiveSMS)
                archiveFor(number, copyText, {}, {}, false);
        };
        if (pref.SMSSendMail) {
            any = true;
            doSend2SMSSMTP(sms, delivered);
        }
        // Deliberately no "else": with both interfaces on, the SMS goes out through both.
        if (pref.SMSSendHttp) {
            any = true;
            doSend2SMSXML(sms, delivered);
        }
    }
    if (!any)
        refuse(loc(QStringLiteral("No way to send SMS")),
               loc(QStringLiteral("Choose in the SMS settings how SMS are sent.")), true);
}

void cSendRun::doSend2SMSSERVER(const QString &number, const QString &text, const QString &copyText)
{
    const SendPayload &p = m_payload;
    cServerEngine *engine = gServer::iServerEngine();
    const QString d2 =
        loc(QStringLiteral("There is no valid network available to connect with QuilletServer."));
    // Account first, then the connection. In the second test the engine is checked for null before
    // its profile is read, so the order of the conditions matters.
    if (!gServer::iServerHasAccount()) {
        refuse(loc(QStringLiteral("Connection error")),
               loc(QStringLiteral("There is no account for QuilletServer set up.")), true);
    } else if (!engine || engine->profile().address().isEmpty() || !validPort(engine->profile().port())) {
        refuse(loc(QStringLiteral("Connection error")), d2, true);
    } else {
        if (p.options.archiveSMS)
            archiveFor(number, copyText, {}, {}, false);
        // Six fields in fixed order. The text travels as Base64 of its UTF-8 bytes ("Hi" becomes
        // "SGk="), so neither its line breaks nor a separator in it can break up the command.
        const QStringList fields = {number,
                                    QString::fromLatin1(text.toUtf8().toBase64()),
                                    gText::gTextWithoutSeparators(p.options.messageIDSMS),
                                    QString::number(p.options.speedSMS),
                                    p.options.deliveryReportSMS ? QStringLiteral("Y") : QStringLiteral("N"),
                                    p.DeliveryDateStringSMS};
        // The first argument picks the online server; SMS do not go through the sub-server.
        auto *d = new cServerDelivery(false, QStringLiteral("putsms"), fields.join(kField));
        d->onSent = [number] {
            markLastSendMethod(number, 2);
        };
        add(d, true);
    }
}

void cSendRun::doSend2SMSSMTP(const SendGateway::Sms &sms, const std::function<void()> &delivered)
{
    // Just the sender's address is passed for checking. When smtpRefused() returns true it has
    // told the user why, so leaving quietly is enough.
    const cPreferences &pref = gPreferences::gPref();
    if (smtpRefused({pref.Emailaddress}))
        return;
    // Every SMS is a message and a delivery of its own, unlike notes by mail, whose recipients are
    // gathered in one shared transfer. It is also given a different connection object from theirs.
    SendMail::Message message;
    message.from = pref.Emailaddress;
    message.to = SendConfigs::current().gatewayEmail;
    message.text = SendGateway::mailBody(sms);
    message.base64 = false;
    message.date = QDateTime::currentDateTime();
    message.messageId = SendMail::newMessageId();
    // The body holds the gateway password: never over an unencrypted session.
    auto *d = new cSmtpDelivery(smtpTransfer(message, true, m_gatewayMailConnection), false);
    d->onSent = delivered;
    add(d, true);
}

// Needs no mail settings and refuses nothing itself; the form is built at once, so later changes
// to the preferences do not alter the fields taken from them.
void cSendRun::doSend2SMSXML(const SendGateway::Sms &sms, const std::function<void()> &delivered)
{
    auto *d = new cGatewayHttpDelivery(SendGateway::form(sms));
    d->onSent = delivered;
    add(d, true);
}

#pragma once

#include <QByteArray>
#include <QString>

// The requests of the SMS gateway's two interfaces (an XML document posted as a form, and the
// lines of an e-mail) and the reading of its XML reply.
namespace SendGateway {

struct Sms
{
    QString apiId;
    QString user;
    QString password;
    QString from;  // the user's own number
    QString to;    // digits only
    int speed = 1; // 0 fast, 1 normal, 2 slow; anything else sends no queue and escalate
    bool deliveryAck = false;
    bool messageId = false;
    QString climsgid; // network id "," user name "," the typed identifier
    QString text;     // line breaks as CR
    QString reply;    // the e-mail interface's reply address
};

// "<clickAPI><sendMsg>...</sendMsg></clickAPI>", the children in the gateway's order.
QByteArray xml(const Sms &sms);
// The form body: "data=" and the document, every byte but the unreserved ones escaped.
QByteArray form(const Sms &sms);
// The e-mail body: one "name:value" line per field, one "text:" line per line of the text; lines
// joined by LF (the mail turns them into CRLF).
QString mailBody(const Sms &sms);

struct Reply
{
    bool sent = false;
    QString fault; // the gateway's own reason when it refused
};
// Sent: HTTP 2xx with clickAPI/sendMsgResp/apiMsgId. A fault: xmlErrorResp/fault, or
// sendMsgResp/fault. Else neither.
Reply read(int httpStatus, const QByteArray &body);

} // namespace SendGateway

/*
 * Turns one Sms into request text and the gateway's XML answer into a Reply; nothing is sent here
 * and no state is kept between calls. One path is xml, which form then escapes for posting; the
 * other is mailBody, which writes similar fields as lines. Both filter control characters from
 * values first and share speedOf for the queue and escalate pair.
 */
#include "send/SendGateway.h"

#include "common/gText.h"

#include <QStringList>
#include <QUrl>

#include <pugixml.hpp>

#include <sstream>

namespace SendGateway {

namespace {

// What XML 1.0 cannot hold goes; CR stays (the gateway's line break).
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Tested per UTF-16 unit, so both halves of a surrogate pair pass and an emoji stays
        // whole.
        if (u >= 0x20 || u == '\t' || u == '\n' || u == '\r')
            out.append(c);
    }
    return out;
}

// Values of the e-mail lines: one line each.
QString lineSafe(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Without this, a line break in a value would start a new field: "a\nto:1" becomes
        // "ato:1".
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
            out.append(c);
    }
    return out;
}

struct Speed
{
    const char *queue;
    const char *escalate;
};

// Null outside 0 to 2, which makes the callers leave out both fields; 1 gives queue "2" and
// escalate "1".
const Speed *speedOf(int index)
{
    static const Speed speeds[] = {{"1", "2"}, {"2", "1"}, {"3", "0"}};
    return index >= 0 && index < 3 ? &speeds[index] : nullptr;
}

} // namespace

QByteArray xml(const Sms &sms)
{
    pugi::xml_document doc;
    pugi::xml_node send = doc.append_child("sendMsg");
    // pugixml copies the value, so the temporary bytes may go at once, and it escapes markup
    // characters when printing.
    const auto child = [&send](const char *name, const QString &value) {
        send.append_child(name)
            .append_child(pugi::node_pcdata)
            .set_value(xmlSafe(value).toUtf8().constData());
    };
    child("api_id", sms.apiId);
    child("user", sms.user);
    child("password", sms.password);
    child("from", sms.from);
    child("to", sms.to);
    if (const Speed *speed = speedOf(sms.speed)) {
        child("queue", QLatin1String(speed->queue));
        child("escalate", QLatin1String(speed->escalate));
    }
    child("deliv_ack", sms.deliveryAck ? QStringLiteral("1") : QStringLiteral("0"));
    if (sms.messageId) {
        child("callback", QStringLiteral("0"));
        child("climsgid", sms.climsgid);
    }
    child("text", sms.text);
    std::ostringstream out;
    // Raw output adds no indentation or line breaks, and an empty value still prints as a start
    // and an end tag.
    send.print(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags);
    return "<clickAPI>" + QByteArray::fromStdString(out.str()) + "</clickAPI>";
}

QByteArray form(const Sms &sms)
{
    // Unescaped, the "&" of an entity would end the form field early; "&lt;" goes out as
    // "%26lt%3B".
    return "data=" + QUrl::toPercentEncoding(QString::fromUtf8(xml(sms)));
}

QString mailBody(const Sms &sms)
{
    QStringList lines;
    lines << QStringLiteral("api_id:") + lineSafe(sms.apiId) << QStringLiteral("user:") + lineSafe(sms.user)
          << QStringLiteral("password:") + lineSafe(sms.password) << QStringLiteral("to:") + lineSafe(sms.to)
          << QStringLiteral("from:") + lineSafe(sms.from) << QStringLiteral("reply:") + lineSafe(sms.reply);
    if (const Speed *speed = speedOf(sms.speed)) {
        lines << QStringLiteral("queue:") + QLatin1String(speed->queue)
              << QStringLiteral("escalate:") + QLatin1String(speed->escalate);
    }
    lines << (sms.deliveryAck ? QStringLiteral("deliv_ack:1") : QStringLiteral("deliv_ack:0"));
    if (sms.messageId)
        lines << QStringLiteral("callback:3") << QStringLiteral("climsgid:") + lineSafe(sms.climsgid);
    // Split before lineSafe, which would drop the CRs. Empty parts stay: "a\r\rb" gives "text:a",
    // "text:" and "text:b", and an empty text still gives one "text:" line.
    const QStringList textLines = gText::gTextCarriageReturns(sms.text).split(QLatin1Char('\r'));
    for (const QString &line : textLines)
        lines << QStringLiteral("text:") + lineSafe(line);
    return lines.join(QLatin1Char('\n'));
}

Reply read(int httpStatus, const QByteArray &body)
{
    Reply reply;
    pugi::xml_document doc;
    if (!doc.load_buffer(body.constData(), size_t(body.size())))
        return reply;
    const pugi::xml_node root = doc.child("clickAPI");
    // A 2xx status with a blank or absent apiMsgId is not a success and goes on to the fault
    // lookup. Missing nodes are null in pugixml, so the chain then yields an empty string.
    if (httpStatus >= 200 && httpStatus < 300 &&
        !QString::fromUtf8(root.child("sendMsgResp").child("apiMsgId").text().get()).trimmed().isEmpty()) {
        reply.sent = true;
        return reply;
    }
    // A refusal of the request (xmlErrorResp), or of the message itself (inside sendMsgResp).
    pugi::xml_node fault = root.child("xmlErrorResp").child("fault");
    if (!fault)
        fault = doc.child("xmlErrorResp").child("fault");
    if (!fault)
        fault = root.child("sendMsgResp").child("fault");
    if (fault)
        reply.fault =
            gText::gTextShownFromOutside(QString::fromUtf8(fault.text().get()).trimmed(), 512).trimmed();
    return reply;
}

} // namespace SendGateway

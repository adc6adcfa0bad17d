#pragma once

#include "send/SendPayload.h"
#include "send/cDelivery.h"

#include <QString>

#include <pugixml.hpp>

class QDateTime;

// A note on the own desktop.
class cDesktopDelivery final : public cDelivery
{
public:
    cDesktopDelivery(const SendPayload &payload, const QString &from)
        : cDelivery(Mode::Handover), m_payload(payload), m_from(from)
    {}
    // Makes the note (or, with a recipient name, the copy of a sent note); an error text or "".
    static QString doSend2Local(const SendPayload &payload, bool copy, const QString &fromOrName);
    // Writes the new note's attributes into element, in their order.
    static void fillElement(pugi::xml_node element, const SendPayload &payload, bool copy,
                            const QString &fromOrName, const QString &id, const QDateTime &now);

protected:
    void begin() override;

private:
    SendPayload m_payload;
    QString m_from;
};

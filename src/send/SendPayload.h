#pragma once

#include "send/cAddressee.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a send takes from its window when Send is pressed; the run works on this copy only, so it
// can go on after the window has closed.
struct SendPayload
{
    // The channels a note goes out on, by the send window's DeliveryMethod.
    enum Channel
    {
        Desktop = 0,
        Bonjour = 1,
        Server = 2,
        Self = 3,
        SMS = 4,
        Mail = 5,
        SubServer = 6
    };

    // What the send step takes of the window's options: a box or field counts only while it is
    // enabled.
    struct Options
    {
        QString category;
        QString theme;
        bool copySelf = false;
        bool alarm = false;
        QDateTime alarmAt;
        bool deliveryReport = false;
        bool delivery = false;
        QDateTime deliveryAt;
        bool archive = false;
        bool deliveryReportSMS = false;
        bool deliverySMS = false;
        QDateTime deliverySMSAt;
        bool returnMessageIDSMS = false;
        QString messageIDSMS;
        int speedSMS = 1;
        bool archiveSMS = false;
        bool archiveMail = false;
    };

    int channel = 0;
    QString text; // the note text as it stands
    Options options;
    // The alarm and delivery moments as "yyyy-MM-dd hh:mm:00", gXml::kZeroDate when off.
    QString AlarmDateString;
    QString DeliveryDateString;
    QString DeliveryDateStringSMS;
    QList<cAddressee> userlist; // the channel's rows (group members are found among them)
    QString stMessageIDSMS;     // captions used in the SMS archive copy
    QString stDeliverySMS;
};

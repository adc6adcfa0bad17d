#pragma once

#include "send/cDelivery.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class cServerEngine;

// A command queued with the online server or the sub-server, followed through its ticket.
class cServerDelivery final : public cDelivery
{
    Q_OBJECT

public:
    // subServer: the sub-server's client, its texts and its dialog title.
    cServerDelivery(bool subServer, const QString &command, const QString &value);
    void cancel() override;
    QString stage() const override;

protected:
    void begin() override;

private:
    void answered(qint64 ticket, bool ok, int code);
    bool m_subServer;
    bool m_written = false; // the command went out
    QPointer<cServerEngine> m_engine;
    QString m_command;
    QString m_value;
    QString m_where; // the sub-server's address and port when the command was queued
    qint64 m_ticket = 0;
    QTimer m_backstop;
};

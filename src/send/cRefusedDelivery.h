#pragma once

#include "send/cDelivery.h"

#include <QString>

// A recipient that failed before anything was handed over (its message is ready).
class cRefusedDelivery final : public cDelivery
{
public:
    cRefusedDelivery(const QString &message, const QString &explanation)
        : cDelivery(Mode::Handover), m_message(message), m_explanation(explanation)
    {}

protected:
    void begin() override { fail(m_message, m_explanation); }

private:
    QString m_message;
    QString m_explanation;
};

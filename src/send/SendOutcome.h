#pragma once

#include <QString>

// How one delivery ended.
struct SendOutcome
{
    enum Kind
    {
        Ok,
        Failed,
        Cancelled,
        // Handed over, but the other side's answer did not come: the recipient may have it, so it
        // is neither counted as not reached nor sent again.
        Pending
    };
    Kind kind = Failed;
    QString message;
    QString explanation;
};

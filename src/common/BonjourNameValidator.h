#pragma once

#include <QValidator>

// The one filter of the fields that hold the user's local-network name: whatever enters them,
// typed or pasted, loses the control characters (among them the protocol separators 2, 3 and 4)
// and ";" and "|", which split the published service name and the peer list.
class BonjourNameValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BonjourNameValidator)

public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    // The text with those characters removed.
    static QString clean(const QString &text);
};

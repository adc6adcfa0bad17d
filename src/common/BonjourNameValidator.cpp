/*
 * Removes unwanted characters from the text in place rather than refusing the input, so validate()
 * answers Acceptable even for an empty text.
 */
#include "common/BonjourNameValidator.h"

QString BonjourNameValidator::clean(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32 || c == QLatin1Char(';') || c == QLatin1Char('|'))
            continue;
        result.append(c);
    }
    return result;
}

QValidator::State BonjourNameValidator::validate(QString &input, int &pos) const
{
    const QString cleaned = clean(input);
    if (cleaned.size() != input.size()) {
        // The cursor keeps its place among the characters that stay.
        pos = int(clean(input.left(pos)).size());
        // Assigned after the cursor is worked out from the old text: "a;b|c" with the cursor at 4
        // becomes "abc" with it at 2.
        input = cleaned;
    }
    return Acceptable;
}

void BonjourNameValidator::fixup(QString &input) const
{
    input = clean(input);
}

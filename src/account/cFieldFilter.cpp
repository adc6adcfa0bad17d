/*
 * Strips unwanted character codes from a line edit's text by acting as its validator. validate()
 * and fixup() both run clean() in the filter's mode, and keptOut() decides on each character; the
 * result is always Acceptable, so editing goes on with what remains.
 */
#include "account/cFieldFilter.h"

#include <QLineEdit>

namespace {

bool keptOut(QChar c, cFieldFilter::Mode mode)
{
    const ushort code = c.unicode();
    if (code >= 2 && code <= 4)
        return true;
    if (mode == cFieldFilter::Key)
        return (code >= 1 && code <= 7) || (code >= 10 && code <= 27) || code == 127;
    return false;
}

} // namespace

cFieldFilter::cFieldFilter(Mode mode, QObject *parent) : QValidator(parent), m_mode(mode) {}

QString cFieldFilter::clean(const QString &text, Mode mode)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!keptOut(c, mode))
            out.append(c);
    return out;
}

QValidator::State cFieldFilter::validate(QString &input, int &pos) const
{
    const QString cleaned = clean(input, m_mode);
    // Cleaning only removes, so equal length means equal text. With "a", code 3, "b" and the
    // cursor at 3, the text becomes "ab" and the cursor 2.
    if (cleaned.size() != input.size()) {
        // The cursor keeps its place among the characters that stay.
        pos = int(clean(input.left(pos), m_mode).size());
        input = cleaned;
    }
    return Acceptable;
}

void cFieldFilter::fixup(QString &input) const
{
    input = clean(input, m_mode);
}

void cFieldFilter::install(QLineEdit *field, Mode mode)
{
    field->setValidator(new cFieldFilter(mode, field));
}

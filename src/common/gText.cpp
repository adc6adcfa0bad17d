#include "common/gText.h"

namespace gText {

int gTextCharCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString gTextLeftChars(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    qsizetype i = 0;
    for (int taken = 0; i < text.size() && taken < count; ++taken) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++i;
    }
    return text.left(i);
}

} // namespace gText

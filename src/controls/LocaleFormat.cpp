/*
 * Splits a format string into pieces, each a run of one repeated character, an AM/PM marker or a
 * quoted text, so yyyy-MM-dd gives yyyy, -, MM, - and dd.
 */
#include "controls/LocaleFormat.h"

namespace LocaleFormat {

namespace {

// The text quoted from the quote at `at`, and where the format goes on after it.
qsizetype readQuoted(const QString &format, qsizetype at, QString &text)
{
    const QChar quote = QLatin1Char('\'');
    qsizetype j = at + 1;
    while (j < format.size()) {
        const bool doubled = format.at(j) == quote && j + 1 < format.size() && format.at(j + 1) == quote;
        if (format.at(j) == quote && !doubled)
            break;
        text += format.at(j); // '' inside quotes is one quote
        j += doubled ? 2 : 1;
    }
    if (j == at + 1 && j < format.size())
        text += quote; // '' outside quotes
    // Steps over the closing quote. If the quote is never closed, j is already the size, and a
    // result one past it still ends the caller's loop.
    return j + 1;
}

bool isMarker(QChar c)
{
    return c == QLatin1Char('A') || c == QLatin1Char('a');
}

bool isMarkerEnd(QChar c)
{
    return c == QLatin1Char('P') || c == QLatin1Char('p');
}

} // namespace

QList<Piece> pieces(const QString &format)
{
    QList<Piece> result;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            Piece quoted;
            i = readQuoted(format, i, quoted.text);
            result.append(quoted);
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        // AP and ap are two different letters but one token, so the second letter joins the run;
        // otherwise they would come out as two pieces.
        if (isMarker(c) && i + run < format.size() && isMarkerEnd(format.at(i + run)))
            ++run;
        result.append({c.isLetter(), format.mid(i, run)});
        i += run;
    }
    return result;
}

} // namespace LocaleFormat

#include "common/gText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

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

namespace {

constexpr QChar kZeroWidthSpace(0x200B);

} // namespace

QString gTextBreakableRuns(const QString &text)
{
    // Most texts have no long run: they are given back as they are, without a copy.
    int run = 0;
    bool longRun = false;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestRun) {
            longRun = true;
            break;
        }
    }
    if (!longRun)
        return text;

    // Breaks go between graphemes only, so no accent or emoji sequence is split.
    QString result;
    result.reserve(text.size() + text.size() / 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    run = 0;
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > start;
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        if (cluster.front().isSpace())
            run = 0;
        else if (++run > kLongestRun)
            result.append(kZeroWidthSpace);
        result.append(cluster);
    }
    return result;
}

QString gTextWithoutRunBreaks(QString text)
{
    text.remove(kZeroWidthSpace);
    return text;
}

QString gTextWithoutSeparators(QString text)
{
    text.remove(QChar(2));
    text.remove(QChar(3));
    text.remove(QChar(4));
    return text;
}

QString gTextLineFeeds(QString text)
{
    // Most texts hold no CR: they come back as they are, uncopied.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString gTextCarriageReturns(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

bool gTextSame(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool gTextSame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QRegularExpression gTextSearchPattern(const QString &typed)
{
    return QRegularExpression(typed, QRegularExpression::CaseInsensitiveOption);
}

} // namespace gText

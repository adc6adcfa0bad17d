#include "common/gText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/uspoof.h>

#include <memory>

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
    return gTextSame(a, QLatin1StringView(b));
}

bool gTextSame(const QString &a, QLatin1StringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

namespace {

struct SpoofCheckerClose
{
    void operator()(USpoofChecker *checker) const { uspoof_close(checker); }
};

USpoofChecker *spoofChecker()
{
    static const std::unique_ptr<USpoofChecker, SpoofCheckerClose> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker *opened = uspoof_open(&status);
        if (U_FAILURE(status)) {
            if (opened)
                uspoof_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<USpoofChecker, SpoofCheckerClose>(opened);
    }();
    return checker.get();
}

// Unicode's skeleton of the text as it stands; the text itself without the Unicode data.
QString skeletonOf(const QString &text)
{
    USpoofChecker *checker = spoofChecker();
    if (!checker || text.isEmpty())
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    QString skeleton(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        uspoof_getSkeleton(checker, 0, source, int32_t(text.size()),
                           reinterpret_cast<UChar *>(skeleton.data()), int32_t(skeleton.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        skeleton.resize(length);
        status = U_ZERO_ERROR;
        length =
            uspoof_getSkeleton(checker, 0, source, int32_t(text.size()),
                               reinterpret_cast<UChar *>(skeleton.data()), int32_t(skeleton.size()), &status);
    }
    if (U_FAILURE(status))
        return text;
    skeleton.resize(length);
    return skeleton;
}

} // namespace

QString gTextSkeleton(const QString &text)
{
    return skeletonOf(text.normalized(QString::NormalizationForm_KC).toCaseFolded());
}

QStringList gTextSkeletons(const QString &text)
{
    const QString plain = text.normalized(QString::NormalizationForm_KC);
    QStringList skeletons{skeletonOf(plain.toCaseFolded())};
    // The capitals' skeleton is folded and taken as a skeleton once more, so it compares with the
    // first kind ("rn" and "m" alike).
    const QString capitals = gTextSkeleton(skeletonOf(plain.toUpper()));
    if (capitals != skeletons.front())
        skeletons.append(capitals);
    return skeletons;
}

bool gTextShowsNothing(char32_t c)
{
    return c == 0x2800 || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool gTextMixesScripts(const QString &text)
{
    QChar::Script first = QChar::Script_Unknown;
    for (const char32_t c : text.toUcs4()) {
        QChar::Script script = QChar::script(c);
        switch (script) {
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Unknown: continue;
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo: script = QChar::Script_Han; break;
        default: break;
        }
        if (first == QChar::Script_Unknown)
            first = script;
        else if (script != first)
            return true;
    }
    return false;
}

QRegularExpression gTextSearchPattern(const QString &typed)
{
    return QRegularExpression(typed, QRegularExpression::CaseInsensitiveOption);
}

} // namespace gText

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

// The small letter a small capital stands for (Unicode names it "<script> LETTER SMALL CAPITAL
// <x>", the letter "<script> SMALL LETTER <x>"), 0 for any other character. The look-alike list
// folds only some of them ("ꜱ" but not "ᴀ", "ʟ" or "ᴇ").
char32_t smallCapitalLetter(char32_t c)
{
    // Small capitals are small letters without a capital of their own.
    if (c < 0x80 || u_charType(UChar32(c)) != U_LOWERCASE_LETTER || u_toupper(UChar32(c)) != UChar32(c))
        return 0;
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(UChar32(c), U_UNICODE_CHAR_NAME, name, int32_t(sizeof name), &status);
    if (U_FAILURE(status) || length <= 0)
        return 0;
    const QByteArray named(name, length);
    static const QByteArray kSmallCapital = QByteArrayLiteral(" LETTER SMALL CAPITAL ");
    const qsizetype at = named.indexOf(kSmallCapital);
    if (at <= 0)
        return 0;
    const QByteArray letter =
        named.left(at) + QByteArrayLiteral(" SMALL LETTER ") + named.mid(at + kSmallCapital.size());
    status = U_ZERO_ERROR;
    const UChar32 found = u_charFromName(U_UNICODE_CHAR_NAME, letter.constData(), &status);
    return U_FAILURE(status) || found <= 0 ? 0 : char32_t(found);
}

// Whether marks over or under a letter of this script are left out of the look-alike form: the
// scripts whose letters pass for Latin ones, and digits and signs. Marks that make the letters of
// other scripts (vowel signs, the kana's voicing marks) stay.
bool marksFold(QChar::Script base)
{
    switch (base) {
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Common: return true;
    default: return false;
    }
}

// The text as the look-alike checks compare it: compatibility forms folded (NFKC: a fullwidth or
// mathematical bold letter is the plain one), small capitals as the small letters they stand for,
// and without the combining marks over or under its Latin, Greek and Cyrillic letters ("S̲a̲l̲e̲s̲",
// "Ṣạḷẹṣ" and "Salés" read as "Sales"). A text with none of them comes back as NFKC gives it.
QString lookAlikeForm(const QString &text)
{
    const QString plain = text.normalized(QString::NormalizationForm_KC);
    bool folds = false;
    for (const char32_t c : plain.toUcs4()) {
        if (c >= 0x80 && (QChar::category(c) == QChar::Mark_NonSpacing ||
                          QChar::decompositionTag(c) == QChar::Canonical || smallCapitalLetter(c))) {
            folds = true;
            break;
        }
    }
    if (!folds)
        return plain;
    QString folded;
    folded.reserve(plain.size());
    QChar::Script base = QChar::Script_Unknown;
    for (char32_t c : plain.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (const char32_t letter = smallCapitalLetter(c))
            c = letter;
        const bool mark = QChar::category(c) == QChar::Mark_NonSpacing;
        if (mark && QChar::script(c) == QChar::Script_Inherited && marksFold(base))
            continue;
        if (!mark)
            base = QChar::script(c);
        folded.append(QChar::fromUcs4(c));
    }
    return folded.normalized(QString::NormalizationForm_C);
}

} // namespace

QString gTextSkeleton(const QString &text)
{
    return skeletonOf(lookAlikeForm(text).toCaseFolded());
}

QStringList gTextSkeletons(const QString &text)
{
    const QString plain = lookAlikeForm(text);
    QStringList skeletons{skeletonOf(plain.toCaseFolded())};
    // The capitals' skeleton is folded and taken as a skeleton once more, so it compares with the
    // first kind ("rn" and "m" alike).
    const QString capitals = gTextSkeleton(skeletonOf(plain.toUpper()));
    if (capitals != skeletons.front())
        skeletons.append(capitals);
    return skeletons;
}

QString gTextShownFromOutside(const QString &text, int maxChars)
{
    QString shown = gTextLeftChars(text, maxChars);
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return shown;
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

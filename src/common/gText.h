#pragma once

#include <QString>
#include <QStringList>

class QRegularExpression;

// Lengths and cuts of user texts counted in characters as the user sees them: Unicode code points,
// so a character outside the Basic Multilingual Plane (an emoji) counts once and is never split.
namespace gText {

// The longest note text that is kept and sent.
constexpr int kNoteTextLimit = 4096;

// The number of code points of the text.
int gTextCharCount(const QString &text);
// The first count code points of the text (the whole text when it is shorter).
QString gTextLeftChars(const QString &text, int count);

// The longest run of characters without white space that keeps its own word wrapping.
constexpr int kLongestRun = 64;
// The text with a zero-width space before every character (grapheme) of a run without white space
// that follows the run's first kLongestRun characters, so a long run wraps between any two of its
// characters. Laying out such a text costs time in proportion to its length instead of its square.
// Where the breaks go does not depend on what follows, so the beginning of a text breaks exactly as
// it does in the whole text. A text without long runs comes back unchanged.
QString gTextBreakableRuns(const QString &text);
// The text without the zero-width spaces gTextBreakableRuns put in.
QString gTextWithoutRunBreaks(QString text);
// The text without the codes 2, 3 and 4 that frame the server protocol's records and split their
// fields, so a user's text never ends or splits a record.
QString gTextWithoutSeparators(QString text);
// The text with every line break (CR LF, a lone CR) as one LF: the program's own line breaks.
QString gTextLineFeeds(QString text);
// The text with every line break (CR LF, a lone LF) as one CR, as the SMS gateways take them.
QString gTextCarriageReturns(QString text);
// A text another computer sent (a server's answer) as a window may show it: its first maxChars
// code points, every control character (a carriage return inside a line, an escape, a character 0)
// as a blank.
QString gTextShownFromOutside(const QString &text, int maxChars);
// Whether two texts are the same but for case (whole and untrimmed), as names, tags and keys compare.
bool gTextSame(const QString &a, const QString &b);
// The same for a key written in the source (ASCII).
bool gTextSame(const QString &a, const char *b);
bool gTextSame(const QString &a, QLatin1StringView b);

// The text as Unicode's confusable skeleton (UTS #39) has it, compatibility forms folded (NFKC: a
// fullwidth or mathematical bold letter is the plain one), small capitals as their small letters
// ("ꜱᴀʟᴇꜱ"), the combining marks over and under Latin, Greek and Cyrillic letters left out ("Sales"
// with a line or a dot under every letter) and letter case folded first: two texts of one skeleton
// look alike on the screen ("Sales" with a Cyrillic "a" has the skeleton of "sales").
// Without the Unicode data the folded text itself.
QString gTextSkeleton(const QString &text);
// The skeletons a name is held against a name it must not pass for: gTextSkeleton's, and the
// skeleton of the name in capitals, folded after. Some small letters look like another only as
// their capitals do (the Cyrillic palochka is an "i" to Unicode, its capital an "l"), so two names
// look alike when one skeleton of the one is one of the other's. The second is left out when it
// is the first.
QStringList gTextSkeletons(const QString &text);
// Whether a character shows as nothing or as a mere blank: Unicode's default-ignorable code points
// (joiners, variation selectors, the Hangul fillers, the combining grapheme joiner and the like)
// and the blank braille pattern.
bool gTextShowsNothing(char32_t c);
// Whether the letters of the text come from more than one script. Characters of every script
// (digits, blanks, punctuation, marks) are left out, and the scripts written together in Chinese,
// Japanese and Korean count as one.
bool gTextMixesScripts(const QString &text);

// What a search field's text finds, in the archive, the note search and the send window alike: a
// regular expression, letter case ignored. One that is not valid finds nothing (isValid() is
// false). The archive's SQL filter (cArchiveFill::sqlFilterFor) must keep every record this matches.
QRegularExpression gTextSearchPattern(const QString &typed);

} // namespace gText

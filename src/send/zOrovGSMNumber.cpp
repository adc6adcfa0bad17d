/*
 * Reduces a mobile number to its digits, tells whether it carries a country code, and names the
 * countries whose dialling codes begin it. The country lookup reads a tab-separated table into one
 * static store at first use and keeps each answer by the number's first four characters. Replacing
 * the table only marks the store as not loaded; the next lookup reads the new one and drops the
 * old answers. The store has no lock, so its callers belong on one thread.
 */
#include "send/zOrovGSMNumber.h"

#include "common/BundleResources.h"
#include "common/gText.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace zOrovGlobals {

namespace {

struct CountryTable
{
    bool loaded = false;
    QString override;
    // Dialling code -> (line index, country name) in table order.
    QHash<QString, QList<QPair<int, QString>>> byCode;
    // The answer depends only on a number's first four characters: answers kept by those, as a
    // small number when they are digits (they are after formatting), else as text.
    QHash<int, QString> digitAnswers;
    QHash<QString, QString> answers;
};

CountryTable &table()
{
    static CountryTable t;
    return t;
}

void load(CountryTable &t)
{
    t.byCode.clear();
    t.digitAnswers.clear();
    t.answers.clear();
    QString text = t.override.isEmpty() ? BundleResources::clickatellcountrycodes() : t.override;
    // Lines end with CR, CRLF or LF.
    const QStringList lines = gText::gTextLineFeeds(text).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        if (lines.at(i).isEmpty())
            continue;
        // value() gives an empty text for a missing field, so a line without a tab is filed under
        // an empty code.
        t.byCode[fields.value(1)].append({i, fields.value(0)});
    }
    t.loaded = true;
}

// The first four characters (or fewer) as one number that keeps their count, or -1 when one is not
// a digit.
int digitKey(const QString &number)
{
    const qsizetype length = std::min<qsizetype>(number.size(), 4);
    int value = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = number.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    // The length sits above the 14 bits that hold values up to 9999, which keeps leading zeros
    // apart: "44" gives 32812 and "044" gives 49196.
    return int(length) << 14 | value;
}

} // namespace

QString zOrovGSMNumberFormat(const QString &number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // Only one pair goes: "00044" becomes "044", which zOrovGSMNumberHasCountryCode then refuses.
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    return digits;
}

bool zOrovGSMNumberHasCountryCode(const QString &formatted)
{
    return !formatted.isEmpty() && !formatted.startsWith(QLatin1Char('0'));
}

QString zOrovGSMNumberCountry(const QString &number)
{
    CountryTable &t = table();
    if (!t.loaded)
        load(t);
    const int digits = digitKey(number);
    if (digits >= 0) {
        if (const auto known = t.digitAnswers.constFind(digits); known != t.digitAnswers.constEnd())
            return *known;
    }
    const QString key = number.left(4);
    if (digits < 0) {
        if (const auto known = t.answers.constFind(key); known != t.answers.constEnd())
            return *known;
    }
    const auto remember = [&t, &key, digits](const QString &answer) {
        if (digits >= 0)
            t.digitAnswers.insert(digits, answer);
        else
            t.answers.insert(key, answer);
    };
    QList<QPair<int, QString>> matches;
    QStringList seen;
    for (int length = 4; length >= 1; --length) {
        const QString prefix = number.left(length);
        // left() returns the whole text when the number is shorter, so "44" comes up at lengths 4,
        // 3 and 2; without this check its countries would be listed three times.
        if (seen.contains(prefix))
            continue;
        seen.append(prefix);
        const auto it = t.byCode.constFind(prefix);
        if (it != t.byCode.constEnd())
            matches.append(*it);
    }
    if (matches.isEmpty()) {
        remember(QStringLiteral("?"));
        return QStringLiteral("?");
    }
    // Matches were gathered longest code first; the line index restores table order.
    std::sort(matches.begin(), matches.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    QStringList names;
    names.reserve(matches.size());
    for (const auto &m : std::as_const(matches))
        names.append(m.second);
    const QString answer = names.join(QLatin1String(", "));
    remember(answer);
    return answer;
}

void zOrovGSMSetCountryTable(const QString &text)
{
    table().override = text;
    table().loaded = false;
}

} // namespace zOrovGlobals

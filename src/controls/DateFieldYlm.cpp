/*
 * Shows a date as three numeric parts and edits one part at a time. A key that changes the date
 * goes from keyDown to digitEntry, Up or Down; these change CurrentDate through setDate, emit
 * DateChanged and call UpdateDateDisplay. That last step rereads the locale's format, rebuilds the
 * text, records where each part starts and how long it is, and selects a part again.
 * iLastFrameType holds the selected part, and stepping and digit entry act on it, so with None
 * they leave the date alone.
 */
#include "controls/DateFieldYlm.h"
#include "controls/LocaleFormat.h"

#include <algorithm>

#include <QLocale>

namespace {

constexpr int kFirstYear = 1; // QDate has no year 0
constexpr int kLastYear = 9999;

int partOf(const LocaleFormat::Piece &piece)
{
    const QChar c = piece.letter();
    // d and dd are the day number, while ddd and dddd name the weekday and so count as text.
    if (c == QLatin1Char('d') && piece.text.size() <= 2)
        return DateFieldYlm::Day;
    if (c == QLatin1Char('M'))
        return DateFieldYlm::Month;
    if (c == QLatin1Char('y'))
        return DateFieldYlm::Year;
    return DateFieldYlm::None; // text, or a token the field does not show (weekday names)
}

} // namespace

DateFieldYlm::Format DateFieldYlm::readFormat(const QString &localeFormat)
{
    struct Token
    {
        int part;
        int length;
        int begin;
    };
    QList<Token> tokens;
    QString shown;
    for (const LocaleFormat::Piece &piece : LocaleFormat::pieces(localeFormat)) {
        const int part = partOf(piece);
        if (part != None) {
            tokens.append({part, int(piece.text.size()), int(shown.size())});
            shown += QChar(0xFFFF); // marks the part's place
        } else {
            shown += piece.text;
        }
    }
    Format fixed;
    if (tokens.size() != 3)
        return fixed;
    QList<int> parts;
    for (const Token &t : tokens)
        parts << t.part;
    // Three tokens could still repeat a part, so each kind has to be present.
    if (!parts.contains(Day) || !parts.contains(Month) || !parts.contains(Year))
        return fixed;
    // A separator is what stands between two marks: d/M/yy puts them at 0, 2 and 4, so mid(1, 1)
    // and mid(3, 1) both give "/". Text before the first part or after the last is dropped.
    const QString first = shown.mid(tokens[0].begin + 1, tokens[1].begin - tokens[0].begin - 1);
    const QString second = shown.mid(tokens[1].begin + 1, tokens[2].begin - tokens[1].begin - 1);
    // An empty separator is refused as well: without a gap, the end of one part would be the start
    // of the next and partAt could not tell them apart.
    if (first.isEmpty() || first != second)
        return fixed;
    Format format;
    format.separator = first;
    // The year's length is not kept, as it is shown with four digits anyway. MMM also sets the
    // leading zero, so such a month appears as a two-digit number.
    for (int i = 0; i < 3; ++i) {
        format.order[i] = tokens[i].part;
        if (tokens[i].part == Day)
            format.leadingZeroDay = tokens[i].length >= 2;
        else if (tokens[i].part == Month)
            format.leadingZeroMonth = tokens[i].length >= 2;
    }
    return format;
}

DateFieldYlm::DateFieldYlm(QWidget *parent) : cPartField(parent), CurrentDate(QDateTime::currentDateTime())
{
    UpdateDateDisplay(None);
}

int DateFieldYlm::DaysInMonth(const QDate &date)
{
    return date.isValid() ? date.daysInMonth() : 31;
}

void DateFieldYlm::SetCurrentDate(const QDateTime &date)
{
    CurrentDate = date.isValid() ? date : QDateTime::currentDateTime();
    // Sent before the text is rebuilt, so a slot should read GetCurrentDate, not the field's text.
    // It is sent even when the date stays the same.
    emit DateChanged();
    UpdateDateDisplay(iLastFrameType);
}

int DateFieldYlm::positionOf(int part) const
{
    for (int i = 0; i < 3; ++i) {
        if (m_format.order[i] == part)
            return i;
    }
    return -1;
}

// part is a Part to select, or a request: -1 selects the first part shown, -2 the one after the
// current part and -3 the one before it. With no neighbour on that side the selection stays.
void DateFieldYlm::UpdateDateDisplay(int part)
{
    // Read afresh each time, so a changed default locale shows at the next update.
    m_format = readFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Room for two-digit days and months and a four-digit year.
    keepRoomFor({QStringList{QStringLiteral("0000"), QStringLiteral("00"), QStringLiteral("00")}.join(
        m_format.separator)});
    const QDate date = CurrentDate.date();
    QStringList texts;
    int offset = 0;
    // offset is the text position of the part being built. 3 February 2024 in the order day,
    // month, year without leading zeros gives 3/2/2024: the day starts at 0, the month at 2 and
    // the year at 4.
    for (int i = 0; i < 3; ++i) {
        QString text;
        switch (m_format.order[i]) {
        case Year:
            text = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            iPositionYearStart = offset;
            iPositionYearLength = int(text.size());
            break;
        case Month:
            text = QStringLiteral("%1").arg(date.month(), m_format.leadingZeroMonth ? 2 : 1, 10,
                                            QLatin1Char('0'));
            iPositionMonthStart = offset;
            iPositionMonthLength = int(text.size());
            break;
        case Day:
            text =
                QStringLiteral("%1").arg(date.day(), m_format.leadingZeroDay ? 2 : 1, 10, QLatin1Char('0'));
            iPositionDayStart = offset;
            iPositionDayLength = int(text.size());
            break;
        default: break;
        }
        texts << text;
        offset += int(text.size());
        if (i < 2)
            offset += int(m_format.separator.size());
    }
    // The old value is put back rather than false, so a nested call does not lower the flag for
    // the call around it.
    const bool saved = assigningSelection;
    assigningSelection = true;
    setText(texts.join(m_format.separator));
    int resolved = part;
    const int at = positionOf(iLastFrameType);
    if (part == -1)
        resolved = m_format.order[0];
    else if (part == -2)
        resolved = at >= 0 && at < 2 ? m_format.order[at + 1] : iLastFrameType;
    else if (part == -3)
        resolved = at > 0 ? m_format.order[at - 1] : iLastFrameType;
    selectPart(resolved);
    assigningSelection = saved;
}

int DateFieldYlm::partAt(int position) const
{
    // Both ends count: the position just after a part still lies in it.
    if (iPositionDayStart <= position && position <= iPositionDayStart + iPositionDayLength)
        return Day;
    if (iPositionMonthStart <= position && position <= iPositionMonthStart + iPositionMonthLength)
        return Month;
    if (iPositionYearStart <= position && position <= iPositionYearStart + iPositionYearLength)
        return Year;
    return None;
}

int DateFieldYlm::partStart(int part) const
{
    return part == Year ? iPositionYearStart : part == Month ? iPositionMonthStart : iPositionDayStart;
}

int DateFieldYlm::partLength(int part) const
{
    return part == Year ? iPositionYearLength : part == Month ? iPositionMonthLength : iPositionDayLength;
}

bool DateFieldYlm::keyDown(int code, const QString &)
{
    if (iLastFrameType == None) {
        // Tab moves on, so the keyboard focus is never trapped here; other keys are swallowed.
        if (code == KeyTab)
            return false;
        UpdateDateDisplay(None);
        return true;
    }
    const int at = positionOf(iLastFrameType);
    switch (code) {
    case KeyTab:
    case KeyRight:
        if (at < 2) {
            UpdateDateDisplay(-2);
            return true;
        }
        // On the last part Tab is passed on so that the focus can leave, while Right is consumed
        // and changes nothing.
        return code != KeyTab;
    case KeyLeft:
        if (at > 0)
            UpdateDateDisplay(-3);
        return true;
    case KeyUp: Up(); return true;
    case KeyDown: Down(); return true;
    default: break;
    }
    if (code >= '0' && code <= '9') {
        digitEntry(code - '0');
        return true;
    }
    return false;
}

// The day is clamped to the target month, so 31 January stepped to February becomes 28 or 29. The
// year and month must already be in range, since only the day is adjusted.
void DateFieldYlm::setDate(int year, int month, int day)
{
    const int days = QDate(year, month, 1).daysInMonth();
    CurrentDate.setDate(QDate(year, month, std::min(day, days)));
}

void DateFieldYlm::digitEntry(int digit)
{
    const QString s = selectedText();
    const QDate date = CurrentDate.date();
    // Puts the digit behind the last keep characters of the selected text, so typed digits shift
    // in from the right.
    auto candidateOf = [&s, digit](qsizetype keep) {
        return QString(s.right(keep) + QString::number(digit)).toInt();
    };
    switch (iLastFrameType) {
    case Day: {
        // With leading zeros, 03 followed by 1 reads as 031, which is 31 in March. In April that
        // exceeds the month, so the digit counts alone and the day becomes 1.
        int c = candidateOf(m_format.leadingZeroDay ? 2 : 1);
        if (c > DaysInMonth(date))
            c = digit;
        if (c == 0)
            c = 1;
        setDate(date.year(), date.month(), c);
        break;
    }
    case Month: {
        int c = candidateOf(m_format.leadingZeroMonth ? 2 : 1);
        if (c > 12)
            c = digit;
        if (c == 0)
            c = 1;
        setDate(date.year(), c, date.day());
        break;
    }
    case Year: {
        // Dropping the first digit makes the year scroll: 2024 followed by 5 gives 0245, the year
        // 245. 2000 followed by 0 gives 0, which is raised to 1.
        int c = candidateOf(s.size() - 1);
        if (c > kLastYear)
            c = digit;
        if (c < kFirstYear)
            c = kFirstYear;
        setDate(c, date.month(), date.day());
        break;
    }
    default: return;
    }
    emit DateChanged();
    UpdateDateDisplay(iLastFrameType);
}

// Each part wraps within its own range and carries nothing over: day 31 goes to 1 of the same
// month, December to January of the same year, and year 9999 to 1.
void DateFieldYlm::Up()
{
    const QDate date = CurrentDate.date();
    switch (iLastFrameType) {
    case Year:
        setDate(date.year() >= kLastYear ? kFirstYear : date.year() + 1, date.month(), date.day());
        break;
    case Month: setDate(date.year(), date.month() >= 12 ? 1 : date.month() + 1, date.day()); break;
    case Day:
        setDate(date.year(), date.month(), date.day() >= date.daysInMonth() ? 1 : date.day() + 1);
        break;
    default: return;
    }
    emit DateChanged();
    UpdateDateDisplay(iLastFrameType);
}

// The mirror of Up, again without a carry: 1 March goes to 31 March, and January to December of
// the same year.
void DateFieldYlm::Down()
{
    const QDate date = CurrentDate.date();
    switch (iLastFrameType) {
    case Year:
        setDate(date.year() <= kFirstYear ? kLastYear : date.year() - 1, date.month(), date.day());
        break;
    case Month: setDate(date.year(), date.month() <= 1 ? 12 : date.month() - 1, date.day()); break;
    case Day:
        setDate(date.year(), date.month(), date.day() <= 1 ? date.daysInMonth() : date.day() - 1);
        break;
    default: return;
    }
    emit DateChanged();
    UpdateDateDisplay(iLastFrameType);
}

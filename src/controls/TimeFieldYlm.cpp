/*
 * Shows a time of day as text made of an hour, a minute and, in the 12-hour form, a
 * morning/evening marker, and edits it one part at a time. Keys reach keyDown(), which moves the
 * selected part or changes CurrentTime through digitEntry(), Up() or Down(). Changes to the value
 * end in changed(), which emits TimeChanged and then has UpdateTimeDisplay() rebuild the text.
 * That rebuild also reads the locale's format again and records where each part starts and how
 * long it is; partAt(), partStart() and partLength() answer from those records, so they hold only
 * for the text set last.
 */
#include "controls/TimeFieldYlm.h"
#include "controls/LocaleFormat.h"

#include <QLocale>

#include <algorithm>

namespace {

// What the time field makes of each piece of the format: the hour, the minute, the
// morning/evening marker, a token it does not show (seconds, the time zone) or text.
enum Kind
{
    Text,
    HourToken,
    MinuteToken,
    MarkerToken,
    OtherToken
};

struct Token
{
    Kind kind;
    QString text;
};

// The length of a run plays no part here; readFormat() takes it from the text to decide on leading
// zeros.
Kind kindOf(const LocaleFormat::Piece &piece)
{
    if (!piece.letters)
        return Text;
    const QChar c = piece.letter();
    if (c == QLatin1Char('h') || c == QLatin1Char('H'))
        return HourToken;
    if (c == QLatin1Char('m'))
        return MinuteToken;
    if (c == QLatin1Char('A') || c == QLatin1Char('a'))
        return MarkerToken;
    return OtherToken;
}

} // namespace

// The first hour and first minute token count, later ones are ignored. "h:mm AP" with "AM" and
// "PM" gives the separator ":", no leading zero for the hour, one for the minute, and the markers
// " AM" and " PM" with their blank.
TimeFieldYlm::Format TimeFieldYlm::readFormat(const QString &localeFormat, const QString &amText,
                                              const QString &pmText)
{
    QList<Token> pieces;
    for (const LocaleFormat::Piece &piece : LocaleFormat::pieces(localeFormat))
        pieces.append({kindOf(piece), piece.text});
    int hourAt = -1;
    int minuteAt = -1;
    bool hasMarker = false;
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind == HourToken && hourAt < 0)
            hourAt = i;
        else if (pieces[i].kind == MinuteToken && minuteAt < 0)
            minuteAt = i;
        else if (pieces[i].kind == MarkerToken)
            hasMarker = true;
    }
    Format fixed;
    // The field's parts run from hour to minute, so a format with the minute first gets the fixed
    // form as well.
    if (hourAt < 0 || minuteAt < 0 || minuteAt < hourAt)
        return fixed;
    Format format;
    format.separator.clear();
    for (int i = hourAt + 1; i < minuteAt; ++i)
        format.separator += pieces[i].text;
    format.leadingZeroHour = pieces[hourAt].text.size() >= 2;
    format.leadingZeroMinute = pieces[minuteAt].text.size() >= 2;
    // The marker decides, not the case of the hour letter: in Qt formats an "h" without a marker
    // also means hours 0 to 23.
    format.is24Hour = !hasMarker;
    if (hasMarker) {
        // The marker is what follows the minutes, with the token replaced by the locale's text.
        QString am;
        QString pm;
        bool markerAfterMinutes = false;
        for (int i = minuteAt + 1; i < pieces.size(); ++i) {
            if (pieces[i].kind == MarkerToken) {
                // A lower-case token asks for lower-case text, so "ap" turns "PM" into "pm".
                const bool lower = pieces[i].text.at(0).isLower();
                am += lower ? amText.toLower() : amText;
                pm += lower ? pmText.toLower() : pmText;
                markerAfterMinutes = true;
            } else if (pieces[i].kind == Text) {
                am += pieces[i].text;
                pm += pieces[i].text;
            }
        }
        if (!markerAfterMinutes) {
            // A locale that puts the marker before the hour still tells morning from evening:
            // the field's parts keep their order, so the marker follows the minutes after a blank.
            const auto first = std::find_if(pieces.cbegin(), pieces.cend(),
                                            [](const Token &piece) { return piece.kind == MarkerToken; });
            // hasMarker is true here, so the search has found a token and first can be
            // dereferenced.
            const bool lower = first->text.at(0).isLower();
            am = QLatin1Char(' ') + (lower ? amText.toLower() : amText);
            pm = QLatin1Char(' ') + (lower ? pmText.toLower() : pmText);
        }
        format.am = am;
        format.pm = pm;
    } else {
        format.am.clear();
        format.pm.clear();
    }
    return format;
}

// Draws directly instead of through changed(), so construction emits no TimeChanged, and selects
// no part.
TimeFieldYlm::TimeFieldYlm(QWidget *parent) : cPartField(parent), CurrentTime(QDateTime::currentDateTime())
{
    UpdateTimeDisplay(None);
}

void TimeFieldYlm::SetCurrentTime(const QDateTime &time)
{
    CurrentTime = time.isValid() ? time : QDateTime::currentDateTime();
    changed();
}

// The date is taken from the clock, not from the previous value. An hour such as 24 makes an
// invalid QTime, which QDateTime replaces with midnight.
void TimeFieldYlm::SetCurrentTime(int hour, int minute, int second)
{
    CurrentTime = QDateTime(QDate::currentDate(), QTime(hour, minute, second));
    changed();
}

// The signal goes out before the redraw: a slot already reads the new value from GetCurrentTime(),
// while the field still shows the old text. The selected part stays selected.
void TimeFieldYlm::changed()
{
    emit TimeChanged();
    UpdateTimeDisplay(iLastFrame);
}

// Rebuilds text and positions together and then selects the given part. At 15:05 in the form "h:mm
// AP" the text is "3:05 PM": hour at 0 with length 1, minute at 2 with length 2, marker at 5 with
// length 2.
void TimeFieldYlm::UpdateTimeDisplay(int part)
{
    const QLocale locale;
    m_format = readFormat(locale.timeFormat(QLocale::ShortFormat), locale.amText(), locale.pmText());
    // Room for two-digit hours and minutes with the longer marker.
    const QString digits = QStringLiteral("00") + m_format.separator + QStringLiteral("00");
    keepRoomFor({digits + m_format.am, digits + m_format.pm});
    const int hour = CurrentTime.time().hour();
    int shownHour = hour;
    // Hour 0 shows as 12, 1 to 12 stay as they are, and 13 to 23 show as 1 to 11.
    if (!m_format.is24Hour) {
        if (hour == 0)
            shownHour = 12;
        else if (hour > 12)
            shownHour = hour - 12;
    }
    const QString hourText =
        QStringLiteral("%1").arg(shownHour, m_format.leadingZeroHour ? 2 : 1, 10, QLatin1Char('0'));
    const QString minuteText = QStringLiteral("%1").arg(
        CurrentTime.time().minute(), m_format.leadingZeroMinute ? 2 : 1, 10, QLatin1Char('0'));
    QString text = hourText + m_format.separator + minuteText;
    iPositionHourStart = 0;
    iPositionHourLength = int(hourText.size());
    iPositionMinuteStart = int(hourText.size() + m_format.separator.size());
    iPositionMinuteLength = int(minuteText.size());
    if (m_format.is24Hour) {
        // A start of -1 tells partAt() that there is no marker to hit.
        iPositionAMPMStart = -1;
        iPositionAMPMLength = 0;
    } else {
        const QString marker = hour < 12 ? m_format.am : m_format.pm;
        const QString trimmed = marker.trimmed();
        // The part covers the marker's visible letters, after any leading blanks.
        const qsizetype leading = trimmed.isEmpty() ? 0 : marker.indexOf(trimmed.at(0));
        iPositionAMPMStart = int(iPositionMinuteStart + iPositionMinuteLength + leading);
        iPositionAMPMLength = int(trimmed.size());
        text += marker;
    }
    // The flag is raised around setText() and selectPart(), and the earlier value is put back
    // rather than false, so a call made while it is already raised does not lower it too soon.
    const bool saved = assigningSelection;
    assigningSelection = true;
    setText(text);
    selectPart(part);
    assigningSelection = saved;
}

// Both ends of a part belong to it, so a caret right behind the digits still hits them: in "3:05
// PM" positions 0 to 1 are the hour, 2 to 4 the minute and 5 to 7 the marker. Where two parts
// touch, the earlier one wins.
int TimeFieldYlm::partAt(int position) const
{
    if (iPositionHourStart <= position && position <= iPositionHourStart + iPositionHourLength)
        return Hour;
    if (iPositionMinuteStart <= position && position <= iPositionMinuteStart + iPositionMinuteLength)
        return Minute;
    if (iPositionAMPMStart >= 0 && iPositionAMPMStart <= position &&
        position <= iPositionAMPMStart + iPositionAMPMLength)
        return Marker;
    return None;
}

// Values other than Hour and Minute get the marker's start, which is -1 in the 24-hour form.
int TimeFieldYlm::partStart(int part) const
{
    return part == Hour ? iPositionHourStart : part == Minute ? iPositionMinuteStart : iPositionAMPMStart;
}

int TimeFieldYlm::partLength(int part) const
{
    return part == Hour ? iPositionHourLength : part == Minute ? iPositionMinuteLength : iPositionAMPMLength;
}

// Returns true when the key was used up. Tab returns false on the last part, whereas the left and
// right arrows are used up even at the ends, where they move nothing. With no part selected no key
// is taken.
bool TimeFieldYlm::keyDown(int code, const QString &)
{
    if (iLastFrame == None)
        return false;
    switch (code) {
    case KeyTab:
        if (iLastFrame == Hour) {
            UpdateTimeDisplay(Minute);
            return true;
        }
        if (iLastFrame == Minute && !m_format.is24Hour) {
            UpdateTimeDisplay(Marker);
            return true;
        }
        return false;
    case KeyRight:
        if (iLastFrame == Hour)
            UpdateTimeDisplay(Minute);
        else if (iLastFrame == Minute && !m_format.is24Hour)
            UpdateTimeDisplay(Marker);
        return true;
    case KeyLeft:
        if (iLastFrame == Minute)
            UpdateTimeDisplay(Hour);
        else if (iLastFrame == Marker)
            UpdateTimeDisplay(Minute);
        return true;
    case KeyUp: Up(); return true;
    case KeyDown:
        if (iLastFrame == Marker)
            Up(); // both arrows switch morning and evening
        else
            Down();
        return true;
    default: break;
    }
    if (code >= '0' && code <= '9' && iLastFrame != Marker) {
        digitEntry(code - '0');
        return true;
    }
    return false;
}

// Replaces hour and minute only; the date, seconds and milliseconds stay.
void TimeFieldYlm::setHourMinute(int hour, int minute)
{
    CurrentTime.setTime(QTime(hour, minute, CurrentTime.time().second(), CurrentTime.time().msec()));
}

// Typed digits join the digits already selected, so a two-digit number can be entered without
// leaving the part. A result out of range starts over with the new digit alone.
void TimeFieldYlm::digitEntry(int digit)
{
    const QString s = selectedText();
    const QTime time = CurrentTime.time();
    // With leading zeros two shown digits are kept, so "01" and then 2 gives "012", which is 12.
    // Without them only the last digit is kept, so "1" and then 2 gives 12.
    auto candidateOf = [&s, digit](qsizetype keep) {
        return QString(s.right(keep) + QString::number(digit)).toInt();
    };
    if (iLastFrame == Hour) {
        int c = candidateOf(m_format.leadingZeroHour ? 2 : 1);
        if (m_format.is24Hour) {
            // "12" followed by 5 gives 125 in the form with leading zeros, so the hour becomes 5.
            if (c > 23)
                c = digit;
        } else if (time.hour() < 12) {
            if (c > 12)
                c = digit;
            else if (c == 12)
                c = 0; // twelve in the morning is midnight
        } else {
            // Keeps the time in the evening half: 1 PM followed by the digit 1 gives 11, stored as
            // 23; 5 PM followed by 3 gives 53, too large, so 3 is stored as 15.
            c = c <= 12 ? c + 12 : digit + 12;
            if (c == 24)
                c = 12; // twelve in the evening is noon
        }
        setHourMinute(c, time.minute());
    } else if (iLastFrame == Minute) {
        int c = candidateOf(m_format.leadingZeroMinute ? 2 : 1);
        if (c > 59)
            c = digit;
        setHourMinute(time.hour(), c);
    } else {
        return;
    }
    changed();
}

// Each part wraps by itself and carries nothing over: 10:59 with the minute selected becomes
// 10:00, and hour 23 becomes 0 on the same date.
void TimeFieldYlm::Up()
{
    const QTime time = CurrentTime.time();
    switch (iLastFrame) {
    case Hour: setHourMinute(time.hour() >= 23 ? 0 : time.hour() + 1, time.minute()); break;
    case Minute: setHourMinute(time.hour(), time.minute() >= 59 ? 0 : time.minute() + 1); break;
    // Moves by twelve hours within the same day, so 9 becomes 21 and 21 becomes 9.
    case Marker: setHourMinute(time.hour() < 12 ? time.hour() + 12 : time.hour() - 12, time.minute()); break;
    default: return;
    }
    changed();
}

void TimeFieldYlm::Down()
{
    const QTime time = CurrentTime.time();
    switch (iLastFrame) {
    case Hour: setHourMinute(time.hour() <= 0 ? 23 : time.hour() - 1, time.minute()); break;
    case Minute: setHourMinute(time.hour(), time.minute() <= 0 ? 59 : time.minute() - 1); break;
    case Marker: setHourMinute(time.hour() < 12 ? time.hour() + 12 : time.hour() - 12, time.minute()); break;
    default: return;
    }
    changed();
}

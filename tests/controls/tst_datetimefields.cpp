/*
 * Checks the date and time entry fields, which show a value as text in the default locale's form
 * and let the user edit it part by part. Format strings first go through the static readFormat
 * functions, whose result gives order, separator, leading zeros and marker texts. The key tests
 * then place a field in an active window, type a coded string of keys and compare text, value and
 * selected part. Further tests cover leaving by Tab, clicks, setting values from code, real locale
 * formats and the width the text needs. The fields depend on the default locale, so tests set it
 * before building a field and cleanup() puts it back.
 */
#include "QuilletTest.h"

#include "controls/DateFieldYlm.h"
#include "controls/TimeFieldYlm.h"

#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

using namespace QuilletTest;

namespace {

// A field in a small active window, followed by a line edit for the focus to move on to.
template <typename Field> struct Host
{
    // Owns both widgets below: adding them to its layout makes them its children, so they are
    // deleted with it and must not be deleted by a test.
    QWidget window;
    Field *field = new Field;
    QLineEdit *next = new QLineEdit;

    // The field is added before the line edit, so Tab leads from the one to the other. The wait is
    // needed because a widget gets the keyboard focus only in an active window.
    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// Keys as letters: U up, D down, L left, R right, T Tab, digits as typed, anything else as itself.
void typeKeys(QWidget *widget, const QString &keys)
{
    // The codes are case-sensitive: "TT2" presses Tab twice and then 2, while a small letter such
    // as "x" is typed as itself.
    for (const QChar c : keys) {
        switch (c.unicode()) {
        case 'U': QTest::keyClick(widget, Qt::Key_Up); break;
        case 'D': QTest::keyClick(widget, Qt::Key_Down); break;
        case 'L': QTest::keyClick(widget, Qt::Key_Left); break;
        case 'R': QTest::keyClick(widget, Qt::Key_Right); break;
        case 'T': QTest::keyClick(widget, Qt::Key_Tab); break;
        default: QTest::keyClick(widget, c.toLatin1()); break;
        }
    }
}

} // namespace

// The parser tests need no widget; the tests that involve focus build a Host, and those that
// merely set and read a value use a bare field.
class tst_DateTimeFields : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and data row, so a locale set by one can't change the form
    // another one sees.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void dateFormatParser_data();
    void dateFormatParser();
    void dateKeys_data();
    void dateKeys();
    void dateTabAtLastPartMovesFocus();
    void dateClickInSeparatorLetsTabMoveOn();
    void dateSetCurrentDate();
    void dateLocaleFormats_data();
    void dateLocaleFormats();

    void timeFormatParser_data();
    void timeFormatParser();
    void timeKeys_data();
    void timeKeys();
    void timeTabLeavesAtLastPart_data();
    void timeTabLeavesAtLastPart();
    void timeClickAfterMinutesSelectsMinutes();
    void timeSetCurrentTimeFromParts();
    void timeLocaleFormats_data();
    void timeLocaleFormats();
    void wholeTextShows_data();
    void wholeTextShows();
};

void tst_DateTimeFields::dateFormatParser_data()
{
    using F = DateFieldYlm;
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("zeroDay");
    QTest::addColumn<bool>("zeroMonth");

    // Also the order of the fixed form, M/d/y with "/" and no leading zeros, which readFormat
    // falls back to when a format can't be used. The rows ending in "fixed" expect it whatever
    // their own letters say.
    const QList<int> mdy{F::Month, F::Day, F::Year};
    QTest::newRow("us-short") << "M/d/yy" << mdy << "/" << false << false;
    QTest::newRow("german-dots") << "dd.MM.yy" << QList<int>{F::Day, F::Month, F::Year} << "." << true
                                 << true;
    QTest::newRow("two-char-separator")
        << "d. M. yyyy" << QList<int>{F::Day, F::Month, F::Year} << ". " << false << false;
    // Only text between two parts counts as separator, so the dot after the day is dropped.
    QTest::newRow("year-first-trailing-dot")
        << "yyyy. MM. dd." << QList<int>{F::Year, F::Month, F::Day} << ". " << true << true;
    // The quoted letter and the dot after it follow the last part and are left out. The single d
    // gives a day without zero, MM a month with one.
    QTest::newRow("quoted-suffix-ignored")
        << "d.MM.yy 'g'." << QList<int>{F::Day, F::Month, F::Year} << "." << false << true;
    // A month name is shown as a number, and its three letters count like MM, hence the leading
    // zero.
    QTest::newRow("month-name-counts-as-month")
        << "d MMM yyyy" << QList<int>{F::Day, F::Month, F::Year} << " " << false << true;
    // The field has a single separator, so "-" and "/" in one format lead to the fixed form, which
    // also gives up the year-first order and the zeros.
    QTest::newRow("unequal-separators-fixed") << "yyyy-MM/dd" << mdy << "/" << false << false;
    QTest::newRow("two-parts-fixed") << "MM/yyyy" << mdy << "/" << false << false;
    // Three d stand for the weekday, not the day. The name and the space after it are skipped, and
    // the later single d gives the day.
    QTest::newRow("weekday-name-left-out")
        << "ddd d/M/yy" << QList<int>{F::Day, F::Month, F::Year} << "/" << false << false;
    QTest::newRow("empty-fixed") << "" << mdy << "/" << false << false;
}

void tst_DateTimeFields::dateFormatParser()
{
    QFETCH(QString, format);
    QFETCH(QList<int>, order);
    const DateFieldYlm::Format f = DateFieldYlm::readFormat(format);
    QCOMPARE(QList<int>(f.order.begin(), f.order.end()), order);
    QTEST(f.separator, "separator");
    QTEST(f.leadingZeroDay, "zeroDay");
    QTEST(f.leadingZeroMonth, "zeroMonth");
}

// Each row starts with the focus just received, so the first part in the locale's order is
// selected: the month in en_US, the day in de_DE. The expected selection at the end shows which
// part the next key would change.
void tst_DateTimeFields::dateKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("value");
    QTest::addColumn<QString>("selected");

    // The locale's short form has a two-digit year, but the field shows four digits.
    QTest::newRow("us-focus-selects-month") << "en_US" << QDate(2009, 3, 7) << ""
                                            << "3/7/2009" << QDate(2009, 3, 7) << "3";
    QTest::newRow("german-focus-selects-day") << "de_DE" << QDate(2009, 3, 7) << ""
                                              << "07.03.2009" << QDate(2009, 3, 7) << "07";
    // The typed digit is first joined to the shown number: 5 and 1 make 51, above 31, so the 1
    // stands alone and is shown as 01.
    QTest::newRow("day-over-limit-takes-digit") << "de_DE" << QDate(2009, 3, 5) << "1"
                                                << "01.03.2009" << QDate(2009, 3, 1) << "01";
    // The first digit gives 01 as above; the second makes 12, which fits and is kept.
    QTest::newRow("day-then-second-digit") << "de_DE" << QDate(2009, 3, 5) << "12"
                                           << "12.03.2009" << QDate(2009, 3, 12) << "12";
    QTest::newRow("day-without-zero-appends") << "en_US" << QDate(2009, 3, 2) << "T3"
                                              << "3/23/2009" << QDate(2009, 3, 23) << "23";
    // The digits come to 0, which is no day, so the lowest valid one is taken.
    QTest::newRow("day-zero-becomes-one") << "en_US" << QDate(2009, 3, 10) << "T0"
                                          << "3/1/2009" << QDate(2009, 3, 1) << "1";
    // Digits push the year to the left: 2009 followed by 2 is 20092, of which the last four digits
    // remain, 0092. The next three rows continue to 0920, 9201 and 2010, so four digits replace
    // the old year completely.
    QTest::newRow("year-2") << "de_DE" << QDate(2009, 3, 7) << "TT2"
                            << "07.03.0092" << QDate(92, 3, 7) << "0092";
    QTest::newRow("year-20") << "de_DE" << QDate(2009, 3, 7) << "TT20"
                             << "07.03.0920" << QDate(920, 3, 7) << "0920";
    QTest::newRow("year-201") << "de_DE" << QDate(2009, 3, 7) << "TT201"
                              << "07.03.9201" << QDate(9201, 3, 7) << "9201";
    QTest::newRow("year-2010") << "de_DE" << QDate(2009, 3, 7) << "TT2010"
                               << "07.03.2010" << QDate(2010, 3, 7) << "2010";
    // 1000 followed by 0 leaves 0000, and since there is no year 0 it becomes 1.
    QTest::newRow("year-typed-zero-is-one") << "de_DE" << QDate(1000, 3, 7) << "TT0"
                                            << "07.03.0001" << QDate(1, 3, 7) << "0001";
    // 3 and 2 make 32, above 12, so the month becomes 2. February 2009 has no day 31, and the day
    // is cut to 28 instead of running over into March.
    QTest::newRow("month-typed-clamps-day") << "de_DE" << QDate(2009, 3, 31) << "T2"
                                            << "28.02.2009" << QDate(2009, 2, 28) << "02";
    QTest::newRow("month-typed-clamps-leap") << "de_DE" << QDate(2008, 3, 31) << "T2"
                                             << "29.02.2008" << QDate(2008, 2, 29) << "02";
    // The 1 of January and the typed 2 make 12, which is a valid month.
    QTest::newRow("month-1-then-2-is-december") << "en_US" << QDate(2009, 1, 7) << "2"
                                                << "12/7/2009" << QDate(2009, 12, 7) << "12";
    QTest::newRow("month-up-from-january-31") << "de_DE" << QDate(2009, 1, 31) << "TU"
                                              << "28.02.2009" << QDate(2009, 2, 28) << "02";
    // Going past December starts again at January without touching the year.
    QTest::newRow("month-12-up-wraps") << "de_DE" << QDate(2009, 12, 7) << "TU"
                                       << "07.01.2009" << QDate(2009, 1, 7) << "01";
    // 2009 has no 29 February, so a change of year cuts the day as a change of month does.
    QTest::newRow("leap-day-year-up") << "de_DE" << QDate(2008, 2, 29) << "TTU"
                                      << "28.02.2009" << QDate(2009, 2, 28) << "2009";
    // Years run from 1 to 9999 and wrap at both ends.
    QTest::newRow("year-9999-up-wraps") << "de_DE" << QDate(9999, 3, 7) << "TTU"
                                        << "07.03.0001" << QDate(1, 3, 7) << "0001";
    QTest::newRow("year-1-down-wraps") << "de_DE" << QDate(1, 3, 7) << "TTD"
                                       << "07.03.9999" << QDate(9999, 3, 7) << "9999";
    // The day wraps inside its month, whose length sets the limit: 31 March goes up to 1 March,
    // and in the row below 1 April goes down to 30 April.
    QTest::newRow("day-31-up-wraps") << "de_DE" << QDate(2009, 3, 31) << "U"
                                     << "01.03.2009" << QDate(2009, 3, 1) << "01";
    QTest::newRow("day-1-down-wraps") << "de_DE" << QDate(2009, 4, 1) << "D"
                                      << "30.04.2009" << QDate(2009, 4, 30) << "30";
    // Left does not wrap to the last part.
    QTest::newRow("left-at-first-part-stays") << "de_DE" << QDate(2009, 3, 7) << "L"
                                              << "07.03.2009" << QDate(2009, 3, 7) << "07";
    // Day, month, year and back to the month; moving about leaves the value alone.
    QTest::newRow("right-then-left") << "de_DE" << QDate(2009, 3, 7) << "RRL"
                                     << "07.03.2009" << QDate(2009, 3, 7) << "03";
    QTest::newRow("letter-changes-nothing") << "de_DE" << QDate(2009, 3, 7) << "x"
                                            << "07.03.2009" << QDate(2009, 3, 7) << "07";
}

void tst_DateTimeFields::dateKeys()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QFETCH(QString, keys);
    // Set before the field is built, so that it is in force whenever the field reads its form.
    QLocale::setDefault(QLocale(locale));
    Host<DateFieldYlm> host;
    // An odd time of day, so that a field rebuilding its value from the date alone would be
    // noticed below.
    host.field->SetCurrentDate(QDateTime(date, QTime(10, 20, 30)));
    host.field->setFocus();
    // Focus may arrive later than the call, and keys sent before the first part is selected would
    // have no part to act on.
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    typeKeys(host.field, keys);
    QTEST(host.field->text(), "text");
    QFETCH(QDate, value);
    QCOMPARE(host.field->GetCurrentDate().date(), value);
    QCOMPARE(host.field->GetCurrentDate().time(), QTime(10, 20, 30)); // the time of day is kept
    QTEST(host.field->selectedText(), "selected");
    // Holds for all rows because none has more than two Tabs, and with three parts the third is
    // the one that leaves.
    QVERIFY(host.field->hasFocus());
}

void tst_DateTimeFields::dateTabAtLastPartMovesFocus()
{
    QLocale::setDefault(QLocale("de_DE"));
    Host<DateFieldYlm> host;
    host.field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    // From the day, selected on focus, over the month to the year, the last part in the German
    // order.
    typeKeys(host.field, "TT");
    QCOMPARE(host.field->selectedPart(), int(DateFieldYlm::Year));
    QVERIFY(host.field->hasFocus());
    // Attached just before the Tab that leaves, so one signal means one loss of focus and not one
    // for a step between parts.
    QSignalSpy lost(host.field, &DateFieldYlm::LostFocus);
    typeKeys(host.field, "T");
    QTRY_VERIFY_WITH_TIMEOUT(host.next->hasFocus(), 20000);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!host.field->hasSelectedText());
}

void tst_DateTimeFields::dateClickInSeparatorLetsTabMoveOn()
{
    // "7. 3. 2009": the position between "." and " " lies in no part.
    QLocale::setDefault(QLocale("sk_SK"));
    Host<DateFieldYlm> host;
    host.field->SetCurrentDate(QDateTime(QDate(2009, 3, 7), QTime(12, 0)));
    host.field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    QCOMPARE(host.field->text(), QStringLiteral("7. 3. 2009"));
    // The day ends at position 1 and the month begins at 3; both border positions belong to a
    // part, which leaves 2 as the one place in this separator that doesn't.
    host.field->setCursorPosition(2);
    QCOMPARE(host.field->selectedPart(), int(DateFieldYlm::None));
    QVERIFY(!host.field->hasSelectedText());
    QSignalSpy changed(host.field, &DateFieldYlm::DateChanged);
    typeKeys(host.field, "5U");
    QCOMPARE(changed.count(), 0); // digits and arrows are swallowed
    QCOMPARE(host.field->text(), QStringLiteral("7. 3. 2009"));
    // With no part selected there is none to step on from, so a single Tab leaves the field.
    typeKeys(host.field, "T");
    QTRY_VERIFY_WITH_TIMEOUT(host.next->hasFocus(), 20000);
}

void tst_DateTimeFields::dateSetCurrentDate()
{
    QLocale::setDefault(QLocale("de_DE"));
    DateFieldYlm field;
    QSignalSpy changed(&field, &DateFieldYlm::DateChanged);
    QDateTime mine(QDate(2010, 5, 6), QTime(7, 8, 9));
    field.SetCurrentDate(mine);
    // Changes the caller's variable after the call; the field must still hold 6 May.
    mine = mine.addDays(3);
    QCOMPARE(field.GetCurrentDate(), QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(field.text(), QStringLiteral("06.05.2010"));
    // An invalid date stands for today. It is announced like any other, which makes two signals
    // for the two calls.
    field.SetCurrentDate(QDateTime());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(field.GetCurrentDate().date(), QDate::currentDate());
    QVERIFY(!field.hasSelectedText()); // no part selected without the focus
}

// The am and pm columns are what the locale supplies, amShown and pmShown what the field puts
// after the minutes. The space before the marker is part of those texts, as no separator is drawn
// there.
void tst_DateTimeFields::timeFormatParser_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("am");
    QTest::addColumn<QString>("pm");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("is24");
    QTest::addColumn<bool>("zeroHour");
    QTest::addColumn<bool>("zeroMinute");
    QTest::addColumn<QString>("amShown");
    QTest::addColumn<QString>("pmShown");

    QTest::newRow("us-12-hour") << "h:mm AP"
                                << "AM"
                                << "PM"
                                << ":" << false << false << true << " AM"
                                << " PM";
    // A lower-case ap in the format turns the supplied texts into lower case.
    QTest::newRow("lowercase-marker") << "hh:mm ap"
                                      << "AM"
                                      << "PM"
                                      << ":" << false << true << true << " am"
                                      << " pm";
    // The marker is shown last even if the format puts it first, and it gets its space in front.
    QTest::newRow("marker-before-hour-follows-the-minutes") << "AP h:mm"
                                                            << "AM"
                                                            << "PM"
                                                            << ":" << false << false << true << " AM"
                                                            << " PM";
    // Without a marker in the format the clock has 24 hours and both marker texts are empty,
    // whatever the locale supplies.
    QTest::newRow("24-hour-zeros") << "HH:mm"
                                   << "AM"
                                   << "PM"
                                   << ":" << true << true << true << ""
                                   << "";
    QTest::newRow("24-hour-dot-no-zero") << "H.mm"
                                         << "AM"
                                         << "PM"
                                         << "." << true << false << true << ""
                                         << "";
    // The quotes are removed, but the letter and the spaces around it remain as the separator.
    QTest::newRow("quoted-separator") << "HH 'h' mm"
                                      << "AM"
                                      << "PM"
                                      << " h " << true << true << true << ""
                                      << "";
    // Without minutes the format is given up for a fixed 12-hour form. Its markers are AM and PM
    // without a space, not the supplied x and y.
    QTest::newRow("no-minutes-fixed") << "HH"
                                      << "x"
                                      << "y"
                                      << ":" << false << false << true << "AM"
                                      << "PM";
    QTest::newRow("empty-fixed") << ""
                                 << "x"
                                 << "y"
                                 << ":" << false << false << true << "AM"
                                 << "PM";
}

void tst_DateTimeFields::timeFormatParser()
{
    QFETCH(QString, format);
    QFETCH(QString, am);
    QFETCH(QString, pm);
    const TimeFieldYlm::Format f = TimeFieldYlm::readFormat(format, am, pm);
    QTEST(f.separator, "separator");
    QTEST(f.is24Hour, "is24");
    QTEST(f.leadingZeroHour, "zeroHour");
    QTEST(f.leadingZeroMinute, "zeroMinute");
    QTEST(f.am, "amShown");
    QTEST(f.pm, "pmShown");
}

// The time column is on the 24-hour clock, while the text follows the locale; en_US has the marker
// as a third part, de_DE and sk_SK stop at the minutes.
void tst_DateTimeFields::timeKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("value");
    QTest::addColumn<QString>("selected");

    QTest::newRow("us-evening-focus-selects-hour") << "en_US" << QTime(21, 5) << ""
                                                   << "9:05 PM" << QTime(21, 5) << "9";
    QTest::newRow("us-morning") << "en_US" << QTime(9, 5) << ""
                                << "9:05 AM" << QTime(9, 5) << "9";
    QTest::newRow("24-hour-zeros") << "de_DE" << QTime(7, 5) << ""
                                   << "07:05" << QTime(7, 5) << "07";
    // The 2 joins the last 1 of the shown 11 to make 12, and 12 in the morning is hour 0.
    QTest::newRow("morning-12-is-midnight") << "en_US" << QTime(11, 0) << "2"
                                            << "12:00 AM" << QTime(0, 0) << "12";
    // The field shows 3 for 15:00. 3 and 1 make 31, above 12, so the 1 stands alone, and as the
    // marker stays PM the hour is 13.
    QTest::newRow("evening-31-takes-digit") << "en_US" << QTime(15, 0) << "1"
                                            << "1:00 PM" << QTime(13, 0) << "1";
    // The 1 gives 1 PM as above, then the 2 makes 12. In the evening half 12 is noon, so the hour
    // is 12 and not 24.
    QTest::newRow("evening-12-is-noon") << "en_US" << QTime(15, 0) << "12"
                                        << "12:00 PM" << QTime(12, 0) << "12";
    // Both this row and the next type 5 on hour 21, with different results. Without leading zeros
    // the 5 joins the last digit, giving 15; with them the whole number counts, 215 is above 23,
    // and the 5 stands alone as 05.
    QTest::newRow("24-hour-no-zero-appends") << "sk_SK" << QTime(21, 0) << "5"
                                             << "15:00" << QTime(15, 0) << "15";
    QTest::newRow("24-hour-zero-over-limit") << "de_DE" << QTime(21, 0) << "5"
                                             << "05:00" << QTime(5, 0) << "05";
    // 59 and 1 make 591, above 59, so the 1 stands alone.
    QTest::newRow("minute-over-limit") << "de_DE" << QTime(10, 59) << "T1"
                                       << "10:01" << QTime(10, 1) << "01";
    // Arrows step through the whole day and not just through 12 hours, so going from 11 to 12
    // changes the marker as well.
    QTest::newRow("11am-up-is-noon") << "en_US" << QTime(11, 0) << "U"
                                     << "12:00 PM" << QTime(12, 0) << "12";
    QTest::newRow("midnight-down") << "en_US" << QTime(0, 0) << "D"
                                   << "11:00 PM" << QTime(23, 0) << "11";
    QTest::newRow("hour-23-up-wraps") << "de_DE" << QTime(23, 0) << "U"
                                      << "00:00" << QTime(0, 0) << "00";
    // The minute wraps on its own; the hour stays at 8 and does not become 9.
    QTest::newRow("minute-59-up-wraps") << "de_DE" << QTime(8, 59) << "TU"
                                        << "08:00" << QTime(8, 0) << "00";
    QTest::newRow("minute-0-down-wraps") << "de_DE" << QTime(8, 0) << "TD"
                                         << "08:59" << QTime(8, 59) << "59";
    // With two values Up and Down do the same: they move the time by twelve hours within the day,
    // 9:00 to 21:00 and, in the next row, back.
    QTest::newRow("marker-up") << "en_US" << QTime(9, 0) << "TTU"
                               << "9:00 PM" << QTime(21, 0) << "PM";
    QTest::newRow("marker-down-also-switches") << "en_US" << QTime(21, 0) << "TTD"
                                               << "9:00 AM" << QTime(9, 0) << "AM";
    QTest::newRow("marker-ignores-digits") << "en_US" << QTime(9, 0) << "TT5"
                                           << "9:00 AM" << QTime(9, 0) << "AM";
    // The third Right finds the marker already selected and stays there; unlike Tab, it does not
    // leave the field.
    QTest::newRow("right-at-marker-stays") << "en_US" << QTime(9, 0) << "RRR"
                                           << "9:00 AM" << QTime(9, 0) << "AM";
    QTest::newRow("24-hour-right-at-minute-stays") << "de_DE" << QTime(9, 0) << "RR"
                                                   << "09:00" << QTime(9, 0) << "00";
    // From the hour to the marker and one step back, which selects the minutes.
    QTest::newRow("left-from-marker") << "en_US" << QTime(9, 0) << "RRL"
                                      << "9:00 AM" << QTime(9, 0) << "00";
}

void tst_DateTimeFields::timeKeys()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, keys);
    QLocale::setDefault(QLocale(locale));
    Host<TimeFieldYlm> host;
    host.field->SetCurrentTime(QDateTime(QDate(2009, 3, 7), time.addSecs(0).addMSecs(0)));
    host.field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    typeKeys(host.field, keys);
    QTEST(host.field->text(), "text");
    QFETCH(QTime, value);
    QCOMPARE(host.field->GetCurrentTime().time(), value);
    QCOMPARE(host.field->GetCurrentTime().date(), QDate(2009, 3, 7)); // nothing carries into the date
    QTEST(host.field->selectedText(), "selected");
}

// The number of Tabs needed depends on the clock: a 12-hour form has three parts, a 24-hour form
// two.
void tst_DateTimeFields::timeTabLeavesAtLastPart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("partBeforeLeaving");

    QTest::newRow("12-hour-from-marker") << "en_US"
                                         << "TT" << int(TimeFieldYlm::Marker);
    QTest::newRow("24-hour-from-minute") << "de_DE"
                                         << "T" << int(TimeFieldYlm::Minute);
}

void tst_DateTimeFields::timeTabLeavesAtLastPart()
{
    QFETCH(QString, locale);
    QFETCH(QString, keys);
    QLocale::setDefault(QLocale(locale));
    Host<TimeFieldYlm> host;
    host.field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    typeKeys(host.field, keys);
    QTEST(host.field->selectedPart(), "partBeforeLeaving");
    // Reaching the last part must not leave the field yet; the next Tab does that.
    QVERIFY(host.field->hasFocus());
    typeKeys(host.field, "T");
    QTRY_VERIFY_WITH_TIMEOUT(host.next->hasFocus(), 20000);
    QVERIFY(!host.field->HasFocus);
}

void tst_DateTimeFields::timeClickAfterMinutesSelectsMinutes()
{
    QLocale::setDefault(QLocale("de_DE"));
    Host<TimeFieldYlm> host;
    host.field->SetCurrentTime(7, 5, 0);
    // "07:05" has five characters, so this is position 5, behind the last digit.
    const int end = int(host.field->text().size());
    // The pixel just right of the last character.
    QPoint at(0, host.field->height() / 2);
    // Looks for the first pixel that the field itself assigns to the end of the text, so the test
    // doesn't depend on font metrics or margins.
    for (int x = 0; x < host.field->width(); ++x) {
        if (host.field->cursorPositionAt(QPoint(x, at.y())) == end) {
            at.setX(x);
            break;
        }
    }
    // This click also brings the focus, which by itself would select the hour. The clicked
    // position has to win, and the end of the text counts as part of the minutes.
    QTest::mouseClick(host.field, Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY_WITH_TIMEOUT(host.field->HasFocus, 20000);
    QCOMPARE(host.field->selectedText(), QStringLiteral("05"));
}

void tst_DateTimeFields::timeSetCurrentTimeFromParts()
{
    QLocale::setDefault(QLocale("de_DE"));
    TimeFieldYlm field;
    // A date long past, to show that setting the time from hour, minute and second drops it and
    // takes today's.
    field.SetCurrentTime(QDateTime(QDate(2001, 1, 1), QTime(22, 15, 40)));
    // Attached after the first value is set, so the count covers the call with parts alone.
    QSignalSpy changed(&field, &TimeFieldYlm::TimeChanged);
    field.SetCurrentTime(8, 30, 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(field.GetCurrentTime(), QDateTime(QDate::currentDate(), QTime(8, 30, 0)));
    QCOMPARE(field.text(), QStringLiteral("08:30"));
}

// Real formats as QLocale gives them, short and long: the format column pins Qt's locale data, so a
// change there shows as such before what the field makes of it. The field shows the short form.
void tst_DateTimeFields::dateLocaleFormats_data()
{
    using F = DateFieldYlm;
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("longFormat");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("zeroDay");
    QTest::addColumn<bool>("zeroMonth");
    QTest::addColumn<QString>("shown"); // 7 March 2009 in the field, for a short form

    const QList<int> mdy{F::Month, F::Day, F::Year};
    const QList<int> dmy{F::Day, F::Month, F::Year};
    const QList<int> ymd{F::Year, F::Month, F::Day};
    // Turns plain literals into the column types. The texts go through UTF-8 because separators
    // and suffixes hold characters outside Latin-1.
    const auto row = [](const char *name, const char *locale, bool longFormat, const char *format,
                        const QList<int> &order, const char *separator, bool zeroDay, bool zeroMonth,
                        const char *shown) {
        QTest::newRow(name) << QString::fromLatin1(locale) << longFormat << QString::fromUtf8(format) << order
                            << QString::fromUtf8(separator) << zeroDay << zeroMonth
                            << QString::fromUtf8(shown);
    };
    row("en_US-short", "en_US", false, "M/d/yy", mdy, "/", false, false, "3/7/2009");
    row("de_DE-short", "de_DE", false, "dd.MM.yy", dmy, ".", true, true, "07.03.2009");
    row("sk_SK-short-two-char-separator", "sk_SK", false, "d. M. yyyy", dmy, ". ", false, false,
        "7. 3. 2009");
    // The dot after the last part is missing from the shown text too.
    row("hu_HU-short-trailing-dot", "hu_HU", false, "yyyy. MM. dd.", ymd, ". ", true, true, "2009. 03. 07");
    row("ko_KR-short-year-first", "ko_KR", false, "yy. M. d.", ymd, ". ", false, false, "2009. 3. 7");
    row("bg_BG-short-quoted-suffix", "bg_BG", false, "d.MM.yy '\u0433'.", dmy, ".", false, true, "7.03.2009");
    // An invisible right-to-left mark precedes each slash. It lies between two parts, so it
    // belongs to the separator and must reappear in the shown text.
    row("ar_EG-short-marked-separator", "ar_EG", false, "d\u200f/M\u200f/yyyy", dmy, "\u200f/", false, false,
        "7\u200f/3\u200f/2009");
    row("sv_SE-short-dashes", "sv_SE", false, "yyyy-MM-dd", ymd, "-", true, true, "2009-03-07");
    // A space follows the month but a comma and a space follow the day, so the separators differ
    // and the fixed form is used.
    row("en_US-long-unequal-separators-fixed", "en_US", true, "dddd, MMMM d, yyyy", mdy, "/", false, false,
        "");
    row("fr_FR-long-weekday-left-out", "fr_FR", true, "dddd d MMMM yyyy", dmy, " ", false, true, "");
    // The quoted words between the parts are equal, so they serve as the separator, without their
    // quotes. The weekday with its comma is left out.
    row("es_ES-long-quoted-separators", "es_ES", true, "dddd, d 'de' MMMM 'de' yyyy", dmy, " de ", false,
        true, "");
    row("lv_LV-long-quoted-unequal-fixed", "lv_LV", true, "dddd, yyyy. 'gada' d. MMMM", mdy, "/", false,
        false, "");
    // The characters after year and month are unequal, which leads to the fixed form.
    row("ja_JP-long-letters-between-fixed", "ja_JP", true, "yyyy\u5e74M\u6708d\u65e5dddd", mdy, "/", false,
        false, "");
}

void tst_DateTimeFields::dateLocaleFormats()
{
    QFETCH(QString, locale);
    QFETCH(bool, longFormat);
    QFETCH(QList<int>, order);
    const QLocale real(locale);
    const QString format = real.dateFormat(longFormat ? QLocale::LongFormat : QLocale::ShortFormat);
    QTEST(format, "format");
    const DateFieldYlm::Format f = DateFieldYlm::readFormat(format);
    QCOMPARE(QList<int>(f.order.begin(), f.order.end()), order);
    QTEST(f.separator, "separator");
    QTEST(f.leadingZeroDay, "zeroDay");
    QTEST(f.leadingZeroMonth, "zeroMonth");
    // The field uses the short form, so long formats are followed through the parser only and
    // their shown column stays empty.
    if (longFormat)
        return;
    QLocale::setDefault(real);
    DateFieldYlm field;
    field.SetCurrentDate(QDateTime(QDate(2009, 3, 7), QTime(21, 5)));
    QTEST(field.text(), "shown");
}

void tst_DateTimeFields::timeLocaleFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("longFormat");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("is24");
    QTest::addColumn<bool>("zeroHour");
    QTest::addColumn<QString>("amShown");
    QTest::addColumn<QString>("pmShown");
    QTest::addColumn<QString>("shown"); // 21:05 in the field, for a short form

    // As for dates, literals pass through UTF-8, since markers and separators may be in any
    // script.
    const auto row = [](const char *name, const char *locale, bool longFormat, const char *format,
                        const char *separator, bool is24, bool zeroHour, const char *am, const char *pm,
                        const char *shown) {
        QTest::newRow(name) << QString::fromLatin1(locale) << longFormat << QString::fromUtf8(format)
                            << QString::fromUtf8(separator) << is24 << zeroHour << QString::fromUtf8(am)
                            << QString::fromUtf8(pm) << QString::fromUtf8(shown);
    };
    row("en_US-short", "en_US", false, "h:mm AP", ":", false, false, " AM", " PM", "9:05 PM");
    // The format says AP in capitals, yet the locale's own texts are taken as they are; capitals
    // in the format don't raise the case.
    row("en_AU-short-lower-case-texts", "en_AU", false, "h:mm AP", ":", false, false, " am", " pm",
        "9:05 pm");
    row("en_CA-short-dotted-texts", "en_CA", false, "h:mm AP", ":", false, false, " a.m.", " p.m.",
        "9:05 p.m.");
    row("ar_EG-short", "ar_EG", false, "h:mm AP", ":", false, false, " \u0635", " \u0645", "9:05 \u0645");
    // The marker before the hour follows the minutes, so an evening time is not read as a morning.
    row("ko_KR-short-marker-first", "ko_KR", false, "AP h:mm", ":", false, false, " \uc624\uc804",
        " \uc624\ud6c4", "9:05 \uc624\ud6c4");
    row("en_GB-short", "en_GB", false, "HH:mm", ":", true, true, "", "", "21:05");
    row("fi_FI-short-dot", "fi_FI", false, "H.mm", ".", true, false, "", "", "21.05");
    // What follows the minutes, here a quoted letter and a dot, is left out.
    row("bg_BG-short-quoted-suffix", "bg_BG", false, "H:mm '\u0447'.", ":", true, false, "", "", "21:05");
    // Seconds and time zone come after the minutes and are dropped in the same way.
    row("de_DE-long-seconds-left-out", "de_DE", true, "HH:mm:ss t", ":", true, true, "", "", "");
    // The separator is the character between hour and minutes; those after the minutes and seconds
    // play no part.
    row("ja_JP-long-letter-separator", "ja_JP", true, "H\u6642mm\u5206ss\u79d2 t", "\u6642", true, false, "",
        "", "");
    // The unquoted word between hour and minutes is kept with the spaces on both sides.
    row("th_TH-long-word-separator", "th_TH", true,
        "H \u0e19\u0e32\u0e2c\u0e34\u0e01\u0e32 mm \u0e19\u0e32\u0e17\u0e35 ss "
        "\u0e27\u0e34\u0e19\u0e32\u0e17\u0e35 t",
        " \u0e19\u0e32\u0e2c\u0e34\u0e01\u0e32 ", true, false, "", "", "");
}

void tst_DateTimeFields::timeLocaleFormats()
{
    QFETCH(QString, locale);
    QFETCH(bool, longFormat);
    const QLocale real(locale);
    const QString format = real.timeFormat(longFormat ? QLocale::LongFormat : QLocale::ShortFormat);
    QTEST(format, "format");
    // The marker texts come from the same locale as the format, since the format says just where a
    // marker goes and not how it reads.
    const TimeFieldYlm::Format f = TimeFieldYlm::readFormat(format, real.amText(), real.pmText());
    QTEST(f.separator, "separator");
    QTEST(f.is24Hour, "is24");
    QTEST(f.leadingZeroHour, "zeroHour");
    // Needs no column, because every format in the table writes the minutes as mm.
    QVERIFY(f.leadingZeroMinute);
    QTEST(f.am, "amShown");
    QTEST(f.pm, "pmShown");
    if (longFormat)
        return;
    QLocale::setDefault(real);
    TimeFieldYlm field;
    field.SetCurrentTime(QDateTime(QDate(2009, 3, 7), QTime(21, 5)));
    QTEST(field.text(), "shown");
}

// A field laid out narrower than its text (as the windows lay them out) takes the room its whole
// text needs in the locale's form: with its last part selected, the text neither starts left of
// the field nor ends right of it.
void tst_DateTimeFields::wholeTextShows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<int>("width"); // as laid out
    QTest::addColumn<int>("lastPart");
    // Day and month both have two digits, so the dates reach their full ten characters in either
    // locale.
    const QDate day(2025, 11, 28);
    // The last part is the marker on a 12-hour clock, the minutes on a 24-hour one and the year in
    // these two date forms. Its number is kept as an int because the two fields have separate
    // enums.
    QTest::newRow("time-en_US-morning")
        << "time"
        << "en_US" << QDateTime(day, QTime(11, 12)) << 40 << int(TimeFieldYlm::Marker);
    QTest::newRow("time-en_US-evening")
        << "time"
        << "en_US" << QDateTime(day, QTime(23, 58)) << 40 << int(TimeFieldYlm::Marker);
    QTest::newRow("time-en_US-send-window")
        << "time"
        << "en_US" << QDateTime(day, QTime(10, 58)) << 56 << int(TimeFieldYlm::Marker);
    QTest::newRow("time-en_CA-dotted-marker")
        << "time"
        << "en_CA" << QDateTime(day, QTime(23, 58)) << 40 << int(TimeFieldYlm::Marker);
    QTest::newRow("time-de_DE") << "time"
                                << "de_DE" << QDateTime(day, QTime(23, 58)) << 40
                                << int(TimeFieldYlm::Minute);
    QTest::newRow("date-en_US") << "date"
                                << "en_US" << QDateTime(day, QTime(11, 12)) << 80 << int(DateFieldYlm::Year);
    QTest::newRow("date-de_DE") << "date"
                                << "de_DE" << QDateTime(day, QTime(11, 12)) << 80 << int(DateFieldYlm::Year);
}

void tst_DateTimeFields::wholeTextShows()
{
    QFETCH(QString, kind);
    QFETCH(QString, locale);
    QFETCH(QDateTime, value);
    QFETCH(int, width);
    QFETCH(int, lastPart);
    QLocale::setDefault(QLocale(locale));
    QWidget window;
    window.resize(300, 60);
    // One of the two pointers is set and the other is null; the window owns whichever field is
    // made.
    auto *time = kind == QLatin1String("time") ? new TimeFieldYlm(&window) : nullptr;
    auto *date = time ? nullptr : new DateFieldYlm(&window);
    // Shared steps go through the common base class, while setting the value and asking for the
    // selected part need the concrete field.
    cPartField *field = time ? static_cast<cPartField *>(time) : date;
    field->setGeometry(10, 20, width, 20);
    QFont font = field->font();
    // A size in pixels keeps the text's width from changing with the screen's resolution.
    font.setPixelSize(11);
    field->setFont(font);
    // Set after geometry and font, so the field knows its laid-out width and its font when the
    // text arrives.
    if (time)
        time->SetCurrentTime(value);
    else
        date->SetCurrentDate(value);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->HasFocus);
    // Right stops at the last part instead of leaving the field. The limit of three ends the loop
    // even if the part is never reached, and the comparison after it then reports that.
    for (int i = 0; i < 3 && (time ? time->selectedPart() : date->selectedPart()) != lastPart; ++i)
        QTest::keyClick(field, Qt::Key_Right);
    QCOMPARE(time ? time->selectedPart() : date->selectedPart(), lastPart);
    (void)field->grab(); // the text is scrolled as it is painted
    const int middle = field->height() / 2;
    // The left edge must give position 0 and the right edge the end of the text. If the text were
    // scrolled or cut, one of the two would give a position inside it.
    QCOMPARE(field->cursorPositionAt(QPoint(0, middle)), 0);
    QCOMPARE(field->cursorPositionAt(QPoint(field->width() - 1, middle)), int(field->text().size()));
    // The field may grow beyond its laid-out width but not shrink below it, and as its left edge
    // stays at 10 it grows to the right.
    QVERIFY(field->width() >= width);
    QCOMPARE(field->x(), 10);
}

QUILLET_TEST_MAIN(tst_DateTimeFields)
#include "tst_datetimefields.moc"

#pragma once

#include <QDateTime>

class QTimeZone;

// The stored date count: whole seconds since 1 January 1904 00:00:00 local time, counted on the
// local wall clock (a day is always 86400 seconds). Note identifiers and stored values use it, so
// this is the one place that converts between the count and QDateTime, and the one place that
// turns a date and time on a wall clock into a moment.
namespace TotalSeconds {

// 1904-01-01 00:00:00 local time: the date origin (count 0), also the stores' "zero date".
QDateTime origin();
// The count of a date and time (taken in local time). An invalid date gives 0.
qint64 fromDateTime(const QDateTime &value);
// The local date and time of a count.
QDateTime toDateTime(qint64 seconds);
// The count of the current moment.
qint64 now();

// The moment the local wall clock shows the date and time. A time the clock skips when it springs
// forward moves forward by the length of the gap (02:30 on a night that jumps from 02:00 to 03:00
// is 03:30); a time the clock shows twice when it falls back is its first occurrence. (A
// QDateTime made of the date and time is invalid in the gap and the second occurrence in the
// overlap.) Invalid only for an invalid date or time.
QDateTime localMoment(const QDate &date, const QTime &time);
// The same on the wall clock of a zone; the local one when the zone is invalid.
QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone);

} // namespace TotalSeconds

#pragma once

#include <QDateTime>

// The stored date count: whole seconds since 1 January 1904 00:00:00 local time, counted on the
// local wall clock (a day is always 86400 seconds). Note identifiers and stored values use it, so
// this is the one place that converts between the count and QDateTime.
namespace TotalSeconds {

// 1904-01-01 00:00:00 local time: the date origin (count 0), also the stores' "zero date".
QDateTime origin();
// The count of a date and time (taken in local time). An invalid date gives 0.
qint64 fromDateTime(const QDateTime &value);
// The local date and time of a count.
QDateTime toDateTime(qint64 seconds);
// The count of the current moment.
qint64 now();

} // namespace TotalSeconds

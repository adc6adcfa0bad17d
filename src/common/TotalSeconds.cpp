#include "common/TotalSeconds.h"

#include <algorithm>

#include <QTimeZone>

namespace TotalSeconds {

namespace {

constexpr qint64 kDay = 86400;

// The wall clock read as if it were UTC, so daylight-saving changes do not shift the count.
const QDateTime &originWall()
{
    static const QDateTime wall(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc());
    return wall;
}

qint64 wallSeconds(const QDate &date, const QTime &time)
{
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second()), QTimeZone::utc())
        .toSecsSinceEpoch();
}

// The second since 1970 (UTC) at which a clock whose offset from UTC at each second offsetAt
// gives shows the wall time (counted as if it were UTC). The offsets a day before and a day after
// differ only near a change of the clock; each is tried, the earlier moment first.
template <class OffsetAt> qint64 resolve(qint64 wall, OffsetAt offsetAt)
{
    const int before = offsetAt(wall - kDay);
    const int after = offsetAt(wall + kDay);
    if (before == after)
        return wall - before;
    const qint64 earlier = wall - std::max(before, after);
    if (offsetAt(earlier) == wall - earlier)
        return earlier;
    const qint64 later = wall - std::min(before, after);
    if (offsetAt(later) == wall - later)
        return later;
    // The clock skips the time: taken on the clock as it stood before the change, it moves forward
    // by the length of the gap.
    return wall - before;
}

} // namespace

QDateTime origin()
{
    return QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::LocalTime);
}

qint64 fromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const QDateTime local = value.toLocalTime();
    const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
    return originWall().secsTo(wall);
}

QDateTime toDateTime(qint64 seconds)
{
    const QDateTime wall = originWall().addSecs(seconds);
    return localMoment(wall.date(), wall.time());
}

qint64 now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

QDateTime localMoment(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 utc = resolve(wallSeconds(date, time), [](qint64 at) {
        return QDateTime::fromSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc();
    });
    return QDateTime::fromMSecsSinceEpoch(utc * 1000 + time.msec(), Qt::LocalTime);
}

QDateTime localMoment(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    if (!zone.isValid())
        return localMoment(date, time);
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 utc = resolve(wallSeconds(date, time), [&zone](qint64 at) {
        return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc()));
    });
    return QDateTime::fromMSecsSinceEpoch(utc * 1000 + time.msec(), zone);
}

} // namespace TotalSeconds

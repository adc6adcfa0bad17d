#include "common/TotalSeconds.h"

#include <QTimeZone>

namespace TotalSeconds {

namespace {

// The wall clock read as if it were UTC, so daylight-saving changes do not shift the count.
const QDateTime &originWall()
{
    static const QDateTime wall(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc());
    return wall;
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
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

qint64 now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

} // namespace TotalSeconds

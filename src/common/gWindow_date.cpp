#include "common/TotalSeconds.h"
#include "common/gWindow.h"
#include "common/gXml.h"

#include <QDateTime>
#include <QLocale>

namespace gWindow {

namespace {

// The abbreviated date: the long format with short month and weekday names.
QString abbreviatedFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    format.replace(QLatin1String("dddd"), QLatin1String("ddd"));
    return format;
}

} // namespace

QString gDate2Local(const QString &dateTime, int code)
{
    if (dateTime == QLatin1String("0000-00-00 00:00:00"))
        return QStringLiteral("-");
    const auto field = [&dateTime](int position, int length) {
        return gXml::gXmlToInteger(dateTime.mid(position - 1, length));
    };
    const QDate date(field(1, 4), field(6, 2), field(9, 2));
    const QTime time(field(12, 2), field(15, 2), field(18, 2));
    if (!date.isValid() || !time.isValid())
        return QStringLiteral("-");
    const QLocale locale;
    switch (code) {
    case 10: return locale.toString(date, QLocale::LongFormat);
    case 11: return locale.toString(date, QLocale::ShortFormat);
    case 12: return locale.toString(date, abbreviatedFormat(locale));
    case 13:
        return locale.toString(date, abbreviatedFormat(locale)) + QLatin1Char(' ') +
               locale.toString(time, QLocale::LongFormat);
    case 14:
        return locale.toString(date, abbreviatedFormat(locale)) + QLatin1Char(' ') +
               locale.toString(time, QLocale::ShortFormat);
    case 20: return locale.toString(time, QLocale::LongFormat);
    case 21: return locale.toString(time, QLocale::ShortFormat);
    case 30: return QString::number(date.year());
    case 31: return QString::number(date.month());
    case 32: return QString::number(date.day());
    case 33: return QString::number(time.hour());
    case 34: return QString::number(time.minute());
    case 35: return QString::number(time.second());
    case 40: return QString::number(date.weekNumber());
    case 41: return QString::number(date.dayOfYear());
    case 42: return QString::number(date.dayOfWeek());
    default: return QString::number(TotalSeconds::fromDateTime(QDateTime(date, time, Qt::LocalTime)));
    }
}

} // namespace gWindow

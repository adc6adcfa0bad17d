#include "common/TotalSeconds.h"
#include "common/gWindow.h"
#include "common/gXml.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetricsF>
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

// The time of a moment in a format; its zone ("t") is the one that held at that moment, which a
// time alone would take from today.
QString timeText(const QLocale &locale, const QDateTime &moment, QLocale::FormatType type)
{
    return locale.toString(moment, locale.timeFormat(type));
}

} // namespace

QString gDate2Local(const QString &dateTime, int code)
{
    // The zero date, and any text that reads as it, is a date that is not set.
    const QDateTime moment = gXml::gXmlToDate(dateTime);
    if (TotalSeconds::fromDateTime(moment) <= 0)
        return QStringLiteral("-");
    const QDate date = moment.date();
    const QTime time = moment.time();
    const QLocale locale;
    switch (code) {
    case 10: return locale.toString(date, QLocale::LongFormat);
    case 11: return locale.toString(date, QLocale::ShortFormat);
    case 12: return locale.toString(date, abbreviatedFormat(locale));
    case 13:
        return locale.toString(date, abbreviatedFormat(locale)) + QLatin1Char(' ') +
               timeText(locale, moment, QLocale::LongFormat);
    case 14:
        return locale.toString(date, abbreviatedFormat(locale)) + QLatin1Char(' ') +
               locale.toString(time, QLocale::ShortFormat);
    case 20: return timeText(locale, moment, QLocale::LongFormat);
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
    default: return QString::number(TotalSeconds::fromDateTime(moment));
    }
}

QString gDate2LocalFitting(const QString &dateTime, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    const QString date = gDate2Local(dateTime, 11);
    QStringList forms;
    if (date == QLatin1String("-"))
        forms << date;
    else
        forms << gDate2Local(dateTime, 13) << gDate2Local(dateTime, 14)
              << date + QLatin1Char(' ') + gDate2Local(dateTime, 21) << date;
    // Longest first; each form is whole, so what is shown never ends inside a date.
    for (const QString &form : std::as_const(forms)) {
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    }
    return {};
}

int gDateZoneOffset()
{
    constexpr qint64 kLookAgainMs = 1000;
    struct Watch
    {
        bool known = false;
        bool zoneSet = false;
        QByteArray zone; // TZ as it was
        QElapsedTimer since;
        int offset = 0;
    };
    thread_local Watch watch;
    const bool zoneSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray zone = zoneSet ? qgetenv("TZ") : QByteArray();
    if (!watch.known || zoneSet != watch.zoneSet || zone != watch.zone ||
        watch.since.elapsed() >= kLookAgainMs) {
        watch.known = true;
        watch.zoneSet = zoneSet;
        watch.zone = zone;
        watch.offset = QDateTime::currentDateTime().offsetFromUtc();
        watch.since.start();
    }
    return watch.offset;
}

} // namespace gWindow

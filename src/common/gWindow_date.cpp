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

// The text of a moment in one of gDate2Local's forms; "-" for a date that is not set.
QString localText(const QDateTime &moment, int code)
{
    // The zero date, and any text that reads as it, is a date that is not set.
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

} // namespace

QString gDate2Local(const QString &dateTime, int code)
{
    return localText(gXml::gXmlToDate(dateTime), code);
}

QString gDate2LocalFitting(const QString &dateTime, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    // Read once: each reading of a local date looks up the time zone.
    const QDateTime moment = gXml::gXmlToDate(dateTime);
    const QString date = localText(moment, 11);
    const auto fits = [&](const QString &form) {
        return metrics.horizontalAdvance(form) <= width;
    };
    if (date == QLatin1String("-"))
        return fits(date) ? date : QString();
    // Longest first, each made only when the longer did not fit; each form is whole, so what is
    // shown never ends inside a date.
    for (const int code : {13, 14}) {
        const QString form = localText(moment, code);
        if (fits(form))
            return form;
    }
    const QString withTime = date + QLatin1Char(' ') + localText(moment, 21);
    if (fits(withTime))
        return withTime;
    return fits(date) ? date : QString();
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

/*
 * Keeps the debug flag, the translator and the name of the running step in process-wide statics,
 * built on first use. A caught exception passes from gAppReportCaught or gAppReportUnknown to
 * gAppRuntimeException while the debug flag is on; that writes a headline and then the cleaned
 * stack to the debug log. Both dated logs on the Desktop end in appendLine and share one mutex.
 * The string tables need the resources initialised and the application object created first; until
 * they are installed, a lookup falls back to the key.
 */
#include "common/gAppBase.h"

#include "common/Exceptions.h"
#include "common/LogCategories.h"
#include "common/StackCleaner.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTime>
#include <QTranslator>

// Stands outside namespace gApp because Q_INIT_RESOURCE must be expanded in the global namespace.
static void initQuilletResources()
{
    // The art and texts are compiled into the static core; the linker drops them unless asked for.
    Q_INIT_RESOURCE(quillet_art);
}

namespace gApp {

namespace {

struct State
{
    bool debug = false;
    QTranslator *translator = nullptr;
    QMutex logMutex; // the logs are also written from worker threads
};

State &state()
{
    static State s;
    return s;
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString shortDate(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

// The user's time format with hours, minutes and seconds, without a time zone.
QString longTime(const QTime &time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops the time zone mark; the trim then takes the blank it leaves, so "h:mm:ss AP t" becomes
    // "h:mm:ss AP".
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

// Sixtieths of a second since the computer started.
qint64 tickCount()
{
    // The deadline is in milliseconds; multiplying first keeps the fraction until the end: 2550 ms
    // gives 153 ticks.
    return QDeadlineTimer::current().deadline() * 60 / 1000;
}

// Callers hold logMutex, so a line and its line feed stay together. The file is opened for each
// entry and closed on return, so a new day's name needs no handle switched.
void appendLine(const QString &path, const QString &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a log that cannot be written loses the entry, nothing more
    file.write(line.toUtf8());
    file.write("\n");
}

QString debugLogName(const QDate &date)
{
    return QStringLiteral("QuilletDL(") + date.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(").txt");
}

QString traceLogName(const QDate &date)
{
    // A short date may hold slashes, which no file name can.
    QString name = shortDate(date);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("QuilletLog ") + name + QStringLiteral(".txt");
}

} // namespace

bool gAppDebug()
{
    return state().debug;
}
void gAppSetDebug(bool on)
{
    state().debug = on;
}

void gAppInitResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initQuilletResources();
}

void gAppLoadStringTables()
{
    State &s = state();
    if (s.translator)
        return;
    // The pointer stays set even when no table loads, so a later call neither tries again nor
    // repeats the warning.
    s.translator = new QTranslator(QCoreApplication::instance());
    // The English tables hold the long texts of table "code" and any text that differs from its
    // key; other languages, when present, follow the user's locale.
    if (s.translator->load(QLocale::system(), QStringLiteral("quillet"), QStringLiteral("_"),
                           QStringLiteral(":/i18n")) ||
        s.translator->load(QStringLiteral(":/i18n/quillet_en.qm")))
        QCoreApplication::installTranslator(s.translator);
    else
        qCWarning(lcApp) << "no string tables found among the resources";
}

QString gAppLocalizeGet(const QString &key, const QString &table)
{
    if (key.isEmpty())
        return {};
    const QString context = key.startsWith(QLatin1String("@@")) ? QStringLiteral("code") : table;
    const QByteArray contextBytes = context.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    // A key without a translation comes back as itself; the test below catches a translation that
    // is present but empty.
    QString text = QCoreApplication::translate(contextBytes.constData(), keyBytes.constData());
    if (text.isEmpty())
        text = key;
    // Inside the program a line break is LF.
    text.replace(QLatin1String("\\n"), QStringLiteral("\n"), Qt::CaseInsensitive);
    text.replace(QLatin1String("\\b"), QString(QChar(20)), Qt::CaseInsensitive);
    return text;
}

QString gAppLocalizeGet(const char *key)
{
    return gAppLocalizeGet(QString::fromUtf8(key));
}

QString loc(const QString &key)
{
    return gAppLocalizeGet(key);
}

QString loc(const char *key)
{
    return gAppLocalizeGet(key);
}

QString fillIn(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    unsigned filled = 0; // bit N: "^N" has had its argument
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'^' && i + 1 < size) {
            const char16_t next = text.at(i + 1).unicode();
            // For a character below "0" this wraps to a huge number. The digit test runs before
            // the shift, so the shift count stays within 0 to 9.
            const unsigned n = unsigned(next) - u'0';
            if (next >= u'0' && next <= u'9' && n < unsigned(args.size()) && (filled & (1u << n)) == 0) {
                filled |= 1u << n;
                out += args.at(n);
                ++i;
                continue;
            }
        }
        // A caret that fills nothing is copied like any other character. With the arguments "^1"
        // and "B", "^0 and ^1, ^0" gives "^1 and B, ^0": the last "^0" finds its bit already set.
        out += QChar(c);
    }
    return out;
}

QString gAppDebugLogPath()
{
    return desktopFolder() + QLatin1Char('/') + debugLogName(QDate::currentDate());
}

QString gAppTraceLogPath()
{
    return desktopFolder() + QLatin1Char('/') + traceLogName(QDate::currentDate());
}

void gAppDebugLog(const QString &text)
{
    // Read once, so the file name and the stamp in the line agree even across midnight.
    const QDateTime now = QDateTime::currentDateTime();
    QMutexLocker lock(&state().logMutex);
    appendLine(desktopFolder() + QLatin1Char('/') + debugLogName(now.date()),
               shortDate(now.date()) + QLatin1Char(' ') + longTime(now.time()) + QStringLiteral(">   ") +
                   text);
}

void gAppLogX(const QString &text)
{
    QMutexLocker lock(&state().logMutex);
    const QDateTime now = QDateTime::currentDateTime();
    // Cut to ten digits and padded with zeros so the column keeps its width: 150 ticks read
    // "0000000150".
    const QString ticks = QStringLiteral("%1").arg(tickCount() % 10000000000LL, 10, 10, QLatin1Char('0'));
    appendLine(desktopFolder() + QLatin1Char('/') + traceLogName(now.date()),
               shortDate(now.date()) + QLatin1Char(' ') + longTime(now.time()) + QLatin1Char(' ') + ticks +
                   QStringLiteral(">   ") + text);
}

void gAppLogInfo(const QLoggingCategory &category, const QString &text)
{
    if (category.isInfoEnabled())
        QMessageLogger().info(category).noquote() << text;
}

void gAppLogDebug(const QLoggingCategory &category, const QString &text)
{
    if (category.isDebugEnabled())
        QMessageLogger().debug(category).noquote() << text;
}

void gAppApplyLoggingRules()
{
    // The flag is read here and not watched, so a later gAppSetDebug takes effect on the
    // categories after another call.
    QLoggingCategory::setFilterRules(gAppDebug() ? QStringLiteral("quillet.*.debug=true")
                                                 : QStringLiteral("quillet.*.debug=false"));
}

bool gAppRuntimeException(const std::exception &e, const QString &tag)
{
    const QStringList lines = StackCleaner::CleanStack(e);
    gAppDebugLog(exceptionClassName(e) + QStringLiteral(" in ") + tag + QLatin1Char('(') +
                 QString::number(exceptionErrorNumber(e)) + QStringLiteral(")(") + exceptionMessage(e) +
                 QLatin1Char(')'));
    // Each line takes the log mutex on its own, so entries from other threads may fall between the
    // headline and its stack.
    for (const QString &line : lines)
        gAppDebugLog(QStringLiteral("    > ") + line);
    return true;
}

void gAppReportCaught(const std::exception &e, const QString &tag)
{
    if (gAppDebug())
        gAppRuntimeException(e, tag);
}

void gAppReportUnknown(const QString &tag)
{
    if (gAppDebug())
        gAppRuntimeException(RuntimeException(QStringLiteral("unknown exception")), tag);
}

namespace {

QString &stepUnderWay()
{
    static QString name;
    return name;
}

} // namespace

// The outer name is saved before the body replaces it. Scopes must end in reverse order: with "B"
// opened inside "A", ending "B" brings back "A", and ending "A" the empty name.
gAppStepScope::gAppStepScope(const QString &name) : m_outer(stepUnderWay())
{
    stepUnderWay() = name;
}

gAppStepScope::~gAppStepScope()
{
    stepUnderWay() = m_outer;
}

QString gAppStepUnderWay()
{
    return stepUnderWay();
}

} // namespace gApp

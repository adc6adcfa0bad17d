#pragma once

#include <exception>

#include <QString>
#include <QStringList>

class QLoggingCategory;

// The services every floor of the program uses: the debug flag, the compiled-in resources, the
// string tables, the two logs, exception reports and the guard. They keep the gApp names, which
// src/shell/gApp.h offers together with the application's own services.
namespace gApp {

// ---- debug flag ----
bool gAppDebug();
void gAppSetDebug(bool on);

// ---- resources and localised texts ----
// Makes the compiled-in resources available; called once by main() and by every test program.
void gAppInitResources();
// Installs the string tables once (English, or the user's language when present).
void gAppLoadStringTables();
// The localised text of a key. A key beginning "@@" is always looked up in table "code"; a missing
// or empty value gives the key back; "\n" becomes a line break and "\b" the character 20.
QString gAppLocalizeGet(const QString &key, const QString &table = QStringLiteral("localizable"));
// The same for a key written in the code (UTF-8), from the table "localizable".
QString gAppLocalizeGet(const char *key);
// The short name the windows, dialogs and transports use for the two above ("using gApp::loc;").
QString loc(const QString &key);
QString loc(const char *key);
// A localised text with its placeholders "^0" to "^9" filled in, in one pass: the first "^N" gets
// the argument N. What is put in is never read again, so a name holding "^1" stays as it is; a
// placeholder without an argument, and a second "^N" of a translation, stay as written.
QString fillIn(const QString &text, const QStringList &args);

// ---- logs and exception reports ----
QString gAppDebugLogPath(); // today's debug log file
QString gAppTraceLogPath(); // today's trace log file
void gAppDebugLog(const QString &text);
// The trace log on the Desktop: the archive's database errors only.
void gAppLogX(const QString &text);
// The program's own diagnostics go to standard error through the area's logging category, never to
// a file; per-message details (frames sent and received) at the debug level, which the debug flag
// turns on.
void gAppLogInfo(const QLoggingCategory &category, const QString &text);
void gAppLogDebug(const QLoggingCategory &category, const QString &text);
// Debug-level diagnostics only while the debug flag is on (QT_LOGGING_RULES still overrides).
void gAppApplyLoggingRules();
bool gAppRuntimeException(const std::exception &e, const QString &tag);
// Reports a caught exception under its tag when the debug flag is on; drops it otherwise.
void gAppReportCaught(const std::exception &e, const QString &tag);
void gAppReportUnknown(const QString &tag);

// ---- the step under way ----
// A command that may wait for the user (a dialog) or for a service outside start-up and shut-down
// names itself for as long as it runs, so a quit asked for meanwhile is logged with the step it
// interrupted. Scopes nest; the innermost names the step.
class gAppStepScope
{
public:
    explicit gAppStepScope(const QString &name);
    ~gAppStepScope();
    gAppStepScope(const gAppStepScope &) = delete;
    gAppStepScope &operator=(const gAppStepScope &) = delete;

private:
    QString m_outer;
};
// The innermost named step under way; empty when none is.
QString gAppStepUnderWay();

// Runs f, catching and reporting whatever it throws under tag. Every event handler, slot and worker
// that must not let an exception escape runs its body through this. Returns false after a failure.
template <typename F> bool gAppGuard(const QString &tag, F &&f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        gAppReportCaught(e, tag);
    } catch (...) {
        gAppReportUnknown(tag);
    }
    return false;
}

} // namespace gApp

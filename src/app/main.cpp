// The program's entry: a command-line call to a running program, or the program's own run.
#include "app/App.h"
#include "app/QuilletApplication.h"
#include "app/cCommandLine.h"
#include "app/cScriptingEntry.h"
#include "common/BundleResources.h"
#include "platform/NoteWindowSystem.h"
#include "platform/QuitSignals.h"
#include "platform/ScriptingClient.h"
#include "send/SendMail.h"

#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    // libcurl's global set-up must run before any thread exists.
    SendMail::globalInit();
    // Help needs no display and must not start the program nor reach a running one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (cCommandLine::helpRequested(arguments)) {
        QTextStream(stdout) << cCommandLine::usage();
        return 0;
    }
    NoteWindowSystem::choosePlatform();
    QuilletApplication application(argc, argv);
    QTextStream err(stderr);
    const cCommandLine commandLine(QCoreApplication::arguments());
    if (!commandLine.error().isEmpty()) {
        err << commandLine.error() << Qt::endl;
        return 2;
    }

    App *app = App::instance();
    // One program per user: a second start hands its command to the running one, or brings it
    // forward, instead of loading the data twice.
    if (!app->scriptingEntry()->claim() && ScriptingClient::programRunning()) {
        if (commandLine.hasCommand()) {
            commandLine.callRunning(err, [](int status) { QCoreApplication::exit(status); });
            return QCoreApplication::exec();
        }
        ScriptingClient::call(QStringLiteral("Activate"), {});
        return 0;
    }
    if (commandLine.hasCommand()) {
        // This process is the program now: the command runs once start-up has finished.
        app->scriptingEntry()->handle(
            commandLine.method(), commandLine.args(),
            [](const cScriptingEntry::Answer &a) {
                if (!a.ok)
                    QTextStream(stderr) << a.errorName << QStringLiteral(": ") << a.errorMessage << Qt::endl;
                else if (a.cut)
                    QTextStream(stderr) << cCommandLine::cutNotice() << Qt::endl;
            },
            cScriptingEntry::WhileHeld::Wait);
        if (commandLine.inputTooLong())
            err << cCommandLine::inputTooLongNotice() << Qt::endl;
    }

    // The session ending (SIGTERM, SIGINT, SIGHUP) asks to quit, as the Quit menu does; the
    // shut-down order runs once the event loop has returned, also when start-up waited in a dialog.
    QuitSignals::install(app, [app] { app->endSession(); });
    const int status = app->run();
    BundleResources::release();
    // Everything is saved and closed by now. Tearing down thousands of windows one by one costs
    // seconds of X server work; the window system drops them all when the process ends.
    std::fflush(nullptr);
    std::_Exit(status);
}

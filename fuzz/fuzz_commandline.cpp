// The program's command line, one argument per line of the input: parsed as the program parses
// it, and a command it names run as this process runs it when no other copy of the program does.
#include "FuzzSupport.h"

#include "app/App.h"
#include "app/cCommandLine.h"
#include "app/cScriptingEntry.h"
#include "shell/gApp.h"

#include <cstdio>
#include <cstdlib>

void fuzzSetup()
{
    // "-" reads standard input: here it holds nothing.
    if (!std::freopen("/dev/null", "r", stdin))
        std::abort();
    Fuzz::startNotes();
    App::instance()->ProgramStarted = true;
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    QStringList arguments{QStringLiteral("quillet")};
    for (const QByteArray &line : input.split('\n'))
        arguments << QString::fromLocal8Bit(line);
    if (cCommandLine::helpRequested(arguments)) {
        cCommandLine::usage();
        return;
    }
    const cCommandLine commandLine(arguments);
    if (!commandLine.error().isEmpty() || !commandLine.hasCommand())
        return;
    App::instance()->scriptingEntry()->handle(commandLine.method(), commandLine.args(),
                                              [](const cScriptingEntry::Answer &) {});
}

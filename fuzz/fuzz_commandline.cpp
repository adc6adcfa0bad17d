// The program's command line, one argument per line of the input, and after the first NUL byte
// what comes on standard input ("-" reads it): parsed as the program parses it, and a command it
// names run as this process runs it when no other copy of the program does. Standard input that
// begins with the byte 0xFF is padded with "x" to around the largest text a call may carry: just
// below, at or just past it, by the input's length. A text read from standard input must be all of
// it but one line end, or, past that largest text, its beginning with the input told as too long.
#include "FuzzSupport.h"

#include "app/App.h"
#include "app/cCommandLine.h"
#include "app/cScriptingEntry.h"
#include "platform/ScriptingService.h"
#include "shell/gApp.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString inputFile()
{
    return QDir::homePath() + QStringLiteral("/standard-input");
}

// Whether a text the command carries can have come from this standard input.
bool readWhole(const QString &text, const QString &input, bool tooLong)
{
    if (!input.startsWith(text))
        return false;
    return tooLong || input.size() - text.size() <= 2; // at most "\r\n" left off
}

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes();
    App::instance()->ProgramStarted = true;
    gApp::gAppSetSendWindowOpener(
        [](const QString &, const QString &, const QString &, const QString &, int) {});
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::restartNotesNowAndThen();
    const qsizetype split = input.indexOf('\0');
    const QByteArray line = split < 0 ? input : input.left(split);
    QByteArray standardInput = split < 0 ? QByteArray() : input.mid(split + 1);
    if (standardInput.startsWith('\xff')) {
        const qsizetype size = ScriptingService::kMaxTextBytes - 1 + standardInput.size() % 3;
        standardInput += QByteArray(size - standardInput.size(), 'x');
    }
    // The program's own reader reads this process's standard input: it is the file that holds it.
    Fuzz::writeFile(inputFile(), standardInput);
    if (!std::freopen(inputFile().toLocal8Bit().constData(), "r", stdin))
        std::abort();
    QStringList arguments{QStringLiteral("quillet")};
    for (const QByteArray &word : line.split('\n'))
        arguments << QString::fromLocal8Bit(word);
    if (cCommandLine::helpRequested(arguments)) {
        cCommandLine::usage();
        return;
    }
    const cCommandLine commandLine(arguments);
    const bool tooLong = standardInput.size() > ScriptingService::kMaxTextBytes;
    if (commandLine.inputTooLong() && !tooLong)
        std::abort(); // told too long, and it was not
    // A text found in no word of the line ("--note=TEXT" holds one) came from standard input; a
    // launcher command carries a code.
    const QString given = QString::fromUtf8(standardInput);
    const QString words = arguments.join(QLatin1Char('\n'));
    for (const QString &text : commandLine.args()) {
        if (text.isEmpty() || words.contains(text) || commandLine.method() == QLatin1String("DockCommand"))
            continue;
        if (!readWhole(text, given, commandLine.inputTooLong()))
            std::abort(); // standard input not read as it was given
        if (text.size() > ScriptingService::kMaxTextBytes || (tooLong && !commandLine.inputTooLong()))
            std::abort(); // more read than a call carries, or a cut not told
    }
    if (!commandLine.error().isEmpty() || !commandLine.hasCommand())
        return;
    App::instance()->scriptingEntry()->handle(commandLine.method(), commandLine.args(),
                                              [](const cScriptingEntry::Answer &) {});
}

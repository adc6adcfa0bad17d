#pragma once

#include "platform/ScriptingClient.h"

#include <QString>
#include <QStringList>

#include <functional>

class QTextStream;

// The program's command-line forms of the scripting interface:
//   quillet --send --netw N --user U --them T --cate C --arch A --note TEXT
//   quillet --make-sticky TEXT      quillet --send-sticky TEXT   ("-" reads standard input)
//   quillet --action new-note|new-local-note|new-desktop-note|send-sms
// Each calls the running program; when none runs, this process becomes the program and runs the
// command once it has started.
class cCommandLine
{
public:
    explicit cCommandLine(const QStringList &arguments);

    // "-h" or "--help" among the arguments: the usage is printed and nothing starts.
    static bool helpRequested(const QStringList &arguments);
    static QString usage();
    // The one line printed under a usage error.
    static QString usageLine();

    bool hasCommand() const { return !m_method.isEmpty(); }
    QString error() const { return m_error; } // a usage error, empty when the line is fine
    QString method() const { return m_method; }
    QStringList args() const { return m_args; }

    // Calls the running program without waiting and hands `done` the exit status from the event
    // loop (0 success, 1 refused, failed or held until the program has started); a failure is
    // written to `err`, which outlives the call. A Busy refusal (the program is busy with other
    // callers, or holds as many commands as it takes while starting) is asked again for up to
    // kBusyRetryMs, first after kFirstRetryDelayMs and each time twice as late, up to
    // kMaxRetryDelayMs.
    void callRunning(QTextStream &err, const std::function<void(int status)> &done) const;
    static constexpr int kBusyRetryMs = 5000;
    static constexpr int kFirstRetryDelayMs = 100;
    static constexpr int kMaxRetryDelayMs = 1000;
    // Whether an answer is a refusal worth asking again: Busy, but not a command held to run later.
    static bool asksAgain(const ScriptingClient::Result &result);
    // Told on standard error when a note was made from only the beginning of a longer text.
    static QString cutNotice();
    // Standard input held more than a scripting call takes: only its beginning was read.
    bool inputTooLong() const { return m_inputTooLong; }
    static QString inputTooLongNotice();

private:
    static int statusOf(const ScriptingClient::Result &result, bool inputTooLong, QTextStream &err);

    QString m_method;
    QStringList m_args;
    QString m_error;
    bool m_inputTooLong = false;
};

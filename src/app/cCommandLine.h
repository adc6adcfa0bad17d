#pragma once

#include <QString>
#include <QStringList>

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

    // Calls the running program; returns the exit status (0 success, 1 refused, failed or held
    // until the program has started) and writes a failure to `err`.
    int callRunning(QTextStream &err) const;
    // Told on standard error when a note was made from only the beginning of a longer text.
    static QString cutNotice();
    // Standard input held more than a scripting call takes: only its beginning was read.
    bool inputTooLong() const { return m_inputTooLong; }
    static QString inputTooLongNotice();

private:
    QString m_method;
    QStringList m_args;
    QString m_error;
    bool m_inputTooLong = false;
};

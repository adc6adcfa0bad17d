#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The command-line form of the scripting interface: calls the running program over the session bus.
namespace ScriptingClient {

struct Result
{
    bool reached = false; // a program owns the bus name and answered
    bool ok = false;      // the call succeeded
    bool value = false;   // the Boolean answer of methods that have one
    bool cut = false;     // MakeStickyFromText kept only the beginning of the text
    QString errorName;
    QString errorMessage;
};

// Whether a running program owns the bus name.
bool programRunning();
// Calls one method of the running program with its text arguments.
Result call(const QString &method, const QStringList &args, int timeoutMs = 30000);
// The same call without waiting: `done` hears the result from the event loop, never before this
// returns, and not at all once `context` is gone.
void callLater(const QString &method, const QStringList &args, QObject *context,
               const std::function<void(const Result &)> &done, int timeoutMs = 30000);

} // namespace ScriptingClient

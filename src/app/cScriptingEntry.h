#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class ScriptingService;

// The program's side of the scripting interface: the send event, the two text services, the
// launcher commands and Activate. Calls that arrive before start-up has finished are held and run
// after its last step; calls after quitting has begun are refused.
class cScriptingEntry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cScriptingEntry)

public:
    struct Answer
    {
        bool ok = true;
        bool value = false;
        QString errorName;
        QString errorMessage;
        bool cut = false; // the text was longer than a note holds; its beginning was kept
    };
    using Done = std::function<void(const Answer &)>;

    explicit cScriptingEntry(QObject *parent = nullptr);

    // Claims the session bus name; false when another program owns it or no bus is reachable.
    bool claim();
    // Runs one call now, or holds it until the program has started.
    void handle(const QString &method, const QStringList &args, Done done);
    // Start-up has finished: runs the held calls in their order.
    void runHeld();

    // Calls held during start-up beyond this are refused (Busy), so a flood cannot pile up work.
    static constexpr int kMaxHeldCalls = 16;

    // The launcher command codes and their desktop-entry action ids.
    static QString codeForAction(const QString &actionId);

private:
    Answer run(const QString &method, const QStringList &args);
    Answer send(const QStringList &args);
    Answer dockCommand(const QString &code);

    ScriptingService *m_service = nullptr;
    QList<std::function<void()>> m_held;
};

#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class ScriptingService;

// The program's side of the scripting interface: the send event, the two text services, the
// launcher commands and Activate. Calls that arrive before start-up has finished are held and run
// after its last step; a caller still waiting after kHeldAnswerMs (start-up waits for an answer in
// one of its windows) hears Busy then, and its call still runs at the end of start-up. Calls after
// quitting has begun are refused.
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
    // Whether a call held during start-up is answered Busy after a while (a caller waits for it)
    // or only when it has run (this process's own command line).
    enum class WhileHeld
    {
        AnswerBusy,
        Wait
    };
    // Runs one call now, or holds it until the program has started.
    void handle(const QString &method, const QStringList &args, Done done,
                WhileHeld whileHeld = WhileHeld::AnswerBusy);
    // Start-up has finished: runs the held calls in their order.
    void runHeld();
    // Quitting. The calls on the bus waiting for their turn are answered that they did not run.
    // Before start-up has finished, with the notes loaded (the quit saves them), a held call that
    // puts a note on the desktop runs now: its caller may have heard that it would run, and its
    // text is kept. Every other held call does not run: a caller still waiting hears so, and the
    // user is told of those whose callers heard that they would run.
    void giveUpHeld(bool notesLoaded);

    // Calls held during start-up beyond this are refused (Busy), so a flood cannot pile up work.
    static constexpr int kMaxHeldCalls = 16;
    // A held call's caller hears Busy after this long; the call runs when start-up ends.
    static constexpr int kHeldAnswerMs = 3000;
    // Of a held note that did not run, the user is shown the beginning of its text.
    static constexpr int kNotRunShownChars = 80;
    // The Busy answer's text: start-up waits in one of the program's windows, or is still under way.
    static QString heldNotice(bool waitingInAWindow);

    // The launcher command codes and their desktop-entry action ids.
    static QString codeForAction(const QString &actionId);

private:
    // Each answers through done, at once or once what the call made is stored; runGuarded answers
    // also when the call throws.
    void runGuarded(const QString &method, const QStringList &args, Done done);
    void run(const QString &method, const QStringList &args, const Done &done);
    void send(const QStringList &args, const Done &done);
    void dockCommand(const QString &code, const Done &done);

    struct Held
    {
        QString method;
        QStringList args;
        Done done;
        qint64 answerAtMs = -1; // when its caller hears Busy; -1 once it has, or when nobody waits
        bool promised = false;  // its caller heard Busy: that it runs once the program has started
    };
    static bool makesDesktopNote(const Held &call);
    static QString notRunText(const Held &call);
    void answerHeldBusy();

    ScriptingService *m_service = nullptr;
    QList<Held> m_held;
    QTimer m_heldTimer;
    QElapsedTimer m_clock;
};

#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

// The program's scripting entry on the user's session bus (name and interface
// "org.quillet.Quillet", path "/org/quillet/Quillet"). Only the user who runs the program may call
// it. The calls are handed to one handler, which answers each through a callback, so a call can be
// held until the program has started.
//
// The entry keeps a bus connection of its own: when the bus library drops it (a message over its
// limit, a bus that went away) a new one is made and the name is taken back. Nothing here waits
// for the bus: who called is asked without blocking and the call is answered once that is known.
class ScriptingService final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptingService)

public:
    struct Reply
    {
        bool ok = true;
        bool value = false;
        QString errorName;    // a D-Bus error name when !ok
        QString errorMessage; // its text
        bool cut = false;     // the text was cut to what a note holds (MakeStickyFromText)
    };
    using Done = std::function<void(const Reply &)>;
    using Handler = std::function<void(const QString &method, const QStringList &args, Done done)>;

    static QString serviceName(); // "org.quillet.Quillet", or $QUILLET_DBUS_SERVICE (tests)
    static QString objectPath();
    static QString interfaceName();

    // Whether a session bus can be reached at all.
    static bool available();

    // A flood costs the caller, each caller (a connection to the bus) its own: calls past this rate
    // (a burst of kCallBurst allowed) are refused at once with TooManyCalls, before any work is done
    // for them, while the other callers are answered as before.
    static constexpr int kCallsPerSecond = 20;
    static constexpr int kCallBurst = 40;
    // The callers remembered (their rate and their user); past it, one that has its whole burst back
    // is forgotten first, which changes nothing for it. A caller that leaves the bus is forgotten
    // at once. As many callers may be waiting for the bus to say who they are.
    static constexpr int kMaxCallers = 256;
    // A text larger than this is refused with TextTooLong; below it a note keeps its beginning.
    static constexpr int kMaxTextBytes = 8 * 1024 * 1024;
    // A message larger than this is never read: the bus library drops the connection at its header,
    // and the entry comes back on a new one. Six texts of kMaxTextBytes fit.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024 * 1024;
    // What the bus library keeps of calls not yet released before it stops reading: far above what
    // the calls kept here can add up to. (Qt 6.4 never starts reading again once the library has
    // stopped for this reason.)
    static constexpr qint64 kMaxQueuedBytes = qint64(1024) * 1024 * 1024;
    // Calls taken and not yet run, across all callers: those waiting while the bus is asked who sent
    // them and those waiting for their turn. A caller's first call has room of its own, for up to
    // kMaxCallers callers; the calls a caller sends on top of it share kMaxMoreCallsHeld, so a burst of
    // other callers never takes the room of one that calls once. Their texts together stay under
    // kMaxBytesHeld. Past these, and when the bus does not answer in kCallerCheckMs, a call is
    // refused with Busy. The calls of callers that have left the bus (who wait for no answer) hold no
    // room of those still on it: they wait, up to kMaxLeftCallsHeld of them, after every call of a
    // caller on the bus; past it they are dropped.
    static constexpr int kMaxMoreCallsHeld = 64;
    static constexpr qint64 kMaxBytesHeld = 128 * 1024 * 1024;
    static constexpr int kMaxLeftCallsHeld = 256;
    // The calls run from the event loop, one caller's after another's in turn, for at most this long
    // at a time: timers, sockets, a quit and the next callers come in between.
    static constexpr int kRunSliceMs = 10;
    // A call is taken only while the calls before it run within about this long, by what each has
    // taken so far from one to the next: a caller hears its answer, or Busy, within a second.
    static constexpr int kMaxWaitMs = 500;
    static constexpr int kCallerCheckMs = 5000;

    explicit ScriptingService(Handler handler, QObject *parent = nullptr);
    ~ScriptingService() override;

    // Registers the object and claims the bus name. False when another process owns it (a
    // program is already running) or no session bus is reachable.
    bool claim();
    void release();
    // Every call taken and not yet run is refused with this error (the program quits).
    void refuseHeld(const QString &errorName, const QString &text);
    // Calls taken and not yet run.
    int held() const;

public slots:
    void Send(const QString &netw, const QString &user, const QString &them, const QString &cate,
              const QString &arch, const QString &note);
    bool MakeStickyFromText(const QString &text, bool &cut);
    bool SendStickyFromText(const QString &text);
    bool DockCommand(const QString &code);
    void Activate();

private slots:
    void busDisconnected();
    void busNameLost(const QString &name);
    void busNameAcquired(const QString &name);
    void busNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    struct Call
    {
        QDBusMessage message;
        QDBusConnection bus{QString()};
        QString method;
        QStringList args;
        qint64 bytes = 0; // of its texts, in UTF-8
    };
    struct Caller
    {
        double tokens = kCallBurst;
        qint64 refilledMs = 0;
        qint64 seenMs = 0;
        std::optional<uint> user;
        bool asking = false;
        bool left = false;   // it left the bus while its user was being asked
        QList<Call> waiting; // calls that wait for the bus's answer, in their order
    };

    void dispatch(const QString &method, const QStringList &args);
    Caller &callerOf(const QString &sender);
    bool takeCallToken(Caller &caller);
    void askUser(const QString &sender);
    void askBusUser(const std::function<void()> &then);
    void settleLeft(const QString &sender);
    void settle(const QString &sender, std::optional<uint> user, const QString &failure);
    void refuse(const Call &call, const QString &errorName, const QString &text);
    void refuseStranger(const Call &call);

    // The room calls hold until they run (see kMaxMoreCallsHeld).
    int heldOf(const QString &sender) const;
    bool roomFor(const QString &sender, qint64 bytes) const;
    void hold(const QString &sender, qint64 bytes);
    void unhold(const QString &sender, qint64 bytes);
    // A call of this user waits for its turn; the calls of a caller that has left go to the end.
    void queue(const QString &sender, const Call &call);
    void queueLeft(const Call &call);
    void moveToLeft(const QString &sender);
    void runSlice();
    void measureRun();
    void run(const Call &call);

    QDBusConnection openConnection();
    void closeConnection(QDBusConnection &bus);
    void takeBack();
    void takeBackLater();
    bool isCurrentConnection() const;

    Handler m_handler;
    bool m_claimed = false;     // the name is this program's, or is being taken back
    bool m_takingBack = false;  // a new connection waits for the name
    int m_takeBackAttempts = 0; // since the last time the name was held
    QDBusConnection m_bus{QString()};
    QTimer m_takeBackTimer;
    QHash<QString, Caller> m_callers;
    // The calls of callers on the bus that wait for their turn, by caller, and the callers in turn.
    QHash<QString, std::deque<Call>> m_ready;
    std::deque<QString> m_turns;
    // Those of callers that have left, in their order.
    std::deque<Call> m_leftCalls;
    qint64 m_leftBytes = 0;
    // What the calls held take, of the callers on the bus (see roomFor).
    QHash<QString, int> m_heldBy;
    int m_callersHolding = 0;
    int m_moreCallsHeld = 0;
    qint64 m_bytesHeld = 0;
    QTimer m_runTimer;
    // From one call's run to the next while others wait, on average; 0 until known.
    double m_perCallMs = 0;
    qint64 m_lastRunNs = -1; // when the last call ran with others waiting behind it; -1: none waited
    int m_dropsLogged = 0;
    std::optional<uint> m_busUser;
    QList<std::function<void()>> m_waitingForBusUser;
    QElapsedTimer m_clock;
    int m_refusalsLogged = 0;
};

#pragma once

#include <QDBusContext>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

// The program's scripting entry on the user's session bus (name and interface
// "org.quillet.Quillet", path "/org/quillet/Quillet"). Only the user who runs the program may call
// it. The calls are handed to one handler, which answers each through a callback, so a call can be
// held until the program has started.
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

    // A flood costs the caller: calls past this rate (a burst of kCallBurst allowed) are refused at
    // once with TooManyCalls, before any work is done for them.
    static constexpr int kCallsPerSecond = 20;
    static constexpr int kCallBurst = 40;
    // A text larger than this is refused with TextTooLong; below it a note keeps its beginning.
    static constexpr int kMaxTextBytes = 8 * 1024 * 1024;

    explicit ScriptingService(Handler handler, QObject *parent = nullptr);
    ~ScriptingService() override;

    // Registers the object and claims the bus name. False when another process owns it (a
    // program is already running) or no session bus is reachable.
    bool claim();
    void release();

public slots:
    void Send(const QString &netw, const QString &user, const QString &them, const QString &cate,
              const QString &arch, const QString &note);
    bool MakeStickyFromText(const QString &text, bool &cut);
    bool SendStickyFromText(const QString &text);
    bool DockCommand(const QString &code);
    void Activate();

private:
    void dispatch(const QString &method, const QStringList &args);
    bool callerIsOwnUser();
    bool takeCallToken();

    Handler m_handler;
    bool m_claimed = false;
    // The user of each caller seen, so a caller that has left by the time its call is read (one
    // that wanted no reply) is still known, and a flood asks the bus once.
    QHash<QString, uint> m_callerUid;
    double m_tokens = kCallBurst;
    QElapsedTimer m_tokenClock;
    int m_refusalsLogged = 0;
};

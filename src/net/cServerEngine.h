#pragma once

#include "net/ServerFrames.h"
#include "net/ServerProfile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>

class QTcpSocket;

// One server client: the command queue, the reply flags and error code, the tickets, the runner
// (one connection run at a time, a state machine stepped by a timer and the socket's signals), the
// framed connection with its reply handlers, and the import of delivered notes. The online server
// and the sub-server each run one, from their own profile.
class cServerEngine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cServerEngine)

public:
    // The reply flags; each is set by its reply and cleared when a run starts and when its own
    // request is written.
    enum Flag
    {
        OKLogin,
        OKRegister,
        OKNewPassword,
        OKNewContact,
        OKPutNote,
        OKPutSMS,
        OKChangeNote,
        OKChangeThemeGroup,
        OKRefreshNote,
        OKDeleteNote,
        OKDeleteAllNotes,
        OKDeleteAllLoadedNotes,
        OKActivateSMSVoucher,
        FlagCount
    };

    static constexpr qint64 kNotQueued = 0;
    // What one batch of records (a fetch, a synchronisation) may hold: bytes and records. A count a
    // peer announces above the record cap is refused, as is a batch that grows past either.
    static constexpr qint64 kMaxBatchBytes = 64LL * 1024 * 1024;
    static constexpr int kMaxBatchRecords = 100000;
    // The most read from the socket at once; the socket holds no more than this either.
    static constexpr qint64 kReadChunk = 1024 * 1024;
    // Lines about received frames written to the log per second; the rest are counted.
    static constexpr int kWireLogLinesPerSecond = 20;

    explicit cServerEngine(ServerProfile profile, QObject *parent = nullptr);
    ~cServerEngine() override;

    const ServerProfile &profile() const { return m_profile; }

    // ---- start and stop ----
    // Makes the runner and clears the state; the queue is emptied (its tickets answered 2001).
    void init(const QStringList &startupCommands);
    // Ends a run at once and clears the state. The queue goes, and the runner, unless the profile keeps
    // them (then the queue goes only with an active run).
    void quit();
    bool hasRunner() const { return m_hasRunner; }

    // ---- queue ----
    // Queues a command; the ticket, or kNotQueued. Starts a run when one can start.
    qint64 put(const QString &command, const QString &value);
    // Starts a run on the next event-loop turn unless one runs or there is no runner.
    void run();
    // Takes an unwritten command out of the queue and answers it (false, 0). False when the
    // command was written already or is unknown.
    bool cancel(qint64 ticket);
    QStringList stackCommand() const;
    QStringList stackCommandValue() const;
    int commandCount() const { return int(m_queue.size()); }
    void stackClear();

    // ---- state ----
    bool flag(Flag f) const { return m_flags[f]; }
    int error() const { return m_error; }
    void setError(int code) { m_error = code; }
    QString command() const { return m_command; }
    bool running() const { return m_running; }
    bool registering() const { return m_registering; }
    void setRegistering(bool on) { m_registering = on; }
    bool soundNewNotes() const { return m_soundNewNotes; }
    int secondsFromGMT() const { return m_secondsFromGMT; }
    // True while the run's connection is up (the send window shows it).
    bool connectorConnected() const;
    // Sets the run's stop request; ended runs after the run has finished (at once when none runs).
    void stopRun(std::function<void()> ended);
    // The user chose Check: the no-connection and login messages may show again.
    void userAsked();
    // The connection the last run tried and could not make: the address and port, and the socket's
    // reason (host empty when the last run made no attempt that failed).
    struct ConnectFailure
    {
        QString host;
        int port = 0;
        QString reason;
    };
    const ConnectFailure &connectFailure() const { return m_connectFailure; }

    // ---- the parts of a run that tests and callers reach directly ----
    // Takes bytes as the connection's reader does: cut into frames, each handled in arrival order,
    // those after a note batch held back until its import ends. False when a frame is over the size
    // limit: the connection is closed and nothing more is taken from it.
    bool receive(const QByteArray &bytes);
    // Handles one received payload as the connection would.
    void DoCommand(const QByteArray &payload);
    // Imports one note record; false when it was neither imported readable nor refused.
    bool iServerOpenWindow(const QString &record);
    void iServerSyncNote(const QString &entry);
    static QString iServerCompleteRefreshNote(const QString &record, int secondsFromGMT);
    // The same with the local offset valid at the record's own moment.
    static QString completeRefreshNoteAtMoment(const QString &record);
    // The request payload for a queued command ("" when it has none).
    QByteArray requestPayload(const QString &command, const QString &value) const;
    // Removes the frame bytes 2, 3 and 4 from each field of a value and joins the fields again.
    static QString cleanValue(const QString &value);
    // A note identifier as a server gives it: "0" and up to 18 more digits.
    static bool serverNoteId(const QString &id);
    // A note record as a server sends it: 6 to 10 fields, a server note identifier and a sender.
    static bool noteRecordForm(const QString &record);
    // A count from a peer: negative reads as 0; -1 when above the record cap (refused).
    static int peerCount(const QString &value);

    // Tick length in milliseconds (tests shorten it), and the step interval.
    // Setting the tick also sets the idle wait's tick to it.
    void setTickMilliseconds(double ms)
    {
        m_tickMs = ms;
        m_idleTickMs = ms;
    }
    double tickMilliseconds() const { return m_tickMs; }
    // Tests shorten the idle wait at the end of a run apart from the waits for an answer, so a
    // loaded machine gets seconds for a login while a run still ends quickly.
    void setIdleTickMilliseconds(double ms) { m_idleTickMs = ms; }
    void setStepMilliseconds(int ms);
    // The longest a run may last, in ticks (the profile's, unless a test shortens it).
    void setRunLimitTicks(int ticks) { m_runTicks = ticks; }

signals:
    void commandFinished(qint64 ticket, bool ok, int code);
    // The command went out to the server: from here on a missing answer does not mean it is lost.
    void commandWritten(qint64 ticket);
    void runFinished();

private:
    enum class Phase
    {
        Idle,
        Armed,
        AddressWait,
        Connecting,
        LoginWait,
        Take,
        ReplyWait,
        MarkWait,
        IdleWait,
        Disconnecting
    };

    struct Entry
    {
        QString command;
        QString value;
        qint64 ticket = 0;
    };

    struct Written
    {
        QString command;
        qint64 ticket = 0;
    };

    void putInternal(const QString &command, const QString &value);
    // run
    void startRun();
    void step();
    void beginConnect();
    void afterLogin();
    void takeCommand();
    void leaveCommandLoop();
    void finishRun();
    void endConnection();
    bool overTicks(const QElapsedTimer &since, int ticks) const;
    bool overIdleTicks(const QElapsedTimer &since, int ticks) const;
    bool connectionUp() const;
    bool completionHolds() const;
    // True when the queue holds only fetches (a check, a synchronisation): no window waits for their
    // answer, so the run's own message is the user's only news of a failure.
    bool onlyFetchesQueued() const;
    // Writes one frame while the connection is up (the login; the command loop writes its own, so a
    // command that could not go out is put back).
    void SendAnswer(const QByteArray &payload);
    // The login request, from the profile's login text.
    void SendLogin();
    // The request operations: each makes the payload of its command ("word:version=value").
    QByteArray request(const char *word, const QString &value) const;
    QByteArray SendGetNotes(const QString &user) const;
    QByteArray SendPutNote(const QString &user, const QStringList &fields) const;
    QByteArray SendDeleteNote(const QString &user, const QString &value) const;
    QByteArray SendDeleteAllNotes(const QString &user) const;
    QByteArray SendRegister(const QString &value) const;
    QByteArray SendDeleteAllLoadedNotes(const QString &user) const;
    QByteArray SendNewPassword(const QString &user, const QString &value) const;
    QByteArray SendNewContact(const QString &user, const QString &value) const;
    QByteArray SendChangeNote(const QStringList &fields) const;
    QByteArray SendSynchronize(const QString &user) const;
    QByteArray SendRefreshNote(const QStringList &fields) const;
    QByteArray SendPutSMS(const QString &user, const QStringList &fields) const;
    QByteArray SendChangeThemeGroup(const QStringList &fields) const;
    QByteArray SendActivateSMSVoucher(const QStringList &fields) const;
    // The login message, once until a login succeeds or the user asks; explanation "": the code's text.
    void postLoginDialog(const QString &explanation = {});
    void answer(qint64 ticket, bool ok, int code);
    void answerLater(qint64 ticket, bool ok, int code);
    void clearFlags();

    // connection
    void onReadyRead();
    void onSocketError();
    void dispatchPending();
    // Handles one known reply; true when it did something for the run (answered a request, took a
    // record), which is what keeps an idle run open.
    bool reply(const QString &key, const QString &value);
    // The replies that carry more than "ok"; each returns what reply() returns.
    bool ReceiveCommand_login(const QString &value);
    bool ReceiveCommand_smscredits(const QString &value);
    bool ReceiveCommand_notecount(const QString &value);
    bool ReceiveCommand_note(const QString &value);
    bool ReceiveCommand_syncnotecount(const QString &value);
    bool ReceiveCommand_syncnote(const QString &value);
    bool ReceiveCommand_refreshnote(const QString &value);
    // Answers the oldest written, unanswered command of this word; false when none waits.
    bool answerWritten(const QString &word, bool result);
    void importNext();
    void finishBatch();
    void refreshHeldNote(const QString &value);
    // Adds a record of so many bytes to the batch under way; false (and the connection closed) when
    // the batch is over a limit.
    bool addToBatch(qint64 &batchBytes, qsizetype records, qsizetype bytes);
    void closeOverLimit(const QString &what);
    // Whether a line about a received frame may go to the log now (a few a second; the rest are
    // counted and the count logged later).
    bool wireLogAllowed();
    void logRefused();
    static bool heldWithOrigin(const QString &id, const QString &origin);

    ServerProfile m_profile;
    QList<Entry> m_queue;
    bool m_flags[FlagCount] = {};
    int m_error = 0;
    QString m_command;
    QString m_commandValue;
    bool m_registering = false;
    bool m_running = false;
    bool m_hasRunner = false;
    bool m_everInit = false;
    QSet<qint64> m_live; // tickets not answered yet
    bool m_soundNewNotes = false;
    bool m_stopThread = false;
    int m_secondsFromGMT = 0;
    qint64 m_nextTicket = 1;
    quint64 m_generation = 0;
    QList<std::function<void()>> m_stopWaiters;

    // message once-rules
    bool m_noConnectionShown = false;
    bool m_noPasswordShown = false;
    bool m_loginDialogShown = false;

    // run state
    Phase m_phase = Phase::Idle;
    QTimer m_stepTimer;
    double m_tickMs = 1000.0 / 60.0;
    double m_idleTickMs = 1000.0 / 60.0;
    QElapsedTimer m_waitStart;    // start of the current wait
    QElapsedTimer m_commandStart; // T of the command loop
    QElapsedTimer m_lastTick;     // last activity on the connection
    QElapsedTimer m_runStart;
    int m_runTicks = 0;
    QElapsedTimer m_wireLogWindow;
    int m_wireLogLines = 0;
    qint64 m_wireLogLeftOut = 0;
    int m_refusedRecords = 0; // of the batch under way, logged once at its end
    QString m_currentCommand; // the command whose reply is awaited
    qint64 m_currentTicket = 0;
    QList<Written> m_written; // written, not yet answered
    QList<qint64> m_takenUnwritten;
    bool m_putWhileClosing = false;
    bool m_rerunAfterFinish = false;
    bool m_runLoggedIn = false;      // a sign-up's run skips the login
    bool m_runReachedServer = false; // the run's connection came up
    bool m_loginAnswered = false;    // the server answered the run's login
    bool m_addressReloaded = false;  // the run asked for the address again
    // A connection to the address failed: the next run asks for the address again before it
    // connects (the information site may name another server by now).
    bool m_addressFailed = false;
    ConnectFailure m_connectFailure;
    ConnectFailure m_connecting; // where the run's connection goes

    // connection
    QPointer<QTcpSocket> m_socket;
    bool m_socketGaveUp = false;
    ServerFrames m_frames;
    QList<QByteArray> m_pendingPayloads;
    qint64 m_batchBytes = 0;
    qint64 m_syncBatchBytes = 0;
    int NoteCount = 0;
    QStringList Notes;
    int SyncNoteCount = 0;
    QStringList SyncNotes;
    // batch import
    QStringList m_importing;
    bool m_batchClean = true;
    bool m_importRunning = false;
};

// The queue, the tickets and the runner of a server client.
#include "net/cServerEngine.h"
#include "common/LogCategories.h"
#include "common/gText.h"

#include "net/ServerErrors.h"
#include "shell/gApp.h"

#include <QDateTime>
#include <QTcpSocket>

namespace {

// The flag a command's reply sets, or -1.
int flagOf(const QString &command)
{
    // Built once, on the first call. Keys are lower case because the lookup lowers the command
    // first. A command missing here, such as getnotes or synchronize, gives -1; those two are
    // judged by their note counters in completionHolds().
    static const QHash<QString, int> flags = {
        {QStringLiteral("login"), cServerEngine::OKLogin},
        {QStringLiteral("register"), cServerEngine::OKRegister},
        {QStringLiteral("newpassword"), cServerEngine::OKNewPassword},
        {QStringLiteral("newcontact"), cServerEngine::OKNewContact},
        {QStringLiteral("putnote"), cServerEngine::OKPutNote},
        {QStringLiteral("putsms"), cServerEngine::OKPutSMS},
        {QStringLiteral("changenote"), cServerEngine::OKChangeNote},
        {QStringLiteral("changethemegroup"), cServerEngine::OKChangeThemeGroup},
        {QStringLiteral("refreshnote"), cServerEngine::OKRefreshNote},
        {QStringLiteral("deletenote"), cServerEngine::OKDeleteNote},
        {QStringLiteral("deleteallnotes"), cServerEngine::OKDeleteAllNotes},
        {QStringLiteral("deleteallloadednotes"), cServerEngine::OKDeleteAllLoadedNotes},
        {QStringLiteral("activatesmsvoucher"), cServerEngine::OKActivateSMSVoucher},
    };
    return flags.value(command.toLower(), -1);
}

} // namespace

cServerEngine::cServerEngine(ServerProfile profile, QObject *parent)
    : QObject(parent), m_profile(std::move(profile))
{
    m_stepTimer.setInterval(m_profile.stepMilliseconds);
    m_runTicks = m_profile.runTicks;
    connect(&m_stepTimer, &QTimer::timeout, this, [this] { step(); });
    // The idle test in step() reads this clock, so it has to run before anything was ever sent.
    m_lastTick.start();
}

cServerEngine::~cServerEngine()
{
    if (m_socket)
        m_socket->abort();
    delete m_socket.data();
}

// Changes only how often step() polls. The time limits are measured on elapsed-time clocks, so
// they stay the same length, apart from being noticed sooner or later.
void cServerEngine::setStepMilliseconds(int ms)
{
    m_stepTimer.setInterval(ms);
}

// ---- start and stop ----

void cServerEngine::init(const QStringList &startupCommands)
{
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/Init"), [&] {
        // An active run is ended first, while its tickets and socket are still on record: the
        // resets below would otherwise leave them without an answer.
        if (m_running)
            quit();
        ++m_generation; // a run armed before stays unstarted
        m_phase = Phase::Idle;
        m_secondsFromGMT = int(QDateTime::currentDateTime().offsetFromUtc());
        m_hasRunner = true;
        m_everInit = true;
        m_registering = false;
        m_running = false;
        m_error = 0;
        m_addressFailed = false;
        m_connectFailure = {};
        clearFlags();
        m_soundNewNotes = false;
        stackClear();
        // Straight onto the queue: no run starts for them until something else is put.
        for (const QString &command : startupCommands)
            m_queue.append({command, QString(), 0});
    });
}

void cServerEngine::quit()
{
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/Quit"), [&] {
        // Remembered because m_running is cleared below, while the decision about the queue still
        // needs it.
        const bool wasRunning = m_running;
        if (m_running) {
            // The run ends here: late signals of its socket belong to an older generation.
            ++m_generation;
            endConnection();
            for (const Written &written : std::as_const(m_written))
                answer(written.ticket, false, ServerErrors::kNoConnection);
            m_written.clear();
            for (qint64 ticket : std::as_const(m_takenUnwritten))
                answer(ticket, false, ServerErrors::kNoConnection);
            m_takenUnwritten.clear();
            // Cleared before runFinished and the waiters, so a slot that looks at the engine or
            // asks for a stop finds no run in progress.
            m_running = false;
            m_phase = Phase::Idle;
            m_stepTimer.stop();
            emit runFinished();
            // The list is emptied before the calls, so a callback that registers again cannot
            // change the list being walked.
            const auto waiters = std::exchange(m_stopWaiters, {});
            for (const auto &ended : waiters)
                ended();
        }
        // The queue goes with an active run; without one it stays for the next run where the runner
        // stays (a quit before sleep keeps what waits to be sent).
        if (m_hasRunner && (wasRunning || !m_profile.quitKeepsRunner))
            stackClear();
        // This also withdraws a run that was armed but had not started: startRun() goes on only
        // from Armed.
        m_phase = Phase::Idle;
        m_registering = false;
        m_error = 0;
        clearFlags();
        if (!m_profile.quitKeepsRunner)
            m_hasRunner = false;
    });
}

// ---- queue ----

QString cServerEngine::cleanValue(const QString &value)
{
    // Character 4 separates fields and survives; characters 2 and 3 are removed inside each field.
    // Empty fields are kept, so the position of every later field stays the same.
    QStringList fields = value.split(QChar(4));
    for (QString &field : fields) {
        field.remove(QChar(2));
        field.remove(QChar(3));
    }
    return fields.join(QChar(4));
}

// Queues a command and returns its ticket, or kNotQueued when it is refused. Failures found here
// are answered through answerLater(), so the caller holds the ticket before commandFinished
// arrives for it.
qint64 cServerEngine::put(const QString &command, const QString &value)
{
    qint64 ticket = kNotQueued;
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/CommandPut"), [&] {
        if (!m_everInit)
            return; // before the client started, the queue takes nothing
        // The entry carries the next number, but the number is used up only once the entry is
        // accepted; a refused command consumes none.
        const Entry entry{command, cleanValue(value), m_nextTicket};
        // While signing up, the new command replaces the whole queue. The tickets of the dropped
        // commands fail with kNoConnection.
        if (m_registering) {
            stackClear();
            m_queue.append(entry);
        } else if (m_profile.gate && m_profile.gate()) {
            const bool isGetNotes = gText::gTextSame(command, QStringLiteral("getnotes"));
            const bool dropsGetNotes = isGetNotes || gText::gTextSame(command, QStringLiteral("disconnect"));
            // At most one fetch waits, and it stays behind the commands put before or with it.
            QList<Entry> fetches;
            // Walking from the end keeps the remaining indexes valid after takeAt(), and prepend()
            // restores the original order. With getnotes (5) and putnote (6) waiting, putting
            // changenote (7) gives putnote (6), changenote (7), getnotes (5).
            for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
                if (gText::gTextSame(m_queue.at(i).command, QStringLiteral("getnotes")))
                    fetches.prepend(m_queue.takeAt(i));
            }
            m_queue.append(entry);
            // A new getnotes takes the place of the waiting one, and a disconnect makes it
            // pointless; either way the older tickets are answered as failed.
            if (dropsGetNotes) {
                for (const Entry &dropped : std::as_const(fetches))
                    answerLater(dropped.ticket, false, ServerErrors::kNoConnection);
            } else if (!fetches.isEmpty()) {
                // Only the newest fetch goes back, behind the new command; the older ones fail.
                m_queue.append(fetches.takeLast());
                for (const Entry &dropped : std::as_const(fetches))
                    answerLater(dropped.ticket, false, ServerErrors::kNoConnection);
            }
        } else {
            // No gate, or a closed one: nothing is queued and the caller gets kNotQueued.
            return;
        }
        ticket = m_nextTicket++;
        // Has to come before any answer is arranged, since answerLater() ignores a ticket that is
        // not live.
        m_live.insert(ticket);
        gApp::gAppLogDebug(lcNet(), m_profile.module + QStringLiteral(": queued ") + command +
                                        QStringLiteral(" (") + QString::number(value.toUtf8().size()) +
                                        QStringLiteral(" bytes)"));
        if (!m_hasRunner) {
            answerLater(ticket, false, ServerErrors::kNoConnection);
            return;
        }
        // A run that is closing its connection takes no more commands. Without this mark
        // finishRun() would fail the new ticket instead of starting another run for it.
        if (m_running && m_phase == Phase::Disconnecting)
            m_rerunAfterFinish = true;
        // Does nothing during a run: step() finds the entry itself when it reaches IdleWait.
        run();
    });
    return ticket;
}

// The ticket leaves m_live before the event loop can deliver an answer, so commandFinished is not
// emitted for it. commandWritten still is, with the ticket number, when the command is sent.
void cServerEngine::putInternal(const QString &command, const QString &value)
{
    // Nobody waits for what the client queues for itself.
    m_live.remove(put(command, value));
}

// Arms a run rather than starting it. The start waits for the event loop, so commands put one
// after another in the same call are all queued by then and each caller already has its ticket.
void cServerEngine::run()
{
    gApp::gAppGuard(m_profile.module + QStringLiteral("/M/Run"), [&] {
        if (!m_hasRunner || m_running)
            return;
        m_stopThread = false;
        m_error = 0;
        clearFlags();
        m_soundNewNotes = false;
        if (m_phase == Phase::Armed)
            return; // armed already: the run starts on its turn
        m_phase = Phase::Armed;
        // init() raises the generation, so a start armed before it finds another number and does
        // nothing.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                startRun();
        });
    });
}

// Reaches only commands still in the queue; one already taken by the run gives false. The ticket
// is answered before this returns, with failure and code 0. The entry is removed first, and the
// loop ends right after the answer, so a slot may change the queue.
bool cServerEngine::cancel(qint64 ticket)
{
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).ticket == ticket) {
            m_queue.removeAt(i);
            answer(ticket, false, 0);
            return true;
        }
    }
    return false;
}

QStringList cServerEngine::stackCommand() const
{
    QStringList out;
    out.reserve(m_queue.size());
    for (const Entry &entry : m_queue)
        out << entry.command;
    return out;
}

// Runs parallel to stackCommand(): the same index in both lists is the same queue entry, as long
// as the queue did not change between the two calls.
QStringList cServerEngine::stackCommandValue() const
{
    QStringList out;
    out.reserve(m_queue.size());
    for (const Entry &entry : m_queue)
        out << entry.value;
    return out;
}

// The queue is empty on return, but the tickets are answered from the event loop, so no slot runs
// in the middle of put(), init() or quit().
void cServerEngine::stackClear()
{
    const QList<Entry> dropped = std::exchange(m_queue, {});
    for (const Entry &entry : dropped)
        answerLater(entry.ticket, false, ServerErrors::kNoConnection);
}

bool cServerEngine::connectorConnected() const
{
    return connectionUp();
}

// Asks the run to end and does not wait for it. Without an active run the callback is called at
// once, and a run that is only armed is not withdrawn. Otherwise step() sees the mark in its
// waiting phases; Connecting does not look at it, so a stop asked there takes effect once the
// connection is made or has failed.
void cServerEngine::stopRun(std::function<void()> ended)
{
    if (!m_running) {
        if (ended)
            ended();
        return;
    }
    m_stopThread = true;
    if (ended)
        m_stopWaiters.append(std::move(ended));
}

// Each of these marks holds back a repeated message. Clearing them lets the next failure speak
// again after the user has acted.
void cServerEngine::userAsked()
{
    m_noConnectionShown = false;
    m_noPasswordShown = false;
    m_loginDialogShown = false;
}

void cServerEngine::clearFlags()
{
    std::fill(std::begin(m_flags), std::end(m_flags), false);
}

// Removing the ticket from m_live is what limits it to one answer: a second call for the same
// ticket finds nothing and emits nothing. Startup commands and those of putInternal() are not
// live, so they pass silently.
void cServerEngine::answer(qint64 ticket, bool ok, int code)
{
    if (ticket != kNotQueued && m_live.remove(ticket))
        emit commandFinished(ticket, ok, code);
}

// The ticket is checked now and again in answer() when the timer fires, so one answered in between
// gets no second signal.
void cServerEngine::answerLater(qint64 ticket, bool ok, int code)
{
    if (ticket == kNotQueued || !m_live.contains(ticket))
        return;
    QTimer::singleShot(0, this, [this, ticket, ok, code] { answer(ticket, ok, code); });
}

// ---- the run ----

bool cServerEngine::overTicks(const QElapsedTimer &since, int ticks) const
{
    // Strictly more than the limit: with a tick of 10 ms, 300 ticks are over at 3001 ms, not at
    // 3000.
    return double(since.elapsed()) > double(ticks) * m_tickMs;
}

bool cServerEngine::overIdleTicks(const QElapsedTimer &since, int ticks) const
{
    // Idle waits have a tick length of their own, so they can be scaled apart from the other
    // limits.
    return double(since.elapsed()) > double(ticks) * m_idleTickMs;
}

bool cServerEngine::connectionUp() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void cServerEngine::startRun()
{
    // A quit between arming and this turn has set the phase back to Idle; the run then must not
    // start.
    if (m_phase != Phase::Armed || !m_hasRunner)
        return;
    // Set before beginConnect(), which may give up at once: finishRun() does nothing unless a run
    // is active.
    m_running = true;
    m_rerunAfterFinish = false;
    m_runLoggedIn = false;
    m_runReachedServer = false;
    m_addressReloaded = false;
    m_connectFailure = {};
    m_written.clear();
    m_takenUnwritten.clear();
    m_currentTicket = kNotQueued;
    // The limit for the whole run counts from here, so waiting for the address uses it up too.
    m_runStart.start();
    m_refusedRecords = 0;
    m_stepTimer.start();
    gApp::gAppGuard(m_profile.runner + QStringLiteral("/E/Action"), [this] { beginConnect(); });
}

// May be entered twice in one run: from startRun(), and again when the address lookup has answered
// or its time is over. m_addressReloaded keeps the second pass from asking again.
void cServerEngine::beginConnect()
{
    m_frames.clear();
    m_pendingPayloads.clear();
    m_socketGaveUp = false;
    m_loginAnswered = false;
    // A login without its password would only be refused, and the refusal would blame the user:
    // nothing is sent, and the user hears once, until a password is there again, where to type it.
    if (!m_registering && m_profile.passwordMissing && m_profile.passwordMissing()) {
        if (!m_noPasswordShown && m_profile.noPasswordMessage) {
            m_noPasswordShown = true;
            // Shown from the event loop, after finishRun() below has closed the run, so a message
            // box cannot hold the run open.
            QTimer::singleShot(0, this, [this] { m_profile.noPasswordMessage(); });
        }
        m_error = ServerErrors::kNoConnection;
        finishRun();
        return;
    }
    m_noPasswordShown = false;
    const bool known = m_profile.addressKnown && m_profile.addressKnown();
    // The address may be unknown only because it could not be looked up when it was last asked (the
    // program started offline), and a known one may be one that failed the last try while the
    // information site names another by now: it is asked for again, once a run, before the run
    // connects or gives up.
    if ((!known || m_addressFailed) && !m_addressReloaded && m_profile.reloadAddress) {
        m_addressReloaded = true;
        m_addressFailed = false;
        // Set before the request because the callback goes on only from AddressWait. For the same
        // reason an answer that comes after the time limit is ignored.
        m_phase = Phase::AddressWait;
        m_waitStart.start();
        const quint64 generation = m_generation;
        if (m_profile.reloadAddress([this, generation] {
                if (generation == m_generation && m_running && m_phase == Phase::AddressWait)
                    gApp::gAppGuard(m_profile.runner + QStringLiteral("/E/Action"),
                                    [this] { beginConnect(); });
            }))
            return;
    }
    // Asked afresh instead of using the earlier result, because the attempt to reload may have
    // changed it. This is also where a reload that was refused ends up.
    if (!m_profile.addressKnown || !m_profile.addressKnown()) {
        // A window that waits for a command reports its failure itself: one message, not two.
        if (!m_noConnectionShown && m_profile.noConnectionMessage && onlyFetchesQueued()) {
            m_noConnectionShown = true;
            QTimer::singleShot(0, this, [this] { m_profile.noConnectionMessage(); });
        }
        m_error = ServerErrors::kNoConnection;
        finishRun();
        return;
    }
    m_noConnectionShown = false; // the address is known again: a later loss is news
    const QString address = m_profile.address ? m_profile.address().trimmed() : QString();
    const int port = m_profile.port ? m_profile.port() : 0;
    // The port is narrowed to 16 bits below, where 65536 would turn into 0; so the range is
    // checked on the full number.
    if (address.isEmpty() || address == QLatin1String("0.0.0.0") || port < 1 || port > 65535) {
        m_error = ServerErrors::kNoConnection;
        finishRun();
        return;
    }
    auto *socket = new QTcpSocket(this);
    m_socket = socket;
    // Zero or more means no fetch is outstanding; takeCommand() sets the count to -1 when it sends
    // one.
    NoteCount = 0;
    Notes.clear();
    SyncNoteCount = 0;
    SyncNotes.clear();
    m_batchBytes = 0;
    m_syncBatchBytes = 0;
    // Bytes stay in the system's buffer while a batch is imported: a peer cannot make this side
    // hold more than one read's worth.
    socket->setReadBufferSize(kReadChunk);
    // Each connection below compares this number with the current one, so a signal from the socket
    // of an ended run cannot act on a later run.
    const quint64 generation = m_generation;
    connect(socket, &QTcpSocket::connected, this, [this, generation] {
        if (generation == m_generation)
            step();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, generation] {
        if (generation == m_generation)
            onReadyRead();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, generation] {
        if (generation == m_generation)
            onSocketError();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, generation] {
        if (generation == m_generation)
            step();
    });
    m_phase = Phase::Connecting;
    m_waitStart.start();
    // Kept apart from m_connectFailure, which receives this address and port, with a reason, only
    // if the attempt fails.
    m_connecting = {address, port, {}};
    socket->connectToHost(address, quint16(port));
}

// Moves the run through its phases. It is called by the step timer and by the socket's connected
// and disconnected signals, so a phase must give the same result however often it is looked at.
void cServerEngine::step()
{
    gApp::gAppGuard(m_profile.runner + QStringLiteral("/E/Action"), [this] {
        if (m_running && m_phase != Phase::Idle && m_phase != Phase::Armed &&
            overTicks(m_runStart, m_runTicks)) {
            gApp::gAppLogInfo(lcNet(), m_profile.runner +
                                           QStringLiteral(": run over its time limit, connection closed"));
            // An error at or above kSocketCodesEnd says more than the time limit and is kept; a
            // lower one gives way to kTimeout.
            if (m_error < ServerErrors::kSocketCodesEnd)
                m_error = ServerErrors::kTimeout;
            finishRun();
            return;
        }
        // Each pass may move on several phases; a long queue of pass-through commands continues at
        // the next pass.
        for (int guard = 0; guard < 8 && m_running; ++guard) {
            const Phase before = m_phase;
            switch (m_phase) {
            case Phase::Idle:
            case Phase::Armed: return;
            case Phase::AddressWait:
                if (m_stopThread) {
                    m_error = ServerErrors::kNoConnection;
                    finishRun();
                } else if (overTicks(m_waitStart, m_profile.connectTicks)) {
                    beginConnect(); // asked once already: the address is known now or the run ends
                }
                break;
            case Phase::Connecting:
                if (connectionUp()) {
                    // finishRun() uses this to tell a session that worked from one that never got
                    // through.
                    m_runReachedServer = true;
                    m_addressFailed = false;
                    // A sign-up goes straight to its command; any other run has to log in first.
                    if (m_registering) {
                        m_phase = Phase::Take;
                    } else {
                        SendLogin();
                        m_runLoggedIn = true;
                        m_phase = Phase::LoginWait;
                        m_waitStart.start();
                    }
                } else if (m_socketGaveUp || overTicks(m_waitStart, m_profile.connectTicks)) {
                    m_connectFailure = m_connecting;
                    // The reason is read now, since finishRun() lets go of the socket.
                    m_connectFailure.reason =
                        m_socketGaveUp && m_socket
                            ? m_socket->errorString()
                            : gApp::gAppLocalizeGet(QStringLiteral("no answer in time"));
                    // Makes the next run ask for the address again even though one is known.
                    m_addressFailed = true;
                    m_error = ServerErrors::kNoConnection;
                    finishRun();
                }
                break;
            case Phase::LoginWait:
                // Leaves on whichever comes first; afterLogin() works out from the flag and the
                // error which it was.
                if (m_flags[OKLogin] || m_error != 0 || m_stopThread ||
                    overTicks(m_waitStart, m_profile.loginTicks))
                    afterLogin();
                break;
            case Phase::Take: takeCommand(); break;
            case Phase::ReplyWait:
                // Running out of time is not yet a failure here: MarkWait decides by the text in
                // m_command.
                if (completionHolds() || m_stopThread || overTicks(m_waitStart, m_profile.replyTicks))
                    m_phase = Phase::MarkWait;
                break;
            case Phase::MarkWait: {
                const bool settled = gText::gTextSame(m_command, QStringLiteral("ok")) ||
                                     gText::gTextSame(m_command, QStringLiteral("disconnect")) ||
                                     gText::gTextSame(m_command, QStringLiteral("timeout"));
                // Measured from when the command was taken, so the time spent in ReplyWait counts
                // as well. The word timeout stays in m_command, where finishRun() turns it into an
                // error code if no later command has replaced it.
                if (!settled && overTicks(m_commandStart, m_profile.markTicks)) {
                    m_command = QStringLiteral("timeout");
                    m_phase = Phase::IdleWait;
                    m_waitStart.start();
                } else if (settled || m_stopThread || !connectionUp()) {
                    m_phase = Phase::IdleWait;
                    m_waitStart.start();
                }
                break;
            }
            case Phase::IdleWait: {
                if (!m_queue.isEmpty() && !m_runLoggedIn && !m_registering && connectionUp()) {
                    // The sign-up is over; what was queued since needs a run that logs in.
                    m_rerunAfterFinish = true;
                    leaveCommandLoop();
                    break;
                }
                // Quiet needs three things: this wait has lasted long enough, nothing was noted on
                // m_lastTick for as long, and no import is running.
                const bool quiet = overIdleTicks(m_waitStart, m_profile.idleTicks) &&
                                   overIdleTicks(m_lastTick, m_profile.idleTicks) && !m_importRunning;
                if (!m_queue.isEmpty() || m_stopThread || !connectionUp() || quiet) {
                    // A waiting command on a live connection goes to Take. With an empty queue
                    // this point is reached only by quiet, a stop or a lost connection, and all
                    // three end the session.
                    if (m_queue.isEmpty() || m_stopThread || !connectionUp())
                        leaveCommandLoop();
                    else
                        m_phase = Phase::Take;
                }
                break;
            }
            case Phase::Disconnecting:
                // If the peer does not close in time, finishRun() aborts the socket.
                if (!connectionUp() || overTicks(m_waitStart, m_profile.disconnectTicks))
                    finishRun();
                break;
            }
            // An unchanged phase is waiting for time or a signal, so another pass now would find
            // the same.
            if (m_phase == before)
                return;
        }
    });
}

void cServerEngine::afterLogin()
{
    if (m_error != 0) {
        postLoginDialog();
    } else if (!m_flags[OKLogin]) {
        m_error = ServerErrors::kLoginNotConfirmed;
        // A server that took the connection and never answered would otherwise fail in silence.
        if (!m_stopThread && !m_loginAnswered && onlyFetchesQueued()) {
            const QString address = m_profile.address ? m_profile.address().trimmed() : QString();
            const int port = m_profile.port ? m_profile.port() : 0;
            postLoginDialog(
                gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("The server at ^0, port ^1, accepted the "
                                                                  "connection but did not answer.")),
                             {address, QString::number(port)}) +
                QStringLiteral(" [%1]").arg(ServerErrors::kLoginNotConfirmed));
        }
    }
    // All three are needed: the login may have been confirmed just before an error came in or the
    // connection went down.
    if (m_flags[OKLogin] && m_error == 0 && connectionUp()) {
        m_loginDialogShown = false;
        m_phase = Phase::Take;
    } else {
        leaveCommandLoop();
    }
}

void cServerEngine::postLoginDialog(const QString &explanation)
{
    // One message per series of failures; a successful login or userAsked() allows the next.
    if (m_loginDialogShown)
        return;
    m_loginDialogShown = true;
    // Copied because the dialog opens from the event loop, when m_error may already belong to the
    // next run.
    const int code = m_error;
    const QString prefix = m_profile.titlePrefix ? m_profile.titlePrefix() : QString();
    QString text = explanation;
    const QString note = m_profile.loginFailureNote ? m_profile.loginFailureNote(code) : QString();
    // A note needs a text to stand under, so the standard text for the code is fetched when no
    // explanation was given. Without either, title and text go on empty.
    if (!note.isEmpty())
        text = (text.isEmpty() ? ServerErrors::text(code) : text) + QStringLiteral("\n\n") + note;
    const QString title = text.isEmpty()
                              ? QString()
                              : prefix + gApp::gAppLocalizeGet(QStringLiteral("Server connection error"));
    QTimer::singleShot(0, this,
                       [title, text, code, prefix] { ServerErrors::dialog(title, text, code, prefix); });
}

// The counters are -1 from sending until the reply sets them, so 0, an answer without notes, also
// counts as complete. A command with neither counter nor flag never completes here and leaves
// ReplyWait by a stop or the time limit.
bool cServerEngine::completionHolds() const
{
    if (m_currentCommand == QLatin1String("getnotes"))
        return NoteCount >= 0;
    if (m_currentCommand == QLatin1String("synchronize"))
        return SyncNoteCount >= 0;
    const int f = flagOf(m_currentCommand);
    return f >= 0 && m_flags[f];
}

// True for an empty queue as well, since nobody is then waiting on a queued command.
bool cServerEngine::onlyFetchesQueued() const
{
    return std::all_of(m_queue.cbegin(), m_queue.cend(), [](const Entry &entry) {
        return gText::gTextSame(entry.command, QStringLiteral("getnotes")) ||
               gText::gTextSame(entry.command, QStringLiteral("synchronize")) ||
               gText::gTextSame(entry.command, QStringLiteral("synchronizedeleted"));
    });
}

void cServerEngine::takeCommand()
{
    // Set first so that the early returns below land in MarkWait; only a sent command or a failed
    // write moves on to another phase.
    m_phase = Phase::MarkWait;
    if (m_queue.isEmpty())
        return; // the state stays as the last command left it
    Entry entry = m_queue.takeFirst();
    m_command = entry.command;
    m_commandValue = entry.value;
    m_currentCommand = entry.command.toLower();
    m_currentTicket = entry.ticket;
    m_commandStart.start();
    if (m_currentCommand == QLatin1String("synchronizedeleted")) {
        // Nothing to ask of the server: it passes at once.
        m_command = QStringLiteral("ok");
        answer(entry.ticket, true, 0);
        return;
    }
    // Nothing is sent. The word stays in m_command, and MarkWait accepts it as settled.
    if (m_currentCommand == QLatin1String("disconnect")) {
        answer(entry.ticket, true, 0);
        return;
    }
    const QByteArray payload = requestPayload(entry.command, entry.value);
    // There is no request to send, so no reply can answer the ticket. It is set aside and fails
    // when the run ends.
    if (payload.isEmpty()) {
        m_takenUnwritten.append(entry.ticket);
        return;
    }
    if (!connectionUp() || m_socket->write(ServerFrames::frame(payload)) < 0) {
        // Never sent: back to the head, so it is neither lost nor sent twice.
        m_queue.prepend(entry);
        m_currentTicket = kNotQueued;
        leaveCommandLoop();
        return;
    }
    m_lastTick.start();
    gApp::gAppLogDebug(lcNet(), m_profile.connector + QStringLiteral(": sent ") + entry.command +
                                    QStringLiteral(" (") + QString::number(payload.size()) +
                                    QStringLiteral(" bytes)"));
    const int f = flagOf(m_currentCommand);
    if (f >= 0)
        m_flags[f] = false; // a flag left from an earlier command must not read as this reply
    if (m_currentCommand == QLatin1String("getnotes"))
        NoteCount = -1;
    if (m_currentCommand == QLatin1String("synchronize"))
        SyncNoteCount = -1;
    // An ok left by the previous command would let MarkWait pass before this one has its reply.
    m_command.clear();
    m_commandValue.clear();
    m_written.append({m_currentCommand, entry.ticket});
    m_phase = Phase::ReplyWait;
    m_waitStart.start();
    // Emitted last, when the phase and the written list already describe the sent command, because
    // a slot may act on the engine at once.
    emit commandWritten(entry.ticket);
}

void cServerEngine::SendLogin()
{
    // The offset is read at each login, not taken from init(), because daylight saving may have
    // changed it since.
    SendAnswer(m_profile.loginPayload(int(QDateTime::currentDateTime().offsetFromUtc())));
}

// Writes outside the queue: there is no ticket, and without a connection the payload is dropped
// silently.
void cServerEngine::SendAnswer(const QByteArray &payload)
{
    if (!connectionUp())
        return;
    m_socket->write(ServerFrames::frame(payload));
    m_lastTick.start();
    // Only the word before the first colon and the size are logged, not the content: for hello:abc
    // the log shows hello and 9 bytes.
    const QByteArray word = payload.left(payload.indexOf(':'));
    gApp::gAppLogDebug(lcNet(), m_profile.connector + QStringLiteral(": sent ") + QString::fromUtf8(word) +
                                    QStringLiteral(" (") + QString::number(payload.size()) +
                                    QStringLiteral(" bytes)"));
}

void cServerEngine::leaveCommandLoop()
{
    if (!connectionUp()) {
        finishRun();
        return;
    }
    // The phase comes before the call to the socket, since the disconnected signal may run step()
    // inside it, and step() must already see Disconnecting.
    m_phase = Phase::Disconnecting;
    m_waitStart.start();
    // The socket may report itself closed from inside this call, which ends the run there.
    m_socket->disconnectFromHost();
    if (m_running && m_phase == Phase::Disconnecting && !connectionUp())
        finishRun();
}

void cServerEngine::endConnection()
{
    if (m_socket) {
        QTcpSocket *socket = m_socket;
        // The member is cleared and the signals are cut before abort(), so closing cannot lead
        // back into step(). Deletion is deferred because this may run inside one of the socket's
        // own signals.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_frames.clear();
    m_pendingPayloads.clear();
    Notes.clear();
    SyncNotes.clear();
    m_batchBytes = 0;
    m_syncBatchBytes = 0;
}

// Ends the run in a fixed order: connection, tickets, state, runFinished, stop waiters, next run.
// A second call does nothing.
void cServerEngine::finishRun()
{
    if (!m_running)
        return;
    // A dropped connection alone is no failure of the run; it counts as one only if the last
    // command timed out.
    if (m_error == 0 || m_error == ServerErrors::kConnectionDropped)
        m_error = gText::gTextSame(m_command, QStringLiteral("timeout")) ? ServerErrors::kTimeout : 0;
    ++m_generation;
    endConnection();
    // Commands left without a reply need a failure code even when the run itself ended well, so
    // they get kTimeout while m_error stays 0.
    const int code = m_error != 0 ? m_error : ServerErrors::kTimeout;
    // Tickets from here on were put while the run ended (by the answers below): never part of it.
    const qint64 firstLate = m_nextTicket;
    for (const Written &written : std::exchange(m_written, {}))
        answer(written.ticket, false, code);
    for (qint64 ticket : std::exchange(m_takenUnwritten, {}))
        answer(ticket, false, code);
    // Commands that wait for the next run are answered there. A copy: an answer may put more.
    if (!m_rerunAfterFinish) {
        const QList<Entry> waiting = m_queue;
        // Only the tickets are answered here; the entries stay queued and a later run still takes
        // them.
        for (const Entry &entry : waiting) {
            if (entry.ticket < firstLate)
                answer(entry.ticket, false, code);
        }
    }
    // A session that worked (a sign-up's, or one logged in) says nothing of a command put as it ended:
    // that one gets a run of its own. Without one, it fails as the next run would, and is answered.
    const bool sessionWorked = m_runReachedServer && (!m_runLoggedIn || m_flags[OKLogin]);
    const QList<Entry> queued = m_queue;
    for (const Entry &entry : queued) {
        // If firstLate is 12, tickets 10 and 11 were dealt with above, and 12 was put by a slot
        // that reacted to one of those answers.
        if (entry.ticket < firstLate)
            continue;
        if (sessionWorked)
            m_rerunAfterFinish = true;
        else
            answer(entry.ticket, false, code);
    }
    m_running = false;
    m_phase = Phase::Idle;
    m_stepTimer.stop();
    m_soundNewNotes = false;
    gApp::gAppLogDebug(lcNet(),
                       m_profile.runner + QStringLiteral(": run ended, code ") + QString::number(m_error));
    emit runFinished();
    const auto waiters = std::exchange(m_stopWaiters, {});
    for (const auto &ended : waiters)
        ended();
    // Comes after the waiters so that they see the engine at rest. If a slot has already armed a
    // run by putting a command, run() notices it and does not arm a second.
    if (std::exchange(m_rerunAfterFinish, false) && !m_queue.isEmpty())
        run();
}

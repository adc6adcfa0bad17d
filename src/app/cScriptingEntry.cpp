#include "app/cScriptingEntry.h"

#include "app/App.h"
#include "common/LogCategories.h"
#include "common/StoreResult.h"
#include "common/gAlert.h"
#include "common/gText.h"
#include "notes/manager/zOrovGlobals.h"
#include "platform/ScriptingService.h"
#include "shell/gApp.h"

#include <QApplication>

namespace {

const QString kErrorPrefix = QStringLiteral("org.quillet.Quillet.Error.");

cScriptingEntry::Answer failure(const QString &name, const QString &message)
{
    return {false, false, kErrorPrefix + name, message};
}

// A desktop note was made but not saved. The caller is answered now; the note manager tells the
// user (in an alert that may wait) once every caller of that write has its answer.
cScriptingEntry::Answer notSaved(const StoreResult &saved)
{
    return failure(QStringLiteral("NotSaved"),
                   QStringLiteral("The note was made, but the notes file \"%1\" could not be saved: %2")
                       .arg(saved.file, saved.error));
}

} // namespace

cScriptingEntry::cScriptingEntry(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cScriptingEntry"));
    m_clock.start();
    m_heldTimer.setSingleShot(true);
    connect(&m_heldTimer, &QTimer::timeout, this, [this] {
        gApp::gAppGuard(QStringLiteral("cScriptingEntry/E/HeldTimer"), [this] { answerHeldBusy(); });
    });
}

QString cScriptingEntry::heldNotice(bool waitingInAWindow)
{
    return waitingInAWindow
               ? QStringLiteral(
                     "Quillet is waiting for an answer in one of its windows: the command runs once "
                     "that is answered and Quillet has started.")
               : QStringLiteral("Quillet is still starting: the command runs once it has started.");
}

bool cScriptingEntry::claim()
{
    if (!m_service) {
        m_service = new ScriptingService(
            [this](const QString &method, const QStringList &args, ScriptingService::Done done) {
                handle(method, args, [done](const Answer &a) {
                    done({a.ok, a.value, a.errorName, a.errorMessage, a.cut});
                });
            },
            this);
    }
    return m_service->claim();
}

void cScriptingEntry::handle(const QString &method, const QStringList &args, Done done, WhileHeld whileHeld)
{
    App *app = App::instance();
    if (app->GoingToQuit) {
        done(failure(QStringLiteral("Quitting"), QStringLiteral("Quillet is quitting.")));
        return;
    }
    if (!app->ProgramStarted) {
        if (m_held.size() >= kMaxHeldCalls) {
            done(failure(QStringLiteral("Busy"),
                         QStringLiteral("Quillet is starting and holds %1 commands already: this one was "
                                        "refused; try again once it has started.")
                             .arg(kMaxHeldCalls)));
            return;
        }
        // The start-up may wait for the user as long as it likes; the caller is not kept waiting
        // with it.
        const qint64 answerAt = whileHeld == WhileHeld::AnswerBusy ? m_clock.elapsed() + kHeldAnswerMs : -1;
        m_held << Held{method, args, std::move(done), answerAt};
        if (answerAt >= 0 && !m_heldTimer.isActive())
            m_heldTimer.start(kHeldAnswerMs);
        return;
    }
    runGuarded(method, args, std::move(done));
}

void cScriptingEntry::runGuarded(const QString &method, const QStringList &args, Done done)
{
    // Answered once, also when what the call does throws before it answers.
    auto answered = std::make_shared<bool>(false);
    const Done once = [answered, done = std::move(done)](const Answer &a) {
        if (!std::exchange(*answered, true))
            done(a);
    };
    if (!gApp::gAppGuard(QStringLiteral("App/E/HandleAppleEvent"), [&] { run(method, args, once); }))
        once(Answer());
}

void cScriptingEntry::answerHeldBusy()
{
    const qint64 now = m_clock.elapsed();
    const bool inAWindow = QApplication::activeModalWidget() != nullptr;
    qint64 next = -1;
    for (Held &held : m_held) {
        if (held.answerAtMs < 0)
            continue;
        if (held.answerAtMs > now) {
            next = next < 0 ? held.answerAtMs : std::min(next, held.answerAtMs);
            continue;
        }
        held.answerAtMs = -1;
        held.promised = true;
        const Done answered = std::exchange(held.done, [method = held.method](const Answer &a) {
            // The caller heard Busy: what came of its call is only logged (a note that was not
            // saved is told to the user as every other).
            if (!a.ok)
                qCWarning(lcApp).noquote() << "A scripting call held during start-up failed:" << method
                                           << a.errorName << a.errorMessage;
        });
        answered(failure(QStringLiteral("Busy"), heldNotice(inAWindow)));
    }
    if (next >= 0)
        m_heldTimer.start(int(next - now));
}

QString cScriptingEntry::notRunText(const Held &call)
{
    // As the user would know it: what kind of note, and the beginning of its text.
    const bool note = call.method == QLatin1String("MakeStickyFromText");
    const bool send =
        call.method == QLatin1String("SendStickyFromText") || call.method == QLatin1String("Send");
    if (!note && !send)
        return gApp::gAppLocalizeGet("a launcher command");
    const QString whole =
        (call.method == QLatin1String("Send") ? call.args.value(5) : call.args.value(0)).simplified();
    QString shown = gText::gTextLeftChars(whole, kNotRunShownChars);
    if (shown.size() < whole.size())
        shown += QStringLiteral("...");
    return gApp::fillIn(gApp::gAppLocalizeGet(note ? "a new note \"^0\"" : "a note to send \"^0\""), {shown});
}

bool cScriptingEntry::makesDesktopNote(const Held &call)
{
    return call.method == QLatin1String("MakeStickyFromText") ||
           (call.method == QLatin1String("Send") &&
            call.args.value(0).compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0);
}

void cScriptingEntry::giveUpHeld(bool notesLoaded)
{
    m_heldTimer.stop();
    const auto held = std::exchange(m_held, {});
    QStringList notRun;
    bool made = false;
    for (const Held &call : held) {
        if (notesLoaded && makesDesktopNote(call)) {
            runGuarded(call.method, call.args, call.done);
            made = true;
            continue;
        }
        if (call.promised && call.method != QLatin1String("Activate"))
            notRun << notRunText(call);
        call.done(failure(QStringLiteral("Quitting"),
                          QStringLiteral("Quillet quit before it had started: the command did not run.")));
    }
    // Their write now, so their callers are answered before the program goes.
    if (made)
        zOrovGlobals::zOrovSaveWaitingNow();
    // The calls waiting for their turn on the bus are answered too, before the program goes.
    if (m_service)
        m_service->refuseHeld(kErrorPrefix + QStringLiteral("Quitting"),
                              QStringLiteral("Quillet is quitting."));
    if (notRun.isEmpty())
        return;
    // The callers heard that these would run; at a session's end nobody is there to answer, and
    // the log keeps it.
    qCWarning(lcApp).noquote() << "Commands held during start-up did not run, as Quillet quit first:"
                               << notRun.join(QStringLiteral("; "));
    gAlert::message(
        gAlert::Icon::Warning,
        gApp::gAppLocalizeGet("Some commands given while Quillet was starting did not run."),
        gApp::fillIn(gApp::gAppLocalizeGet("Quillet quit before it had started, so these were not "
                                           "carried out: ^0. Give them again once Quillet runs."),
                     {notRun.join(QStringLiteral("; "))}));
}

void cScriptingEntry::runHeld()
{
    m_heldTimer.stop();
    const auto held = std::exchange(m_held, {});
    for (const Held &call : held)
        handle(call.method, call.args, call.done);
}

QString cScriptingEntry::codeForAction(const QString &actionId)
{
    if (actionId == QLatin1String("new-note"))
        return QStringLiteral("nn  ");
    if (actionId == QLatin1String("new-local-note"))
        return QStringLiteral("nln ");
    if (actionId == QLatin1String("new-desktop-note"))
        return QStringLiteral("ndn ");
    if (actionId == QLatin1String("send-sms"))
        return QStringLiteral("ss  ");
    return {};
}

void cScriptingEntry::run(const QString &method, const QStringList &args, const Done &done)
{
    QStringList texts;
    for (const QString &arg : args)
        texts << gText::gTextLineFeeds(arg); // text from outside gets LF line ends
    const QString first = texts.value(0);
    if (method == QLatin1String("Send")) {
        send(texts, done);
    } else if (method == QLatin1String("DockCommand")) {
        dockCommand(first, done);
    } else if (method == QLatin1String("Activate")) {
        gApp::gAppNotifyKill();
        App::instance()->bringBack();
        done({});
    } else if (method == QLatin1String("MakeStickyFromText")) {
        // A note holds what the note options dialog lets the user type; the caller hears of a cut.
        const QString kept = gText::gTextLeftChars(first, gText::kNoteTextLimit);
        if (!App::makeDesktopNoteAvailable()) {
            done(failure(QStringLiteral("NotAvailable"),
                         QStringLiteral("The note manager is not available.")));
            return;
        }
        const bool cut = kept.size() < first.size();
        // Answered once the notes file holds it, with the notes made and received meanwhile.
        zOrovGlobals::zOrovCreateDesktopNoteThen(
            0, kept, QString(), QString(), [done, cut](const StoreResult &saved) {
                done(saved.ok() ? Answer{true, true, {}, {}, cut} : notSaved(saved));
            });
        App::instance()->bringToFront(1);
    } else if (method == QLatin1String("SendStickyFromText")) {
        if (!gApp::gAppSendWindowAvailable()) {
            done(
                failure(QStringLiteral("NotAvailable"), QStringLiteral("The send window is not available.")));
            return;
        }
        gApp::gAppSendNewNote(QString(), QStringLiteral("S"), first, QString(), 3);
        App::instance()->bringToFront(1);
        done({true, true, {}, {}});
    } else {
        done(failure(QStringLiteral("UnknownMethod"), method));
    }
}

void cScriptingEntry::send(const QStringList &args, const Done &done)
{
    // An unknown channel is refused here: it would send nothing yet archive a "Sent" copy.
    const QString netw = args.value(0);
    static const QStringList channels = {QStringLiteral("qls"), QStringLiteral("qlss"),
                                         QStringLiteral("desktop"), QStringLiteral("self")};
    bool known = false;
    for (const QString &channel : channels)
        known = known || netw.compare(channel, Qt::CaseInsensitive) == 0;
    if (!known) {
        done(failure(QStringLiteral("UnknownNetwork"),
                     QStringLiteral("Unknown netw \"%1\": use qls, qlss, desktop or self.").arg(netw)));
        return;
    }
    if (!App::scriptingSend(
            args.value(0), args.value(1), args.value(2), args.value(3), args.value(4), args.value(5),
            [done](const StoreResult &saved) { done(saved.ok() ? Answer() : notSaved(saved)); }))
        done(failure(QStringLiteral("NotAvailable"), QStringLiteral("The note manager is not available.")));
}

void cScriptingEntry::dockCommand(const QString &code, const Done &done)
{
    App *app = App::instance();
    auto sendWindow = [](const QString &letter) {
        if (!gApp::gAppSendWindowAvailable())
            return false;
        gApp::gAppSendNewNote(QString(), letter, QString(), QString(), 3);
        return true;
    };
    const Answer ran{true, true, {}, {}};
    if (code == QLatin1String("ndn ")) {
        if (!App::makeDesktopNoteAvailable()) {
            done(failure(QStringLiteral("NotAvailable"), QStringLiteral("This command is not available.")));
            return;
        }
        // Made where the pointer is, its options open; the answer waits for the notes file, and a
        // failed write is told to the user after it.
        zOrovGlobals::zOrovCreateDesktopNoteThen(1, QString(), QString(), QString(),
                                                 [done, ran](const StoreResult &) { done(ran); });
        app->bringToFront(1);
        return;
    }
    bool sent = false;
    if (code == QLatin1String("nn  "))
        sent = sendWindow(QStringLiteral("S"));
    else if (code == QLatin1String("nln "))
        sent = sendWindow(QStringLiteral("R"));
    else if (code == QLatin1String("ss  "))
        sent = sendWindow(QStringLiteral("C"));
    else {
        done({true, false, {}, {}});
        return;
    }
    if (!sent) {
        done(failure(QStringLiteral("NotAvailable"), QStringLiteral("This command is not available.")));
        return;
    }
    app->bringToFront(1);
    done(ran);
}

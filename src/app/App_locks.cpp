// The instance locks of the data folder and the notes file: taking one, watching a lock another
// computer may still hold, asking to take it over, and keeping the held ones fresh.
#include "app/App.h"
#include "common/LogCategories.h"

#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "shell/gApp.h"

#include <QDir>
#include <QTimer>

#include <memory>

// Keeps two running instances from using the same data folder or notes file. An attempt goes
// through takeLock to settleLock, which either answers its callback at once or starts a timer that
// looks at the lock again and feeds the verdict back into settleLock. A callback may therefore run
// before or after the call returns, and runLockStep holds the start-up back in the late case. A
// new notes lock is built in m_notesLockTaking and moved to m_notesLock only on success, so the
// previous one stays in place until then.
void App::lockNotesFile(const QString &file, std::function<void(bool)> done)
{
    // Two names of one file (a link) share one lock.
    const QString guarded = InstanceLock::canonicalPath(file);
    // Locking the file that is already held needs no second attempt; done runs before this
    // function returns.
    if (m_notesLock.held() && m_notesLock.guarded() == guarded) {
        done(true);
        return;
    }
    // m_notesLockTaking serves one attempt at a time, and the running watch works on it by
    // reference. A second take would change the lock under that watch, so the request is turned
    // down.
    if (m_notesWatch) {
        qCWarning(lcApp).noquote() << "The lock of" << guarded << "is not taken: the lock of"
                                   << m_notesLockTaking.guarded() << "is still being watched.";
        done(false);
        return;
    }
    takeLock(m_notesLockTaking, guarded, notesLockFile(guarded), m_notesWatch,
             [this, done = std::move(done)](bool taken) {
                 // The lock is moved before done runs, so the callback already finds the new file
                 // in m_notesLock. When the attempt fails, the previous lock is left alone.
                 if (taken)
                     m_notesLock = std::move(m_notesLockTaking);
                 done(taken);
             });
}

QString App::notesLockFile(const QString &file)
{
    // The path is made from the data folder and the notes file. lockNotesFile passes the canonical
    // path, so a link and its target arrive here as the same text.
    return InstanceLock::lockPathIn(gPreferences::gPrefDataFolder(), file);
}

// Runs one locking step of the start-up. take may answer its callback before it returns or later
// from the event loop; watch must be the pointer in which that step keeps its timer, so that the
// timer can be stopped here.
void App::runLockStep(const std::function<void(std::function<void(bool)>)> &take, QPointer<QTimer> &watch)
{
    // Both flags are shared with the callback, which can still run after this function has
    // returned; plain locals would be gone by then.
    auto answered = std::make_shared<bool>(false);
    auto suspended = std::make_shared<bool>(false);
    take([this, answered, suspended](bool taken) {
        *answered = true;
        if (!taken) {
            m_exitStatus = kAlreadyRunningStatus;
            doQuit();
        }
        // Set only when the start-up is really waiting. A refusal gets here too, after doQuit, so
        // the waiting start-up is released with either verdict.
        if (*suspended)
            resumeStartUp();
    });
    // The verdict came while take was running and the callback has already dealt with it, so there
    // is nothing to wait for.
    if (*answered)
        return;
    // The watch goes on from the event loop; the steps after this one wait for its verdict.
    if (suspendStartUp()) {
        *suspended = true;
        return;
    }
    // Without the start-up's event loop (or with a quit asked for) nothing waits for the verdict:
    // this start goes no further.
    if (watch) {
        // The timer's lambda holds the callback. Stopping it keeps a late verdict from reaching a
        // start that has already given up.
        watch->stop();
        watch->deleteLater();
        watch = nullptr;
    }
    qCWarning(lcApp) << "The start-up cannot wait for a lock's watch; it ends here.";
    m_exitStatus = kAlreadyRunningStatus;
    doQuit();
}

void App::takeLock(InstanceLock &lock, const QString &guarded, const QString &lockFile,
                   QPointer<QTimer> &watch, std::function<void(bool)> done)
{
    settleLock(lock, lock.take(guarded, lockFile), watch, std::move(done));
}

// Turns one result into an answer. Every value except Watch leads to one call of done before
// returning; Watch hands done to a timer, which comes back here once the result is something else.
void App::settleLock(InstanceLock &lock, InstanceLock::Take taken, QPointer<QTimer> &watch,
                     std::function<void(bool)> done)
{
    switch (taken) {
    case InstanceLock::Take::Taken: keepLocksFresh(); return done(true);
    case InstanceLock::Take::NotAFile: tellNotAFile(lock); return done(false);
    case InstanceLock::Take::Refused: tellAlreadyRunning(lock); return done(false);
    case InstanceLock::Take::Stale:
        if (!askTakeOver(lock)) {
            qCWarning(lcApp).noquote() << "The lock" << lock.lockFile() << "was left as it is.";
            return done(false);
        }
        // The user's consent does not settle it: takeOver can still fail, and that is told and
        // answered like a refusal.
        if (lock.takeOver()) {
            keepLocksFresh();
            return done(true);
        }
        tellAlreadyRunning(lock);
        return done(false);
    case InstanceLock::Take::Watch: break;
    }
    // Only whether its time changes tells of a holder on another computer: the two clocks may be
    // hours apart. The watch looks from the event loop, so a quit is answered meanwhile.
    auto *timer = new QTimer(this);
    // A set pointer marks the attempt as pending: lockNotesFile turns down another file while it
    // is set, and runLockStep uses it to end the watch.
    watch = timer;
    // lock and watch are captured by reference and used long after this call returns, so callers
    // must pass objects that outlive the timer, such as members of App.
    connect(timer, &QTimer::timeout, this, [this, &lock, &watch, timer, done = std::move(done)] {
        gApp::gAppGuard(QStringLiteral("App/E/LockWatch"), [&] {
            // After the shut-down the lock is no longer looked at. Refused only serves to get past
            // the next test, so that the timer is removed; neither settleLock nor done is called
            // then.
            const InstanceLock::Take now = m_shutDownDone ? InstanceLock::Take::Refused : lock.watch();
            if (now == InstanceLock::Take::Watch)
                return;
            // The timer is retired before settleLock runs, because that may show an alert, and a
            // timeout arriving meanwhile would enter this lambda again. It is deleted later, not
            // at once, since the running lambda belongs to it.
            timer->stop();
            timer->deleteLater();
            watch = nullptr;
            if (!m_shutDownDone)
                settleLock(lock, now, watch, done);
        });
    });
    timer->start(InstanceLock::limits().lookMs);
}

void App::keepLocksFresh()
{
    // Never restarted at the same interval: a later lock's take must not put the next refresh of
    // the locks held off beyond what a watch elsewhere waits for.
    const int interval = InstanceLock::limits().refreshMs;
    // QTimer::start begins a running interval anew. With an interval of 60000, a lock taken 50
    // seconds into it leaves the next refresh 10 seconds away; a restart would make that 60.
    if (!m_lockRefresh->isActive() || m_lockRefresh->interval() != interval)
        m_lockRefresh->start(interval);
}

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

bool App::askTakeOver(const InstanceLock &lock)
{
    // Whole seconds by integer division: a limit of 90500 ms is shown as 90.
    const QString seconds = QString::number(InstanceLock::limits().watchMs / 1000);
    gAlert::Request question;
    question.icon = gAlert::Icon::Warning;
    // The wording depends on whether the lock names a holder and on whether it is m_dataLock,
    // compared by address. Any other object counts as the notes file's lock, so the data lock must
    // be passed itself and not as a copy.
    question.message =
        gApp::fillIn(lock.holder().isEmpty()
                         ? (&lock == &m_dataLock
                                ? gApp::gAppLocalizeGet(
                                      QStringLiteral("The lock of the data folder \"^0\" names no Quillet."))
                                : gApp::gAppLocalizeGet(
                                      QStringLiteral("The lock of the notes file \"^0\" names no Quillet.")))
                         : (&lock == &m_dataLock
                                ? gApp::gAppLocalizeGet(QStringLiteral(
                                      "A Quillet on another computer seems to have stopped using the data "
                                      "folder \"^0\"."))
                                : gApp::gAppLocalizeGet(QStringLiteral(
                                      "A Quillet on another computer seems to have stopped using the notes "
                                      "file \"^0\"."))),
                     {native(lock.guarded())});
    // Placeholders are filled by their position in the list, so the seconds are ^1 in the text
    // without a holder but ^2 in the one that names it.
    question.explanation =
        (lock.holder().isEmpty()
             ? gApp::fillIn(gApp::gAppLocalizeGet(
                                QStringLiteral("Its lock file \"^0\" was not refreshed in the ^1 seconds "
                                               "this Quillet watched it.")),
                            {native(lock.lockFile()), seconds})
             : gApp::fillIn(gApp::gAppLocalizeGet(
                                QStringLiteral("Its lock file \"^0\" names ^1 and was not refreshed in the "
                                               "^2 seconds this Quillet watched it; a running Quillet "
                                               "refreshes it every minute.")),
                            {native(lock.lockFile()), lock.holder(), seconds})) +
        QLatin1Char(' ') +
        gApp::gAppLocalizeGet(QStringLiteral("Take the lock over only when no other Quillet uses these notes "
                                             "any more: two would overwrite each other's changes."));
    question.buttons = {gApp::gAppLocalizeGet(QStringLiteral("Cancel")),
                        gApp::gAppLocalizeGet(QStringLiteral("Take Over"))};
    // Cancel is index 0 and also the cancel button, so only an explicit Take Over, index 1, yields
    // true.
    question.cancelButton = 0;
    return gAlert::show(question) == 1;
}

void App::tellAlreadyRunning(const InstanceLock &lock)
{
    const QString where = lock.holder();
    const QString lockFile = native(lock.lockFile());
    QString explanation =
        where.isEmpty()
            ? gApp::fillIn(
                  gApp::gAppLocalizeGet(QStringLiteral("Quit the other Quillet first (its lock file is "
                                                       "\"^0\"). Nothing of this Quillet was saved.")),
                  {lockFile})
            : gApp::fillIn(
                  gApp::gAppLocalizeGet(QStringLiteral("It runs as ^0 (its lock file is \"^1\"). Quit it "
                                                       "there first. Nothing of this Quillet was saved.")),
                  {where, lockFile});
    if (lock.holderElsewhere())
        explanation += QLatin1Char(' ') +
                       gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                                        "When it has stopped there without quitting, its lock is offered for "
                                        "taking over at a start that sees it go ^0 seconds without being "
                                        "refreshed.")),
                                    {QString::number(InstanceLock::limits().watchMs / 1000)});
    qCWarning(lcApp).noquote() << "Quillet already runs for" << lock.guarded() << where;
    gAlert::message(
        gAlert::Icon::Critical,
        gApp::fillIn(
            &lock == &m_dataLock
                ? gApp::gAppLocalizeGet(QStringLiteral("Quillet already runs for the data folder \"^0\"."))
                : gApp::gAppLocalizeGet(QStringLiteral("Quillet already runs for the notes file \"^0\".")),
            {native(lock.guarded())}),
        explanation);
}

// The message names what is guarded, the explanation the path that notAFile reports. The size
// limit is shown in whole KiB, so 65536 bytes would read as 64.
void App::tellNotAFile(const InstanceLock &lock)
{
    gAlert::message(
        gAlert::Icon::Critical,
        gApp::fillIn(&lock == &m_dataLock ? gApp::gAppLocalizeGet(QStringLiteral(
                                                "Quillet cannot use the lock of the data folder \"^0\"."))
                                          : gApp::gAppLocalizeGet(QStringLiteral(
                                                "Quillet cannot use the lock of the notes file \"^0\".")),
                     {native(lock.guarded())}),
        gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral(
                         "\"^0\" is no plain lock file: a pipe, a device, a link, a folder or a "
                         "file over ^1 KiB stands there. Quillet does not open it, so it "
                         "cannot tell whether another Quillet uses these notes. Remove it "
                         "when no other Quillet runs, then try again.")),
                     {native(lock.notAFile()), QString::number(InstanceLock::kMaxLockBytes / 1024)}));
}

void App::refreshLocks()
{
    // Only the locks in use are renewed; one still being tried in m_notesLockTaking is not among
    // them.
    for (InstanceLock *lock : {&m_dataLock, &m_notesLock}) {
        // refresh stands first in the condition so that it runs for both locks on every round.
        // Were the flag tested first, a loss already told would end the refreshing of the other
        // lock too.
        if (lock->refresh() != InstanceLock::Refresh::Lost || m_lockLostTold)
            continue;
        // Set before the alert, so that a refresh arriving while it is open does not bring up a
        // second one.
        m_lockLostTold = true;
        gAlert::message(
            gAlert::Icon::Critical,
            gApp::gAppLocalizeGet(QStringLiteral("Another Quillet has taken over the lock of these "
                                                 "notes.")),
            gApp::fillIn(gApp::gAppLocalizeGet(QStringLiteral("The lock file \"^0\" names ^1 now. Quit this "
                                                              "Quillet: two would overwrite each other's "
                                                              "changes.")),
                         {QDir::toNativeSeparators(lock->lockFile()), lock->holder()}));
    }
}

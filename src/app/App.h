#pragma once

#include <exception>
#include <functional>
#include <vector>

#include <QPointer>
#include <QStringList>

#include "common/InstanceLock.h"
#include "shell/Shell.h"

class cSleepNotification;
class cScriptingEntry;
class QTimer;
struct StoreResult;

// The single application object: start-up and shut-down order and the menu commands that belong to
// no window; it is the services' object (Shell) of this run too. Reached through App::instance().
class App final : public Shell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    static App *instance();

    // The receiver of the system's sleep and power-on messages, made near the end of start-up.
    QPointer<cSleepNotification> SleepNotification;

    // Start-up sequence; runs once when the event loop starts.
    void Event_Open();
    void Event_Activate();
    // Last resort for an exception that escaped an event handler: reported when the debug flag is
    // on, and the program always goes on.
    bool Event_UnhandledException(const std::exception &e);

    bool _FileQuit_Action();
    // Asks the program to quit (signal, session end, Quit menu, scripting, a start-up that cannot
    // go on). It only asks: every running event loop ends (a waiting dialog returns as cancelled),
    // the step that was interrupted finishes, the rest of the start-up is skipped, and the shut-down
    // order runs once, from the main loop's level. Without a main loop of run() (tests driving the
    // steps themselves) the shut-down runs as soon as no step is running any more.
    void doQuit() override;
    // The quit of File > Quit and the tray's Quit: while send windows hold typed notes, the user is
    // asked once whether to quit anyway, before the shut-down starts (a question inside it would
    // return at once). A quit already under way asks nothing.
    void doUserQuit() override;
    // The desktop session ends (SIGTERM, SIGINT, SIGHUP): a quit that waits for nobody, so no
    // dialog of the shut-down order waits for an answer either.
    void endSession();
    // The session manager asks the program to keep its data, as a session's end draws near (the
    // display may be gone before a quit comes): what the user typed in the note options dialogs is
    // saved as the quit of a session's end saves it, and the notes, the learnt contacts and the
    // preferences are written. Nothing waits for an answer meanwhile; the program goes on.
    void commitData();
    // The program's run: the start-up sequence once the event loop is up, the event loop, then the
    // shut-down order. Returns the event loop's exit status.
    int run();
    // True from a quit request until the next start-up.
    bool quitAsked() const override { return m_quitAsked; }
    // Asked between the items of a long start-up step (note windows by the thousand): a quit
    // signal that arrived meanwhile is taken now, and true says the start-up ends, so the step
    // stops where it is. Always false outside the start-up.
    bool startUpStopping() override;
    // A long start-up step (note windows by the thousand) may go on in parts from the event loop:
    // true when it may, and the steps after it then wait until it calls resumeStartUp(). Only
    // under run() while that step runs and no quit was asked for; otherwise false, and the step
    // finishes in place. A quit meanwhile gives the rest of the start-up up.
    bool suspendStartUp() override;
    void resumeStartUp() override;
    // With the tray icon off and no note shown, the user has nothing left to reach the program by
    // but the hot key, a second start or Activate: where no window of it shows, the notes come
    // back as Show > All shows them, and without notes the preferences window opens.
    void bringBack() override;

    // ---- menu commands (bound by item name; each returns false so nothing else is skipped) ----
    bool _menuAbout_Action();
    bool _menuPrefs_Action();
    bool _miNewNote_Action();
    bool _miCheck_Action();
    bool _miLinksWebsite_Action();
    bool _miSynchronize_Action();
    bool _miMarkRead_Action();
    bool _miShowNotesAll_Action();
    bool _miShowNotesNew_Action();
    bool _miCategoriesMenu_Action(int index);
    bool _miNewFile_Action();
    bool _miOpenFile_Action();
    bool _miNewNoteDesktop_Action();
    bool _miArchivedNotes_Action();
    bool _miiPodSynch_Action();
    bool _miNoteCollapseAll_Action();
    bool _miNoteExpandAll_Action();
    bool _miShowNotesNone_Action();
    bool _miNoteResetAll_Action();
    bool _miOptions_Action();
    bool _miSearchSearch_Action();
    bool _miSearchNext_Action();
    bool _miServerConfig_Action();
    bool _miSMSGateway_Action();
    bool _miShowNotesAlarm_Action();
    bool _miPageSetup_Action();
    bool _menuHelp_Action();
    bool _miLinksMail_Action();
    bool _miiPhoneSynch_Action();

    // ---- menu binding and dispatch ----
    // Binds the item names of the menu bar to the handlers above (once, before Event_Open).
    void _ApplicationAddMenuHandlers();
    // ---- menu refresh, enabling and set-up ----
    void doInitMenu();
    void doBuildCategoriesMenu() override;

    // The note manager's scripting send; false while it is not available. done gets what became of
    // a desktop note's save, once it is done (the note manager tells a failure after done).
    static bool scriptingSend(const QString &netw, const QString &user, const QString &theme,
                              const QString &category, const QString &archive, const QString &text,
                              std::function<void(const StoreResult &saved)> done);
    // Ends the highlight around the active note, without a fade.
    static void dimOverlayOff();
    // The scripting entry on the session bus.
    cScriptingEntry *scriptingEntry() const { return m_scripting; }

    // Takes the lock of a notes file this program is to use (the one held before is released once
    // the new one is held): done(true) once it is held, done(false) once the user was told why not.
    // A lock of another computer is first watched from the event loop for whether its holder still
    // refreshes it, so done may come long after the call returned; one left behind is taken over
    // when the user agrees. While one such take is under way, another is answered false at once.
    void lockNotesFile(const QString &file, std::function<void(bool)> done);
    // The lock file of a notes file: in the data folder, where a sync client that carries the notes
    // file's folder does not carry it, named after the notes file's path.
    static QString notesLockFile(const QString &file);
    // Sets the time of the locks held to now, as a timer does every InstanceLock::limits().refreshMs
    // while a lock is held; a lock another program took over is told once.
    void refreshLocks();
    // The exit status of a start that found another program at work on the same data.
    static constexpr int kAlreadyRunningStatus = 3;

    // The named start-up and shut-down steps in the order they ran, for the log and the tests.
    QStringList stepsRun() const { return m_stepsRun; }

private:
    // A save of what changed since the last one, done at the quit and when the session manager
    // asks, once the start-up step loadStep has loaded its store.
    struct DataSave
    {
        QString name;
        QString loadStep;
        std::function<void()> save;
    };
    static const QList<DataSave> &dataSaves();

    App();
    void runStep(const QString &name, const std::function<void()> &step);
    struct StartUpStep
    {
        QString name;
        std::function<void()> run;
    };
    // The start-up sequence in order; Event_Open runs it from the first step.
    std::vector<StartUpStep> startUpSteps();
    // Runs the steps from the next one until the end or until a step suspends the start-up.
    void continueStartUp();
    // After the last step: the program has started, or the quit asked for during start-up goes on.
    void finishStartUp();
    std::vector<StartUpStep> m_startUp;
    std::size_t m_nextStartUpStep = 0;
    bool m_startUpSuspended = false; // a step goes on from the event loop
    // The shut-down order; runs once per run. Stores whose load did not complete are not saved.
    void shutDown();
    bool m_startingUp = false;
    bool m_quitAsked = false;
    bool m_shutDownDone = false;
    bool m_mainLoopRunning = false;
    bool m_sessionEnding = false;
    QString m_currentStep; // the start-up or shut-down step running now
    // One program per data folder and notes file: two that both rewrite the whole file lose notes.
    InstanceLock m_dataLock;
    InstanceLock m_notesLock;
    InstanceLock m_notesLockTaking; // a notes file's lock until it is held
    QPointer<QTimer> m_dataWatch;   // the watch of another computer's lock, while one runs
    QPointer<QTimer> m_notesWatch;
    int m_exitStatus = 0;
    QTimer *m_lockRefresh = nullptr;
    bool m_lockLostTold = false;
    // Takes lock (a member, which outlives the watch) for guarded: done(true) once held,
    // done(false) once the user was told or asked why this program must not use it. A lock of
    // another computer is watched from the event loop first (watch holds the watch's timer).
    void takeLock(InstanceLock &lock, const QString &guarded, const QString &lockFile,
                  QPointer<QTimer> &watch, std::function<void(bool)> done);
    void settleLock(InstanceLock &lock, InstanceLock::Take taken, QPointer<QTimer> &watch,
                    std::function<void(bool)> done);
    // A start-up step that takes a lock through take: the steps after it wait while a watch runs,
    // and a lock not taken ends the start with kAlreadyRunningStatus.
    void runLockStep(const std::function<void(std::function<void(bool)>)> &take, QPointer<QTimer> &watch);
    // Starts the refresh timer, at InstanceLock::limits().refreshMs, unless it already runs so.
    void keepLocksFresh();
    bool askTakeOver(const InstanceLock &lock);
    void tellAlreadyRunning(const InstanceLock &lock);
    void tellNotAFile(const InstanceLock &lock);

    void setUpMenus();
    bool showFixed(const QString &token);
    // Hides and shows the note windows by a show-notes filter value.
    static void applyNoteShow(const QString &noteShow);
    // Fills what the services ask of the floors above them (as the program is loaded).
    static bool fillAbove();
    static const bool s_aboveFilled;

    QStringList m_stepsRun;
    cScriptingEntry *m_scripting = nullptr;
    bool m_buildingCategories = false; // the guard of the category rebuild
};

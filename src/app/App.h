#pragma once

#include <exception>
#include <functional>
#include <vector>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "app/cMenuEnabling.h"

class cCocoaColorPanel;
class cSleepNotification;
class cOpenWindows;
class cScriptingEntry;
struct StoreResult;
class QWidget;

// The single application object: start-up and shut-down order and the flags the rest of the
// program consults. Reached only through App::instance().
class App final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    static App *instance();

    QString ErrorText;
    bool GoingToQuit = false;
    bool ProgramStarted = false;
    // The one shared colour panel, made near the end of start-up.
    QPointer<cCocoaColorPanel> ColorPanel;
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
    void doQuit();
    // The desktop session ends (SIGTERM, SIGINT, SIGHUP): a quit that waits for nobody, so no
    // dialog of the shut-down order waits for an answer either.
    void endSession();
    // The program's run: the start-up sequence once the event loop is up, the event loop, then the
    // shut-down order. Returns the event loop's exit status.
    int run();
    // True from a quit request until the next start-up.
    bool quitAsked() const { return m_quitAsked; }
    // Asked between the items of a long start-up step (note windows by the thousand): a quit
    // signal that arrived meanwhile is taken now, and true says the start-up ends, so the step
    // stops where it is. Always false outside the start-up.
    bool startUpStopping();
    // A long start-up step (note windows by the thousand) may go on in parts from the event loop:
    // true when it may, and the steps after it then wait until it calls resumeStartUp(). Only
    // under run() while that step runs and no quit was asked for; otherwise false, and the step
    // finishes in place. A quit meanwhile gives the rest of the start-up up.
    bool suspendStartUp();
    void resumeStartUp();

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
    // A window's own handler for an item name; it runs first when that window is in front, and
    // the application's handler follows when it returns false. Dropped with the window.
    void bindWindowHandler(QWidget *window, const QString &itemName, std::function<bool()> handler);
    // The same for every window of one class, bound once (a thousand notes bind nothing each); it
    // gets the front window. A window's own handler for the item comes first.
    void bindClassHandler(const QMetaObject &type, const QString &itemName,
                          std::function<bool(QWidget *)> handler);
    bool hasClassHandlers(const QMetaObject &type) const;
    // Delivers a chosen item: front window's handler, then the application's; an Edit command that
    // no handler takes goes to the focused text field. True when a handler took it.
    bool dispatchMenuItem(const QString &name, int index = -1);

    // ---- menu refresh, enabling and set-up ----
    void Event_EnableMenuItems();
    void doSetMenus();
    void doInitMenu();
    void doBuildCategoriesMenu();

    // ---- Window menu ----
    void doWindowsMenuAppend(QWidget *window);
    // The same for windows that open by the thousand (notes): the entry is made when the menu is
    // about to show, or before the next window's entry that is made at once, in the order the
    // windows were appended and with the title they have then.
    void doWindowsMenuAppendLater(QWidget *window);
    void doWindowsMenuRemove(QWidget *window);
    void doWindowsMenuUpdate(QWidget *window);

    // Brings the program forward: option 1 the front window only, option 0 every visible window
    // (the front one last).
    void bringToFront(int option);
    // The note manager's scripting send and desktop-note maker; false while it is not available.
    // A desktop note's failed save is not told: it comes back in saved for the caller to tell
    // once it has answered.
    static bool scriptingSend(const QString &netw, const QString &user, const QString &theme,
                              const QString &category, const QString &archive, const QString &text,
                              StoreResult *saved);
    static bool makeDesktopNote(int mode, const QString &text);
    static bool makeDesktopNoteAvailable();
    // Ends the highlight around the active note, without a fade.
    static void dimOverlayOff();
    // The note manager's count of unread notes (0 while it is not available).
    static int unreadCount();
    // The scripting entry on the session bus.
    cScriptingEntry *scriptingEntry() const { return m_scripting; }

    // The program's windows in activation order; the front window is the latest activated visible one.
    cOpenWindows *openWindows() const { return m_openWindows; }

    // The addresses "Website..." and "Mail..." open.
    static const char *const kWebsiteAddress;
    static const char *const kMailAddress;

    // The named start-up and shut-down steps in the order they ran, for the log and the tests.
    QStringList stepsRun() const { return m_stepsRun; }

signals:
    void quitRequested();

private:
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

    void setUpMenus();
    bool showFixed(const QString &token);
    // Hides and shows the note windows by a show-notes filter value.
    static void applyNoteShow(const QString &noteShow);
    cMenuEnabling::State menuState() const;
    // What the shell reads of the preferences and the window registry.
    static bool isRegisteredWindowOpen(const QString &name);
    static void readAccount(bool &hasAccount, QString &userName);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QStringList m_stepsRun;
    cOpenWindows *m_openWindows = nullptr;
    cScriptingEntry *m_scripting = nullptr;
    QHash<QString, std::function<bool(int)>> m_appHandlers;
    QHash<QWidget *, QHash<QString, std::function<bool()>>> m_windowHandlers;
    QHash<const QMetaObject *, QHash<QString, std::function<bool(QWidget *)>>> m_classHandlers;
    bool m_buildingCategories = false; // the guard of the category rebuild
    bool m_skipTaskbar = false;        // a launcher switch asks to stay out of the task bar
};

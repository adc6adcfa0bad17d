#include "app/App.h"
#include "common/LogCategories.h"

#include "account/gAccount.h"
#include "account/wSMSGateway.h"
#include "app/cScriptingEntry.h"
#include "archive/stores/gArchive.h"
#include "archive/wNoteArchive.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/stores/cContactsNotifier.h"
#include "contacts/stores/gAbbreviations.h"
#include "contacts/stores/gContacts.h"
#include "controls/cCocoaColorPanel.h"
#include "info/gInfo.h"
#include "info/wIsOSX.h"
#include "info/wWelcome.h"
#include "net/gBonjour.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "net/gServer.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/noteoptions/wNoteOptions.h"
#include "notes/printing/gPrint.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "options/wOptions.h"
#include "platform/QuitSignals.h"
#include "platform/SleepWatcher.h"
#include "prefswindow/wPreferences.h"
#include "send/wSendNote.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/ConnectionPoints.h"
#include "shell/cSleepNotification.h"
#include "shell/gApp.h"
#include "shell/gBackgroundJob.h"
#include "sync/giPhone.h"
#include "sync/wNote2iPod.h"
#include "themeedit/wThemeMod.h"
#include "upgrade/gConvert.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <memory>

App *App::instance()
{
    return static_cast<App *>(Shell::instance());
}

const bool App::s_aboveFilled = App::fillAbove();

bool App::fillAbove()
{
    Shell::Above &above = Shell::above();
    above.make = []() -> Shell * {
        return new App;
    };
    above.unreadCount = [] {
        return zOrovGlobals::iNotes() ? zOrovGlobals::zOrovHowManyUnread() : 0;
    };
    above.makeDesktopNote = [](int mode, const QString &text) {
        if (!zOrovGlobals::iNotes())
            return false;
        zOrovGlobals::zOrovCreateDesktopNote(mode, text, QString(), QString());
        return true;
    };
    above.makeDesktopNoteAvailable = [] {
        return zOrovGlobals::iNotes() != nullptr;
    };
    above.statusContacts = [] {
        QList<Shell::Above::StatusContact> rows;
        for (const gContacts::Contact &contact : gContacts::Contacts()) {
            if (!contact.InMenuBar)
                continue;
            QString address;
            switch (contact.Type) {
            case 0:
            case 1: address = contact.User; break;
            case 2: address = contact.GSM; break;
            case 3: address = contact.Emailaddress; break;
            default: break;
            }
            rows << Shell::Above::StatusContact{contact.Name, contact.Type, address};
        }
        return rows;
    };
    above.followContacts = [](QObject *context, std::function<void()> changed) {
        QObject::connect(gContacts::ContactsNotifier(), &cContactsNotifier::changed, context,
                         std::move(changed));
    };
    return true;
}

App::App()
{
    setObjectName(QStringLiteral("App"));
    // The menu bar exists and its item names are bound before the start-up sequence runs.
    setUpMenus();
    // While the program holds a lock its time changes: a lock that stands still is one left behind.
    m_lockRefresh = new QTimer(this);
    m_lockRefresh->setObjectName(QStringLiteral("lock refresh"));
    connect(m_lockRefresh, &QTimer::timeout, this,
            [this] { gApp::gAppGuard(QStringLiteral("App/E/LockRefresh"), [this] { refreshLocks(); }); });
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
            gApp::gAppGuard(QStringLiteral("App/E/CommitData"), [this] { commitData(); });
        });
    }
}

void App::runStep(const QString &name, const std::function<void()> &step)
{
    // A quit asked for during start-up ends the start-up after the step it interrupted; a quit
    // signal is taken here too, as the event loop cannot deliver it before the start-up returns.
    if (m_startingUp && !m_quitAsked)
        QuitSignals::deliverPending();
    if (m_startingUp && m_quitAsked)
        return;
    m_stepsRun << name;
    const QString outer = m_currentStep;
    m_currentStep = name;
    // A failing step is reported and the sequence goes on, so the program never stays half started
    // or half stopped.
    gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), step);
    m_currentStep = outer;
}

void App::Event_Open()
{
    m_stepsRun.clear();
    ProgramStarted = false;
    m_startingUp = true;
    m_quitAsked = false;
    m_shutDownDone = false;
    m_sessionEnding = false;
    m_startUpSuspended = false;
    m_startUp = startUpSteps();
    m_nextStartUpStep = 0;
    continueStartUp();
}

std::vector<App::StartUpStep> App::startUpSteps()
{
    std::vector<StartUpStep> steps;
    steps.push_back({QStringLiteral("gAppIsOSX1039"), [this] {
                         if (gApp::gAppIsOSX1039())
                             return;
                         // Nothing of the user's is touched on a system the program cannot run on.
                         gInfo::showModal(wIsOSX::wIsOSXAccessor());
                         doQuit();
                     }});
    steps.push_back({QStringLiteral("gPrefCheckFolder"), [] {
                         gPreferences::gPrefCheckFolder();
                     }});
    // Before any store is read: a second program on the same data (another session bus, another
    // computer sharing the home) would rewrite the same files, and the last to quit would win.
    steps.push_back({QStringLiteral("lock data folder"), [this] {
                         runLockStep(
                             [this](std::function<void(bool)> done) {
                                 const QString data = gPreferences::gPrefDataFolder();
                                 takeLock(m_dataLock, data, InstanceLock::lockPathFor(data), m_dataWatch,
                                          std::move(done));
                             },
                             m_dataWatch);
                     }});
    steps.push_back({QStringLiteral("debug flag"), [] {
                         gApp::gAppSetDebug(
                             QFileInfo::exists(gPreferences::gPrefDataFolder() + QStringLiteral("/debug")));
                         gApp::gAppApplyLoggingRules();
                     }});
    steps.push_back({QStringLiteral("gAppLocalize"), [] {
                         gApp::gAppLocalize();
                     }});
    steps.push_back({QStringLiteral("gPrefInit"), [] {
                         gPreferences::gPrefNewRun();
                         gPreferences::gPrefInit();
                     }});
    steps.push_back({QStringLiteral("gConvert.Convert"), [this] {
                         gConvert::Convert();
                         // Data the upgrade could not finish must not be loaded: the program stops before any
                         // store.
                         if (gConvert::ConvertQuit()) {
                             doQuit();
                             return;
                         }
                         if (gConvert::ConvertDone())
                             gPreferences::gPrefInit();
                     }});
    steps.push_back({QStringLiteral("gInfoConnectPoints"), [] {
                         gInfo::gInfoConnectPoints();
                     }});
    steps.push_back({QStringLiteral("wPreferencesConnectPoints"), [] {
                         wPreferences::wPreferencesConnectPoints();
                     }});
    steps.push_back({QStringLiteral("gAccountConnectPoints"), [] {
                         gAccount::gAccountConnectPoints();
                     }});
    steps.push_back({QStringLiteral("doInitMenu"), [this] {
                         doInitMenu();
                     }});
    steps.push_back({QStringLiteral("gPrintInit"), [] {
                         gPrint::gPrintInit();
                         gPrint::gPrintConnectPoints();
                     }});
    steps.push_back({QStringLiteral("gWinInit"), [] {
                         gWindow::gWinInit();
                     }});
    steps.push_back({QStringLiteral("gWinCoordLoad"), [] {
                         gStoreAlert(gWindow::gWinCoordLoad());
                     }});
    steps.push_back({QStringLiteral("gLayersLoad"), [] {
                         gLayers::gLayersInit();
                         gStoreAlert(gLayers::gLayersLoad());
                     }});
    steps.push_back({QStringLiteral("ThemeInit"), [] {
                         gStoreAlert(gTheme::ThemeInit());
                     }});
    steps.push_back({QStringLiteral("gContacts.ContactsLoad"), [] {
                         gContacts::ContactsInit();
                         gStoreAlert(gContacts::ContactsLoad());
                     }});
    steps.push_back({QStringLiteral("gContacts.UserGroupsLoad"), [] {
                         gContacts::UserGroupsInit();
                         gStoreAlert(gContacts::UserGroupsLoad());
                     }});
    steps.push_back({QStringLiteral("CategoriesLoad"), [this] {
                         CategoriesGlobals::CategoriesInit();
                         CategoriesGlobals::CategoriesConnectPoints();
                         CategoriesGlobals::CategoriesSetMenuRebuild([this] { doBuildCategoriesMenu(); });
                         gStoreAlert(CategoriesGlobals::CategoriesLoad());
                     }});
    steps.push_back({QStringLiteral("gAbbreviations.gAbbrLoad"), [] {
                         gAbbreviations::gAbbrInit();
                         gStoreAlert(gAbbreviations::gAbbrLoad());
                     }});
    steps.push_back({QStringLiteral("wNoteInit"), [] {
                         wNote::wNoteInit();
                     }});
    steps.push_back({QStringLiteral("wNote2iPodInit"), [] {
                         wNote2iPod::wNote2iPodInit();
                         wNoteHooks().newNote2iPod = [](wNote *note) -> QDialog * {
                             return new wNote2iPod(note);
                         };
                     }});
    steps.push_back({QStringLiteral("giPhone.iPhoneInit"), [] {
                         giPhone::iPhoneInit();
                     }});
    steps.push_back({QStringLiteral("wNoteOptionsInit"), [] {
                         wNoteOptions::wNoteOptionsInit();
                     }});
    steps.push_back({QStringLiteral("wSMSGatewayConnectPoints"), [] {
                         wSMSGateway::wSMSGatewayConnectPoints();
                     }});
    steps.push_back({QStringLiteral("lock notes file"), [this] {
                         runLockStep(
                             [this](std::function<void(bool)> done) {
                                 lockNotesFile(gPreferences::gPref().LocalPath, std::move(done));
                             },
                             m_notesWatch);
                     }});
    steps.push_back({QStringLiteral("zOrovBackup"), [] {
                         gStoreAlert(zOrovGlobals::zOrovBackup());
                     }});
    // A notes file that stays unreadable ends the program from here; the rest of the start-up is skipped.
    steps.push_back({QStringLiteral("zOrovInit"), [] {
                         zOrovGlobals::zOrovInit();
                     }});
    steps.push_back({QStringLiteral("gPrefSave"), [] {
                         gPreferences::gPrefSave();
                     }});
    steps.push_back({QStringLiteral("gArchiveOpen"), [] {
                         gStoreAlert(gArchive::gArchiveOpen());
                         wNoteArchive::wNoteArchiveConnectPoints();
                     }});
    steps.push_back({QStringLiteral("wOptionsInit"), [] {
                         wOptions::wOptionsInit();
                     }});
    steps.push_back({QStringLiteral("wThemeModInit"), [] {
                         wThemeMod::wThemeModInit();
                     }});
    steps.push_back({QStringLiteral("wSendNoteInit"), [] {
                         wSendNote::wSendNoteInit();
                     }});
    steps.push_back({QStringLiteral("gAppUpdateDockTileNewNotes"), [] {
                         // The badge follows every change of the unread notes from here on, not only this
                         // count.
                         zOrovGlobals::zOrovSetUnreadChangedHook([] { gApp::gAppUpdateDockTileNewNotes(); });
                         gApp::gAppUpdateDockTileNewNotes();
                     }});
    steps.push_back({QStringLiteral("doSetMenus"), [this] {
                         doSetMenus();
                     }});
    steps.push_back({QStringLiteral("status item"), [] {
                         if (gPreferences::gPref().MenubarIconShow)
                             CocoaStatusGlobals::CocoaStatusMenuArise();
                         if (gPreferences::gPref().MenubarIconShow)
                             CocoaStatusGlobals::CocoaStatusMenuFill();
                     }});
    steps.push_back({QStringLiteral("signup and version flags"), [] {
                         gApp::gAppSetDidSignup(false);
                         gApp::gAppSetNewVersionShowing(false);
                     }});
    steps.push_back({QStringLiteral("own address"), [] {
                         gApp::gAppSetListIPused(gBonjour::gBonjourOwnAddress());
                     }});
    steps.push_back({QStringLiteral("GoingToQuit := False"), [this] {
                         GoingToQuit = false;
                     }});
    steps.push_back({QStringLiteral("gBonjourInit"), [] {
                         gBonjour::gBonjourConnectPoints();
                         gBonjour::gBonjourInit();
                     }});
    steps.push_back({QStringLiteral("gBonjourRegister"), [] {
                         gBonjour::gBonjourRegister(gBonjour::Cause::Automatic);
                     }});
    steps.push_back({QStringLiteral("QLSInfoLoaderInit"), [] {
                         gServer::iServerConnectPoints();
                         gBackgroundJob::QLSInfoLoaderInit();
                     }});
    steps.push_back({QStringLiteral("iServerInit"), [] {
                         gServer::iServerInit();
                     }});
    steps.push_back({QStringLiteral("gQLSServerInit"), [] {
                         gQLSSServer::gQLSServerConnectPoints();
                         gQLSSServer::gQLSServerInit();
                     }});
    steps.push_back({QStringLiteral("gQLSSInit"), [] {
                         gQLSS::gQLSSInit();
                     }});
    steps.push_back({QStringLiteral("BackgroundInit"), [] {
                         gBackgroundJob::BackgroundInit();
                     }});
    steps.push_back({QStringLiteral("welcome"), [this] {
                         // Only at the very first start, and only for a user without an online account.
                         // Before the login item and the hot key, so that the choices made in it take effect
                         // at this start.
                         if (!gPreferences::gPrefFirstStart() || gPreferences::gPrefHasAccount())
                             return;
                         gInfo::showModal(wWelcome::wWelcomeAccessor());
                         // A quit while the welcome waited ends the start-up here.
                         if (m_quitAsked)
                             return;
                         // Published again under the name and receive setting the window stored; a failure
                         // told at this start's registration is not told again.
                         gBonjour::gBonjourRegister(gBonjour::Cause::Automatic);
                         gApp::gAppShowHelp();
                     }});
    steps.push_back({QStringLiteral("gAppInstallCarbonEvents"), [] {
                         gApp::gAppInstallCarbonEvents();
                     }});
    steps.push_back({QStringLiteral("giPod.iPodWindowCheck"), [] {
                         if (const auto &check = ConnectionPoints::points().iPodWindowCheck)
                             check();
                     }});
    steps.push_back({QStringLiteral("gAppHotkeyInstall"), [] {
                         gApp::gAppHotkeyInstall();
                     }});
    steps.push_back({QStringLiteral("gAppOSXLoginItemsAdd"), [] {
                         gApp::gAppOSXLoginItemsAdd();
                     }});
    steps.push_back({QStringLiteral("App.ColorPanel"), [this] {
                         if (!ColorPanel) {
                             ColorPanel = new cCocoaColorPanel;
                             // A top-level window: released before the application object goes.
                             connect(qApp, &QCoreApplication::aboutToQuit, this,
                                     [this] { delete ColorPanel; });
                         }
                         ColorPanel->setContinuous(true);
                     }});
    steps.push_back({QStringLiteral("App.SleepNotification"), [this] {
                         if (!SleepNotification)
                             SleepNotification = new cSleepNotification(new SleepWatcher(this), this);
                     }});

    return steps;
}

void App::continueStartUp()
{
    while (m_nextStartUpStep < m_startUp.size()) {
        // A copy: a step may start the program again (tests do), which replaces the list.
        const StartUpStep step = m_startUp[m_nextStartUpStep++];
        runStep(step.name, step.run);
        if (m_startUpSuspended) {
            // The step goes on from the event loop and stays the running one until it resumes.
            m_currentStep = step.name;
            return;
        }
    }
    finishStartUp();
}

void App::finishStartUp()
{
    m_startingUp = false;
    m_startUp.clear();
    if (m_quitAsked) {
        // Without the main loop of run() nobody else shuts down; with it, run() does once the loop
        // has returned.
        if (!m_mainLoopRunning)
            shutDown();
        return;
    }
    ProgramStarted = true;
    // Calls that reached the scripting entry during start-up run now.
    m_scripting->runHeld();
}

bool App::suspendStartUp()
{
    // Only the running step of a start-up under run(): without a main loop nothing would resume it.
    if (!m_startingUp || !m_mainLoopRunning || m_quitAsked || m_startUpSuspended || m_currentStep.isEmpty())
        return false;
    m_startUpSuspended = true;
    return true;
}

void App::resumeStartUp()
{
    if (!m_startUpSuspended)
        return;
    m_startUpSuspended = false;
    m_currentStep.clear();
    // A shut-down that came meanwhile has given the start-up up.
    if (m_startingUp)
        continueStartUp();
}

bool App::startUpStopping()
{
    if (!m_startingUp)
        return false;
    if (!m_quitAsked)
        QuitSignals::deliverPending();
    return m_quitAsked;
}

void App::Event_Activate()
{
    gApp::gAppNotifyKill();
}

bool App::Event_UnhandledException(const std::exception &e)
{
    gApp::gAppReportCaught(e, QStringLiteral("App/E/UnhandledException"));
    return true;
}

bool App::_FileQuit_Action()
{
    doUserQuit();
    return false;
}

void App::doUserQuit()
{
    if (!m_quitAsked && !m_shutDownDone && !wSendNote::askBeforeQuit())
        return;
    doQuit();
}

int App::run()
{
    // The start-up sequence runs once the event loop is up, as every later event does.
    QTimer::singleShot(0, this, &App::Event_Open);
    m_mainLoopRunning = true;
    const int status = QCoreApplication::exec();
    m_mainLoopRunning = false;
    // Whatever ended the loop, the shut-down runs here, outside every load, save and dialog.
    shutDown();
    return m_exitStatus != 0 ? std::exchange(m_exitStatus, 0) : status;
}

void App::doQuit()
{
    if (m_shutDownDone)
        return; // a request while quitting changes nothing
    if (!m_quitAsked) {
        m_quitAsked = true;
        // A start-up or shut-down step, else a command that names itself (a dialog's wait).
        const QString step = m_currentStep.isEmpty() ? gApp::gAppStepUnderWay() : m_currentStep;
        gApp::gAppLogInfo(
            lcApp(), step.isEmpty()
                         ? QStringLiteral("Quit asked for.")
                         : QStringLiteral("Quit asked for during step \"%1\"; it finishes first.").arg(step));
    }
    GoingToQuit = true;
    if (m_mainLoopRunning) {
        // Ends every running event loop: open dialogs return as cancelled, later ones at once.
        QCoreApplication::exit(0);
        return;
    }
    if (m_currentStep.isEmpty() && !m_startingUp)
        shutDown();
}

void App::endSession()
{
    m_sessionEnding = true;
    doQuit();
}

void App::commitData()
{
    if (m_shutDownDone)
        return; // the shut-down saves them itself
    // The session manager waits for the answer: no dialog may wait for the user meanwhile.
    const gAlert::Deferral noDialogs;
    for (const DataSave &save : dataSaves()) {
        if (m_stepsRun.contains(save.loadStep))
            gApp::gAppGuard(QStringLiteral("App/E/CommitData"), save.save);
    }
    if (m_stepsRun.contains(QStringLiteral("gPrefInit")))
        gApp::gAppGuard(QStringLiteral("App/E/CommitData"), [] { gPreferences::gPrefSave(); });
}

const QList<App::DataSave> &App::dataSaves()
{
    // What the user typed or the program received since the last save, in the shut-down's order:
    // each only when the start-up loaded its store completely.
    static const QList<DataSave> saves = {
        {QStringLiteral("wNoteOptionsSaveOpen"), QStringLiteral("zOrovInit"),
         [] {
             wNoteOptions::applyOpen();
         }},
        {QStringLiteral("zOrovSaveAll"), QStringLiteral("zOrovInit"),
         [] {
             zOrovGlobals::zOrovSaveAll();
         }},
        // Senders the notes came from, whose write waits for a pause in their stream.
        {QStringLiteral("ContactsSaveLearnt"), QStringLiteral("gContacts.ContactsLoad"),
         [] {
             gStoreAlert(gContacts::ContactsSaveLearnt());
         }},
    };
    return saves;
}

void App::shutDown()
{
    if (m_shutDownDone)
        return;
    m_shutDownDone = true;
    m_quitAsked = true;
    // A lock still watched is never taken now.
    for (QPointer<QTimer> *watch : {&m_dataWatch, &m_notesWatch}) {
        if (*watch) {
            (*watch)->stop();
            (*watch)->deleteLater();
            *watch = nullptr;
        }
    }
    if (m_startUpSuspended) {
        // The quit came while a step went on from the event loop: the rest of the start-up is
        // given up, and what that step had loaded is saved like any other completed load.
        m_startUpSuspended = false;
        m_startingUp = false;
        m_startUp.clear();
        m_currentStep.clear();
    }
    if (m_sessionEnding) {
        // Nobody is there to answer at log-out: a dialog the shut-down opens returns at once.
        QCoreApplication::exit(0);
    }
    // What the start-up loaded completely; a store it did not load keeps its file as it is.
    const QStringList loaded = m_stepsRun;
    const auto saveIfLoaded = [this, &loaded](const QString &name, const QString &loadStep,
                                              const std::function<void()> &save) {
        if (loaded.contains(loadStep))
            runStep(name, save);
        else
            gApp::gAppLogInfo(lcApp(), QStringLiteral("%1 skipped: \"%2\" did not run.").arg(name, loadStep));
    };
    m_stepsRun.clear();
    runStep(QStringLiteral("GoingToQuit := True"), [this, &loaded] {
        GoingToQuit = true;
        // Before the notes are saved, so a held note made now is saved with them.
        m_scripting->giveUpHeld(loaded.contains(QStringLiteral("zOrovInit")) && zOrovGlobals::iNotes());
    });
    runStep(QStringLiteral("iServerQuit"), [] { gServer::iServerQuit(); });
    runStep(QStringLiteral("gQLSServerQuit"), [] { gQLSSServer::gQLSServerQuit(); });
    runStep(QStringLiteral("gBonjourUnregister"), [] { gBonjour::gBonjourUnregister(); });
    for (const DataSave &save : dataSaves())
        saveIfLoaded(save.name, save.loadStep, save.save);
    // The process ends next: the note windows go with it rather than being hidden one by one.
    runStep(QStringLiteral("zOrovCloseAll"),
            [] { zOrovGlobals::zOrovCloseAll(zOrovGlobals::WindowsGo::WithTheProcess); });
    runStep(QStringLiteral("BackgroundQuit"), [] { gBackgroundJob::BackgroundQuit(); });
    runStep(QStringLiteral("gArchiveClose"), [] { gArchive::gArchiveClose(); });
    saveIfLoaded(QStringLiteral("gWinCoordSave"), QStringLiteral("gWinCoordLoad"),
                 [] { gStoreAlert(gWindow::gWinCoordSave()); });
    runStep(QStringLiteral("CocoaStatusMenuDie"), [] { CocoaStatusGlobals::CocoaStatusMenuDie(); });
    saveIfLoaded(QStringLiteral("preferences save"), QStringLiteral("gPrefInit"),
                 [] { gPreferences::gPrefSave(); });
    runStep(QStringLiteral("gAppRestoreDockTile"), [] {
        // Windows that close after this leave the plain picture as it is.
        zOrovGlobals::zOrovSetUnreadChangedHook({});
        gApp::gAppRestoreDockTile();
    });
    runStep(QStringLiteral("close windows"), [] {
        // Qt keeps no stacking order of its own, so windows close in creation order; each one stores
        // its frame as it closes.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible() && !window->property(zOrovGlobals::kLeftToTheProcess).toBool())
                window->close();
        }
    });
    runStep(QStringLiteral("release locks"), [this] {
        m_notesLock.release();
        m_dataLock.release();
    });
    runStep(QStringLiteral("quit"), [this] { emit quitRequested(); });
}

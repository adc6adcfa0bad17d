#include "app/App.h"

#include "account/gAccount.h"
#include "app/CocoaStatusGlobals.h"
#include "app/cScriptingEntry.h"
#include "app/ConnectionPoints.h"
#include "app/cSleepNotification.h"
#include "app/gBackgroundJob.h"
#include "app/gApp.h"
#include "account/wSMSGateway.h"
#include "archive/gArchive.h"
#include "archive/wNoteArchive.h"
#include "options/wOptions.h"
#include "themeedit/wThemeMod.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "net/gServer.h"
#include "contacts/gAbbreviations.h"
#include "contacts/gContacts.h"
#include "controls/cCocoaColorPanel.h"
#include "info/gInfo.h"
#include "info/wIsOSX.h"
#include "info/wWelcome.h"
#include "net/gBonjour.h"
#include "net/gQLSS.h"
#include "net/gQLSSServer.h"
#include "notes/CategoriesGlobals.h"
#include "notes/gLayers.h"
#include "notes/gPrint.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/wNoteOptions.h"
#include "notes/zOrovGlobals.h"
#include "prefswindow/wPreferences.h"
#include "platform/QuitSignals.h"
#include "platform/SleepWatcher.h"
#include "send/wSendNote.h"
#include "sync/giPhone.h"
#include "sync/wNote2iPod.h"
#include "upgrade/gConvert.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

App *App::instance()
{
    static QPointer<App> app;
    if (!app) {
        app = new App;
        app->setParent(QCoreApplication::instance());
    }
    return app;
}

App::App()
{
    setObjectName(QStringLiteral("App"));
    // The menu bar exists and its item names are bound before the start-up sequence runs.
    setUpMenus();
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

    runStep(QStringLiteral("gAppIsOSX1039"), [this] {
        if (gApp::gAppIsOSX1039())
            return;
        // Nothing of the user's is touched on a system the program cannot run on.
        gInfo::showModal(wIsOSX::wIsOSXAccessor());
        doQuit();
    });
    runStep(QStringLiteral("gPrefCheckFolder"), [] { gPreferences::gPrefCheckFolder(); });
    runStep(QStringLiteral("debug flag"), [] {
        gApp::gAppSetDebug(QFileInfo::exists(gPreferences::gPrefDataFolder() + QStringLiteral("/debug")));
    });
    runStep(QStringLiteral("gAppLocalize"), [] { gApp::gAppLocalize(); });
    runStep(QStringLiteral("gPrefInit"), [] {
        gPreferences::gPrefNewRun();
        gPreferences::gPrefInit();
    });
    runStep(QStringLiteral("gConvert.Convert"), [this] {
        gConvert::Convert();
        // Data the upgrade could not finish must not be loaded: the program stops before any store.
        if (gConvert::ConvertQuit()) {
            doQuit();
            return;
        }
        if (gConvert::ConvertDone())
            gPreferences::gPrefInit();
    });
    runStep(QStringLiteral("gInfoConnectPoints"), [] { gInfo::gInfoConnectPoints(); });
    runStep(QStringLiteral("wPreferencesConnectPoints"), [] { wPreferences::wPreferencesConnectPoints(); });
    runStep(QStringLiteral("gAccountConnectPoints"), [] { gAccount::gAccountConnectPoints(); });
    runStep(QStringLiteral("doInitMenu"), [this] { doInitMenu(); });
    runStep(QStringLiteral("gPrintInit"), [] {
        gPrint::gPrintInit();
        ConnectionPoints::points().pageSetup = [] {
            gPrint::gPrintPageSetup();
        };
    });
    runStep(QStringLiteral("gWinInit"), [] { gWindow::gWinInit(); });
    runStep(QStringLiteral("gWinCoordLoad"), [] { gStoreAlert(gWindow::gWinCoordLoad()); });
    runStep(QStringLiteral("gLayersLoad"), [] {
        gLayers::gLayersInit();
        gStoreAlert(gLayers::gLayersLoad());
    });
    runStep(QStringLiteral("ThemeInit"), [] { gStoreAlert(gTheme::ThemeInit()); });
    runStep(QStringLiteral("gContacts.ContactsLoad"), [] {
        gContacts::ContactsInit();
        gStoreAlert(gContacts::ContactsLoad());
    });
    runStep(QStringLiteral("gContacts.UserGroupsLoad"), [] {
        gContacts::UserGroupsInit();
        gStoreAlert(gContacts::UserGroupsLoad());
    });
    runStep(QStringLiteral("CategoriesLoad"), [this] {
        CategoriesGlobals::CategoriesInit();
        ConnectionPoints::points().CategoriesName = [] {
            return CategoriesGlobals::CategoriesName();
        };
        CategoriesGlobals::CategoriesSetMenuRebuild([this] { doBuildCategoriesMenu(); });
        gStoreAlert(CategoriesGlobals::CategoriesLoad());
    });
    runStep(QStringLiteral("gAbbreviations.gAbbrLoad"), [] {
        gAbbreviations::gAbbrInit();
        gStoreAlert(gAbbreviations::gAbbrLoad());
    });
    runStep(QStringLiteral("wNoteInit"), [] { wNote::wNoteInit(); });
    runStep(QStringLiteral("wNote2iPodInit"), [] { wNote2iPod::wNote2iPodInit(); });
    runStep(QStringLiteral("giPhone.iPhoneInit"), [] { giPhone::iPhoneInit(); });
    runStep(QStringLiteral("wNoteOptionsInit"), [] { wNoteOptions::wNoteOptionsInit(); });
    runStep(QStringLiteral("wSMSGatewayInit"), [] { wSMSGateway::wSMSGatewayInit(); });
    runStep(QStringLiteral("zOrovBackup"), [] { zOrovGlobals::zOrovBackup(); });
    // A notes file that stays unreadable ends the program from here; the rest of the start-up is skipped.
    runStep(QStringLiteral("zOrovInit"), [] { zOrovGlobals::zOrovInit(); });
    runStep(QStringLiteral("gPrefSave"), [] { gPreferences::gPrefSave(); });
    runStep(QStringLiteral("gArchiveOpen"), [] {
        gStoreAlert(gArchive::gArchiveOpen());
        ConnectionPoints::points().showArchive = [] {
            wNoteArchive::showWindow();
        };
    });
    runStep(QStringLiteral("wOptionsInit"), [] { wOptions::wOptionsInit(); });
    runStep(QStringLiteral("wThemeModInit"), [] { wThemeMod::wThemeModInit(); });
    runStep(QStringLiteral("wSendNoteInit"), [] { wSendNote::wSendNoteInit(); });
    runStep(QStringLiteral("gAppUpdateDockTileNewNotes"), [] { gApp::gAppUpdateDockTileNewNotes(); });
    runStep(QStringLiteral("doSetMenus"), [this] { doSetMenus(); });
    runStep(QStringLiteral("status item"), [] {
        if (gPreferences::gPref().MenubarIconShow)
            CocoaStatusGlobals::CocoaStatusMenuArise();
        if (gPreferences::gPref().MenubarIconShow)
            CocoaStatusGlobals::CocoaStatusMenuFill();
    });
    runStep(QStringLiteral("signup and version flags"), [] {
        gApp::gAppSetDidSignup(false);
        gApp::gAppSetNewVersionShowing(false);
    });
    runStep(QStringLiteral("own address"), [] { gApp::gAppSetListIPused(gBonjour::gBonjourOwnAddress()); });
    runStep(QStringLiteral("GoingToQuit := False"), [this] { GoingToQuit = false; });
    runStep(QStringLiteral("gBonjourInit"), [] {
        gBonjour::gBonjourConnectPoints();
        gBonjour::gBonjourInit();
    });
    runStep(QStringLiteral("gBonjourRegister"), [] { gBonjour::gBonjourRegister(gBonjour::Cause::Automatic); });
    runStep(QStringLiteral("QLSInfoLoaderInit"), [] {
        gServer::iServerInstallPoints();
        gBackgroundJob::QLSInfoLoaderInit();
    });
    runStep(QStringLiteral("iServerInit"), [] { gServer::iServerInit(); });
    runStep(QStringLiteral("gQLSServerInit"), [] {
        gQLSSServer::gQLSServerInstallPoints();
        gQLSSServer::gQLSServerInit();
    });
    runStep(QStringLiteral("gQLSSInit"), [] { gQLSS::gQLSSInit(); });
    runStep(QStringLiteral("BackgroundInit"), [] { gBackgroundJob::BackgroundInit(); });
    runStep(QStringLiteral("gAppInstallCarbonEvents"), [] { gApp::gAppInstallCarbonEvents(); });
    runStep(QStringLiteral("giPod.iPodWindowCheck"), [] {
        if (const auto &check = ConnectionPoints::points().iPodWindowCheck)
            check();
    });
    runStep(QStringLiteral("gAppHotkeyInstall"), [] { gApp::gAppHotkeyInstall(); });
    runStep(QStringLiteral("gAppOSXLoginItemsAdd"), [] { gApp::gAppOSXLoginItemsAdd(); });
    runStep(QStringLiteral("welcome"), [this] {
        // Only at the very first start, and only for a user without an online account.
        if (!gPreferences::gPrefFirstStart() || gPreferences::gPrefHasAccount())
            return;
        gInfo::showModal(wWelcome::wWelcomeAccessor());
        // A quit while the welcome waited ends the start-up here.
        if (m_quitAsked)
            return;
        // Published again under the name and receive setting the window stored.
        gBonjour::gBonjourRegister(gBonjour::Cause::User);
        gApp::gAppOpenHelp();
    });
    runStep(QStringLiteral("App.ColorPanel"), [this] {
        if (!ColorPanel) {
            ColorPanel = new cCocoaColorPanel;
            // A top-level window: released before the application object goes.
            connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete ColorPanel; });
        }
        ColorPanel->setContinuous(true);
    });
    runStep(QStringLiteral("App.SleepNotification"), [this] {
        if (!SleepNotification)
            SleepNotification = new cSleepNotification(new SleepWatcher(this), this);
    });

    m_startingUp = false;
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
    doQuit();
    return false;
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
    return status;
}

void App::doQuit()
{
    if (m_shutDownDone)
        return; // a request while quitting changes nothing
    if (!m_quitAsked) {
        m_quitAsked = true;
        gApp::gAppLogX(m_currentStep.isEmpty()
                           ? QStringLiteral("Quit asked for.")
                           : QStringLiteral("Quit asked for during step \"%1\"; it finishes first.").arg(m_currentStep));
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

void App::shutDown()
{
    if (m_shutDownDone)
        return;
    m_shutDownDone = true;
    m_quitAsked = true;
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
            gApp::gAppLogX(QStringLiteral("%1 skipped: \"%2\" did not run.").arg(name, loadStep));
    };
    m_stepsRun.clear();
    runStep(QStringLiteral("GoingToQuit := True"), [this] { GoingToQuit = true; });
    runStep(QStringLiteral("iServerQuit"), [] { gServer::iServerQuit(); });
    runStep(QStringLiteral("gQLSServerQuit"), [] { gQLSSServer::gQLSServerQuit(); });
    runStep(QStringLiteral("gBonjourUnregister"), [] { gBonjour::gBonjourUnregister(); });
    saveIfLoaded(QStringLiteral("zOrovSaveAll"), QStringLiteral("zOrovInit"), [] { zOrovGlobals::zOrovSaveAll(); });
    runStep(QStringLiteral("zOrovCloseAll"), [] { zOrovGlobals::zOrovCloseAll(); });
    runStep(QStringLiteral("BackgroundQuit"), [] { gBackgroundJob::BackgroundQuit(); });
    runStep(QStringLiteral("gArchiveClose"), [] { gArchive::gArchiveClose(); });
    saveIfLoaded(QStringLiteral("gWinCoordSave"), QStringLiteral("gWinCoordLoad"), [] { gStoreAlert(gWindow::gWinCoordSave()); });
    runStep(QStringLiteral("CocoaStatusMenuDie"), [] { CocoaStatusGlobals::CocoaStatusMenuDie(); });
    saveIfLoaded(QStringLiteral("preferences save"), QStringLiteral("gPrefInit"), [] { gPreferences::gPrefSave(); });
    runStep(QStringLiteral("gAppRestoreDockTile"), [] { gApp::gAppRestoreDockTile(); });
    runStep(QStringLiteral("close windows"), [] {
        // Qt keeps no stacking order of its own, so windows close in creation order; each one stores
        // its frame as it closes.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible())
                window->close();
        }
    });
    runStep(QStringLiteral("quit"), [this] { emit quitRequested(); });
}

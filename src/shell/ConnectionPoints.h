#pragma once

#include <QString>
#include <QStringList>

class QWidget;

#include <functional>
#include <memory>

// The points through which the application shell reaches the windows and services that other
// parts of the program build. Each part fills its points when it starts; while a point is empty
// its menu item, tray item and launcher action stay disabled, its D-Bus call answers "not
// available", and its scheduler or sleep step is skipped. Nothing claims to work while its point
// is empty.
//
// A module fills its points in one function of its own, named for the module's prefix with
// "ConnectPoints" (`gInfoConnectPoints`, `wOptions::wOptionsConnectPoints`), that takes
// `Points &points = points()` and assigns to it (and to the shell's own opener hooks the module
// serves, as gAccount does for "Signup..."), doing no other work; start-up calls it in the module's
// step, or the module's own Init calls it first.
namespace ConnectionPoints {

// What the background scheduler and the online server client use of the server information
// loader (the timer that checks that the internet is reachable and loads the server address and
// the published program version).
class InfoLoader
{
public:
    virtual ~InfoLoader() = default;
    // Fires the loader once after `milliseconds`.
    virtual void arm(int milliseconds) = 0;
    virtual bool IPOK() const = 0;
    virtual QString Version() const = 0;
    virtual int MajorVersion() const = 0;
    virtual int MinorVersion() const = 0;
    // The online server's address and port (port 0: none given), and the download address of the
    // current version.
    virtual QString IPAddress() const { return {}; }
    virtual int IPPort() const { return 0; }
    virtual QString DownloadLink() const { return {}; }
    // Where IPAddress and IPPort came from, in the user's words (the information text fetched, the
    // file in the data folder, this computer); empty when unknown.
    virtual QString IPSource() const { return {}; }
    // Loads the texts again soon (after the run under way, if one is) and calls done when that load
    // has ended; false, and done never called, when this loader cannot.
    virtual bool reload(std::function<void()> done)
    {
        (void)done;
        return false;
    }
};

struct Points
{
    // ---- single-instance windows: each shows its window (an open one comes to the front) ----
    std::function<void()> showOptions;                 // wOptions
    std::function<void()> showArchive;                 // wNoteArchive
    std::function<void()> showPreferences;             // wPreferences
    std::function<void(int page)> showPreferencesPage; // wPreferences on one page
    std::function<void()> showServerConfig;            // wServerConfig
    // wServerConfig on one page of its toolbar ("QuilletServer", "QuilletSubServer").
    std::function<void(const QString &page)> showServerConfigPage;
    std::function<void()> showSMSGateway;   // wSMSGateway
    std::function<void()> showiPodSync;     // wiPodSync
    std::function<void()> showiPhoneSync;   // wiPhoneSync
    std::function<void()> showAbout;        // wAboutWindow
    std::function<void()> showNewVersion;   // wNewVersion
    std::function<void()> showLicAgreement; // wLicAgreement
    std::function<void()> showSearch;       // wSearch
    std::function<void()> pageSetup;        // gPrint.gPrintPageSetup

    // After the notes file was switched: the open preferences window shows the new path and takes
    // its values; the open server settings window shows the manual check (each only when open).
    std::function<void()> preferencesNotesFileChanged;
    std::function<void()> serverConfigNotesFileChanged;
    // After the scheduler's sign-up follow-up turned automatic checks on: the open server settings
    // window shows them.
    std::function<void()> serverConfigSignupFollowUp;

    // ---- online server client ----
    std::function<void()> iServerInit;
    std::function<void()> iServerQuit;
    std::function<void()> iServerCheck;
    // The same when the user chose it (menu, status item): a message shown before may show again.
    std::function<void()> iServerUserCheck;
    std::function<void()> iServerSynchronize;
    // True while a connection run is under way; and the request that it stop, which calls back
    // once the run has ended.
    std::function<bool()> iServerCommunicatorRunning;
    std::function<void(std::function<void()> ended)> iServerStopRun;

    // ---- sub-server client and discovery ----
    std::function<void()> gQLSServerInit;
    std::function<void()> gQLSServerQuit;
    std::function<void()> gQLSServerCheck;
    // The same when the user chose it: the login message may show again.
    std::function<void()> gQLSServerUserCheck;
    std::function<bool()> gQLSServerCommunicatorRunning;
    std::function<void(std::function<void()> ended)> gQLSServerStopRun;
    std::function<void()> gQLSSInit;
    std::function<void()> gQLSSBrowse;
    std::function<QString()> gQLSSGetAddress;

    // ---- local network ----
    std::function<void()> gBonjourInit;
    std::function<void()> gBonjourRegister;
    // The scheduler's retry of a failed registration: tells the user only once.
    std::function<void()> gBonjourRegisterRetry;
    std::function<void()> gBonjourUnregister;
    std::function<void()> gBonjourBrowse;
    std::function<bool()> gBonjourRegistered;

    // ---- server information loader: makes a fresh loader (not yet armed) ----
    std::function<std::unique_ptr<InfoLoader>()> makeInfoLoader;

    // ---- online account sign-up (the server account dialogs) ----
    // Shows the sign-up form as a sheet of the opener and remembers the opener, whose
    // doAfterSignUp the form calls after a successful sign-up; closes the form; shows the
    // sign-up-accepted sheet on a window.
    std::function<void(QWidget *opener)> showServerAccount;
    std::function<void()> closeServerAccount;
    std::function<void(QWidget *parent)> showApplyValid;

    // ---- music player ----
    std::function<void()> iPodWindowCheck;
    std::function<int()> iPodVolumes;
    // Opens the sheet that saves a text as a file on a music player, on the opener's window.
    std::function<void(QWidget *opener, const QString &text)> showNote2iPod;

    // ---- categories store: the category names in store order ----
    std::function<QStringList()> CategoriesName;
};

// The one set of points of this run.
Points &points();
// Empties every point (tests).
void reset();

} // namespace ConnectionPoints

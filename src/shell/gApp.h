#pragma once

#include <exception>
#include <functional>

#include <QImage>
#include <QString>

#include "common/gAppBase.h"

class QAction;
class QObject;

// Application-wide services: the menu re-captioning, the help document, the notes-file switch, the badge,
// and the small hooks that other areas call.
namespace gApp {

// ---- shared state (the debug flag, texts, logs and the guard are in common/gAppBase.h) ----
bool gAppDidSignup();
void gAppSetDidSignup(bool on);
bool gAppNewVersionShowing();
void gAppSetNewVersionShowing(bool on);
QString gAppListIPused();
void gAppSetListIPused(const QString &address);

// ---- localised texts ----
// Start-up step: loads the string tables (and re-captions the menu bar once it exists).
void gAppLocalize();
// The menu bar registers its re-captioning here; gAppLocalize runs it.
void gAppSetLocalizeMenu(std::function<void()> localizeMenu);
void gAppLocalizeMenu();

// ---- services ----
// Opens help.pdf with the desktop's PDF viewer. Returns false when no copy could be found or opened.
bool gAppOpenHelp();
// Where the help document is (copied out of the program), empty when it cannot be had.
QString gAppHelpFile();
// Opens the help; when no viewer takes it, tells the user where the document is.
void gAppShowHelp();
// Opens a new, pre-filled send window (kind 0 new on the last channel, 1 reply, 2 forward,
// 3 new on the channel of the letter). The send window registers itself with gAppSetSendWindowOpener.
void gAppSendNewNote(const QString &selection, const QString &channel, const QString &text,
                     const QString &noteID, int kind);
using SendWindowOpener =
    std::function<void(const QString &, const QString &, const QString &, const QString &, int)>;
void gAppSetSendWindowOpener(SendWindowOpener opener);
bool gAppSendWindowAvailable();
// Shows the online account page of the server settings window.
void gAppSendApplication();
void gAppSetSendApplicationOpener(std::function<void()> opener);
bool gAppSendApplicationAvailable();
// "Check server" (File menu and status item alike): available while a server client is loaded;
// without an account for either server it says so instead of checking nothing.
bool gAppCheckServerAvailable();
void gAppCheckServer();
// Switching the notes file: a new file chosen in a save dialog, or an existing one opened.
// A chosen file that is not a notes file is refused with a message. A server run under way is
// asked to stop first; the switch goes on when it has ended or after 120 s.
void gAppNewNoteFile();
// `done` runs once the switch has ended, or at once after a cancel or a refused file.
void gAppOpenNoteFile(std::function<void()> done = {});
// The file choosers (tests): (save, start folder) -> chosen path, empty for cancel.
using NoteFileChooser = std::function<QString(bool save, const QString &startFolder)>;
void gAppSetNoteFileChooser(NoteFileChooser chooser);
void gAppSetNoteFileSwitchTimeout(int milliseconds);
bool gAppNoteFileSwitching();

// A menu action that carries a text tag (QAction::data()).
QAction *gAppNewMenuItem(const QString &text, const QString &tag, QObject *parent = nullptr);

// ---- unread badge ----
struct BadgeLayout
{
    QString file;   // the badge picture; empty for no badge
    int left = 0;   // its left edge on the 128-pixel tile (top edge 0)
    int centre = 0; // the horizontal centre of the count text
};
BadgeLayout gAppBadgeLayout(int count);
// The 128 x 128 badge image of a count: transparent but for the badge with the count in white.
QImage gAppBadgeImage(int count);
// Redraws the unread count on the status item and on launchers that show counts.
void gAppUpdateDockTileNewNotes();
// The plain picture again, count hidden (at quit).
void gAppRestoreDockTile();

// ---- desktop session ----
// Installs the application event handlers (activation, clicks, volumes).
void gAppInstallCarbonEvents();
// Makes the running program the user's login item while start at login is on.
void gAppOSXLoginItemsAdd();
void gAppOSXLoginItemsRemoveAll();
// Registers the global hot key from the preferences while it is on; a new key replaces the old.
void gAppHotkeyInstall();
void gAppHotkeyRemove();
bool gAppHotkeyRegistered();
// What the last installation asked for (character code and HotKey modifier mask); held is false
// after a removal or while the hot key is off. Recorded whether or not the display could grab it.
struct HotkeyRequest
{
    bool held = false;
    int characterCode = 0;
    int modifiers = 0;
};
HotkeyRequest gAppHotkeyRequest();
// The two launcher switches (take effect at the next start) and whether either is on.
void gAppDockless(bool on);
void gAppBackgroundOnly(bool on);
bool gAppSkipTaskbar();

// Hooks that other areas call and that have no effect here.
void gAppNotifyAlive(const QString &text);
void gAppNotifyKill();
void gAppDoEvents(int milliseconds);
void gAppFinderSelectionCheckerStart();
void gAppFinderSelectionCheckerStop();

// System version tests. This program runs on every system Qt supports, so the tests that refuse
// an old system always pass and the ones that pick an old look never do.
bool gAppIsOSX1039();
// Tests: replaces the answer of gAppIsOSX1039 (an empty function restores it).
void gAppSetIsOSX1039(std::function<bool()> check);
bool gAppIsOSX104();
bool gAppMacRunsTiger();
bool gAppMacRunsLeopard();

} // namespace gApp

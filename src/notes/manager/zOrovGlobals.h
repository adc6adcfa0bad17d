// The note manager: the notes store in use, the open note windows and operations on all notes.
#pragma once

#include "common/StoreResult.h"
#include "notes/stores/NoteLock.h"

#include <pugixml.hpp>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
namespace gContacts {
enum class Transport;
}
class cNote;
class cNotes;
class NoteWindowBase;

// The note manager: the notes store in use, the open note windows (one per note) and every
// operation that acts on notes as a whole. It is the only part of the program that makes note
// windows; it makes them through the factory the note window registers.
namespace zOrovGlobals {

// ---- state ----
cNotes *iNotes();
QString iNotesLastFileInUse();
void setINotesLastFileInUse(const QString &path);
// The open note windows in creation order, the newest last. Closed windows drop out by themselves.
QList<QPointer<NoteWindowBase>> zOrovWindows();
NoteLock &zOrovWindowSemaphore();
NoteLock &zOrovUpdating();
QString zOrovSearchValue();
void setZOrovSearchValue(const QString &text);
bool zOrovActivationViaMenu();
void setZOrovActivationViaMenu(bool on);

// Drops the store and forgets the windows (without closing them): a fresh start for the next
// zOrovInit, and for tests.
void zOrovReset();

// ---- seams ----
using WindowFactory = std::function<NoteWindowBase *()>;
// The sizes the windows of records will open at (one per record, in order), by the rule the window
// itself sizes by (it may fill in a record's missing theme and category, as the window would).
using WindowSizeRule = std::function<QList<QSize>(const QList<cNote *> &records)>;
// The note window registers how its windows are made, and how large they open. Without a factory
// no window opens; without a size rule records are placed by their stored size.
void zOrovSetWindowFactory(WindowFactory factory, WindowSizeRule sizeRule = {});
// Called after every change of the set of note windows or of their read state (the unread badge).
void zOrovSetUnreadChangedHook(std::function<void()> hook);
void zOrovUnreadChanged();
// The one clock that identifiers, dates and the name of a set-aside notes file are taken from.
using Clock = std::function<QDateTime()>;
void zOrovSetClock(Clock clock); // an empty clock restores the system clock
QDateTime zOrovNow();
// Where a damaged notes file is kept, unchanged, for the user to repair: on the Desktop, under its
// name and the seconds of now.
QString zOrovDamagedCopyPath(const QString &file);
// The save-file dialog that asks where a new notes file goes (the suggested name is "Quillets").
// Returns the chosen path, empty when the user cancels.
using SaveFileChooser = std::function<QString(const QString &suggestedName)>;
void zOrovSetSaveFileChooser(SaveFileChooser chooser); // an empty chooser restores the dialog
QString zOrovChooseSaveFile(const QString &suggestedName);

// ---- identifiers and checksum ----
// A new note identifier: prefix ("1" made here, "2" received over the local network) and the
// seconds of moment as 12 digits, counted up a second at a time until no note of the store has it.
QString zOrovNewNoteID(const QString &prefix, const QDateTime &moment);
// The message checksum: CRC-32 of the Base64 of the UTF-8 text, signed, at least 15 digits.
QString zOrovCRCCalculate(const QString &message);

// ---- saving and closing ----
void zOrovSave();
// Ends the write-behind window now: what waits is written (and told) before this returns. For a
// caller whose peer waits for the write; a server batch keeps the window.
void zOrovSaveWaitingNow();
// Saves the notes, asking the user once for a place when the store has no file yet. A failed write
// is shown to the user once, and again only after a write has worked in between.
StoreResult zOrovSaveStore(cNotes &notes);
// At quit: every window stores its place, the notes are saved, and when that fails while the notes
// file lacks changes, the notes are kept in a recovery copy (on the Desktop, else in the data
// folder) and the user is told where, every time.
void zOrovSaveAll();
// How the note windows leave the screen: hidden one by one, or, at quit, left mapped for the window
// system to drop with the process (each unmap makes the X server revisit every overlapping window).
enum class WindowsGo
{
    Hidden,
    WithTheProcess
};
void zOrovCloseAll(WindowsGo how = WindowsGo::Hidden);
// Set on a note window that zOrovCloseAll left to go with the process.
inline constexpr char kLeftToTheProcess[] = "quilletLeftToTheProcess";

// ---- start-up and windows ----
// The copies made before use, when the preferences ask for them: the notes file and the archive
// as "<name> (<number>)" in the backup folder, under the first number from the counter on that no
// earlier backup holds. What could not be copied comes back for the start-up to tell.
StoreResult zOrovBackup();
// Offers the find window to the menus.
void zOrovConnectPoints();
void zOrovInit();
// Opens a window for every note of the store, then runs `then` (not when a quit during the
// start-up stopped it). inParts: a few dozen windows at a time with the event loop running between
// them, for a start-up step that has suspended the start-up; otherwise all before it returns.
// abandoned runs from the event loop when the opening is ended before its last window (the store
// closed or loaded again between parts, a quit).
void zOrovLoad(bool inParts, const std::function<void()> &then, const std::function<void()> &abandoned = {});
void zOrovLoadOne(pugi::xml_node element, const QString &id, int mode);
NoteWindowBase *zOrovNewWindow(const std::shared_ptr<cNote> &note, int mode);

// ---- receiving ----
// A note received from another computer: its record is made and its window opened as
// zOrovLoadOne's new note, but it is placed and written together with every note received within
// a short window, one write for all; written(true) once the notes file holds it, written(false)
// when that write failed. written is always called from the event loop, never inside this call.
// A note placed on its own whose sender waits (written given) opens its window later, with the
// other notes of its stream, once the stream pauses.
void zOrovLoadReceived(pugi::xml_node element, const QString &id, std::function<void(bool written)> written);
// What a transport delivered: the receive rules of the sender's contact, the record, its store and
// its window are the note manager's; the transport keeps what is its own (decryption, answers).
struct Received
{
    gContacts::Transport transport;
    QString origin; // "R" local network, "S" online server, "L" sub-server
    QString id;     // the server's identifier; empty: a new one ("2" and now)
    QString sender;
    QString text;        // the plain text
    QString category;    // as sent
    QString theme;       // as sent
    QString packedTheme; // empty: none sent
    QString priority;    // empty: "0"
    bool onServer = false;
    QString dateCreated; // empty: now
    QString alarm;       // "yyyy-MM-dd HH:mm:ss" on this clock (gXml::gXmlToMoment); else no alarm
    QString fromAddress; // local network: the peer's address
    QString fromHost;    // local network: the peer's computer, where the peer list knows it
};
struct ReceiveResult
{
    enum class Status
    {
        Stored,  // in the store, its window open, the notes file written
        Pending, // as Stored, the notes file written once written says so
        Refused, // blacklisted sender: nothing made
        Failed   // nothing made
    };
    Status status = Status::Failed;
    QString id;
    QString category; // what the receive rules gave the note
    QString theme;
    bool replaced = false; // a held note of this origin and identifier went (the same note again)
    QString renumbered;    // another note held under the identifier keeps on under this one
};
// Makes the received note, or refuses it by the contacts' rules. A note of the same origin and
// identifier is replaced when it is the same note again (sender, creation and text); another note
// held under it keeps on under a new identifier, no longer held on the server. The note is placed on its own
// where the last placement pass still holds (no pass over every note) and written with the notes received
// together: with written, that is called from the event loop once the write is done (Pending); without, the
// write is done when this returns (Stored).
ReceiveResult zOrovReceive(const Received &note, std::function<void(bool written)> written = {});
// Notes received together (a server's batch, a part at a time): while one is open, zOrovReceive
// makes and stores each record, but its window waits; when the outermost one closes, the notes'
// sizes are measured together, the notes placed (each alone where the last pass holds, else in
// one pass) and their windows opened and shown as start-up opens them. A note received without
// `written` while one is open is not written by zOrovReceive (Pending): whoever opened the batch
// writes the notes file once for all of them.
class ReceivedTogether final
{
public:
    ReceivedTogether();
    ~ReceivedTogether();
    Q_DISABLE_COPY_MOVE(ReceivedTogether)
    static bool open();
};
// A valid alarm moment ("yyyy-MM-dd HH:mm:ss", not the zero date: gXml::gXmlToMoment).
bool zOrovIsAlarmMoment(const QString &text);
// Tests: runs after the note element was made, before its record is.
void zOrovSetReceiveHook(std::function<void()> hook);

// ---- life cycle ----
// Makes a note on the desktop and saves the notes file. With tell a failed save is told to the user
// at once, as every save is; a caller that must answer someone first passes false, gets the save's
// result back and, once it has answered, hands a failure to zOrovTellSaveFailure.
StoreResult zOrovCreateDesktopNote(int mode, const QString &message, const QString &category,
                                   const QString &theme, bool tell = true);
// As zOrovCreateDesktopNote, for a caller that answers someone once the notes file holds the note:
// it is placed on its own where the last placement pass still holds, and written with the notes made
// or received meanwhile, one write for all (the journal's, where it may). saved comes from the event
// loop once that write is done, before a failed write is told to the user.
void zOrovCreateDesktopNoteThen(int mode, const QString &message, const QString &category,
                                const QString &theme, std::function<void(const StoreResult &saved)> saved);
void zOrovTellSaveFailure(const StoreResult &saved);
// With an origin, only the note of that identifier that came from there.
void zOrovDeleteOne(const QString &id, bool animate, const QString &origin = QString());
void zOrovDeleteAll();
// True when a row was stored.
bool zOrov2Archive(const std::shared_ptr<cNote> &note);

// ---- visibility filters and unread state ----
// Whether a window is shown under the show filter noteShow.
bool zOrovPassesFilter(const NoteWindowBase &window, const QString &noteShow);
void zOrovMakeVisible();
void zOrovMakeInvisible();
void zOrovShowAll();
void zOrovShowNone();
void zOrovShowOnlyNew();
void zOrovShowOnlyAlarm();
void zOrovShowOnlyCategories(const QString &list);
void zOrovSetCategory();
// The notes the preferences' show choice names shown, the others hidden (zOrovSetCategory without its sort).
void zOrovShowChosen();
void zOrovMarkAllRead();
int zOrovHowManyUnread();
void zOrovCollapseAll();
void zOrovExpandAll();
void zOrovResetAll();

// ---- navigation ----
void zOrovShowNext(const QString &id);
void zOrovShowPrevious(const QString &id);
void zOrovShowNextLayer(const QString &layer);
void zOrovShowPreviousLayer(const QString &layer);

// ---- scripting ----
// A note put on the own desktop ("desktop") is saved without telling a failure: the result comes
// back, and the caller, once it has answered its own caller, hands a failure to
// zOrovTellSaveFailure. The other networks give an ok result.
StoreResult zOrovSendByAppleScript(const QString &network, const QString &user, const QString &theme,
                                   const QString &category, const QString &archive, const QString &message);
// The same for a caller that answers once the note is stored: a desktop note is made as
// zOrovCreateDesktopNoteThen makes it, and done gets its save's result from the event loop; the other
// networks call done with an ok result before this returns.
void zOrovSendByAppleScript(const QString &network, const QString &user, const QString &theme,
                            const QString &category, const QString &archive, const QString &message,
                            std::function<void(const StoreResult &saved)> done);

// ---- server-side updates ----
// origin is the letter of the calling client ("S" online server, "L" sub-server): only notes that
// came from that client are changed.
bool zOrovIsServerNote(const QString &id);
bool zOrovIsSubServerNote(const QString &id);
void zOrovSynchronizeOne(const QString &record, const QString &origin);
// With an origin, of the note of that identifier that came from there.
QString zOrovCRCGet(const QString &id, const QString &origin = QString());
void zOrovSynchronizeThemeGroup(const QString &id, const QString &theme, const QString &category,
                                const QString &origin);
// The server-numbered notes held, for the server of that origin ("S", "L"): only its own.
QString zOrovAlreadyHave(const QString &origin);

// ---- restyling ----
void zOrovResetTheme(const QString &theme, QProgressBar *progress, bool force);
void zOrovContactTheme(const QString &user, const QString &theme);
// A theme got a new name: every note whose theme or alarm theme has the old name (letter case
// ignored) takes the new one and is redrawn; the notes are saved once when any changed.
void zOrovRenameTheme(const QString &oldName, const QString &newName);
void zOrovContactCategory(const QString &user, const QString &category);
// What a category's rename changed, for the caller to save and tell.
struct CategoryRenamed
{
    int notes = 0; // notes whose category or alarm category took the new name
    // The contacts' save (to tell with gStoreAlert); Skipped when no contact's fixed category named it.
    StoreResult contacts = StoreResult::of(StoreResult::Status::Skipped, {}, {});
    bool prefs = false; // a preference named it: the caller saves them (gPreferences::gPrefSave)
};
// A category got a new name (the categories store already has it): every note whose category or
// alarm category has the old name (letter case ignored) takes the new one, with or without a
// window; so do the contacts whose fixed category it is (gContacts::ContactsRenameCategory) and
// the preferences that name it, the show filter among them (cPreferences::RenameCategory), so that
// what arrives or is made later does not bring the old name back. One walk over the notes and one
// over the contacts; the contacts are saved when they changed, and the caller saves the
// preferences and saves and places the notes (zOrovSort).
CategoryRenamed zOrovRenameCategory(const QString &oldName, const QString &newName);
// Every note redrawn, then zOrovReposition.
void zOrovDoRefresh();

// ---- search ----
// Who takes the keyboard once the note found comes forward: the note itself, or the find window the
// search was typed in (the note is only shown and raised, so no key typed meanwhile lands in it).
enum class SearchFocus
{
    ToNote,
    StaysInFindWindow
};
void zOrovSearchFirst(SearchFocus focus = SearchFocus::ToNote);
void zOrovSearchNext(SearchFocus focus = SearchFocus::ToNote);

// ---- placement and highlight ----
// A placement pass over all notes: sorted by layer and sort key, numbered (DisplaySortID) and moved
// into their layers' areas. force: every placed window is set, saved and filtered again even where
// it does not move.
void zOrovPosition(bool force);
// A forced pass, then the notes file is saved.
void zOrovReposition();
// Ends the highlight, saves the notes, then a pass.
void zOrovSort();
// One zOrovSort once the event loop is back, however many ask before it runs: thousands of alarms
// that move their notes ring together and would otherwise save and place every note each.
void zOrovSortSoon();
// Before the windows of the store open: the same pass's places written into the records, so each
// window opens where the pass after the opening leaves it. Every move of a mapped window is a
// round of requests and exposures with the window system, and a thousand notes not yet in their
// places would otherwise each open once and move once (or slide, with smooth movements).
void zOrovPlaceRecords();
// Where a note whose window has the frame keeps its place: below the menu-bar strip (22 pixels)
// and right of the left edge of the screen that holds the frame's centre. A window moved there is
// moved again by the note itself as it saves its place; a record placed before its window opens
// takes the same place, so that window opens where it stays. Never 0, which the notes file reads
// as "not placed yet": a note at the left edge keeps left 1.
QPoint zOrovKeptPlace(const QRect &frame);
// The strip at the top of a screen that a placed note stays below.
constexpr int kMenuStripHeight = 22;
void zOrovShowOrNot(NoteWindowBase *window);
// Slides a newly opened window down to top 60 (the next pass moves it on).
void zOrovDropDown(NoteWindowBase *window);
// Slides still to come, and the one under way, are finished at once (set and saved).
void zOrovSlidesFinish();
bool zOrovSlidesPending();
// Passes asked for while a batch is held run once when the last batch ends: forced when any asked
// for force, followed by a save when any was a zOrovReposition.
class PlacementBatch final
{
public:
    PlacementBatch();
    ~PlacementBatch();
    PlacementBatch(const PlacementBatch &) = delete;
    PlacementBatch &operator=(const PlacementBatch &) = delete;
};
// The screens changed: notes sized for another room are sized again, every layer is lined up in
// the room the screens leave it, and every note shows on a screen (one whose own place is off them
// keeps that place in its record and goes back there once the screens allow it).
void zOrovScreensChanged();
void zOrovWatchScreens();
// Seams: the seed of Random layers (nullopt: a fresh one per pass); a call for every window a pass
// moves, saves and filters.
void zOrovSetPlacementSeed(std::optional<quint32> seed);
void zOrovSetPlacementHook(std::function<void(NoteWindowBase *)> hook);

// The highlight: a frame around the note just activated or found, for 3 s, then fading out.
void zOrovDimOverlayOn(NoteWindowBase *window);
void zOrovDimOverlayOff(bool fade);
// The frame's picture for an overlay of width x height: black square for "Stripes", "Paper" and
// "List", white rounded otherwise; grey g lets (255 - g) / 255 of the colour through.
QImage zOrovDimOverlayFrame(const QString &stickytype, int width, int height, int grey);
QWidget *zOrovDimOverlayWindow(); // the frame's overlay while one shows
QString zOrovDimOverlayInfo();    // sticky type, left, top, width, height of the highlighted note
// Whether this window got its frame less than milliseconds ago (a press that arrives right after
// the activation that framed the note must not end the frame).
bool zOrovDimOverlayJustShown(const QWidget *window, int milliseconds = 300);
void zOrovSetDimFadeHook(std::function<void(int grey)> hook);
// Plays the poof effect with its top-left corner at x, y and calls done when it has ended.
void zOrovPoof(int x, int y, const std::function<void()> &done);
void zOrovSetPoofHook(std::function<void(int frame, const QImage &picture)> hook);

// Magnetic snapping (the field is a picture of the main screen holding the other notes' outlines).
void zOrovMagneticInit();
void zOrovMagneticFieldClean();
void zOrovMagneticFieldDraw(const QString &id);
void zOrovMagnetic(NoteWindowBase *window);
bool zOrovMagneticFieldsOK();
void setZOrovMagneticFieldsOK(bool ok);
const QImage &zOrovMagneticFields();
// Where a window at rect (field coordinates) snaps to with reach P.
QPoint zOrovMagneticSnap(const QImage &field, const QRect &window, int P, bool paperFace);

} // namespace zOrovGlobals

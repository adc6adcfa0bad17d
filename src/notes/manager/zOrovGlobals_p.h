// The note manager's state as its own sources share it.
#pragma once

#include "notes/manager/zOrovGlobals.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class cNote;
class cNotes;
namespace gArchive {
struct Stored;
}
class NoteWindowBase;
class QWidget;
struct StoreResult;

// The note manager's state as its own sources share it; nothing outside
// src/notes/manager/zOrovGlobals_* includes this.
namespace zOrovGlobals::detail {

std::unique_ptr<cNotes> &notesSlot();
QList<QPointer<NoteWindowBase>> &windowList();
// A new note window from the registered factory; none without one.
NoteWindowBase *makeWindow();
// The size rule registered with the factory; empty without one.
const WindowSizeRule &sizeRule();
// Deletions whose window is still shrinking or poofing, by lower-case identifier; each entry
// finishes its deletion when called (once).
QHash<QString, std::shared_ptr<std::function<void()>>> &pendingDeletes();
void finishPendingDeletes();
// The window of the last search hit, where "Search next" goes on.
QPointer<NoteWindowBase> &lastSearchHit();
// Whether the user has been told of a failed save since the last write that worked.
bool &saveFailureShown();
// A store's own result of a write, settled: a store without a file gets one place asked for, and
// a failed write is shown once (until a write works again) when tell is on.
StoreResult settleSave(cNotes &notes, const StoreResult &saved, bool tell = true);
// What a write of the store found of another program's version of the notes file: from the event
// loop, the notes taken in from it get their windows and the user is told once. settleSave calls it.
void otherVersionTaken(cNotes &notes);
// At quit: what the last writes found of other versions, told in a message that waits for its answer.
void tellOtherVersionsAtQuit(cNotes &notes);
// A note's record into the archive's table for its origin, telling nobody: whether it was stored,
// and why not.
gArchive::Stored archiveRecord(const cNote &note);
// The store's keeper of notes another program removed: into the archive, told in the log.
bool archiveRemovedThere(const cNote &record);
// While one that is on lives, settleSave neither tells nor asks for a place: a caller that must
// answer someone first does that itself once it has answered (zOrovTellSaveFailure).
class QuietSaves
{
public:
    explicit QuietSaves(bool on);
    ~QuietSaves();
    QuietSaves(const QuietSaves &) = delete;
    QuietSaves &operator=(const QuietSaves &) = delete;
    static bool active();

private:
    bool m_on;
};
// The note windows zOrovLoad opens, part by part.
struct Opening
{
    QList<std::shared_ptr<cNote>> records;
    qsizetype next = 0;
    const cNotes *store = nullptr;
    std::function<void()> then;      // after the last window
    std::function<void()> abandoned; // queued when the opening is ended before its last window
    bool inParts = false;
    quint64 generation = 0; // a part of an earlier opening finds another number and stops
    // Where nothing but the program stacks the windows, they are all made first and then shown
    // from the top one down, each under the one before: the same stack as shown bottom to top.
    bool topFirst = false;
    QList<QPointer<NoteWindowBase>> made; // in the records' order; shown from the end
    qsizetype shown = 0;
    // The windows this opening showed, in turn; the last one still showing is the one the next goes under.
    QList<QPointer<NoteWindowBase>> shownInTurn;
};
Opening &opening();
// Ends an opening under way: its later parts open nothing, its `then` never runs and its
// `abandoned` runs from the event loop.
void stopOpening();
// Whether what the last placement pass left still holds: no record written and none added or
// removed since (placementTakeChanges counts the changes made since as known).
bool placementKnown();
void placementForget();
void placementTakeChanges();
// Places a note just added as the store's last record as a pass would, without a pass, where the
// pass is known and the note sorts after every note of its layer: its number in display order and
// its stored place (no window of it is open yet). False, and nothing done, where a pass is needed.
bool placeNewLast(cNote &note);
// Puts a note element just made into the store as its last record, placed on its own where the last
// pass still holds and the record has the identifier (placed): none when the element did not become
// the last record.
struct PutNote
{
    std::shared_ptr<cNote> record;
    bool placed = false;
};
PutNote putAndPlace(pugi::xml_node element, const QString &id);
// Puts a note element just made into the store and opens its window (zOrovNewWindow's mode): placed
// on its own where the last pass still holds (true), else left to a pass (false), which the caller
// runs before its write.
bool putMadeNote(pugi::xml_node element, const QString &id, int mode);
// As placeNewLast for the record at index, where every record after it is new as well and placed
// after it; opening is the size its window will open at (measured here when not given). Without
// renumberLater, a note whose later layers hold notes is left to a pass (a batch of such notes
// would walk the store once each).
bool placeNew(cNote &note, int index, const std::optional<QSize> &opening, bool renumberLater);
// The layer a category stands for, as every placement pass looks it up: its name as the layer
// table spells it, that name with its comma and letter case folded (the sort key's first part),
// and its table row.
struct LayerOf
{
    QString name;
    QString folded;
    QString row;
};
LayerOf layerOf(const QString &category);
// Notes received together: the record of a note is made and kept for the batch's end
// (zOrovLoadReceived inside a ReceivedTogether).
void receiveTogether(pugi::xml_node element, const QString &id, std::function<void(bool written)> written);
// A record placed in the store whose window opens with the others of its stream once the stream
// pauses (and a part a second while it lasts).
void openWhenStreamPauses(const std::shared_ptr<cNote> &record);
// Notes taken in from another version of the notes file, placed in the store: one pass places
// them, then their windows open as a stream's do, a part at a time.
void openTakenIn(const QList<std::shared_ptr<cNote>> &records);
// The write-behind: written is told with the next write of the notes file, together with whoever
// else asks within its window; pass: a placement pass runs before that write.
void saveSoon(std::function<void(bool written)> written, bool pass);
// The write-behind for notes already placed: written with the next write of the notes file.
void writeSoon(std::function<void(bool written)> written);
// The write-behind for a caller that answers someone first: saved gets the write's result, and a
// failed write is told to the user only once every caller of that write has been answered.
void saveSoonAnsweringFirst(std::function<void(const StoreResult &saved)> saved, bool pass);
// A note window for the record, laid out, in the window list and not shown yet; none without a
// window factory.
NoteWindowBase *makeHiddenWindow(const std::shared_ptr<cNote> &note);
// The window the user works in while notes open that nobody here asked for (received, taken in
// from another version of the notes file): the program's active window when it is no note (a send
// window being typed in, a question, an alert, a note's options); none otherwise.
QPointer<QWidget> windowInUse();
// Once such notes are shown, the window in use stands above them again and keeps its activation:
// a window system may map the new windows over it, or hand them the activation.
void keepInUseAbove(const QPointer<QWidget> &inUse);
// Shows windows made hidden, under the show filter, each painted once from its expose; their
// first paints wait until the last one is shown and are then painted in parts.
void showHeld(const QList<QPointer<NoteWindowBase>> &windows);
// A window's slide to its target (zOrovGlobals_slides.cpp).
struct Slide
{
    QPointer<NoteWindowBase> window;
    QRect target;
};
// While set, the slides asked for go into the list of the placement pass under way, which queues
// them together when it ends.
std::vector<Slide> *&passSlides();
// Queues the slide of one window (or keeps it for the pass under way) and plays the queue.
void queueSlide(NoteWindowBase *window, const QRect &target);
// Queues the slides a pass collected: a few one after another, many together.
void queuePassSlides(std::vector<Slide> slides);
// New windows waiting above the screen drop down together (a few one after another).
void dropTogether(const QList<QPointer<NoteWindowBase>> &windows);
// Runs a write of the notes file that the notes received just now wait for, now instead of at the
// end of the write-behind window.
void writeBehindFlush();
// The quit's save failed: keeps what the notes file lacks in a recovery copy and says where.
void keepUnsavedNotes(cNotes &notes, const StoreResult &saved);

} // namespace zOrovGlobals::detail

// The note manager's state, its seams, identifiers and checksum, and closing the windows.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "common/StoreResult.h"
#include "common/TotalSeconds.h"
#include "common/cWindowMenuItem.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHash>
#include <QStandardPaths>
#include <QTimer>

#include <zlib.h>

#include <utility>

namespace zOrovGlobals {

namespace {

// Holds what the manager keeps between calls. The function-typed members start empty, and where
// this code calls the factory, the clock, the chooser or the unread hook it tests for that first.
struct State
{
    std::unique_ptr<cNotes> notes;
    // Tracks the windows without owning them: an entry turns null when its window is destroyed and
    // stays in the list until zOrovWindows() prunes it.
    QList<QPointer<NoteWindowBase>> windows;
    NoteLock windowSemaphore{"zOrovWindowSemaphore"};
    QString searchValue;
    WindowFactory factory;
    WindowSizeRule sizeRule;
    std::function<void()> unreadChanged;
    Clock clock;
    SaveFileChooser chooser;
    QHash<QString, std::shared_ptr<std::function<void()>>> pendingDeletes;
    QPointer<NoteWindowBase> lastSearchHit;
    bool saveFailureShown = false;
    detail::Opening opening;
};

State &state()
{
    // Built on the first call, so code running during static initialisation elsewhere can't meet
    // an unbuilt state.
    static State s;
    return s;
}

} // namespace

// Reached by the other parts of the manager through these few internal functions.
namespace detail {

std::unique_ptr<cNotes> &notesSlot()
{
    return state().notes;
}

QList<QPointer<NoteWindowBase>> &windowList()
{
    return state().windows;
}

// Gives null while no factory has been set, so callers must test the result.
NoteWindowBase *makeWindow()
{
    return state().factory ? state().factory() : nullptr;
}

const WindowSizeRule &sizeRule()
{
    return state().sizeRule;
}

QHash<QString, std::shared_ptr<std::function<void()>>> &pendingDeletes()
{
    return state().pendingDeletes;
}

void finishPendingDeletes()
{
    // values() copies the shared pointers, so a finishing function may change the hash, even drop
    // its own entry, without upsetting the loop or being destroyed while it runs.
    const auto pending = state().pendingDeletes.values();
    for (const auto &finish : pending)
        (*finish)();
}

QPointer<NoteWindowBase> &lastSearchHit()
{
    return state().lastSearchHit;
}

Opening &opening()
{
    return state().opening;
}

// Empties the opening in progress and drops its `then` callback uncalled; only `abandoned` is
// still run.
void stopOpening()
{
    Opening &opening = state().opening;
    opening.records.clear();
    opening.next = 0;
    opening.made.clear();
    opening.shown = 0;
    opening.shownInTurn.clear();
    opening.store = nullptr;
    opening.then = {};
    // The exchange clears the slot first, so the callback is queued at most once. The zero timer
    // runs it from the event loop, after this function has finished resetting the fields.
    if (const std::function<void()> abandoned = std::exchange(opening.abandoned, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), abandoned);
    // Gives the opening a new number, so a step that remembered the old one can tell that its
    // opening has ended.
    ++opening.generation;
}

bool &saveFailureShown()
{
    return state().saveFailureShown;
}

} // namespace detail

cNotes *iNotes()
{
    return state().notes.get();
}

QString iNotesLastFileInUse()
{
    return cNotes::LastFileInUse();
}

void setINotesLastFileInUse(const QString &path)
{
    cNotes::LastFileInUse() = path;
}

// Prunes the stored list, then returns a copy. A caller can loop over it while the stored list
// changes, but must still test each entry, since a window may die meanwhile.
QList<QPointer<NoteWindowBase>> zOrovWindows()
{
    QList<QPointer<NoteWindowBase>> &windows = state().windows;
    windows.removeIf([](const QPointer<NoteWindowBase> &window) { return window.isNull(); });
    return windows;
}

NoteLock &zOrovWindowSemaphore()
{
    return state().windowSemaphore;
}

NoteLock &zOrovUpdating()
{
    return cNote::Updating();
}

QString zOrovSearchValue()
{
    return state().searchValue;
}

void setZOrovSearchValue(const QString &text)
{
    state().searchValue = text;
}

bool zOrovActivationViaMenu()
{
    return cWindowMenuItem::ActivationViaMenu();
}

void setZOrovActivationViaMenu(bool on)
{
    cWindowMenuItem::ActivationViaMenu() = on;
}

// Drops the notes and per-session state. Pending deletions are discarded without being run, unlike
// in zOrovCloseAll(), and the factory, hook, clock and chooser stay installed.
void zOrovReset()
{
    State &s = state();
    s.notes.reset();
    s.windows.clear();
    cNotes::LastFileInUse().clear();
    s.pendingDeletes.clear();
    s.lastSearchHit = nullptr;
    s.saveFailureShown = false;
    cNotes::setRemovalKeeper({});
}

void zOrovSetWindowFactory(WindowFactory factory, WindowSizeRule sizeRule)
{
    state().factory = std::move(factory);
    state().sizeRule = std::move(sizeRule);
}

void zOrovSetUnreadChangedHook(std::function<void()> hook)
{
    state().unreadChanged = std::move(hook);
}

void zOrovUnreadChanged()
{
    if (state().unreadChanged)
        state().unreadChanged();
}

void zOrovSetClock(Clock clock)
{
    state().clock = std::move(clock);
}

QDateTime zOrovNow()
{
    return state().clock ? state().clock() : QDateTime::currentDateTime();
}

void zOrovSetSaveFileChooser(SaveFileChooser chooser)
{
    state().chooser = std::move(chooser);
}

QString zOrovChooseSaveFile(const QString &suggestedName)
{
    // An installed chooser replaces the dialog entirely. Otherwise the dialog starts in the
    // documents folder, and cancelling it gives an empty string.
    if (state().chooser)
        return state().chooser(suggestedName);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(nullptr, QString(), documents + QLatin1Char('/') + suggestedName);
}

namespace {

// The last count up from the clock: every identifier from `from` up to `to` was found taken and
// `to` was handed out. Notes received faster than one a second run ahead of the clock, and each
// new one would count through all of those again; while no record has left a store since, a count
// that starts inside the run goes on from its end, which finds the same identifier.
struct IdRun
{
    const cNotes *store = nullptr;
    QString prefix;
    qint64 from = 0;
    qint64 to = -1;
    // The store's removal count when the run was recorded. A different count now means an
    // identifier inside the run may be free again, so the run is not used.
    quint64 removals = 0;
};

IdRun &idRun()
{
    static IdRun run;
    return run;
}

} // namespace

// Counts up from the moment's seconds to the first free identifier. With 1000 to 1002 taken, a
// moment of 1000 gives 1003 and records the run 1000 to 1003; a later moment of 1001 then starts
// at 1003 instead of testing 1001 and 1002 again.
QString zOrovNewNoteID(const QString &prefix, const QDateTime &moment)
{
    qint64 seconds = TotalSeconds::fromDateTime(moment);
    const cNotes *notes = iNotes();
    IdRun &run = idRun();
    qint64 from = seconds;
    if (notes && run.store == notes && run.prefix == prefix && run.removals == cNotes::removalCount() &&
        seconds >= run.from && seconds <= run.to) {
        from = run.from;
        // Resumes at the end itself, not one past it, because the identifier handed out last may
        // never have been stored.
        seconds = run.to;
    }
    for (;;) {
        const QString id = prefix + QStringLiteral("%1").arg(seconds, 12, 10, QLatin1Char('0'));
        if (!notes || !notes->ElementExists(id)) {
            run = notes ? IdRun{notes, prefix, from, seconds, cNotes::removalCount()} : IdRun{};
            return id;
        }
        ++seconds;
    }
}

// Takes the CRC-32 of the text's Base64 form, reads it as a signed 32-bit number and pads it to 15
// digits. The sign goes in front of the padding: a CRC of 0xFFFFFFFF reads as -1 and gives
// "-000000000000001", 16 characters.
QString zOrovCRCCalculate(const QString &message)
{
    const QByteArray base64 = message.toUtf8().toBase64();
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(base64.constData()), uInt(base64.size()));
    const qint32 value = qint32(quint32(crc));
    // Widened before negating, since -2147483648 has no positive counterpart in 32 bits.
    const qint64 magnitude = value < 0 ? -qint64(value) : qint64(value);
    const QString digits = QStringLiteral("%1").arg(magnitude, 15, 10, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void zOrovCloseAll(WindowsGo how)
{
    detail::stopOpening();
    zOrovDimOverlayOff(false);
    // A deletion still animating is finished now, so its note leaves the store before the windows go.
    detail::finishPendingDeletes();
    // Taken after the deletions have finished, so windows already destroyed by them are left out.
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    {
        // The inner block ends the walk before the hold below is taken and assertNoWalk() is
        // reached.
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : windows) {
            // Closing one window can destroy another, so each entry is tested again here.
            if (!window)
                continue;
            if (how == WindowsGo::Hidden) {
                window->close();
            } else {
                // The window's own close steps, without the hide.
                QCloseEvent close;
                // Delivered directly, so the close handler has run by the time this returns and
                // the event can live on the stack. The window stays visible because
                // QWidget::close() is not involved.
                QCoreApplication::sendEvent(window, &close);
                window->setProperty(kLeftToTheProcess, true);
            }
        }
    }
    NoteLock::Hold hold(zOrovWindowSemaphore());
    zOrovWindowSemaphore().assertNoWalk();
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (window)
            window->deleteLater();
    }
    state().windows.clear();
}

} // namespace zOrovGlobals

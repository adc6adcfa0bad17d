// Notes received together (a server's batch): made one by one, opened as start-up opens its windows.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/Screens.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <utility>
#include <vector>

namespace zOrovGlobals {

namespace {

struct Together
{
    int depth = 0;
    const cNotes *store = nullptr;
    bool known = true; // the last placement pass held before each note of the batch was added
    QList<std::shared_ptr<cNote>> records; // in the store's order, its last records
    std::vector<std::function<void(bool)>> waiting;
};

Together &together()
{
    static Together t;
    return t;
}

// Windows for records that hold their places, made hidden and shown together, each painted once.
// placed: the records' places are known; else one pass gives them, once their windows are made.
void openRecords(const QList<std::shared_ptr<cNote>> &records, bool placed)
{
    const QPointer<QWidget> inUse = detail::windowInUse();
    // The text of the first paints is drawn once the windows are made, while they are painted.
    gNoteBuild::PreparedText::pause(true);
    QList<QPointer<NoteWindowBase>> windows;
    windows.reserve(records.size());
    for (const std::shared_ptr<cNote> &record : records) {
        if (NoteWindowBase *window = detail::makeHiddenWindow(record)) {
            // Notes arriving in the background take the focus from no one (each activation would
            // also make Qt walk every widget of the program).
            window->setAttribute(Qt::WA_ShowWithoutActivating);
            windows << window;
        }
    }
    if (!placed)
        zOrovPosition(false); // hidden windows go straight to their places
    const bool drop = gPreferences::gPref().WindowDrop;
    for (const QPointer<NoteWindowBase> &window : std::as_const(windows)) {
        // Waiting above the screen for a place that nothing gives it: it comes down to where the
        // drop-down brings it, at once when notes do not drop.
        if (window && !drop && !Screens::meetsAnyScreen(window->geometry())) {
            window->move(Screens::keptInside(QRect(QPoint(window->x(), 60), window->size())));
            window->DoSavePos();
        }
    }
    detail::showHeld(windows);
    for (const QPointer<NoteWindowBase> &window : std::as_const(windows)) {
        if (window)
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    if (!windows.isEmpty())
        detail::keepInUseAbove(inUse);
    gNoteBuild::PreparedText::pause(false);
    if (drop)
        detail::dropTogether(windows);
    zOrovUnreadChanged();
}

// The records' windows opened: sizes measured together (on workers where there are many), each
// note placed alone where the pass holds, else one pass, then every window shown at its place.
void openTogether(QList<std::shared_ptr<cNote>> records, bool known)
{
    cNotes *notes = iNotes();
    records.removeIf(
        [](const std::shared_ptr<cNote> &record) { return !record->Note; }); // replaced meanwhile
    if (records.isEmpty())
        return;
    QList<QSize> sizes;
    if (detail::sizeRule()) {
        QList<cNote *> measured;
        measured.reserve(records.size());
        for (const std::shared_ptr<cNote> &record : std::as_const(records))
            measured << record.get();
        sizes = detail::sizeRule()(measured);
        if (sizes.size() != measured.size())
            sizes.clear();
    }
    bool placed = known && detail::placementKnown();
    if (placed) {
        NoteLock::Walk busy(notes->BusyArray);
        const qsizetype first = notes->NoteArray.size() - records.size();
        for (qsizetype i = 0; placed && i < records.size(); ++i) {
            const std::optional<QSize> size =
                i < sizes.size() ? std::optional<QSize>(sizes.at(i)) : std::nullopt;
            placed = first >= 0 && detail::placeNew(*records.at(i), int(first + i), size, false);
        }
    }
    if (placed)
        detail::placementTakeChanges(); // the records' own
    else
        detail::placementForget();
    openRecords(records, placed);
}

void closeTogether()
{
    Together &t = together();
    QList<std::shared_ptr<cNote>> records = std::exchange(t.records, {});
    std::vector<std::function<void(bool)>> waiting = std::exchange(t.waiting, {});
    const bool known = std::exchange(t.known, true);
    const cNotes *store = std::exchange(t.store, nullptr);
    if (iNotes() && iNotes() == store) {
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/ReceivedTogether"),
                        [&] { openTogether(std::move(records), known); });
    }
    for (std::function<void(bool)> &written : waiting)
        detail::writeSoon(std::move(written));
}

// ---- a stream of notes whose senders wait ----

// Each note of a stream is stored and answered as it comes; making and painting its window takes
// several times as long as that, and would hold up the next sender. So the windows wait until the
// stream pauses and then open together, a part at a time; while a stream goes on, a few still
// open every second (a part of a hundred would hold the senders up for a tenth of a second).
constexpr int kStreamPauseMs = 50;
constexpr int kStreamPartEveryMs = 1000;
constexpr int kStreamPartNotes = 100;
constexpr int kStreamPartNotesDuring = 10;
// A part takes about this long at most: the window system's work for a window grows with the windows
// there are, and the next part is made as large as fits (the user and the scripting callers come in
// between, even while a hundred thousand notes taken in from another version open).
constexpr qint64 kStreamPartMs = 100;

struct Stream
{
    const cNotes *store = nullptr;
    QList<std::shared_ptr<cNote>> records; // placed, waiting for their windows, in arrival order
    QElapsedTimer lastNote;
    QElapsedTimer lastPart;
    QPointer<QTimer> tick;
    bool unwritten = false;                // windows of the parts opened so far stored a size or place
    qsizetype partSize = kStreamPartNotes; // what the last part's time allows
};

Stream &stream()
{
    static Stream s;
    return s;
}

void streamForget()
{
    Stream &s = stream();
    s.records.clear();
    s.store = nullptr;
    s.unwritten = false;
    if (s.tick)
        s.tick->stop();
}

void streamOpenPart(qsizetype most)
{
    Stream &s = stream();
    if (s.store != iNotes() || Shell::instance()->quitAsked()) {
        streamForget(); // its store went, or the program is ending: no window is wanted
        return;
    }
    const qsizetype taken = std::min({s.records.size(), most, s.partSize});
    QList<std::shared_ptr<cNote>> part = s.records.first(taken);
    s.records.remove(0, taken);
    part.removeIf([](const std::shared_ptr<cNote> &record) { return !record->Note; }); // deleted meanwhile
    if (!part.isEmpty()) {
        const quint64 changes = cNote::changeCount();
        QElapsedTimer took;
        took.start();
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/ReceivedStream"),
                        [&part] { openRecords(part, true); });
        s.unwritten = s.unwritten || cNote::changeCount() != changes;
        const qint64 ms = std::max<qint64>(1, took.elapsed());
        s.partSize = std::clamp<qsizetype>(part.size() * kStreamPartMs / ms, 1, kStreamPartNotes);
    }
    // A window that stored a size or place of its own: the notes file gets it too, once the last
    // part is open (thousands of windows would write a large file once a part).
    if (s.unwritten && s.records.isEmpty()) {
        s.unwritten = false;
        detail::writeSoon({});
    }
}

void streamSchedule()
{
    Stream &s = stream();
    if (s.records.isEmpty()) {
        if (s.tick)
            s.tick->stop();
        return;
    }
    if (!s.tick) {
        s.tick = new QTimer(QCoreApplication::instance());
        s.tick->setSingleShot(true);
        QObject::connect(s.tick, &QTimer::timeout, [] {
            Stream &t = stream();
            if (t.lastNote.elapsed() >= kStreamPauseMs) {
                streamOpenPart(kStreamPartNotes);
                t.lastPart.start();
            } else if (t.lastPart.elapsed() >= kStreamPartEveryMs) {
                streamOpenPart(kStreamPartNotesDuring);
                t.lastPart.start();
            }
            streamSchedule();
        });
    }
    const qint64 wait =
        std::min(kStreamPauseMs - s.lastNote.elapsed(), kStreamPartEveryMs - s.lastPart.elapsed());
    s.tick->start(int(std::clamp<qint64>(wait, 0, kStreamPauseMs)));
}

} // namespace

QPointer<QWidget> detail::windowInUse()
{
    QWidget *active = QApplication::activeWindow();
    if (!active || !active->isVisible() || qobject_cast<NoteWindowBase *>(active))
        return nullptr;
    return active;
}

void detail::keepInUseAbove(const QPointer<QWidget> &inUse)
{
    // The messages that stand beside the windows, waiting to be read, stay above new notes too (a
    // window manager keeps them above every window; without one the program does).
    for (QWidget *standing : gAlert::standingWindows()) {
        if (standing != inUse)
            standing->raise();
    }
    if (!inUse || !inUse->isVisible() || inUse->isMinimized())
        return;
    // A raise alone is a request a window manager may refuse from a program; the activation of
    // the window it had active raises it.
    inUse->raise();
    inUse->activateWindow();
}

ReceivedTogether::ReceivedTogether()
{
    ++together().depth;
}

ReceivedTogether::~ReceivedTogether()
{
    if (--together().depth == 0)
        closeTogether();
}

bool ReceivedTogether::open()
{
    return together().depth > 0;
}

void detail::receiveTogether(pugi::xml_node element, const QString &id,
                             std::function<void(bool written)> written)
{
    Together &t = together();
    cNotes *notes = iNotes();
    if (t.store != notes) {
        t.records.clear(); // another store since the batch began: its records went with it
        t.known = true;
        t.store = notes;
    }
    // As zOrovLoadReceived: a second note of the same identifier would take the first one's
    // window in a pass, so it is placed by one.
    t.known = t.known && placementKnown() && !notes->ElementExists(id);
    notes->PutNote(element);
    {
        NoteLock::Walk busy(notes->BusyArray);
        if (!notes->NoteArray.isEmpty() && notes->NoteArray.last()->Note == element &&
            notes->NoteArray.last()->ID.compare(id, Qt::CaseInsensitive) == 0)
            t.records << notes->NoteArray.last();
    }
    if (t.known)
        placementTakeChanges(); // the record's own
    if (written)
        t.waiting.push_back(std::move(written));
}

void detail::openWhenStreamPauses(const std::shared_ptr<cNote> &record)
{
    Stream &s = stream();
    if (s.store != iNotes()) {
        streamForget();
        s.store = iNotes();
    }
    if (s.records.isEmpty())
        s.lastPart.start(); // the first of a stream: a part is due a second from now at the latest
    s.records << record;
    s.lastNote.start();
    streamSchedule();
}

void detail::openTakenIn(const QList<std::shared_ptr<cNote>> &records)
{
    if (records.isEmpty())
        return;
    // One pass gives the records their places (they sort among the notes there), then their windows
    // open there as a stream's do, a part at a time with the event loop between the parts; what the
    // pass stored is written with what the windows store.
    const quint64 changes = cNote::changeCount();
    zOrovPosition(false);
    for (const std::shared_ptr<cNote> &record : records)
        openWhenStreamPauses(record);
    Stream &s = stream();
    s.unwritten = s.unwritten || cNote::changeCount() != changes;
}

} // namespace zOrovGlobals

// Notes received together (a server's batch): made one by one, opened as start-up opens its windows.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_detail.h"

#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/Screens.h"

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

// The records' windows opened: sizes measured together (on workers where there are many), each
// note placed alone where the pass holds, else one pass, then every window shown at its place.
void openTogether(QList<std::shared_ptr<cNote>> records, bool known)
{
    cNotes *notes = iNotes();
    records.removeIf([](const std::shared_ptr<cNote> &record) { return !record->Note; }); // replaced meanwhile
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
            const std::optional<QSize> size = i < sizes.size() ? std::optional<QSize>(sizes.at(i)) : std::nullopt;
            placed = first >= 0 && detail::placeNew(*records.at(i), int(first + i), size, false);
        }
    }
    if (placed)
        detail::placementTakeChanges(); // the records' own
    else
        detail::placementForget();

    // The text of the first paints is drawn once the windows are made, while they are painted.
    gNoteBuild::PreparedText::pause(true);
    QList<QPointer<NoteWindowBase>> windows;
    windows.reserve(records.size());
    for (const std::shared_ptr<cNote> &record : std::as_const(records)) {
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
    gNoteBuild::PreparedText::pause(false);
    if (drop)
        detail::dropTogether(windows);
    zOrovUnreadChanged();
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

} // namespace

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

void detail::receiveTogether(pugi::xml_node element, const QString &id, std::function<void(bool written)> written)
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

} // namespace zOrovGlobals

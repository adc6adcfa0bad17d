// Placement: every note window stands in the area of its category's layer, in rows or columns,
// diagonally, at random or where its user left it. One pass sorts all notes by layer and sort key,
// numbers them, and moves the windows (their slides: zOrovGlobals_slides.cpp).
#include "notes/manager/zOrovGlobals.h"
#include "notes/manager/zOrovGlobals_p.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/manager/ScreenFit.h"
#include "notes/manager/cLayerPlacer.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/gLayers.h"
#include "notes/window/NoteWindowBase.h"
#include "platform/Screens.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>

namespace zOrovGlobals {
namespace {

// Where the last pass left each layer, so that a new note sorting after every note of its layer
// is placed alone, as a pass would place it, instead of by a pass over every note.
struct LayerEnd
{
    QString row;             // the layer's row the pass placed by
    cLayerPlacer::Area area; // that row's area
    cLayerPlacer placer;     // as it stood after the layer's last note
    cLayerPlacer::SortKey last;
    int count = 0;
};

struct KnownPass
{
    bool valid = false;
    const cNotes *store = nullptr;
    ScreenFit fit{{}};   // the screens the pass fitted the layers to, and the spots its notes took
    quint64 changes = 0; // cNote::changeCount() when the ends were taken
    std::map<QString, LayerEnd> layers; // by folded name with its comma: the pass's layer order
    QSet<QPoint> freeSpots;             // the spots of the notes that keep their own place
};

struct Placement
{
    int batchDepth = 0;
    bool pending = false;
    bool pendingForce = false;
    bool pendingSave = false;
    std::optional<quint32> seed;
    std::function<void(NoteWindowBase *)> touchHook;
    bool screensWatched = false;
    bool screensPending = false;
    KnownPass known;
};

Placement &placement()
{
    static Placement p;
    return p;
}

// The first four numbers of a note's coordinates (left, top, width, height); what is missing or
// not a number counts as 0.
std::array<int, 4> coordinatesOf(const QString &text)
{
    std::array<int, 4> values{0, 0, 0, 0};
    int field = 0;
    qsizetype start = 0;
    while (field < 4 && start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char(','), start);
        if (end < 0)
            end = text.size();
        const QStringView part = QStringView(text).mid(start, end - start);
        bool plain = false;
        const int value = part.toInt(&plain);
        values[field++] = plain ? value : gXml::gXmlToInteger(part.toString());
        start = end + 1;
    }
    return values;
}

// The place a frame keeps on the screen (the whole screen's rectangle) that holds its centre: below
// the menu-bar strip, never at 0 (zOrovKeptPlace).
QPoint keptOn(const QRect &frame, const QRect &screen)
{
    const int left = std::max(frame.left(), screen.left());
    const int top = std::max(frame.top(), screen.top() + kMenuStripHeight);
    // The notes file reads 0 as "not placed yet": a placed note never stands at 0.
    return {left == 0 ? 1 : left, top == 0 ? 1 : top};
}

// Moves (or queues the slide of) one window and refreshes what it stores and shows. fit: the
// screens the pass places by (looked up once for all its windows).
void zOrovSetWindowPos(NoteWindowBase *window, const QPoint &at, bool force, const ScreenFit &fit)
{
    // The place the layer gives it is the note's own.
    window->forgetKeptPlace();
    // A note above the menu-bar strip's edge stays where it keeps itself.
    const QRect frame(at, window->size());
    const QPoint kept = fit.none() ? zOrovKeptPlace(frame)
                                   : keptOn(frame, fit.screens().at(fit.screenAt(frame.center())).geometry);
    if (!force && window->geometry().topLeft() == kept)
        return;
    const cPreferences &prefs = gPreferences::gPref();
    if (prefs.WindowDrop && !prefs.WindowDropNew && window->isVisible()) {
        detail::queueSlide(window, QRect(at, window->size()));
    } else {
        window->setGeometry(QRect(at, window->size()));
        window->DoSavePos();
    }
    zOrovShowOrNot(window);
    if (placement().touchHook)
        placement().touchHook(window);
}

// A record without a window takes the place its note keeps for the frame placed into its stored
// coordinates (left and top; the rest of the text as it was).
void setStoredPos(cNote &note, const std::array<int, 4> &stored, const QRect &placed)
{
    const QPoint at = zOrovKeptPlace(placed);
    if (QPoint(stored[0], stored[1]) == at)
        return;
    const qsizetype first = note.Coordinates.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : note.Coordinates.indexOf(QLatin1Char(','), first + 1);
    const QString rest =
        second >= 0 ? note.Coordinates.mid(second) : QStringLiteral(",%1,%2").arg(stored[2]).arg(stored[3]);
    note.Coordinates = QStringLiteral("%1,%2").arg(at.x()).arg(at.y()) + rest;
    note.Save();
}

// A note whose record says "not placed yet" (left or top "0") waits above the screen for its
// drop-down or the next pass.
bool waitingToBePlaced(const cNote &note)
{
    const QStringList fields = note.Coordinates.split(QLatin1Char(','));
    return fields.value(0) == QLatin1String("0") || fields.value(1) == QLatin1String("0");
}

// Two servers number their notes alike: a note's window is known by origin and identifier.
QString windowKey(const cNote &note)
{
    return QString(note.Origin + QLatin1Char(':') + note.ID).toCaseFolded();
}

// What a placement pass works with, from step to step (runPass).
struct Pass
{
    // What a category stands for, looked up once per category text: its layer as the layer
    // table spells it, and that layer's area.
    struct Layer
    {
        QString name;
        QString folded; // with its comma, letter case folded (the sort key's first part)
        cLayerPlacer::Area area;
        cLayerPlacer::Area shownIn; // the area moved into the room the screens leave it
        bool moved = false;         // its screen went away
    };
    // What the pass does to each note, worked out first: the spots of the notes that stand where
    // they are to stand are all known before a note the screens moved looks for a free one.
    struct Step
    {
        cNote *note = nullptr;
        NoteWindowBase *window = nullptr;
        std::array<int, 4> stored{};
        QSize size;
        QPoint shown;        // where the note stands
        bool placed = false; // its layer placed it: where it stands is its place
        bool fitted = false; // the screens moved it from the place it would take
    };

    Pass(QList<std::shared_ptr<cNote>> notes, bool onlyRecords)
        : recordsOnly(onlyRecords), records(std::move(notes))
    {}
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

    // A record whose window is not open yet (all of them before the first window, or notes whose
    // windows open a part at a time) takes its place in its stored coordinates, where its window
    // then opens.
    bool windowless(const cNote &note) const { return recordsOnly || !withWindow.contains(windowKey(note)); }
    // The stored size, not the window's current one.
    QSize sizeAt(int j, const std::array<int, 4> &stored) const
    {
        return j < openingOf.size() && openingOf.at(j) >= 0 ? opening.at(openingOf.at(j))
                                                            : QSize(stored[2], stored[3]);
    }
    const Layer &layerOf(const cLayerPlacer::SortKey &key) const { return *byLayer.value(key.layerFolded); }

    const bool recordsOnly;
    const QList<std::shared_ptr<cNote>> records;
    QHash<QString, NoteWindowBase *> windows;
    QSet<QString> withWindow; // also those that keep their place
    ScreenFit fit = ScreenFit::current();
    ScreenUse use{fit};
    bool anyMoved = false;
    QHash<QString, std::shared_ptr<const Layer>> byLayer; // folded layer name -> layer
    QList<cLayerPlacer::SortKey> keys;
    QList<QSize> opening;
    QList<qsizetype> openingOf; // by sort position: the index into opening, -1 for none
    std::vector<int> order;     // the sort positions in the order the pass places them
    std::vector<Step> steps;
    std::map<QString, LayerEnd> ends;
    QSet<QPoint> freeSpots; // the spots of the notes that keep their own place
    int drawn = 0;
};

// The windows by origin and note identifier (letter case ignored); a window whose options dialog is open
// keeps its place, so the next window of that note, if any, answers.
void findWindows(Pass &pass)
{
    if (pass.recordsOnly)
        return;
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> list = zOrovWindows();
    pass.windows.reserve(list.size());
    pass.withWindow.reserve(list.size());
    // Walked from the end, so the first window of a note in list order is the one kept.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        const QPointer<NoteWindowBase> &window = *it;
        if (!window || !window->Note)
            continue;
        pass.withWindow.insert(windowKey(*window->Note));
        if (!window->optionsOpened())
            pass.windows.insert(windowKey(*window->Note), window.data());
    }
}

// Each record's sort key, by its category's layer, and the keys sorted.
void sortRecords(Pass &pass)
{
    QHash<QString, std::shared_ptr<const Pass::Layer>> byCategory; // category as written -> layer
    pass.keys.reserve(pass.records.size());
    for (int index = 0; index < pass.records.size(); ++index) {
        const cNote &note = *pass.records.at(index);
        auto found = byCategory.constFind(note.Category);
        if (found == byCategory.constEnd()) {
            const detail::LayerOf of = detail::layerOf(note.Category);
            auto layer = pass.byLayer.value(of.folded);
            if (!layer) {
                const cLayerPlacer::Area area = cLayerPlacer::Area::fromRow(of.row);
                const bool moved = pass.use.offEveryScreen(area.rect());
                pass.anyMoved = pass.anyMoved || moved;
                layer = std::make_shared<const Pass::Layer>(
                    Pass::Layer{of.name, of.folded, area, area.within(pass.fit.area(area.rect())), moved});
                pass.byLayer.insert(of.folded, layer);
            }
            found = byCategory.insert(note.Category, layer);
        }
        const Pass::Layer &layer = *found.value();
        pass.keys << cLayerPlacer::makeKey(layer.name, layer.area.sort, note, index, layer.folded);
    }
    std::stable_sort(pass.keys.begin(), pass.keys.end(), cLayerPlacer::keyLess);
}

// A record whose window is not open yet goes by the size its window will take, which the
// window then stores: a record from another machine, font or version would otherwise be placed
// by a size its window does not keep, and the window moved once it shows.
void measureOpening(Pass &pass)
{
    if (!detail::sizeRule())
        return;
    QList<cNote *> measured;
    pass.openingOf.reserve(pass.keys.size());
    for (const cLayerPlacer::SortKey &key : std::as_const(pass.keys)) {
        const bool placed = pass.layerOf(key).area.places() && pass.windowless(*pass.records.at(key.index));
        pass.openingOf << (placed ? measured.size() : -1);
        if (placed)
            measured << pass.records.at(key.index).get();
    }
    if (!measured.isEmpty())
        pass.opening = detail::sizeRule()(measured);
    if (pass.opening.size() != measured.size() || measured.isEmpty())
        pass.openingOf.clear(); // a rule that answers otherwise is not followed
}

// The layers in sort order, those whose screen went away last: they come onto another screen
// into room the notes of the others do not use, where there is such room.
void orderLayers(Pass &pass)
{
    pass.order.resize(std::size_t(pass.keys.size()));
    std::iota(pass.order.begin(), pass.order.end(), 0);
    if (pass.anyMoved) {
        std::stable_partition(pass.order.begin(), pass.order.end(),
                              [&pass](int j) { return !pass.layerOf(pass.keys.at(j)).moved; });
    }
}

// The area a layer's notes are shown in; a layer whose screen went away looks for room for its
// largest note, its notes starting at position first of the order.
cLayerPlacer::Area shownIn(Pass &pass, const Pass::Layer &layer, std::size_t first)
{
    if (!layer.moved)
        return layer.shownIn;
    QSize largest;
    for (std::size_t i = first;
         i < pass.order.size() && pass.keys.at(pass.order[i]).layerFolded == layer.folded; ++i)
        largest = largest.expandedTo(pass.sizeAt(
            pass.order[i], coordinatesOf(pass.records.at(pass.keys.at(pass.order[i]).index)->Coordinates)));
    return layer.area.within(pass.use.freeArea(layer.area.rect(), largest));
}

// The spots of the notes that stand on another's spot, or that the screens moved, made free. The
// places the layers give come first, whatever the windows' places before the pass: a note that
// keeps its own place (a free layer's, a random layer's inside its area) gives way where a placed
// note stands on its spot, and shows beside it (its record keeps its place). Such notes that stand
// on one another's spot stay as their user left them.
void dodgeSteps(Pass &pass)
{
    const auto frame = [](const Pass::Step &step) {
        return QRect(step.shown, step.window && !step.placed ? step.window->size() : step.size);
    };
    for (Pass::Step &step : pass.steps) {
        if (step.placed && step.fitted)
            step.shown = pass.fit.dodge(frame(step));
    }
    for (Pass::Step &step : pass.steps) {
        if (!step.placed && !step.fitted && pass.fit.taken(step.shown))
            step.fitted = true; // a placed note stands there
    }
    for (const Pass::Step &step : pass.steps) {
        if (!step.placed && !step.fitted) {
            pass.fit.take(step.shown);
            pass.freeSpots.insert(step.shown);
        }
    }
    for (Pass::Step &step : pass.steps) {
        if (!step.placed && step.fitted)
            step.shown = pass.fit.dodge(frame(step));
    }
}

// One note's place in its layer, the one rule of a pass and of a note placed on its own: the place
// the layer's placer gives it, shown inside the screens, and fitted when it has to look for a free
// spot (the screens moved it, or a placed note stands there). A note the layer leaves where it is
// gets no place.
struct LayerPlace
{
    std::optional<QPoint> at; // the placer's answer: its place, or the note's own that it keeps
    bool placed = false;      // the layer gave it the place
    QPoint shown;
    bool fitted = false;
};

LayerPlace placeInLayer(cLayerPlacer &placer, const ScreenFit &fit, const QSize &size, const QPoint &current)
{
    LayerPlace place;
    place.at = placer.place(size.width(), size.height(), current);
    if (place.at && !placer.keptLast()) {
        place.placed = true;
        place.shown = fit.inside(QRect(*place.at, size));
        // A layer that filled its area over and over again comes back to where its first notes
        // stand: those that would stand on another note's spot look for a free one too.
        place.fitted = place.shown != *place.at || fit.taken(place.shown);
    }
    return place;
}

// Each note's place, layer by layer, and where each layer ended; the notes that are not moved
// get no step.
void planSteps(Pass &pass, QRandomGenerator &random)
{
    std::optional<cLayerPlacer> placer;
    QString currentLayer;
    int layerCount = 0;
    int layerLast = 0;
    const auto endLayer = [&] {
        if (!placer)
            return;
        pass.drawn += placer->drawn();
        const Pass::Layer &layer = *pass.byLayer.value(currentLayer);
        pass.ends.insert_or_assign(currentLayer, LayerEnd{gLayers::gLayersParam(layer.name), layer.area,
                                                          *placer, pass.keys.at(layerLast), layerCount});
        layerCount = 0;
    };
    pass.steps.reserve(std::size_t(pass.keys.size()));
    pass.fit.reserveSpots(pass.keys.size());
    for (std::size_t i = 0; i < pass.order.size(); ++i) {
        const int j = pass.order[i];
        const cLayerPlacer::SortKey &key = pass.keys.at(j);
        cNote &note = *pass.records.at(key.index);
        note.DisplaySortID = j;
        if (!placer || key.layerFolded != currentLayer) {
            endLayer();
            currentLayer = key.layerFolded;
            const Pass::Layer &layer = *pass.byLayer.value(currentLayer);
            placer.emplace(layer.area, shownIn(pass, layer, i), &random);
        }
        ++layerCount;
        layerLast = j;
        Pass::Step step;
        step.note = &note;
        step.window = pass.windows.value(windowKey(note));
        step.stored = coordinatesOf(note.Coordinates);
        const QPoint current = step.window ? step.window->ownPlace() : QPoint(step.stored[0], step.stored[1]);
        step.size = pass.sizeAt(j, step.stored);
        const LayerPlace place = placeInLayer(*placer, pass.fit, step.size, current);
        if (place.placed) {
            step.placed = true;
            step.shown = place.shown;
            step.fitted = place.fitted;
        } else if (step.window && !waitingToBePlaced(note)) {
            // A note that keeps its own place shows inside the screens all the same.
            step.shown = pass.fit.inside(QRect(current, step.window->size()));
            step.fitted = step.shown != current;
        } else {
            if (pass.anyMoved && !waitingToBePlaced(note))
                pass.use.use(QRect(current, step.size));
            continue; // nothing of it is moved
        }
        if (pass.anyMoved)
            pass.use.use(QRect(step.shown, step.window && !step.placed ? step.window->size() : step.size));
        if (step.placed && !step.fitted)
            pass.fit.take(step.shown);
        pass.steps.push_back(step);
    }
    endLayer();
    dodgeSteps(pass);
}

// The windows and records moved to what the steps say.
void applySteps(const Pass &pass, bool force)
{
    for (const Pass::Step &step : pass.steps) {
        if (step.placed && step.window) {
            zOrovSetWindowPos(step.window, step.shown, force, pass.fit);
        } else if (step.placed && pass.windowless(*step.note)) {
            setStoredPos(*step.note, step.stored, QRect(step.shown, step.size));
        } else if (step.window && step.window->pos() != step.shown) {
            // Not the user's move: the record keeps the note's own place.
            step.window->showFitted(step.shown, step.window->ownPlace());
            if (placement().touchHook)
                placement().touchHook(step.window);
        } else if (step.window && !step.fitted) {
            step.window->forgetKeptPlace(); // back at its own place
        }
    }
}

// recordsOnly: no window is open yet; the records take their places.
void runPass(bool force, bool recordsOnly = false)
{
    zOrovSlidesFinish();
    KnownPass &known = placement().known;
    known.valid = false;
    known.layers.clear();
    known.freeSpots.clear();
    cNotes *notes = iNotes();
    if (!notes)
        return;
    NoteLock::Walk busy(notes->BusyArray);
    Pass pass(notes->NoteArray, recordsOnly);
    findWindows(pass);
    sortRecords(pass);
    measureOpening(pass);

    QRandomGenerator random(placement().seed ? *placement().seed : QRandomGenerator::global()->generate());
    std::vector<detail::Slide> slides;
    detail::passSlides() = &slides;
    const auto queued = qScopeGuard([&slides] {
        detail::passSlides() = nullptr;
        detail::queuePassSlides(std::move(slides));
    });
    orderLayers(pass);
    planSteps(pass, random);
    applySteps(pass, force);
    // A pass that gave random places may give others next time (a note larger than its area); and
    // before the windows open, their opening stores what they take.
    if (recordsOnly || pass.drawn > 0)
        return;
    known.valid = true;
    known.store = notes;
    known.fit = std::move(pass.fit);
    known.changes = cNote::changeCount();
    known.layers = std::move(pass.ends);
    known.freeSpots = std::move(pass.freeSpots);
}

} // namespace

// ---- batches ----

PlacementBatch::PlacementBatch()
{
    ++placement().batchDepth;
}

PlacementBatch::~PlacementBatch()
{
    Placement &p = placement();
    if (--p.batchDepth > 0 || !p.pending)
        return;
    const bool force = p.pendingForce;
    const bool save = p.pendingSave;
    p.pending = p.pendingForce = p.pendingSave = false;
    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/PlacementBatch"), [force, save] {
        runPass(force);
        if (save)
            zOrovSave();
    });
}

// ---- passes ----

bool detail::placementKnown()
{
    const Placement &p = placement();
    return p.known.valid && p.known.store == iNotes() && p.known.changes == cNote::changeCount() &&
           p.batchDepth == 0 && !detail::passSlides();
}

void detail::placementForget()
{
    placement().known.valid = false;
}

void detail::placementTakeChanges()
{
    KnownPass &known = placement().known;
    if (known.valid)
        known.changes = cNote::changeCount();
}

detail::LayerOf detail::layerOf(const QString &category)
{
    const QString asked = CategoriesGlobals::CategoriesGetLayer(category);
    const int at = gLayers::gLayersRow(asked);
    LayerOf layer;
    layer.name = at >= 0 ? gLayers::Layers().LayersDesc.at(at) : asked;
    layer.folded = QString(layer.name + QLatin1Char(',')).toCaseFolded();
    layer.row = gLayers::gLayersParam(layer.name);
    return layer;
}

bool detail::placeNewLast(cNote &note)
{
    cNotes *notes = iNotes();
    if (!notes || notes->NoteArray.isEmpty() || notes->NoteArray.last().get() != &note)
        return false;
    return placeNew(note, int(notes->NoteArray.size()) - 1, std::nullopt, true);
}

bool detail::placeNew(cNote &note, int index, const std::optional<QSize> &opening, bool renumberLater)
{
    KnownPass &known = placement().known;
    cNotes *notes = iNotes();
    if (!known.valid || !notes || index < 0 || index >= notes->NoteArray.size() ||
        notes->NoteArray.at(index).get() != &note)
        return false;
    // The screens changed since the pass: its layers' areas were fitted to others.
    ScreenFit &fit = known.fit;
    if (ScreenFit::current().screens() != fit.screens()) {
        known.valid = false;
        return false;
    }
    const detail::LayerOf of = detail::layerOf(note.Category);
    const QString &name = of.name;
    const QString &folded = of.folded;
    const QString &row = of.row;
    // The pass keeps each layer's area with its row: a layer whose row stands is not read again.
    auto end = known.layers.find(folded);
    const bool sameRow = end != known.layers.end() && end->second.row == row;
    const cLayerPlacer::Area area = sameRow ? end->second.area : cLayerPlacer::Area::fromRow(row);
    const cLayerPlacer::SortKey key = cLayerPlacer::makeKey(name, area.sort, note, index, folded);

    if (end == known.layers.end()) {
        const cLayerPlacer placer(area, area.within(fit.area(area.rect())), nullptr);
        end = known.layers.emplace(folded, LayerEnd{row, area, placer, key, 0}).first;
    } else if (!sameRow || !cLayerPlacer::keyLess(end->second.last, key)) {
        known.valid = false; // the layer changed, or the note goes between others: they move on
        return false;
    }
    LayerEnd &layer = end->second;

    // Its number in the pass's order; the notes of the layers after it move up by one.
    int number = 0;
    bool later = false;
    for (auto it = known.layers.cbegin(); it != known.layers.cend(); ++it) {
        if (it->first < folded)
            number += it->second.count;
        else if (it->first != folded)
            later = later || it->second.count > 0;
    }
    number += layer.count;
    if (later && !renumberLater) {
        known.valid = false; // the notes of the later layers move up: a pass numbers them
        return false;
    }
    if (later) {
        NoteLock::Walk busy(notes->BusyArray);
        for (const std::shared_ptr<cNote> &record : std::as_const(notes->NoteArray)) {
            if (record->DisplaySortID >= number && record.get() != &note)
                ++record->DisplaySortID;
        }
    }
    note.DisplaySortID = number;

    const std::array<int, 4> stored = coordinatesOf(note.Coordinates);
    QSize size(stored[2], stored[3]);
    if (opening && area.places()) {
        size = *opening;
    } else if (detail::sizeRule() && area.places()) {
        const QList<QSize> measured = detail::sizeRule()({&note});
        if (measured.size() == 1)
            size = measured.first();
    }
    // A seeded generator (tests) draws the same places every time; otherwise the shared one does.
    std::optional<QRandomGenerator> seeded;
    if (placement().seed)
        seeded.emplace(*placement().seed);
    const int drawnBefore = layer.placer.drawn();
    cLayerPlacer placer = layer.placer;
    placer.setRandom(seeded ? &*seeded : QRandomGenerator::global());
    const LayerPlace place = placeInLayer(placer, fit, size, QPoint(stored[0], stored[1]));
    placer.setRandom(nullptr);
    if (place.placed && place.fitted && known.freeSpots.contains(place.shown)) {
        // A note that keeps its own place stands on the spot: the layer's note takes it and that
        // note shows beside it, which a pass does.
        known.valid = false;
        return false;
    }
    const std::optional<QPoint> &at = place.at;
    // A fitted place is moved off the spots the others take as the pass's last step moves it (the
    // note is the last of its layer): the pass's record of taken spots answers where the next free
    // one is, so a full layer costs no pass.
    std::optional<QPoint> spot = at;
    if (place.placed && place.fitted)
        spot = fit.dodge(QRect(place.shown, size));
    else if (place.placed)
        fit.take(place.shown);
    layer.placer = placer;
    layer.last = key;
    ++layer.count;
    if (spot)
        setStoredPos(note, stored, QRect(*spot, size));
    // A note too large for its random area draws a new place at every pass.
    if (at && layer.placer.drawn() > drawnBefore && !area.holds(*at, size.width(), size.height()))
        known.valid = false;
    return true;
}

void zOrovPosition(bool force)
{
    Placement &p = placement();
    if (p.batchDepth > 0) {
        p.pending = true;
        p.pendingForce = p.pendingForce || force;
        return;
    }
    runPass(force);
}

void zOrovReposition()
{
    Placement &p = placement();
    if (p.batchDepth > 0) {
        p.pending = true;
        p.pendingForce = true;
        p.pendingSave = true;
        return;
    }
    runPass(true);
    zOrovSave();
}

void zOrovPlaceRecords()
{
    // Also with smooth movements: no window is shown yet, so no slide could be seen, and each slide
    // of a mapped window costs the window system a round over every window it overlaps.
    runPass(false, true);
}

QPoint zOrovKeptPlace(const QRect &frame)
{
    return keptOn(frame, Screens::geometry(Screens::screenAt(frame.center())));
}

void zOrovShowOrNot(NoteWindowBase *window)
{
    if (window)
        window->setVisible(zOrovPassesFilter(*window, gPreferences::gPref().NoteShow));
}

void zOrovSetPlacementSeed(std::optional<quint32> seed)
{
    placement().seed = seed;
}

void zOrovSetPlacementHook(std::function<void(NoteWindowBase *)> hook)
{
    placement().touchHook = std::move(hook);
}

// ---- screens ----

void zOrovScreensChanged()
{
    if (ScreenFit::current().none())
        return; // between a screen going and the next one coming: nothing to fit to
    // A note sized for a room of another height is sized again: a shorter screen would cut it off,
    // a taller one shows more of a long text.
    const int room = ScreenFit::current().room(0).height();
    const QList<QPointer<NoteWindowBase>> list = zOrovWindows();
    for (const QPointer<NoteWindowBase> &window : list) {
        if (window && window->Note && !window->sizedForRoom(room))
            window->DoRedraw();
    }
    // Every layer lined up again in the room the screens leave it, and every note kept on them.
    zOrovPosition(false);
}

void zOrovWatchScreens()
{
    Placement &p = placement();
    if (p.screensWatched)
        return;
    p.screensWatched = true;
    // A change of the screens comes as several signals (geometry, available area, a screen gone
    // and another come): one pass once they are in.
    QObject::connect(Screens::Watcher::instance(), &Screens::Watcher::changed, qApp, [] {
        Placement &state = placement();
        if (state.screensPending)
            return;
        state.screensPending = true;
        QTimer::singleShot(0, qApp, [] {
            placement().screensPending = false;
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/E/ScreensChanged"), [] { zOrovScreensChanged(); });
        });
    });
}

void zOrovSort()
{
    zOrovDimOverlayOff(false);
    zOrovSave();
    zOrovPosition(false);
}

void zOrovSortSoon()
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/SortSoon"), [] { zOrovSort(); });
    });
}

} // namespace zOrovGlobals

// Placement: every note window stands in the area of its category's layer, in rows or columns,
// diagonally, at random or where its user left it. One pass sorts all notes by layer and sort key,
// numbers them, and moves the windows; slides play one after another from a queue.
#include "notes/zOrovGlobals.h"
#include "notes/zOrovGlobals_detail.h"

#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "notes/CategoriesGlobals.h"
#include "notes/NoteWindowBase.h"
#include "notes/cLayerPlacer.h"
#include "notes/cNote.h"
#include "notes/cNotes.h"
#include "notes/gLayers.h"
#include "platform/Screens.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

namespace zOrovGlobals {
namespace {

struct Slide
{
    QPointer<NoteWindowBase> window;
    QRect target;
};

struct Placement
{
    int batchDepth = 0;
    bool pending = false;
    bool pendingForce = false;
    bool pendingSave = false;
    std::deque<Slide> slides;
    std::optional<Slide> running;
    quint64 slideGeneration = 0;
    std::optional<quint32> seed;
    std::function<void(NoteWindowBase *)> touchHook;
    QList<QRect> knownScreens;
    bool screensWatched = false;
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

void stopSlideOf(NoteWindowBase *window)
{
    // gWindow::SmoothMovement animates the geometry; stopping it never runs its end callback.
    const QList<QPropertyAnimation *> animations =
        window->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPropertyAnimation *animation : animations) {
        if (animation->targetObject() == window && animation->propertyName() == "geometry") {
            animation->setObjectName(QString());
            animation->stop();
            animation->deleteLater();
        }
    }
}

void playNextSlide()
{
    Placement &p = placement();
    if (p.running)
        return;
    while (!p.slides.empty()) {
        Slide slide = p.slides.front();
        p.slides.pop_front();
        if (!slide.window)
            continue;
        p.running = slide;
        const quint64 generation = ++p.slideGeneration;
        QPointer<NoteWindowBase> window = slide.window;
        gWindow::SmoothMovement(window, slide.target.x(), slide.target.y(), slide.target.width(),
                                slide.target.height(), [window, generation] {
                                    Placement &state = placement();
                                    if (state.slideGeneration != generation)
                                        return; // completed at once meanwhile
                                    state.running.reset();
                                    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Slide"), [&] {
                                        if (window)
                                            window->DoSavePos();
                                    });
                                    QTimer::singleShot(0, qApp, [] { playNextSlide(); });
                                });
        return;
    }
}

// A window that closes while slides are pending first lets them all finish where they end.
class SlideCloseWatch final : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && zOrovSlidesPending())
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/E/SlideClose"), [] { zOrovSlidesFinish(); });
        return QObject::eventFilter(watched, event);
    }
};

void queueSlide(NoteWindowBase *window, const QRect &target)
{
    static SlideCloseWatch *watch = new SlideCloseWatch; // lives as long as the program
    window->removeEventFilter(watch);
    window->installEventFilter(watch);
    placement().slides.push_back(Slide{window, target});
    playNextSlide();
}

// Moves (or queues the slide of) one window and refreshes what it stores and shows.
void setWindowPos(NoteWindowBase *window, const QPoint &at, bool force)
{
    // A note above the menu-bar strip's edge stays where it keeps itself.
    if (!force && window->geometry().topLeft() == zOrovKeptPlace(QRect(at, window->size())))
        return;
    const cPreferences &prefs = gPreferences::gPref();
    if (prefs.WindowDrop && !prefs.WindowDropNew && window->isVisible()) {
        queueSlide(window, QRect(at, window->size()));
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
    const QString rest = second >= 0 ? note.Coordinates.mid(second)
                                     : QStringLiteral(",%1,%2").arg(stored[2]).arg(stored[3]);
    note.Coordinates = QStringLiteral("%1,%2").arg(at.x()).arg(at.y()) + rest;
    note.Save();
}

// recordsOnly: no window is open yet; the records take their places.
void runPass(bool force, bool recordsOnly = false)
{
    zOrovSlidesFinish();
    cNotes *notes = iNotes();
    if (!notes)
        return;
    NoteLock::Walk busy(notes->BusyArray);
    const QList<std::shared_ptr<cNote>> records = notes->NoteArray;

    // The windows by note identifier (letter case ignored); a window whose options dialog is open
    // keeps its place, so the next window of that note, if any, answers.
    QHash<QString, NoteWindowBase *> windows;
    if (!recordsOnly) {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        const QList<QPointer<NoteWindowBase>> list = zOrovWindows();
        windows.reserve(list.size());
        // Walked from the end, so the first window of a note in list order is the one kept.
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            const QPointer<NoteWindowBase> &window = *it;
            if (window && window->Note && !window->optionsOpened())
                windows.insert(window->Note->ID.toCaseFolded(), window.data());
        }
    }

    // What a category stands for, looked up once per category text: its layer as the layer
    // table spells it, and that layer's area.
    struct Layer
    {
        QString name;
        QString folded; // with its comma, letter case folded (the sort key's first part)
        cLayerPlacer::Area area;
    };
    QHash<QString, std::shared_ptr<const Layer>> byLayer;    // folded layer name -> layer
    QHash<QString, std::shared_ptr<const Layer>> byCategory; // category as written -> layer
    QList<cLayerPlacer::SortKey> keys;
    QList<const Layer *> layerOfKey;
    keys.reserve(records.size());
    for (int index = 0; index < records.size(); ++index) {
        const cNote &note = *records.at(index);
        auto known = byCategory.constFind(note.Category);
        if (known == byCategory.constEnd()) {
            const QString asked = CategoriesGlobals::CategoriesGetLayer(note.Category);
            const int row = gLayers::gLayersRow(asked);
            const QString name = row >= 0 ? gLayers::Layers().LayersDesc.at(row) : asked;
            const QString folded = QString(name + QLatin1Char(',')).toCaseFolded();
            auto layer = byLayer.value(folded);
            if (!layer) {
                layer = std::make_shared<const Layer>(
                    Layer{name, folded, cLayerPlacer::Area::fromRow(gLayers::gLayersParam(name))});
                byLayer.insert(folded, layer);
            }
            known = byCategory.insert(note.Category, layer);
        }
        const Layer &layer = *known.value();
        keys << cLayerPlacer::makeKey(layer.name, layer.area.sort, note, index, layer.folded);
    }
    std::stable_sort(keys.begin(), keys.end(), cLayerPlacer::keyLess);

    // A record whose window is not open yet goes by the size its window will take, which the
    // window then stores: a record from another machine, font or version would otherwise be placed
    // by a size its window does not keep, and the window moved once it shows.
    QList<QSize> opening;
    QList<qsizetype> openingOf; // by sort position: the index into opening, -1 for none
    if (recordsOnly && detail::sizeRule()) {
        QList<cNote *> measured;
        openingOf.reserve(keys.size());
        for (const cLayerPlacer::SortKey &key : keys) {
            const bool placed = byLayer.value(key.layerFolded)->area.places();
            openingOf << (placed ? measured.size() : -1);
            if (placed)
                measured << records.at(key.index).get();
        }
        opening = detail::sizeRule()(measured);
        if (opening.size() != measured.size())
            openingOf.clear(); // a rule that answers otherwise is not followed
    }

    QRandomGenerator random(placement().seed ? *placement().seed : QRandomGenerator::global()->generate());
    std::optional<cLayerPlacer> placer;
    QString currentLayer;
    for (int j = 0; j < keys.size(); ++j) {
        const cLayerPlacer::SortKey &key = keys.at(j);
        cNote &note = *records.at(key.index);
        note.DisplaySortID = j;
        if (!placer || key.layerFolded != currentLayer) {
            currentLayer = key.layerFolded;
            placer.emplace(byLayer.value(currentLayer)->area, &random);
        }
        NoteWindowBase *window = windows.value(note.ID.toCaseFolded());
        const std::array<int, 4> stored = coordinatesOf(note.Coordinates);
        const QPoint current = window ? window->geometry().topLeft() : QPoint(stored[0], stored[1]);
        // The stored size, not the window's current one.
        const QSize size = j < openingOf.size() && openingOf.at(j) >= 0 ? opening.at(openingOf.at(j))
                                                                        : QSize(stored[2], stored[3]);
        const std::optional<QPoint> at = placer->place(size.width(), size.height(), current);
        if (at && window)
            setWindowPos(window, *at, force);
        else if (at && recordsOnly)
            setStoredPos(note, stored, QRect(*at, size));
    }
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

bool PlacementBatch::active()
{
    return placement().batchDepth > 0;
}

// ---- passes ----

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
    const cPreferences &prefs = gPreferences::gPref();
    if (prefs.WindowDrop && !prefs.WindowDropNew)
        return;
    runPass(false, true);
}

QPoint zOrovKeptPlace(const QRect &frame)
{
    const QRect screen = Screens::geometry(Screens::screenAt(frame.center()));
    return {std::max(frame.left(), screen.left()), std::max(frame.top(), screen.top() + 22)};
}

void zOrovShowOrNot(NoteWindowBase *window)
{
    if (window)
        window->setVisible(zOrovPassesFilter(*window, gPreferences::gPref().NoteShow));
}

void zOrovDropDown(NoteWindowBase *window)
{
    if (window)
        queueSlide(window, QRect(window->x(), 60, window->width(), window->height()));
}

void zOrovSlidesFinish()
{
    Placement &p = placement();
    ++p.slideGeneration; // callbacks of slides under way no longer count
    std::deque<Slide> pending;
    if (p.running)
        pending.push_back(*p.running);
    p.running.reset();
    for (const Slide &slide : p.slides)
        pending.push_back(slide);
    p.slides.clear();
    for (const Slide &slide : pending) {
        if (!slide.window)
            continue;
        stopSlideOf(slide.window);
        slide.window->setGeometry(slide.target);
        slide.window->DoSavePos();
    }
}

bool zOrovSlidesPending()
{
    return placement().running.has_value() || !placement().slides.empty();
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
    Placement &p = placement();
    const QList<QRect> before = p.knownScreens;
    p.knownScreens.clear();
    for (int i = 0; i < Screens::count(); ++i)
        p.knownScreens << Screens::geometry(i);
    const QRect area = Screens::available(0);
    bool moved = false;
    const QList<QPointer<NoteWindowBase>> list = zOrovWindows();
    for (const QPointer<NoteWindowBase> &window : list) {
        if (!window || Screens::meetsAnyScreen(window->geometry()))
            continue;
        // Keep the note's place on its screen where that fits on the main one, else its corner.
        QPoint offset(20, 20);
        for (const QRect &screen : before) {
            if (screen.contains(window->geometry().center())) {
                offset = window->geometry().topLeft() - screen.topLeft();
                break;
            }
        }
        QRect target(area.topLeft() + offset, window->size());
        if (!area.contains(target))
            target.moveTopLeft(area.topLeft() + QPoint(20, 20));
        window->setGeometry(target);
        window->DoSavePos();
        moved = true;
    }
    if (moved)
        zOrovPosition(false);
}

void zOrovWatchScreens()
{
    Placement &p = placement();
    p.knownScreens.clear();
    for (int i = 0; i < Screens::count(); ++i)
        p.knownScreens << Screens::geometry(i);
    if (p.screensWatched)
        return;
    p.screensWatched = true;
    QObject::connect(Screens::Watcher::instance(), &Screens::Watcher::changed, qApp, [] {
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/E/ScreensChanged"), [] { zOrovScreensChanged(); });
    });
}

} // namespace zOrovGlobals

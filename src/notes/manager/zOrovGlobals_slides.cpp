// The slides of note windows to their places: one after another from a queue, and the windows of a
// pass that moves many together, in a few steps of their own.
#include "notes/manager/zOrovGlobals.h"
#include "notes/manager/zOrovGlobals_p.h"

#include "common/gWindow.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace zOrovGlobals {
namespace {

using detail::Slide;

// A pass that moves more windows than this slides them together: one after another, a thousand
// notes took minutes, and every step of each slide made the window system go over every window
// the moving one overlaps.
constexpr std::size_t kSlidesInTurn = 4;
// A slide together takes at most this many steps, and fewer the more windows it moves, so it
// costs the window system at most about this many window moves, or one per window.
constexpr int kGroupSteps = 8;
constexpr std::size_t kGroupMoves = 2000;
constexpr int kGroupStepMs = 30;

// Windows that slide together from where they stand to their targets.
struct Group
{
    std::vector<Slide> slides;
    std::vector<QRect> from;
    int steps = 1;
    int step = 0;
};

struct SlideState
{
    std::deque<std::vector<Slide>> slides; // each entry slides together; most hold one window
    std::optional<Slide> running;
    std::optional<Group> runningGroup;
    std::vector<Slide> *collecting = nullptr; // the slides of the pass under way
    quint64 slideGeneration = 0;
};

SlideState &slideState()
{
    static SlideState s;
    return s;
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

void playNextSlide();

void slideDone(const QPointer<NoteWindowBase> &window)
{
    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Slide"), [&] {
        if (window)
            window->DoSavePos();
    });
}

QRect between(const QRect &from, const QRect &to, double t)
{
    auto mix = [t](int a, int b) {
        return a + int(std::lround((b - a) * t));
    };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// One step of the windows sliding together; the last sets and stores each window's place.
void stepGroup(quint64 generation)
{
    SlideState &p = slideState();
    if (p.slideGeneration != generation || !p.runningGroup)
        return; // finished at once meanwhile
    Group &group = *p.runningGroup;
    ++group.step;
    if (group.step < group.steps) {
        const double t = 1.0 - std::pow(1.0 - double(group.step) / group.steps, 3); // eases out
        for (std::size_t i = 0; i < group.slides.size(); ++i) {
            if (const Slide &slide = group.slides[i]; slide.window)
                slide.window->setGeometry(between(group.from[i], slide.target, t));
        }
        QTimer::singleShot(kGroupStepMs, qApp, [generation] { stepGroup(generation); });
        return;
    }
    const std::vector<Slide> slides = std::move(group.slides);
    p.runningGroup.reset();
    for (const Slide &slide : slides) {
        if (!slide.window)
            continue;
        slide.window->setGeometry(slide.target);
        slideDone(slide.window);
    }
    QTimer::singleShot(0, qApp, [] { playNextSlide(); });
}

void playNextSlide()
{
    SlideState &p = slideState();
    if (p.running || p.runningGroup)
        return;
    while (!p.slides.empty()) {
        std::vector<Slide> entry = std::move(p.slides.front());
        p.slides.pop_front();
        std::erase_if(entry, [](const Slide &slide) { return !slide.window; });
        if (entry.empty())
            continue;
        const quint64 generation = ++p.slideGeneration;
        if (entry.size() > 1) {
            Group group;
            group.from.reserve(entry.size());
            for (const Slide &slide : entry)
                group.from.push_back(slide.window->geometry());
            group.steps = gWindow::SmoothMovementEnabled()
                              ? int(std::clamp<std::size_t>(kGroupMoves / entry.size(), 1, kGroupSteps))
                              : 1;
            group.slides = std::move(entry);
            p.runningGroup = std::move(group);
            if (p.runningGroup->steps == 1)
                stepGroup(generation);
            else
                QTimer::singleShot(kGroupStepMs, qApp, [generation] { stepGroup(generation); });
            return;
        }
        const Slide slide = entry.front();
        p.running = slide;
        QPointer<NoteWindowBase> window = slide.window;
        gWindow::SmoothMovement(window, slide.target.x(), slide.target.y(), slide.target.width(),
                                slide.target.height(), [window, generation] {
                                    SlideState &state = slideState();
                                    if (state.slideGeneration != generation)
                                        return; // completed at once meanwhile
                                    state.running.reset();
                                    slideDone(window);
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

void watchClose(NoteWindowBase *window)
{
    static SlideCloseWatch *watch = new SlideCloseWatch; // lives as long as the program
    window->removeEventFilter(watch);
    window->installEventFilter(watch);
}

} // namespace

std::vector<Slide> *&detail::passSlides()
{
    return slideState().collecting;
}

void detail::queueSlide(NoteWindowBase *window, const QRect &target)
{
    watchClose(window);
    if (std::vector<Slide> *pass = detail::passSlides()) {
        pass->push_back(Slide{window, target});
        return;
    }
    slideState().slides.push_back({Slide{window, target}});
    playNextSlide();
}

void detail::queuePassSlides(std::vector<Slide> slides)
{
    SlideState &p = slideState();
    if (slides.size() <= kSlidesInTurn) {
        for (const Slide &slide : slides)
            p.slides.push_back({slide});
    } else {
        p.slides.push_back(std::move(slides));
    }
    playNextSlide();
}

void detail::dropTogether(const QList<QPointer<NoteWindowBase>> &windows)
{
    std::vector<Slide> slides;
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (window && window->isVisible() && window->y() < 1) {
            watchClose(window);
            slides.push_back(Slide{window, QRect(window->x(), 60, window->width(), window->height())});
        }
    }
    if (!slides.empty())
        detail::queuePassSlides(std::move(slides));
}

void zOrovDropDown(NoteWindowBase *window)
{
    if (window)
        detail::queueSlide(window, QRect(window->x(), 60, window->width(), window->height()));
}

void zOrovSlidesFinish()
{
    SlideState &p = slideState();
    ++p.slideGeneration; // callbacks of slides under way no longer count
    std::vector<Slide> pending;
    if (p.running)
        pending.push_back(*p.running);
    p.running.reset();
    if (p.runningGroup)
        pending.insert(pending.end(), p.runningGroup->slides.begin(), p.runningGroup->slides.end());
    p.runningGroup.reset();
    for (const std::vector<Slide> &entry : p.slides)
        pending.insert(pending.end(), entry.begin(), entry.end());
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
    const SlideState &p = slideState();
    return p.running.has_value() || p.runningGroup.has_value() || !p.slides.empty();
}

} // namespace zOrovGlobals

// Where notes stand on the screens there are.
#include "notes/manager/ScreenFit.h"

#include "notes/manager/zOrovGlobals.h"
#include "platform/Screens.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// One axis of an area: [start, end) moved into [low, high) as far as it must, or cut to it.
std::pair<int, int> fitSpan(int start, int end, int low, int high)
{
    // A span at least as long as the range is cut, not moved: [-50, 2000) in [0, 1920) gives [0,
    // 1920). One lying wholly beside the range, such as [3000, 5500), leaves nothing after the cut
    // and gets the whole range.
    if (end - start >= high - low) {
        const int from = std::max(start, low);
        const int to = std::min(end, high);
        return from < to ? std::pair{from, to} : std::pair{low, high};
    }
    // A shorter span keeps its length and only shifts: [1800, 2100) in [0, 1920) becomes [1620,
    // 1920).
    if (start < low)
        return {low, low + (end - start)};
    if (end > high)
        return {high - (end - start), high};
    return {start, end};
}

} // namespace

ScreenFit::ScreenFit(QList<Screen> screens) : m_screens(std::move(screens))
{
    m_rooms.reserve(m_screens.size());
    m_geometries.reserve(m_screens.size());
    for (const Screen &s : std::as_const(m_screens)) {
        m_geometries << s.geometry;
        QRect room = s.available.isEmpty() ? s.geometry : s.available;
        // setTop() moves only the top edge, so the room loses height and its bottom stays. Where a
        // panel already pushes the top below the strip, the strip takes nothing more.
        room.setTop(std::max(room.top(), s.geometry.top() + zOrovGlobals::kMenuStripHeight));
        m_rooms << room;
    }
}

ScreenFit ScreenFit::current()
{
    QList<Screen> screens;
    const int n = Screens::count();
    screens.reserve(n);
    for (int i = 0; i < n; ++i)
        screens << Screen{Screens::geometry(i), Screens::available(i)};
    return ScreenFit(std::move(screens));
}

QRect ScreenFit::room(int screen) const
{
    // An index out of range gives an empty rectangle, which the callers test for before they place
    // anything.
    return screen >= 0 && screen < m_rooms.size() ? m_rooms.at(screen) : QRect();
}

int ScreenFit::screenAt(const QPoint &point) const
{
    return m_geometries.size() == 1 ? 0 : Screens::nearest(m_geometries, point);
}

QRect ScreenFit::area(const QRect &stored) const
{
    if (none())
        return stored;
    const QRect r = room(screenAt(stored.center()));
    if (r.isEmpty())
        return stored;
    // The ends are left + width and top + height, since QRect::right() and bottom() lie one pixel
    // short of the exclusive end fitSpan() works with.
    const auto [left, right] =
        fitSpan(stored.left(), stored.left() + stored.width(), r.left(), r.left() + r.width());
    const auto [top, bottom] =
        fitSpan(stored.top(), stored.top() + stored.height(), r.top(), r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

QPoint ScreenFit::inside(const QRect &frame) const
{
    if (none())
        return frame.topLeft();
    const QRect r = room(screenAt(frame.center()));
    if (r.isEmpty())
        return frame.topLeft();
    return Screens::keptInside(frame, r);
}

QPoint ScreenFit::dodge(const QRect &frame)
{
    QPoint spot = inside(frame);
    if (!none() && taken(spot)) {
        const QRect r = room(screenAt(frame.center()));
        // Towards the middle of the room, so that there is space to go: a note pushed against the
        // bottom right corner goes up and left.
        const QPoint middle = r.center();
        const int dx = frame.center().x() > middle.x() ? -kDodgeStep : kDodgeStep;
        const int dy = frame.center().y() > middle.y() ? -kDodgeStep : kDodgeStep;
        const QPoint start = spot;
        // Each try is measured from the start, not from the last try: a frame right of and below
        // the middle tries (-12, -12), then (-24, -24). Where inside() alters the diagonal step,
        // the same distance is tried across only; if the spot found is taken, down or up only.
        // After kMaxDodges tries the last spot is used even if taken.
        for (int i = 1; i <= kMaxDodges && taken(spot); ++i) {
            // Along the diagonal while it stays inside, then the next diagonal beside it.
            const QPoint step = start + QPoint(dx * i, dy * i);
            const QPoint next = inside(QRect(step, frame.size()));
            spot = next == step ? next : inside(QRect(start + QPoint(dx * i, 0), frame.size()));
            if (taken(spot))
                spot = inside(QRect(start + QPoint(0, dy * i), frame.size()));
        }
    }
    // Taken even when the note did not move, so that later calls dodge it; notes handled first
    // therefore keep their places.
    take(spot);
    return spot;
}

ScreenUse::ScreenUse(const ScreenFit &fit) : m_fit(fit), m_used(std::size_t(fit.screens().size())) {}

bool ScreenUse::offEveryScreen(const QRect &stored) const
{
    const QPoint centre = stored.center();
    return !m_fit.none() &&
           std::none_of(m_fit.screens().cbegin(), m_fit.screens().cend(),
                        [&centre](const ScreenFit::Screen &s) { return s.geometry.contains(centre); });
}

void ScreenUse::use(const QRect &frame)
{
    if (m_fit.none() || frame.isEmpty())
        return;
    const int screen = m_fit.screenAt(frame.center());
    // Only the part inside the room counts, and only on the screen that holds the centre or is
    // nearest to it.
    const QRect part = frame & m_fit.room(screen);
    if (part.isEmpty())
        return;
    Used &used = m_used[std::size_t(screen)];
    used.newAcross.emplace_back(part.left(), part.left() + part.width());
    used.newDown.emplace_back(part.top(), part.top() + part.height());
}

void ScreenUse::merge(Spans &merged, Spans &added)
{
    if (added.empty())
        return;
    // Only the new spans need sorting, as the merged ones are kept in order; std::merge relies on
    // both being sorted.
    std::sort(added.begin(), added.end());
    Spans all;
    all.reserve(merged.size() + added.size());
    std::merge(merged.cbegin(), merged.cend(), added.cbegin(), added.cend(), std::back_inserter(all));
    added.clear();
    merged.clear();
    for (const auto &span : all) {
        // Spans that touch are joined too: [0, 100) and [100, 150) become [0, 150). The max keeps
        // a span that swallows the next one at its full length.
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
}

ScreenUse::Spans ScreenUse::gaps(const Spans &merged, int low, int high)
{
    Spans free;
    int from = low;
    // Needs spans sorted and apart. With [100, 300) and [500, 600) in [0, 800) the gaps are [0,
    // 100), [300, 500) and [600, 800); with no spans the whole range is one gap.
    for (const auto &[start, end] : merged) {
        if (start > from)
            free.emplace_back(from, std::min(start, high));
        from = std::max(from, end);
        if (from >= high)
            break;
    }
    if (from < high)
        free.emplace_back(from, high);
    return free;
}

// The area returned is not marked as used; only use() does that, so notes must be reported there
// before the next layer asks.
QRect ScreenUse::freeArea(const QRect &stored, const QSize &note)
{
    const QRect plain = m_fit.area(stored);
    if (m_fit.none())
        return plain;
    const int screen = m_fit.screenAt(stored.center());
    const QRect room = m_fit.room(screen);
    if (room.isEmpty())
        return plain;
    Used &used = m_used[std::size_t(screen)];
    // Merging waits until here, so use() merely appends and a run of notes costs one sort.
    merge(used.across, used.newAcross);
    merge(used.down, used.newDown);
    // The strips: columns as tall as the room between the notes' spans across, rows as wide as the
    // room between their spans down.
    std::vector<QRect> strips;
    for (const auto &[start, end] : gaps(used.across, room.left(), room.left() + room.width()))
        strips.emplace_back(start, room.top(), end - start, room.height());
    for (const auto &[start, end] : gaps(used.down, room.top(), room.top() + room.height()))
        strips.emplace_back(room.left(), start, room.width(), end - start);
    // The strip that holds the most of the area as the screen would show it.
    const QSize wanted = plain.size();
    std::optional<QRect> best;
    qint64 bestHeld = 0;
    for (const QRect &strip : strips) {
        if (strip.width() < note.width() || strip.height() < note.height())
            continue;
        // For a wanted 400 x 300, a column of 250 x 1000 holds 250 * 300 = 75000 and a row of 1900
        // x 200 holds 400 * 200 = 80000, so the row wins. On a tie the earlier strip stays,
        // columns coming before rows.
        const qint64 held =
            qint64(std::min(strip.width(), wanted.width())) * std::min(strip.height(), wanted.height());
        if (!best || held > bestHeld) {
            best = strip;
            bestHeld = held;
        }
    }
    if (!best)
        return plain;
    // Moved into the strip as little as it must be, cut to it where larger.
    return ScreenFit({ScreenFit::Screen{m_fit.screens().at(screen).geometry, *best}}).area(stored);
}

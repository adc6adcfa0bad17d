// Where notes stand on the screens there are.
#include "notes/manager/ScreenFit.h"

#include "notes/manager/zOrovGlobals.h"
#include "platform/Screens.h"

#include <algorithm>

namespace {

// One axis of an area: [start, end) moved into [low, high) as far as it must, or cut to it.
std::pair<int, int> fitSpan(int start, int end, int low, int high)
{
    if (end - start >= high - low) {
        const int from = std::max(start, low);
        const int to = std::min(end, high);
        return from < to ? std::pair{from, to} : std::pair{low, high};
    }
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
        for (int i = 1; i <= kMaxDodges && taken(spot); ++i) {
            // Along the diagonal while it stays inside, then the next diagonal beside it.
            const QPoint step = start + QPoint(dx * i, dy * i);
            const QPoint next = inside(QRect(step, frame.size()));
            spot = next == step ? next : inside(QRect(start + QPoint(dx * i, 0), frame.size()));
            if (taken(spot))
                spot = inside(QRect(start + QPoint(0, dy * i), frame.size()));
        }
    }
    take(spot);
    return spot;
}

// Where notes stand on the screens there are.
#include "notes/manager/ScreenFit.h"

#include "notes/manager/zOrovGlobals.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

qint64 distanceSquared(const QRect &rect, const QPoint &point)
{
    const qint64 dx = point.x() < rect.left()    ? rect.left() - point.x()
                      : point.x() > rect.right() ? point.x() - rect.right()
                                                 : 0;
    const qint64 dy = point.y() < rect.top()      ? rect.top() - point.y()
                      : point.y() > rect.bottom() ? point.y() - rect.bottom()
                                                  : 0;
    return dx * dx + dy * dy;
}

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

// One axis of a frame of that length at start, kept inside [low, high).
int keepSpan(int start, int length, int low, int high)
{
    return std::max(std::min(start, high - length), low);
}

} // namespace

ScreenFit::ScreenFit(QList<Screen> screens) : m_screens(std::move(screens))
{
    m_rooms.reserve(m_screens.size());
    for (const Screen &s : std::as_const(m_screens)) {
        QRect room = s.available.isEmpty() ? s.geometry : s.available;
        room.setTop(std::max(room.top(), s.geometry.top() + zOrovGlobals::kMenuStripHeight));
        m_rooms << room;
    }
}

ScreenFit ScreenFit::current()
{
    QList<Screen> screens;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens << Screen{primary->geometry(), primary->availableGeometry()};
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all) {
        if (screen != primary)
            screens << Screen{screen->geometry(), screen->availableGeometry()};
    }
    return ScreenFit(std::move(screens));
}

QRect ScreenFit::room(int screen) const
{
    return screen >= 0 && screen < m_rooms.size() ? m_rooms.at(screen) : QRect();
}

int ScreenFit::screenAt(const QPoint &point) const
{
    if (m_screens.size() == 1)
        return 0;
    int best = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < m_screens.size(); ++i) {
        const qint64 d = distanceSquared(m_screens.at(i).geometry, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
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
    return {keepSpan(frame.left(), frame.width(), r.left(), r.left() + r.width()),
            keepSpan(frame.top(), frame.height(), r.top(), r.top() + r.height())};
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

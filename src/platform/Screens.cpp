/*
 * Numbers the system's screens, finds the one that holds or lies nearest to a point, and moves
 * window frames into its free area. The screen list is read from Qt again on each call, so an
 * index holds only until a screen comes, goes or becomes primary. The Watcher merges Qt's separate
 * screen signals into one changed(), which tells when stored indexes and rectangles need another
 * look.
 */
#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace Screens {
namespace {

QList<QScreen *> ordered()
{
    QList<QScreen *> list;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        list << primary;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all) {
        if (screen != primary)
            list << screen;
    }
    return list;
}

QScreen *screenNumber(int n)
{
    const QList<QScreen *> list = ordered();
    if (list.isEmpty())
        return nullptr;
    return n >= 0 && n < list.size() ? list.at(n) : list.first();
}

// The root is left out because distances are only compared. QRect's right() is the last column
// inside: for a rectangle at 0,0 of 100x100 and the point (103, 50), dx is 103 - 99 = 4, dy is 0
// and the result 16. The squares need 64 bits, as 50000 squared no longer fits an int.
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

} // namespace

int count()
{
    return int(ordered().size());
}

QRect geometry(int n)
{
    QScreen *screen = screenNumber(n);
    return screen ? screen->geometry() : QRect();
}

QRect available(int n)
{
    QScreen *screen = screenNumber(n);
    return screen ? screen->availableGeometry() : QRect();
}

QPoint keptInside(const QRect &frame)
{
    return keptInside(frame, available(screenAt(frame.center())));
}

QPoint keptInside(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame.topLeft();
    // The far edges are applied first and the near ones last, so the top-left corner wins when
    // both cannot hold. In an area from 0 to 1000, a frame at 900 of width 300 goes to 700; one of
    // width 1200 gets -200 here and 0 below.
    int x = std::min(frame.x(), area.x() + area.width() - frame.width());
    int y = std::min(frame.y(), area.y() + area.height() - frame.height());
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    return QPoint(x, y);
}

int screenAt(const QPoint &point)
{
    QList<QRect> rects;
    for (QScreen *screen : ordered())
        rects << screen->geometry();
    return nearest(rects, point);
}

int nearest(const QList<QRect> &rects, const QPoint &point)
{
    int best = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < rects.size(); ++i) {
        const qint64 d = distanceSquared(rects.at(i), point);
        // Strictly less, so the lower index wins a tie: where mirrored screens both hold the point
        // at distance 0, the first is taken.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

bool meetsAnyScreen(const QRect &rect)
{
    const QList<QScreen *> list = ordered();
    for (QScreen *screen : list) {
        if (screen->geometry().intersects(rect))
            return true;
    }
    return false;
}

Watcher *Watcher::instance()
{
    static Watcher *watcher = nullptr;
    if (!watcher)
        watcher = new Watcher;
    return watcher;
}

Watcher::Watcher() : QObject(QCoreApplication::instance())
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        emit changed();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { emit changed(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { emit changed(); });
    // Screens already present send no screenAdded, so they are hooked up here.
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all)
        watch(screen);
}

void Watcher::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { emit changed(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { emit changed(); });
}

} // namespace Screens

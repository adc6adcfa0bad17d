#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

class QScreen;

// The screens as the note placement numbers them: screen 0 is the primary screen, screens 1 and up
// are the others in the system's order. Rectangles are in Qt's global coordinates: the full size
// is the screen's geometry, the available area what panels and docks leave free.
namespace Screens {

int count();
// Full rectangle and available area of screen n; an index that names no screen gives screen 0's.
QRect geometry(int n);
QRect available(int n);
// The screen holding the point, else the one nearest to it (distance to its rectangle).
int screenAt(const QPoint &point);
// Whether the rectangle meets any screen.
bool meetsAnyScreen(const QRect &rect);
// Where a window of that frame goes to lie inside the available area of the screen holding its
// centre, moved as little as it can be; a window larger than the area keeps its top-left corner
// inside.
QPoint keptInside(const QRect &frame);

// The same two rules over rectangles given, for callers that work on a picture of the screens.
// The index of the rectangle holding the point, else of the one nearest to it; 0 for none.
int nearest(const QList<QRect> &rects, const QPoint &point);
// Where a window of that frame lies inside the area, moved as little as it can be; a window larger
// than the area keeps its top-left corner inside.
QPoint keptInside(const QRect &frame, const QRect &area);

// Emits changed() when a screen comes, goes or changes its geometry (one object per program).
class Watcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Watcher)

public:
    static Watcher *instance();

signals:
    void changed();

private:
    Watcher();
    void watch(QScreen *screen);
};

} // namespace Screens

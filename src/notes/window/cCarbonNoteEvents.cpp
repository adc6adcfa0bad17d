// Dragging and resizing a note window with the mouse.
#include "notes/window/cCarbonNoteEvents.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/gLayers.h"
#include "notes/window/cDragOverlay.h"
#include "notes/window/gOverlayWindow.h"
#include "platform/Screens.h"

#include <QMouseEvent>

#include <cmath>

namespace {

// Turns a mouse gesture on a note window into either a move or a resize. The press records the
// pointer, and each drag step works from the difference to the position before it. The first step
// that counts picks the mode, and resizemode or dragmode on the window then holds it until the
// release. A move changes the window at every step, while a resize only sums its steps in
// deltaxresult and deltayresult and shows them in the shared outline. The release applies that
// sum, brings the window back on its screen and stores the place.
bool isPaper(const QString &stickytype)
{
    return stickytype.compare(QLatin1String("Paper"), Qt::CaseInsensitive) == 0;
}

} // namespace

cCarbonNoteEvents::cCarbonNoteEvents(wNote *connection) : NoteEventsBase(connection), Connection(connection)
{}

bool cCarbonNoteEvents::MouseDown(QMouseEvent *event)
{
    return Event_MouseDown(event->globalPosition());
}

bool cCarbonNoteEvents::MouseDrag(QMouseEvent *event)
{
    // Global positions are passed on because the window itself moves during a drag, which would
    // shift positions local to it.
    return Event_MouseDragged(event->globalPosition(), event->modifiers());
}

bool cCarbonNoteEvents::MouseUp(QMouseEvent *event)
{
    return Event_MouseUp(event->globalPosition());
}

bool cCarbonNoteEvents::Event_MouseDown(const QPointF &global)
{
    m_last = global;
    m_haveLast = true;
    // A new press starts undecided, so the first drag step tests the corner again.
    if (Connection)
        Connection->resizemode = false;
    return false;
}

bool cCarbonNoteEvents::Event_MouseDragged(const QPointF &global, Qt::KeyboardModifiers modifiers)
{
    wNote *w = Connection;
    if (!w || !w->Note)
        return false;
    // Whole pixels: the difference of the rounded positions, so fractions never add up to a drift.
    const QPointF last = m_haveLast ? m_last : global;
    // The position is stored before the checks below can return, so steps ignored for want of the
    // modifier do not add up to a jump once it is held. Without a recorded press the step is 0.
    m_last = global;
    m_haveLast = true;
    const int dx = int(std::lround(global.x()) - std::lround(last.x()));
    const int dy = int(std::lround(global.y()) - std::lround(last.y()));

    zOrovGlobals::zOrovDimOverlayOff(false);
    const cPreferences &prefs = gPreferences::gPref();
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control must be the sole modifier of the four here; Control with Shift, for example, moves
    // nothing.
    if (prefs.WindowCommandDrag && held != Qt::ControlModifier)
        return false;

    const QRect frame = w->geometry();
    const double x = global.x();
    const double y = global.y();
    // For a frame at left 100 and 200 wide, x must be beyond 288, and y must pass the same test
    // against the height.
    const bool inCorner = x - frame.left() > frame.width() - 12 && y - frame.top() > frame.height() - 12;
    // The mode outlasts the pointer's position: a move that enters the corner stays a move, and a
    // resize goes on after the pointer has left it.
    if (!w->dragmode && (w->resizemode || (!w->Note->Collapsed && inCorner))) {
        if (!w->Theme.stickyresizable)
            return false;
        w->resizemode = true;
        cDragOverlay *outline = gOverlayWindow::gDragOverlay();
        if (outline && outline->Visible) {
            // Near the window's left or top edge a step changes nothing.
            if (x > frame.left() + 20 && y > frame.top() + 20) {
                // The sums grow only together with the outline, so the release gives the window
                // the size that was shown: steps of 5 and 3 make a 200 wide note 208.
                deltaxresult += dx;
                deltayresult += dy;
                gOverlayWindow::gDragOverlayMove(dx, dy);
            }
        } else {
            const bool paper = isPaper(w->Theme.stickytype);
            gOverlayWindow::gDragOverlayCreate(frame.left(), frame.top(), frame.width() + dx,
                                               frame.height() + dy, QColor(255, 255, 255), !paper);
            if (paper)
                gOverlayWindow::gDragOverlayColor(QColor(255, 255, 255));
            // Assigned, not added: the first step of a resize drops the sum left by the one
            // before.
            deltaxresult = dx;
            deltayresult = dy;
        }
        return false;
    }

    if (!zOrovGlobals::zOrovMagneticFieldsOK())
        zOrovGlobals::zOrovMagneticFieldDraw(w->Note->ID);
    w->dragmode = true;
    w->setGeometry(QRect(frame.topLeft() + QPoint(dx, dy), frame.size()));
    // Any held modifier turns snapping off for that step.
    if (prefs.Magnetic && held == Qt::NoModifier)
        zOrovGlobals::zOrovMagnetic(w);
    return false;
}

QPoint cCarbonNoteEvents::keptOnScreen(const QRect &frame)
{
    const int screen = Screens::screenAt(frame.center());
    const QRect G = Screens::geometry(screen);
    const QRect A = Screens::available(screen);
    int left = frame.left();
    int top = frame.top();
    if (top < G.top() + 21)
        top = G.top() + 21;
    if (left < G.left())
        left = G.left();
    // Computed as x plus width because QRect::right() is one less. With the area ending at 1920, a
    // 200 wide frame at 1800 goes to 1720.
    if (left + frame.width() > A.x() + A.width())
        left = A.x() + A.width() - frame.width();
    if (top > A.y() + A.height())
        top = A.y() + A.height() - 20;
    return QPoint(left, top);
}

bool cCarbonNoteEvents::Event_MouseUp(const QPointF &)
{
    m_haveLast = false;
    wNote *w = Connection;
    if (w && w->resizemode) {
        // This also clears the outline's Visible, by which the next resize knows that it must
        // create the outline anew.
        gOverlayWindow::gDragOverlayDestroy();
        w->DoResize(deltaxresult, deltayresult);
        w->resizemode = false;
        const QPoint kept = keptOnScreen(w->geometry());
        if (kept != w->geometry().topLeft()) {
            w->setGeometry(QRect(kept, w->size()));
            w->DoSavePos();
        }
        if (gLayers::gLayersType(w->Layer) != QLatin1String("3"))
            zOrovGlobals::zOrovReposition();
    }
    if (w && w->dragmode) {
        w->dragmode = false;
        // Where the user left the note is kept at once, not only at Quit.
        w->DoSavePos();
        zOrovGlobals::zOrovSave();
    }
    // Done at every release, even if the window is gone; with the flag false, the next move draws
    // the fields again.
    zOrovGlobals::setZOrovMagneticFieldsOK(false);
    zOrovGlobals::zOrovMagneticFieldClean();
    return false;
}

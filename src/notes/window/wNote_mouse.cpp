// Pointer handling of the note window: hover, the resize grip, expand and read marks on a press,
// the double-click that opens the options, and storing the frame after a click.
#include "common/gText.h"
#include "notes/window/wNote.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "shell/gApp.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace {

// Ticks of 1/60 s, the unit the double-click test works in.
qint64 ticksNow()
{
    // Multiplying before dividing keeps the precision: 1250 ms become 75 ticks, while 1250 / 1000
    // first would leave only 60.
    return QDateTime::currentMSecsSinceEpoch() * 60 / 1000;
}

qint64 doubleClickTicks()
{
    return qint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 60 / 1000;
}

constexpr Qt::KeyboardModifiers kAnyModifier =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

// ---- Qt events ----

void wNote::enterEvent(QEnterEvent *)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/MouseEnter"), [this] { Event_MouseEnter(); });
}

void wNote::leaveEvent(QEvent *)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/MouseExit"), [this] { Event_MouseExit(); });
}

void wNote::mouseMoveEvent(QMouseEvent *event)
{
    gApp::gAppGuard(QStringLiteral("wNote/E/MouseMove"), [&] {
        // The drag handler is asked only while a button is held; once it takes the move, the
        // grip's hover state is left alone.
        if (Events && event->buttons() != Qt::NoButton && Events->MouseDrag(event))
            return;
        const QPoint p = event->position().toPoint();
        Event_MouseMove(p.x(), p.y());
    });
}

void wNote::mousePressEvent(QMouseEvent *event)
{
    // Cleared before the button test, so a press of another button also cancels a left click still
    // waiting for its release.
    m_pressTaken = false;
    m_eventsTookPress = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    gApp::gAppGuard(QStringLiteral("wNote/E/MouseDown"), [&] {
        // The drag handler sees the press first.
        if (Events && Events->MouseDown(event)) {
            m_eventsTookPress = true;
            return;
        }
        const QPoint p = event->position().toPoint();
        // False for a press with a modifier held, and the release then neither tests for a
        // double-click nor stores the frame.
        m_pressTaken = Event_MouseDown(p.x(), p.y(), event->modifiers());
    });
    event->accept();
}

// Qt delivers the second press here instead of to mousePressEvent; unless it is passed on,
// m_pressTaken stays false and the release never reaches the double-click test.
void wNote::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click is a press like any other; the release decides.
    mousePressEvent(event);
}

void wNote::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    gApp::gAppGuard(QStringLiteral("wNote/E/MouseUp"), [&] {
        if (Events)
            Events->MouseUp(event);
        if (!m_pressTaken)
            return;
        m_pressTaken = false;
        const QPoint p = event->position().toPoint();
        Event_MouseUp(p.x(), p.y(), event->modifiers());
    });
}

// ---- handlers ----

void wNote::Event_MouseEnter()
{
    // Set before the redraw, because the face is built from this flag.
    MouseIsEntered = true;
    if (gText::gTextSame(Theme.stickytype, "Empty"))
        DoRedraw();
    if (gPreferences::gPref().WindowAutoFront) {
        // Only the title's part before the first comma counts, so "Note, 3" still matches "Note".
        const QString first = windowTitle().section(QLatin1Char(','), 0, 0);
        if (first.compare(gApp::gAppLocalizeGet(QStringLiteral("Note")), Qt::CaseInsensitive) == 0) {
            show();
            raise();
        }
    }
    drawresizer = false;
}

void wNote::Event_MouseExit()
{
    MouseIsEntered = false;
    if (gText::gTextSame(Theme.stickytype, "Empty"))
        DoRedraw();
    drawresizer = false;
    update();
}

void wNote::Event_MouseMove(int x, int y)
{
    // The grip's corner is 12 units square: on a 200 by 100 note it starts at x 188, y 88.
    if (x >= width() - 12 && y >= height() - 12) {
        drawresizer = true;
        update();
    } else if (drawresizer) {
        drawresizer = false;
        update();
    }
}

bool wNote::Event_MouseDown(int x, int y, Qt::KeyboardModifiers modifiers)
{
    gApp::gAppNotifyKill();
    if (Note->Collapsed && x >= 0 && x <= 20)
        DoNoteExpand();
    // The read mark takes the top right corner, x 184 to 200 on a note 200 wide. Width is read
    // after a possible expand above.
    if (Note->IsNew && x >= width() - 16 && x <= width() && y >= 0 && y <= 16) {
        Note->IsNew = false;
        Note->Save();
        zOrovGlobals::zOrovUnreadChanged();
        if (gText::gTextSame(gPreferences::gPref().NoteShow, cPreferences::kNoteShowNew))
            hide();
        else
            DoRedraw();
    }
    return (modifiers & kAnyModifier) == Qt::NoModifier;
}

void wNote::Event_MouseUp(int x, int y, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & kAnyModifier) == Qt::NoModifier) {
        currentClickTicks = ticksNow();
        // Time and place are compared between releases: with a 400 ms interval the limit is 24
        // ticks, so releases at ticks 1000 and 1020, at most 5 units apart on each axis, open the
        // options. That return skips storing the frame.
        if (currentClickTicks - lastClickTicks <= doubleClickTicks() && std::abs(x - lastClickX) <= 5 &&
            std::abs(y - lastClickY) <= 5) {
            DoShowNoteOptions(0);
            return;
        }
        lastClickTicks = currentClickTicks;
        lastClickX = x;
        lastClickY = y;
    }
    // Written as left, top, width, height, the order in which the drawing and measuring code reads
    // the fields back; this-> is needed because the parameters x and y hide the window's own
    // position.
    Note->Coordinates =
        QStringLiteral("%1,%2,%3,%4").arg(this->x()).arg(this->y()).arg(width()).arg(height());
    Note->Save();
}

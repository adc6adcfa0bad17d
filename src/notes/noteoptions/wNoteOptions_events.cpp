// Dragging the note options dialog's background moves its note window; the dialog follows the note.
#include "notes/noteoptions/wNoteOptions.h"

#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <cmath>

// Turns mouse drags on one dialog into moves of its note window. Listen names the dialog and
// installs the filter, eventFilter measures how far the pointer went since the last press or move,
// and Event_MouseDragged adds that distance to the note's position, held within the screens. The
// filter answers false throughout, so the dialog still gets its own mouse events.
void cCarbonNoteOptionsEvents::Listen(wNoteOptions *dialog)
{
    m_watched = dialog;
    if (dialog)
        dialog->installEventFilter(this);
}

bool cCarbonNoteOptionsEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_watched || watched != m_watched.data())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_lastGlobal = mouse->globalPosition();
        m_tracking = true;
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_tracking || mouse->buttons() == Qt::NoButton)
            break;
        // Measured in global coordinates because the dialog follows the note: a position relative
        // to the dialog would shift with each move. The start point advances before the call, so
        // no distance is counted twice.
        const QPointF delta = mouse->globalPosition() - m_lastGlobal;
        m_lastGlobal = mouse->globalPosition();
        gApp::gAppGuard(QStringLiteral("cCarbonNoteOptionsEvents/E/MouseDragged"),
                        [this, delta] { Event_MouseDragged(delta.x(), delta.y()); });
        break;
    }
    case QEvent::MouseButtonRelease: m_tracking = false; break;
    default: break;
    }
    return false;
}

bool cCarbonNoteOptionsEvents::Event_MouseDragged(double deltaX, double deltaY)
{
    wNoteOptions *dialog = Connection.data();
    if (!dialog || !dialog->draggingOK || !dialog->parentNote)
        return false;
    wNote *note = dialog->parentNote;
    const int left = int(std::lround(double(note->x()) + deltaX));
    const int top = int(std::lround(double(note->y()) + deltaY));
    const QPoint place = clampToScreens(QRect(left, top, note->width(), note->height()), screensBounds());
    if (place != note->pos())
        note->move(place);
    return false;
}

QRect cCarbonNoteOptionsEvents::screensBounds()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualGeometry() : QRect();
}

QPoint cCarbonNoteOptionsEvents::clampToScreens(const QRect &note, const QRect &bounds)
{
    // Without a primary screen the bounds are empty, and the note goes where the drag puts it.
    if (bounds.isEmpty())
        return note.topLeft();
    int left = note.left();
    int top = note.top();
    // One rule per axis and step, as on the old system: a note wider than the screens swings
    // between the two edges from one step to the next.
    if (left < bounds.left())
        left = bounds.left();
    else if (left + note.width() > bounds.left() + bounds.width())
        left = bounds.left() + bounds.width() - note.width();
    // The top edge stays at least 22 below the top of the bounds, while the other edges may touch
    // theirs. With bounds of 1920 x 1080 from 0,0, a 300 x 200 note dragged to 1700,5 lands at
    // 1620,22.
    if (top < bounds.top() + 22)
        top = bounds.top() + 22;
    else if (top + note.height() > bounds.top() + bounds.height())
        top = bounds.top() + bounds.height() - note.height();
    return {left, top};
}

// Dragging and resizing a note window with the mouse.
#pragma once

#include "notes/window/wNote.h"

#include <QPointF>
#include <QPointer>

// Moves and resizes a note window with the mouse. A drag that starts in the lower-right corner of
// a resizable, expanded note shows the resize outline and applies the new size at the release;
// any other drag moves the window step by step, snapping it to its neighbours. It never takes an
// event from the window: every answer is false.
class cCarbonNoteEvents final : public NoteEventsBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cCarbonNoteEvents)

public:
    explicit cCarbonNoteEvents(wNote *connection);

    QPointer<wNote> Connection;
    int deltaxresult = 0;
    int deltayresult = 0;

    bool MouseDown(QMouseEvent *event) override;
    bool MouseDrag(QMouseEvent *event) override;
    bool MouseUp(QMouseEvent *event) override;

    bool Event_MouseDown(const QPointF &global);
    bool Event_MouseDragged(const QPointF &global, Qt::KeyboardModifiers modifiers);
    bool Event_MouseUp(const QPointF &global);

    // Where a resized window at frame stands after it is kept on its screen (the screen holding its
    // centre, else the nearest): not above its top + 21, not left of it, not past the available
    // area's right edge, not below the available area's bottom (then 20 above it).
    static QPoint keptOnScreen(const QRect &frame);

private:
    QPointF m_last; // the pointer at the previous event, global
    bool m_haveLast = false;
};

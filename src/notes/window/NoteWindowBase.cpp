// What the note manager needs of a note window.
#include "notes/window/NoteWindowBase.h"

#include "notes/stores/cNote.h"

NoteWindowBase::NoteWindowBase(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

NoteWindowBase::~NoteWindowBase() = default;

void NoteWindowBase::showFitted(const QPoint &shown, const QPoint &own)
{
    if (shown == own) {
        m_keptPlace.reset();
    } else {
        m_keptPlace = own;
        m_fittedAt = shown;
    }
    if (pos() != shown)
        move(shown);
}

void NoteWindowBase::movedBySystem(const QPoint &from)
{
    if (m_heldPlace)
        return; // late reports of the window's moves beside its place
    const QPoint own = m_keptPlace ? *m_keptPlace : from;
    showFitted(pos(), own);
}

void NoteWindowBase::putByProgram(const QPoint &at)
{
    // Each move is one request, and one report may come of each; a window manager that carried out
    // only the last of several reports that one.
    if (m_putAt.size() == kPutAtKept)
        m_putAt.removeFirst();
    m_putAt.append(at);
}

std::optional<QPoint> NoteWindowBase::reportedOwnMove(const QPoint &at)
{
    const qsizetype answered = m_putAt.indexOf(at);
    if (answered < 0) {
        // A place of the window system's own, given after it carried out every move before.
        m_putAt.clear();
        return std::nullopt;
    }
    // Reports come in the order of the moves: of this one and the ones before, no other will come.
    const QPoint last = m_putAt.constLast();
    m_putAt.remove(0, answered + 1);
    return last;
}

QPoint NoteWindowBase::placeToStore()
{
    if (m_heldPlace)
        return *m_heldPlace;
    if (m_keptPlace && pos() == m_fittedAt)
        return *m_keptPlace;
    m_keptPlace.reset();
    return pos();
}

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

QPoint NoteWindowBase::placeToStore()
{
    if (m_heldPlace)
        return *m_heldPlace;
    if (m_keptPlace && pos() == m_fittedAt)
        return *m_keptPlace;
    m_keptPlace.reset();
    return pos();
}

// What the note manager needs of a note window.
#include "notes/window/NoteWindowBase.h"

#include "notes/stores/cNote.h"

NoteWindowBase::NoteWindowBase(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

NoteWindowBase::~NoteWindowBase() = default;

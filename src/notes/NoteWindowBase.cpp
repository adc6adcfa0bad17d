/*
 * Passes parent and window flags on to QWidget, adding nothing else.
 */
#include "notes/NoteWindowBase.h"

#include "notes/cNote.h"

NoteWindowBase::NoteWindowBase(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

NoteWindowBase::~NoteWindowBase() = default;

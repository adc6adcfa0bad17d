#include "notes/NoteWindowBase.h"

#include "notes/cNote.h"

NoteWindowBase::NoteWindowBase(QWidget *parent) : QWidget(parent) {}

NoteWindowBase::~NoteWindowBase() = default;

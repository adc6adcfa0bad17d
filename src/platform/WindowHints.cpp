#include "platform/WindowHints.h"

#include "platform/NoteWindowSystem.h"

namespace WindowHints {

void setSkipTaskbar(QWidget *window)
{
    // The same state as the note windows', with the atoms they intern once; a note window that
    // already asked for it is not given it a second time.
    NoteWindowSystem::keepOffTaskbar(window);
}

} // namespace WindowHints

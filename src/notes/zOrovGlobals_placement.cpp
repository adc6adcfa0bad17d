// Placement, highlight and the window effects. Until the layers place notes, placing only numbers
// the notes in window order and moves nothing, and the effects do nothing.
#include "notes/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/NoteWindowBase.h"
#include "notes/cNote.h"

namespace zOrovGlobals {

void zOrovPosition(bool)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    qint32 number = 0;
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window && window->Note)
            window->Note->DisplaySortID = number++;
    }
}

void zOrovReposition()
{
    zOrovPosition(true);
    zOrovSave();
}

void zOrovShowOrNot(NoteWindowBase *window)
{
    if (window)
        window->setVisible(zOrovPassesFilter(*window, gPreferences::gPref().NoteShow));
}

void zOrovDimOverlayOn(NoteWindowBase *) {}

void zOrovDimOverlayOff(bool) {}

void zOrovDropDown(NoteWindowBase *) {}

void zOrovPoof(int, int, const std::function<void()> &done)
{
    if (done)
        done();
}

void zOrovMagneticInit() {}

} // namespace zOrovGlobals

// Systems other than X11 composite every window and have no pager request here.
#include "platform/NoteWindowSystem.h"

#include "platform/PlatformLog.h"

namespace NoteWindowSystem {

bool compositorRunning()
{
    return true;
}

void keepOffTaskbar(QWidget *)
{
    static bool told = false;
    if (!told)
        qCInfo(lcPlatform, "note windows: task bar and pager entries are left to the window system");
    told = true;
}

void fillUntilPainted(QWidget *, const QColor &) {}

void showUntilPainted(QWidget *, const QImage &) {}

bool showsUntilPainted()
{
    return false;
}

bool stackingIsOwn()
{
    return false;
}

void mapUnder(QWidget *, const QWidget *) {}

} // namespace NoteWindowSystem

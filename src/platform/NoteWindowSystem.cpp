// The part of the note window adapter that is the same on every window system.
#include "platform/NoteWindowSystem.h"

#include <QByteArray>
#include <QtGlobal>

namespace NoteWindowSystem {

void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace NoteWindowSystem

#include "app/QuilletApplication.h"

#include "app/App.h"
#include "common/Exceptions.h"
#include "controls/ComboBoxAccessible.h"
#include "shell/gApp.h"

QuilletApplication::QuilletApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quillet"));
    setApplicationDisplayName(QStringLiteral("Quillet"));
    setApplicationVersion(QStringLiteral(QUILLET_VERSION));
    setDesktopFileName(QStringLiteral("quillet"));
    // Notes are windows too: closing the last one must not end the program.
    setQuitOnLastWindowClosed(false);
    gApp::gAppInitResources();
    // Drop-down lists are named by their labels for screen readers, as the other controls are.
    ComboBoxAccessible::install();
}

bool QuilletApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        return App::instance()->Event_UnhandledException(e);
    } catch (...) {
        return App::instance()->Event_UnhandledException(
            RuntimeException(QStringLiteral("unknown exception")));
    }
}

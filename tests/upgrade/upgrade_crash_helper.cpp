// upgrade_crash_helper <point>: loads the preferences and runs the data upgrade as start-up does,
// ending the process with status 3 when the run reaches the point ("none" runs it to the end).
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "shell/gApp.h"
#include "upgrade/gConvert.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString stop = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    gConvert::ConvertSetPointHook([stop](const QString &point) {
        if (point == stop)
            _exit(3);
    });
    gConvert::Convert();
    if (gConvert::ConvertDone())
        gPreferences::gPrefInit();
    return gConvert::ConvertQuit() ? 2 : 0;
}

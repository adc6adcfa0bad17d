#pragma once

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "shell/gApp.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// After the QApplication: the program's resources and preferences as a start sets them up, every
// alert answered at once. Returns the notes file's path, its folder made.
inline QString startNotesProgram()
{
    gApp::gAppInitResources();
    gAlert::setHandler([](const gAlert::Request &) { return 0; });
    gPreferences::gPrefCheckFolder();
    gPreferences::gPrefInit();
    const QString notes = gPreferences::gPref().LocalPath;
    QDir().mkpath(QFileInfo(notes).absolutePath());
    return notes;
}

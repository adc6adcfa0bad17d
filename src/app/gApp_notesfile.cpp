// Switching the notes file in use.
#include "app/gApp.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/zOrovGlobals.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace gApp {

namespace {

// Saves and closes the notes in use and starts the note manager on file.
void switchTo(const QString &file)
{
    zOrovGlobals::zOrovSave();
    zOrovGlobals::zOrovCloseAll();
    cPreferences &pref = gPreferences::gPref();
    pref.LocalPath = QFileInfo(file).absoluteFilePath();
    pref.CheckServerManual = true;
    pref.CheckServerAuto = false;
    zOrovGlobals::zOrovInit();
}

QString startFolder()
{
    const QString current = gPreferences::gPref().LocalPath;
    return current.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : current;
}

} // namespace

void gAppNewNoteFile()
{
    const QString file = QFileDialog::getSaveFileName(
        nullptr, gAppLocalizeGet(QStringLiteral("Create new Quillet file")), startFolder());
    if (!file.isEmpty())
        switchTo(file);
}

void gAppOpenNoteFile()
{
    const QString file = QFileDialog::getOpenFileName(
        nullptr, gAppLocalizeGet(QStringLiteral("Open Quillet file")), startFolder());
    if (!file.isEmpty())
        switchTo(file);
}

} // namespace gApp

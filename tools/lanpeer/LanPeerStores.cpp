#include "LanPeerStores.h"

#include "app/gApp.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/gContacts.h"
#include "notes/CategoriesGlobals.h"
#include "notes/gLayers.h"
#include "notes/gTheme.h"
#include "notes/wNote.h"
#include "notes/zOrovGlobals.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace LanPeerStores {

QString notesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillets");
}

void start(const QString &ownName)
{
    stop();
    gApp::gAppLocalize();
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    QDir().mkpath(gPreferences::gPrefDataFolder());
    QDir().mkpath(QFileInfo(notesFile()).path());
    QFile file(notesFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes></notes></root>\n");
    file.close();
    cPreferences &pref = gPreferences::gPref();
    pref = cPreferences();
    pref.NoteShow = QStringLiteral("##1##");
    pref.DefaultTheme = QStringLiteral("Default");
    pref.DefaultCategory = QStringLiteral("Default");
    pref.LocalPath = notesFile();
    pref.BonjourName = ownName;
    pref.BonjourActive = !ownName.isEmpty();
    pref.WindowDrop = false;
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    gContacts::ContactsInit();
    gContacts::ContactsLoad();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    wNote::wNoteInit();
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    zOrovGlobals::zOrovInit();
}

void stop()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

} // namespace LanPeerStores

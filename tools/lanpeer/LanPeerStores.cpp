/*
 * Builds the program's stores from nothing in the current home, so that each start begins from a
 * known state. A start first closes what an earlier one left, empties the data folder, writes a
 * fresh notes file, sets the preferences and then loads the stores one after the other, the note
 * manager last. The stores are global to the process, so only one such set exists at a time.
 */
#include "LanPeerStores.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "contacts/stores/gContacts.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/gLayers.h"
#include "notes/stores/gTheme.h"
#include "notes/window/wNote.h"
#include "shell/gApp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace LanPeerStores {

QString notesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillets");
}

// The text is encoded once and reused: 1024 bytes become 1368 Base64 characters. The identifier
// goes into the attribute unescaped, so it must not contain quotes or markup.
QByteArray noteElement(const QString &id)
{
    // The benchmark's note: 1 KB of text, as the benchmark sends.
    static const QByteArray message = QByteArray(1024, 'n').toBase64();
    return "<note id=\"" + id.toLatin1() + "\" from=\"peer\" message=\"" + message +
           "\" datecreated=\"2024-06-01 12:00:00\" "
           "datemodified=\"0000-00-00 00:00:00\" priority=\"\" origin=\"R\" type=\"0\" "
           "coordinates=\"0,0,0,0\" onserver=\"False\" isnew=\"True\" category=\"Default\" "
           "theme=\"Default\" collapsed=\"False\"/>";
}

// Deletes the whole data folder and overwrites the notes file, so it must run on a home made for
// tests.
void start(const QString &ownName, int notes, Preferences preferences)
{
    stop();
    gApp::gAppLocalize();
    QDir(gPreferences::gPrefDataFolder()).removeRecursively();
    QDir().mkpath(gPreferences::gPrefDataFolder());
    QDir().mkpath(QFileInfo(notesFile()).path());
    // A journal an earlier run left beside the file would add its notes to the fresh ones.
    QFile::remove(NotesJournal::pathFor(notesFile()));
    QFile file(notesFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray elements;
        for (int i = 0; i < notes; ++i)
            elements += noteElement(QStringLiteral("1%1").arg(i + 1, 12, 10, QLatin1Char('0')));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><notes>" + elements +
                   "</notes></root>\n");
    }
    // Closing writes out what is still buffered, before the stores below read the file.
    file.close();
    if (preferences == Preferences::Bundled) {
        // The data folder was emptied above: the load finds no preferences file and takes the
        // bundled defaults.
        gPreferences::gPrefInit();
    } else {
        cPreferences &pref = gPreferences::gPref();
        // The whole record is replaced, so no setting of an earlier start survives.
        pref = cPreferences();
        pref.NoteShow = QStringLiteral("##1##");
        pref.DefaultTheme = QStringLiteral("Default");
        pref.DefaultCategory = QStringLiteral("Default");
        pref.WindowDrop = false;
    }
    // Set after either branch, as both replace the record. An empty name turns receiving off.
    cPreferences &pref = gPreferences::gPref();
    pref.LocalPath = notesFile();
    pref.BonjourName = ownName;
    pref.BonjourActive = !ownName.isEmpty();
    gLayers::gLayersInit();
    gLayers::gLayersLoad();
    gTheme::ThemeRelease();
    gTheme::ThemeInit();
    gContacts::ContactsInit();
    gContacts::ContactsLoad();
    CategoriesGlobals::CategoriesInit();
    CategoriesGlobals::CategoriesLoad();
    wNote::wNoteInit();
    // Answers at once in place of a dialog, which nobody would be there to close.
    zOrovGlobals::zOrovSetSaveFileChooser([](const QString &) { return QString(); });
    zOrovGlobals::zOrovInit();
}

// Also the first step of start, so it has to work when nothing has been started yet.
void stop()
{
    zOrovGlobals::zOrovCloseAll();
    zOrovGlobals::zOrovReset();
}

} // namespace LanPeerStores

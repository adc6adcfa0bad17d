#include "upgrade/gConvert.h"
#include "common/LogCategories.h"

#include "common/FileIO.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/BuildNumber.h"
#include "shell/gApp.h"
#include "upgrade/cNotes240.h"
#include "upgrade/wConverting.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace gConvert {

namespace {

struct State
{
    bool done = false;
    bool winIsShowed = false;
    bool quit = false;
    PointHook hook;
};

State &state()
{
    static State s;
    return s;
}

void point(const QString &name)
{
    if (state().hook)
        state().hook(name);
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The older data files in the order they are taken over; the first three only from 3.0 on.
constexpr const char *kOlderFiles[] = {"QuilletInfo",          "QuilletWindowCoord", "QuilletThemes",
                                       "QuilletAbbreviations", "QuilletCategories",  "QuilletContactGroups",
                                       "QuilletContacts",      "QuilletLayers",      "QuilletPrefs"};
constexpr int kFirstFileBelow3000 = 3;

// Closes the progress window on every way out of the run.
struct WindowGuard
{
    ~WindowGuard() { ConvertWinClose(); }
};

QByteArray readMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// Copies one older file into the data folder, replacing what is there. Empty on success.
QString copyFile(const QString &name)
{
    const QString source = ConvertOlderFolder() + QLatin1Char('/') + name;
    const FileIO::ReadResult read = FileIO::readFileBounded(source);
    if (!read.ok())
        return read.error.isEmpty() ? QStringLiteral("it could not be read") : read.error;
    return FileIO::writeFileAtomically(gPreferences::gPrefDataFolder() + QLatin1Char('/') + name, read.data);
}

void alert(const QString &message, const QString &explanation)
{
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = message;
    request.explanation = explanation;
    gAlert::show(request);
}

void tellFilesNotTakenOver(const QStringList &failures)
{
    alert(gApp::gAppLocalizeGet(QStringLiteral("Some settings of your older Quillet were not taken over.")),
          gApp::fillIn(gApp::gAppLocalizeGet(
                           QStringLiteral("These files are still in ^0 and were left as they were:")),
                       {ConvertOlderFolder()}) +
              QLatin1Char('\n') + failures.join(QLatin1Char('\n')));
}

} // namespace

QString ConvertMarkerPath()
{
    return configFolder() + QStringLiteral("/.QLTN");
}

QString ConvertOlderFolder()
{
    return configFolder() + QStringLiteral("/Quillet");
}

int ConvertVersion(const QByteArray &content)
{
    qsizetype end = 0;
    while (end < content.size() && content.at(end) != '\r' && content.at(end) != '\n')
        ++end;
    const QByteArray line = content.left(end).trimmed();
    if (line.isEmpty() || line.size() > 9)
        return 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return 0;
    }
    return line.toInt();
}

bool ConvertDone()
{
    return state().done;
}

bool ConvertWinIsShowed()
{
    return state().winIsShowed;
}

bool ConvertQuit()
{
    return state().quit;
}

void ConvertSetPointHook(PointHook hook)
{
    state().hook = std::move(hook);
}

void ConvertWinShow()
{
    if (state().winIsShowed)
        return;
    state().winIsShowed = true;
    wConverting *window = wConverting::instance();
    // Painted at once into the window; no event loop runs here, so no quit or timer can reach into
    // the conversion while it works.
    window->show();
    window->repaint();
}

void ConvertWinClose()
{
    if (!state().winIsShowed)
        return;
    closeConvertingWindow(wConverting::openInstance());
    state().winIsShowed = false;
}

namespace {

// Converts every record of the older layout in memory. False when one could not be converted (the
// user has been told; nothing was written); changed tells whether any was.
bool convertRecords(cNotes240 &notes, bool &changed)
{
    changed = false;
    for (cNote240 &record : notes.NoteArray) {
        if (cNote240::IsCurrent(record.Note))
            continue;
        QString tag = QStringLiteral("cNote/Load");
        try {
            record.Load();
            tag = QStringLiteral("cNote/Save");
            record.Save();
        } catch (const gXml::XmlFailure &failure) {
            gStoreAlert(
                StoreResult::failed(StoreResult::Status::Unreadable, failure, tag, notes.File)
                    .withDone("A note in it could not be converted, so nothing was changed. Quillet will "
                              "now quit."));
            return false;
        }
        changed = true;
    }
    return true;
}

// Writes the converted notes file, once. False when it could not be (told; the file stays).
bool writeConverted(cNotes240 &notes)
{
    const auto failure = notes.Save();
    if (!failure)
        return true;
    gStoreAlert(StoreResult::failed(StoreResult::Status::NotWritten, *failure, QStringLiteral("cNotes/Save"),
                                    notes.File)
                    .withDone("Your notes could not be converted to this version. Nothing was changed, and "
                              "Quillet will now quit. Free some disk space or make the file writable, then "
                              "start Quillet again."));
    return false;
}

// An older notes file that ends cut short: the notes it holds whole are read as the older layout
// wrote them (read as the current one, their plain messages would be taken for Base64) and
// converted, and the file, kept whole on the Desktop first, gives way to them.
bool convertWholeNotes(cNotes240 &notes, const gXml::XmlFailure &damage, int count)
{
    bool changed = false;
    if (!convertRecords(notes, changed))
        return false;
    StoreResult told = StoreResult::failed(StoreResult::Status::Unreadable, damage,
                                           QStringLiteral("cNotes/Load"), notes.File);
    const QString copy = zOrovGlobals::zOrovDamagedCopyPath(notes.File);
    const QString error = FileIO::keepUnreadableCopy(notes.File, copy);
    if (!error.isEmpty()) {
        told.done = gApp::fillIn(
            gApp::gAppLocalizeGet("The notes file ^0 of your older Quillet is damaged, and it could not be "
                                  "copied to ^1 (^2), so nothing was changed. Quillet will now quit."),
            {notes.File, copy, error});
        gStoreAlert(told, gAlert::Icon::Critical);
        return false;
    }
    if (!writeConverted(notes))
        return false;
    told.done =
        gApp::fillIn(gApp::gAppLocalizeGet(
                         "The notes file ^0 of your older Quillet is damaged: its end is missing. It was "
                         "copied, unchanged, to ^1, where you can repair it. The notes that could be "
                         "read from it whole were converted to this version and are on your desktop: "
                         "^2."),
                     {notes.File, copy, QString::number(count)});
    gStoreAlert(told);
    return true;
}

} // namespace

bool Convert3004()
{
    cPreferences &pref = gPreferences::gPref();
    const QString standard =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quillets");
    if (pref.LocalPath.isEmpty() && QFileInfo::exists(standard))
        pref.LocalPath = standard;
    zOrovGlobals::setINotesLastFileInUse(pref.LocalPath);

    cNotes240 notes;
    if (const auto failure = notes.Load()) {
        if (const int whole = notes.LoadWholeNotes())
            return convertWholeNotes(notes, *failure, whole);
        // The file stays as it is; the note store reports it again when it loads it.
        gStoreAlert(
            StoreResult::failed(StoreResult::Status::Unreadable, *failure, QStringLiteral("cNotes/Load"),
                                notes.File)
                .withDone("Your notes were not converted to this version; the file was left as it is."));
        return true;
    }
    if (!notes.Root)
        return true;

    // Every note is converted in memory first; the file is written once, or not at all.
    bool changed = false;
    if (!convertRecords(notes, changed))
        return false;
    return !changed || writeConverted(notes);
}

void Convert3046()
{
    cPreferences &pref = gPreferences::gPref();
    pref.AllowReceiveConfirmation = true;
    pref.SendNoteFontSize = 13;
    pref.DefaultCategoryNew.clear();
    pref.DefaultThemeNew.clear();
}

void Convert()
{
    gPreferences::gPrefCheckFolder();
    State &s = state();
    s.done = false;
    s.winIsShowed = false;
    s.quit = false;
    WindowGuard windowGuard;

    const QString markerPath = ConvertMarkerPath();
    const bool markerExists = QFileInfo::exists(markerPath);
    const int version = markerExists ? ConvertVersion(readMarker(markerPath)) : 0;
    if (markerExists && version == 0)
        gApp::gAppLogInfo(lcUpgrade(),
                          QStringLiteral("gConvert: the data version marker names no version; no upgrade"));

    // The marker keeps the old version until every step is done: a run cut off is run again.
    QSaveFile marker(markerPath);
    const bool markerOpen = marker.open(QIODevice::WriteOnly);
    const bool needsSteps = version > 0 && version < 3070;
    if (needsSteps && !markerOpen) {
        alert(gApp::gAppLocalizeGet(QStringLiteral("The data of your older Quillet was not taken over.")),
              gApp::fillIn(gApp::gAppLocalizeGet(
                               QStringLiteral("The version file ^0 could not be written: ^1 Quillet goes "
                                              "on with the current data.")),
                           {markerPath, marker.errorString()}));
        s.done = true;
        return;
    }

    bool savePrefs = false;
    if (needsSteps) {
        QStringList failures;
        bool prefsReplaced = false;
        const int first = version < 3000 ? kFirstFileBelow3000 : 0;
        for (int i = first; i < int(std::size(kOlderFiles)); ++i) {
            const QString name = QString::fromLatin1(kOlderFiles[i]);
            if (!QFileInfo(ConvertOlderFolder() + QLatin1Char('/') + name).isFile())
                continue;
            const QString error = copyFile(name);
            if (!error.isEmpty()) {
                failures << name + QStringLiteral(": ") + error;
                gApp::gAppLogInfo(lcUpgrade(), QStringLiteral("gConvert: ") + name +
                                                   QStringLiteral(" not taken over: ") + error);
            } else if (name == QLatin1String("QuilletPrefs")) {
                prefsReplaced = true;
            }
        }
        if (!failures.isEmpty())
            tellFilesNotTakenOver(failures);
        // The values below go into the preferences that were just taken over.
        if (prefsReplaced)
            gPreferences::gPrefInit();
        point(QStringLiteral("copies"));
    }
    if (version > 0 && version < 3000) {
        ConvertWinShow();
        if (!Convert3004()) {
            s.quit = true; // the marker is not committed: the next start tries again
            return;
        }
        savePrefs = true;
        point(QStringLiteral("notes"));
    }
    if (version > 0 && version < 3046) {
        ConvertWinShow();
        Convert3046();
        savePrefs = true;
    }
    // A data version below 3061 shows the progress window; it has no conversion of its own.
    if (version > 0 && version < 3061)
        ConvertWinShow();
    if (savePrefs) {
        gPreferences::gPrefSave();
        point(QStringLiteral("preferences"));
    }
    if (version > 0)
        s.done = true;

    point(QStringLiteral("commit"));
    const QByteArray text = QByteArray::number(kQuilletBuildNumber) + '\n';
    const bool written = markerOpen && marker.write(text) == text.size() && marker.commit();
    if (written)
        return;
    const QString reason = marker.errorString();
    if (!needsSteps) {
        gApp::gAppLogInfo(
            lcUpgrade(), QStringLiteral("gConvert: the data version marker could not be written: ") + reason);
        return;
    }
    // The older files were taken over: a later start must not take them over again on top of what
    // this run would change, so the program stops here.
    alert(gApp::gAppLocalizeGet(QStringLiteral("The upgrade of your data could not be finished.")),
          gApp::fillIn(gApp::gAppLocalizeGet(
                           QStringLiteral("The version file ^0 could not be written: ^1 Quillet will now "
                                          "quit. Make the folder writable, then start Quillet again.")),
                       {markerPath, reason}));
    s.quit = true;
}

} // namespace gConvert

// Saving the notes file: a place for a new file, failed writes told to the user, and what a quit
// keeps when the notes file cannot take the notes.
#include "notes/zOrovGlobals.h"

#include "notes/zOrovGlobals_detail.h"

#include "common/FileIO.h"
#include "common/StoreResult.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/cPreferences.h"
#include "notes/cNotes.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace zOrovGlobals {

namespace {

// A notes file beyond this is not compared at quit; it is kept as if it differed.
constexpr qint64 kMaxComparedBytes = 512 * 1024 * 1024;

// True when the notes file already holds exactly what the store would write.
bool fileHolds(const QString &file, const QByteArray &bytes)
{
    if (file.isEmpty())
        return false;
    const FileIO::ReadResult onDisk = FileIO::readFileBounded(file, kMaxComparedBytes);
    return onDisk.ok() && onDisk.data == bytes;
}

// Writes bytes as a new file named name into the first of the places that takes it; the path
// written, or empty when none did.
QString writeRecoveryCopy(const QString &name, const QByteArray &bytes)
{
    const QStringList folders{QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                              gPreferences::gPrefDataFolder(), QDir::homePath()};
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            continue; // never over something that is there
        const QString error = FileIO::writeFileAtomically(path, bytes);
        if (error.isEmpty())
            return path;
        gApp::gAppLogX(QStringLiteral("zOrovSaveAll: no recovery copy at ") + path + QStringLiteral(": ") + error);
    }
    return {};
}

} // namespace

namespace detail {

StoreResult settleSave(cNotes &notes, const StoreResult &saved, bool tell)
{
    StoreResult result = saved;
    if (result.status == StoreResult::Status::NoFile && !notes.askedForFile()) {
        notes.setAskedForFile();
        const QString chosen = zOrovChooseSaveFile(QStringLiteral("Quillets"));
        if (!chosen.isEmpty()) {
            // The chosen file is the notes file from now on, also at the next start.
            notes.File = chosen;
            setINotesLastFileInUse(chosen);
            gPreferences::gPref().LocalPath = chosen;
            result = notes.Save();
        }
    }
    if (result.ok()) {
        saveFailureShown() = false;
        return result;
    }
    if (!tell || result.status != StoreResult::Status::NotWritten || saveFailureShown())
        return result;
    saveFailureShown() = true;
    gStoreAlert(result.withDone("The notes file was left as it was before. Your notes stay on the desktop, and "
                                "Quillet tries again at the next change; you are told again only after a save "
                                "has worked."));
    return result;
}

void keepUnsavedNotes(cNotes &notes, const StoreResult &saved)
{
    const QByteArray bytes = notes.documentBytes();
    if (fileHolds(notes.File, bytes)) {
        gApp::gAppLogX(QStringLiteral("zOrovSaveAll: not saved, but the notes file holds every change"));
        return;
    }
    const QString base = notes.File.isEmpty() ? QStringLiteral("Quillets") : QFileInfo(notes.File).fileName();
    const QString name =
        base + QStringLiteral(" (recovered ") + zOrovNow().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")) + QLatin1Char(')');
    const QString kept = writeRecoveryCopy(name, bytes);
    const QString file = notes.File.isEmpty() ? gApp::gAppLocalizeGet("(none)") : notes.File;
    const QString reason = saved.status == StoreResult::Status::NoFile
                               ? gApp::gAppLocalizeGet("No place was chosen for it.")
                               : saved.error;
    gApp::gAppLogX(QStringLiteral("zOrovSaveAll: ") + file + QStringLiteral(" not saved (") + reason +
                   QStringLiteral("); recovery copy: ") + (kept.isEmpty() ? QStringLiteral("none") : kept));
    StoreResult told = saved;
    told.file = file;
    told.error = reason;
    told.done =
        kept.isEmpty()
            ? gApp::gAppLocalizeGet("No copy of your notes could be kept either; changes since the last save "
                                    "are lost.")
            : gApp::gAppLocalizeGet(
                  "Your notes were kept in ^0. Open it with File > Open file... to get them "
                  "back.")
                  .replace(QStringLiteral("^0"), kept);
    if (told.ok() || told.status == StoreResult::Status::NoFile)
        told.status = StoreResult::Status::NotWritten; // told here although no file was chosen
    gStoreAlert(told, gAlert::Icon::Critical);
}

} // namespace detail

StoreResult zOrovSaveStore(cNotes &notes)
{
    return detail::settleSave(notes, notes.Save());
}

} // namespace zOrovGlobals

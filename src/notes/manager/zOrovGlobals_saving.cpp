// Saving the notes file: the write-behind, a place for a new file, failed writes told to the user,
// the save at quit and what it keeps when the notes file cannot take the notes.
#include "common/LogCategories.h"
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "common/FileIO.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zOrovGlobals {

namespace {

// How long notes received together wait to share one write of the notes file.
constexpr int kWriteBehindMs = 5;

struct WriteBehind
{
    std::vector<std::function<void(bool)>> waiting;
    // Callers that answer someone first: a failed write is told once they all have.
    std::vector<std::function<void(const StoreResult &)>> answering;
    bool scheduled = false;
    bool pass = false; // some note was not placed on its own
};

WriteBehind &writeBehind()
{
    static WriteBehind w;
    return w;
}

void writeBehindNow();

// One timer for the write-behind window, stopped by a write that comes first: a stream of notes
// written one by one makes no timer per note, and none that fires after its write for nothing.
QTimer &writeBehindTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kWriteBehindMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (writeBehind().scheduled)
                writeBehindNow();
        });
    }
    return *timer;
}

// How long after the last note appended to the journal the notes file is written whole.
constexpr int kJournalIdleMs = 2000;

// (Re)starts the wait after which the journal goes into the notes file.
void foldJournalWhenIdle()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kJournalIdleMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/FoldJournal"), [] {
                cNotes *notes = iNotes();
                if (notes && notes->journalPending())
                    zOrovSaveStore(*notes);
            });
        });
    }
    timer->start();
}

void writeBehindNow()
{
    WriteBehind &w = writeBehind();
    w.scheduled = false;
    writeBehindTimer().stop();
    std::vector<std::function<void(bool)>> waiting = std::move(w.waiting);
    w.waiting.clear();
    std::vector<std::function<void(const StoreResult &)>> answering = std::move(w.answering);
    w.answering.clear();
    const bool pass = std::exchange(w.pass, false);
    // Unless a store writes: another notes file was opened meanwhile, or the write threw.
    StoreResult saved =
        StoreResult::of(StoreResult::Status::NotWritten, QString(), QStringLiteral("cNotes/Save"));
    bool written = false;
    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"), [&saved, &written, pass, &answering] {
        // Placed first, so the one write holds the places too.
        zOrovDimOverlayOff(false);
        if (pass)
            zOrovPosition(false);
        cNotes *notes = iNotes();
        if (!notes)
            return;
        // A note received alone is made durable in the journal; the file is written whole later.
        const detail::QuietSaves quiet(!answering.empty());
        detail::settleSave(*notes, notes->Save(cNotes::Write::MayJournal));
        saved = notes->lastSave();
        written = saved.ok();
        if (notes->journalPending())
            foldJournalWhenIdle();
    });
    for (const std::function<void(bool)> &tell : waiting) {
        if (tell)
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"), [&] { tell(written); });
    }
    for (const std::function<void(const StoreResult &)> &tell : answering) {
        if (tell)
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"), [&] { tell(saved); });
    }
    // Told from the event loop once every caller has its answer: the alert may wait for the user.
    if (!answering.empty() && !written)
        QTimer::singleShot(0, QCoreApplication::instance(), [saved] {
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"),
                            [&saved] { zOrovTellSaveFailure(saved); });
        });
}

// A notes file beyond this is not compared at quit; it is kept as if it differed.
constexpr qint64 kMaxComparedBytes = 512 * 1024 * 1024;

// True when the notes file already holds what the store would write.
bool fileHolds(const cNotes &notes)
{
    if (notes.File.isEmpty())
        return false;
    const FileIO::ReadResult onDisk = FileIO::readFileBounded(notes.File, kMaxComparedBytes);
    return onDisk.ok() && notes.holdsTheDocument(onDisk.data);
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
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovSaveAll: no recovery copy at ") + path +
                                         QStringLiteral(": ") + error);
    }
    return {};
}

} // namespace

namespace detail {

namespace {
int g_quietSaves = 0;
} // namespace

QuietSaves::QuietSaves(bool on) : m_on(on)
{
    g_quietSaves += m_on ? 1 : 0;
}

QuietSaves::~QuietSaves()
{
    g_quietSaves -= m_on ? 1 : 0;
}

bool QuietSaves::active()
{
    return g_quietSaves > 0;
}

StoreResult settleSave(cNotes &notes, const StoreResult &saved, bool tell)
{
    otherVersionTaken(notes);
    StoreResult result = saved;
    tell = tell && !QuietSaves::active();
    if (tell && result.status == StoreResult::Status::NoFile && !notes.askedForFile()) {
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
    gStoreAlert(
        result.withDone("The notes file was left as it was before. Your notes stay on the desktop, and "
                        "Quillet tries again at the next change; you are told again only after a save "
                        "has worked."));
    return result;
}

void keepUnsavedNotes(cNotes &notes, const StoreResult &saved)
{
    if (fileHolds(notes)) {
        gApp::gAppLogInfo(lcNotes(),
                          QStringLiteral("zOrovSaveAll: not saved, but the notes file holds every change"));
        return;
    }
    const QString base = notes.File.isEmpty() ? QStringLiteral("Quillets") : QFileInfo(notes.File).fileName();
    const QString name = base + QStringLiteral(" (recovered ") +
                         zOrovNow().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")) + QLatin1Char(')');
    const QString kept = writeRecoveryCopy(name, notes.documentBytes());
    const QString file = notes.File.isEmpty() ? gApp::gAppLocalizeGet("(none)") : notes.File;
    const QString reason = saved.status == StoreResult::Status::NoFile
                               ? gApp::gAppLocalizeGet("No place was chosen for it.")
                               : saved.error;
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovSaveAll: ") + file + QStringLiteral(" not saved (") +
                                     reason + QStringLiteral("); recovery copy: ") +
                                     (kept.isEmpty() ? QStringLiteral("none") : kept));
    StoreResult told = saved;
    told.file = file;
    told.error = reason;
    told.done =
        kept.isEmpty()
            ? gApp::gAppLocalizeGet("No copy of your notes could be kept either; changes since the last save "
                                    "are lost.")
            : gApp::fillIn(gApp::gAppLocalizeGet(
                               "Your notes were kept in ^0. Open it with File > Open file... to get them "
                               "back."),
                           {kept});
    if (told.ok() || told.status == StoreResult::Status::NoFile)
        told.status = StoreResult::Status::NotWritten; // told here although no file was chosen
    gStoreAlert(told, gAlert::Icon::Critical);
}

} // namespace detail

void detail::saveSoon(std::function<void(bool written)> written, bool pass)
{
    WriteBehind &w = writeBehind();
    w.waiting.push_back(std::move(written));
    w.pass = w.pass || pass;
    if (w.scheduled)
        return;
    w.scheduled = true;
    writeBehindTimer().start();
}

void detail::writeSoon(std::function<void(bool written)> written)
{
    saveSoon(std::move(written), false);
}

void detail::saveSoonAnsweringFirst(std::function<void(const StoreResult &saved)> saved, bool pass)
{
    writeBehind().answering.push_back(std::move(saved));
    saveSoon({}, pass);
}

void detail::writeBehindFlush()
{
    if (writeBehind().scheduled)
        writeBehindNow();
}

void zOrovSaveWaitingNow()
{
    detail::writeBehindFlush();
}

void zOrovTellSaveFailure(const StoreResult &saved)
{
    if (cNotes *notes = iNotes())
        detail::settleSave(*notes, saved);
}

StoreResult zOrovSaveStore(cNotes &notes)
{
    return detail::settleSave(notes, notes.Save());
}

void zOrovSave()
{
    if (cNotes *notes = iNotes())
        zOrovSaveStore(*notes);
}

void zOrovSaveAll()
{
    zOrovSlidesFinish(); // windows still sliding store where they end
    cNotes *notes = iNotes();
    if (!notes)
        return;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window)
                window->DoSavePos();
        }
    }
    // At quit a notes file without a place gets one more chance.
    notes->askForFileAgain();
    const StoreResult saved = detail::settleSave(*notes, notes->Save(), false);
    detail::tellOtherVersionsAtQuit(*notes);
    if (!saved.ok() && saved.status != StoreResult::Status::Unreadable)
        detail::keepUnsavedNotes(*notes, saved);
}

} // namespace zOrovGlobals

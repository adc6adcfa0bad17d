// Saving the notes file: the write-behind, a place for a new file, failed writes told to the user,
// the save at quit and what it keeps when the notes file cannot take the notes.
#include "notes/manager/zOrovGlobals.h"
#include "common/LogCategories.h"

#include "notes/manager/zOrovGlobals_detail.h"

#include "common/FileIO.h"
#include "common/StoreResult.h"
#include "common/gAlert.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/cPreferences.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <QSet>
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
    const bool pass = std::exchange(w.pass, false);
    bool written = false;
    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"), [&written, pass] {
        // Placed first, so the one write holds the places too.
        zOrovDimOverlayOff(false);
        if (pass)
            zOrovPosition(false);
        cNotes *notes = iNotes();
        if (!notes)
            return;
        // A note received alone is made durable in the journal; the file is written whole later.
        detail::settleSave(*notes, notes->Save(cNotes::Write::MayJournal));
        written = notes->lastSave().ok();
        if (notes->journalPending())
            foldJournalWhenIdle();
    });
    for (const std::function<void(bool)> &tell : waiting) {
        if (tell)
            gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/WriteBehind"), [&] { tell(written); });
    }
}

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
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovSaveAll: no recovery copy at ") + path +
                                         QStringLiteral(": ") + error);
    }
    return {};
}

// What the message about other versions of a notes file says: what came since it opened, summed
// for as long as it stands.
struct VersionsTold
{
    QString key; // of the standing message
    QString file;
    int versions = 0;
    int removals = 0;
    int added = 0;
    QSet<QString> differing; // case folded
    QString link;            // where the latest link put at the notes file's name led
    QStringList copies;
};

VersionsTold &versionsTold()
{
    static VersionsTold told;
    return told;
}

QString countedText(const char *one, const char *many, qsizetype count)
{
    return count == 1 ? gApp::gAppLocalizeGet(one)
                      : gApp::gAppLocalizeGet(many).replace(QStringLiteral("^n"), QString::number(count));
}

// The user hears what became of a notes file that another program changed while it was open. While
// the message stands, what comes later is added to it; wait: said in a message that waits for its
// answer (at quit, when no loop is left to keep a standing one).
void tellOtherVersion(const cNotes::OtherVersion &found, bool wait)
{
    VersionsTold &told = versionsTold();
    const QString key = QStringLiteral("otherVersion ") + found.file;
    if (told.key != key || !gAlert::stands(key)) {
        told = VersionsTold();
        told.key = key;
        told.file = found.file;
    }
    told.versions += found.versions;
    told.removals += found.removed ? 1 : 0;
    told.added += int(found.takenIn.size());
    for (const QString &id : found.differing)
        told.differing.insert(id.toCaseFolded());
    for (const QString &copy : found.copies) {
        if (!told.copies.contains(copy))
            told.copies << copy;
    }
    if (!found.link.isEmpty())
        told.link = found.link;

    const int changes = told.versions + told.removals;
    QString message;
    if (changes == 0)
        message = gApp::gAppLocalizeGet(
            "Another program put a link at the name of the notes file ^0 while Quillet had it open.");
    else if (told.versions == 0)
        message = countedText("Another program removed the notes file ^0 while Quillet had it open.",
                              "Another program removed the notes file ^0 ^n times while Quillet had it open.",
                              changes);
    else
        message = countedText("Another program changed the notes file ^0 while Quillet had it open.",
                              "Another program changed the notes file ^0 ^n times while Quillet had it open.",
                              changes);
    message = gApp::fillIn(message, {told.file});

    QStringList said;
    if (!told.link.isEmpty())
        said << gApp::fillIn(gApp::gAppLocalizeGet("Quillet did not follow the link (it led to ^0) and left "
                                                   "that file as it was: your notes replaced the link as "
                                                   "a file of their own."),
                             {told.link});
    if (told.removals > 0)
        said << gApp::gAppLocalizeGet(told.versions == 0
                                          ? "Quillet wrote it again with the notes on your desktop."
                                          : "Where it was removed, Quillet wrote it again with the notes on "
                                            "your desktop.");
    if (told.added > 0)
        said << countedText(
            "The note it held that was not on your desktop was added to your desktop, and the "
            "notes file holds it with yours now.",
            "The ^n notes it held that were not on your desktop were added to your desktop, "
            "and the notes file holds them with yours now.",
            told.added);
    if (!told.differing.isEmpty())
        said << countedText("A note on your desktop was different there: your desktop and the notes file "
                            "keep your form of it.",
                            "^n notes on your desktop were different there: your desktop and the notes file "
                            "keep your form of them.",
                            told.differing.size());
    if (!told.copies.isEmpty()) {
        // The latest copies are named; past a few, how many there are.
        constexpr qsizetype kNamed = 3;
        const QString named =
            told.copies.mid(std::max<qsizetype>(0, told.copies.size() - kNamed)).join(QStringLiteral(", "));
        const QString kept =
            told.copies.size() == 1
                ? gApp::gAppLocalizeGet("That version was kept, unchanged, as ^0. To look at it, open it "
                                        "with File > Open file...")
            : told.copies.size() <= kNamed
                ? gApp::gAppLocalizeGet("Those versions were kept, unchanged, as ^0. To look at one, "
                                        "open it with File > Open file...")
                : gApp::gAppLocalizeGet("Those versions were kept, unchanged, beside the notes file "
                                        "(^1 copies; the latest: ^0). To look at one, open it with "
                                        "File > Open file...");
        said << gApp::fillIn(kept, {named, QString::number(told.copies.size())});
    } else if (told.versions > 0) {
        said << gApp::gAppLocalizeGet(
            "It held nothing else that your desktop lacks, so no copy of it was kept.");
    }
    const QString explanation = said.join(QLatin1Char(' '));
    if (wait) {
        gAlert::dismiss(key);
        told = VersionsTold();
        gAlert::message(gAlert::Icon::Warning, message, explanation);
        return;
    }
    gAlert::standing(key, gAlert::Icon::Warning, message, explanation);
}

} // namespace

namespace detail {

namespace {

// What the writes found of other versions and the user has not heard of yet.
struct OtherVersions
{
    std::optional<cNotes::OtherVersion> pending;
    bool scheduled = false;
};

OtherVersions &otherVersions()
{
    static OtherVersions o;
    return o;
}

void keepToTell(cNotes::OtherVersion found)
{
    std::optional<cNotes::OtherVersion> &pending = otherVersions().pending;
    if (!pending) {
        pending = std::move(found);
        return;
    }
    pending->versions += found.versions;
    pending->removed = pending->removed || found.removed;
    for (const QString &copy : std::as_const(found.copies)) {
        if (!pending->copies.contains(copy))
            pending->copies << copy;
    }
    pending->takenIn += found.takenIn;
    pending->differing += found.differing;
    if (!found.link.isEmpty())
        pending->link = found.link;
}

} // namespace

void otherVersionTaken(cNotes &notes)
{
    std::optional<cNotes::OtherVersion> found = notes.takeOtherVersion();
    if (!found)
        return;
    keepToTell(std::move(*found));
    // From the event loop: a save is asked for from inside walks and windows' handlers, and a caller
    // that must answer someone first tells nothing before it has answered. At quit the loop has
    // ended, and the save at quit tells what still waits.
    OtherVersions &o = otherVersions();
    if (o.scheduled)
        return;
    o.scheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/OtherVersion"), [] {
            otherVersions().scheduled = false;
            const std::optional<cNotes::OtherVersion> told =
                std::exchange(otherVersions().pending, std::nullopt);
            if (!told)
                return;
            // Notes of a store that is gone by now (another file opened) were unbound with it.
            QSet<const cNote *> shown;
            for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
                if (window && window->Note)
                    shown.insert(window->Note.get());
            }
            // None open during the shut-down (an alert's loop there runs this too), and what is
            // said then waits for its answer: no loop is left to keep a standing message.
            const bool quitting = Shell::instance()->GoingToQuit;
            QList<std::shared_ptr<cNote>> opened;
            for (const std::shared_ptr<cNote> &record : told->takenIn) {
                if (record->Note && !shown.contains(record.get()) && !quitting)
                    opened << record;
            }
            detail::openTakenIn(opened);
            tellOtherVersion(*told, quitting);
        });
    });
}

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
    const QByteArray bytes = notes.documentBytes();
    if (fileHolds(notes.File, bytes)) {
        gApp::gAppLogInfo(lcNotes(),
                          QStringLiteral("zOrovSaveAll: not saved, but the notes file holds every change"));
        return;
    }
    const QString base = notes.File.isEmpty() ? QStringLiteral("Quillets") : QFileInfo(notes.File).fileName();
    const QString name = base + QStringLiteral(" (recovered ") +
                         zOrovNow().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")) + QLatin1Char(')');
    const QString kept = writeRecoveryCopy(name, bytes);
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
    // A version another program put there was kept and its notes written with the others: said now,
    // with any that still waits to be told.
    if (std::optional<cNotes::OtherVersion> found = notes->takeOtherVersion())
        detail::keepToTell(std::move(*found));
    if (const std::optional<cNotes::OtherVersion> found =
            std::exchange(detail::otherVersions().pending, std::nullopt))
        tellOtherVersion(*found, true);
    if (!saved.ok() && saved.status != StoreResult::Status::Unreadable)
        detail::keepUnsavedNotes(*notes, saved);
}

} // namespace zOrovGlobals

// Start-up: backup, loading the notes file (and setting an unreadable one aside), opening windows.
#include "common/gAppBase.h"
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "archive/stores/gArchive.h"
#include "common/FileIO.h"
#include "common/LogCategories.h"
#include "common/StoreResult.h"
#include "common/TotalSeconds.h"
#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gPreferences.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/wSearch.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/window/gOverlayWindow.h"
#include "platform/NoteWindowSystem.h"
#include "platform/Screens.h"
#include "shell/ConnectionPoints.h"
#include "shell/Shell.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zOrovGlobals {

namespace {

// A part of the note windows opened at start-up: at most this many, and no more once it took this
// long (a slow machine still hears a quit promptly).
constexpr int kWindowsPerPart = 100;
constexpr qint64 kPartMs = 100;
// The largest damaged notes file whose notes are read back (as large as a notes file is read).
constexpr qint64 kMaxRecoveredBytes = 512 * 1024 * 1024;

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The numbers that "<name> (<number>)" names in the folder already hold, for any of the names,
// with the journal beside such a copy: a backup takes none of them. One look at the folder however
// many backups it holds.
QSet<qint32> takenBackupNumbers(const QString &folder, const QStringList &names)
{
    QStringList escaped;
    for (const QString &name : names)
        escaped << QRegularExpression::escape(name);
    const QRegularExpression numbered(
        QStringLiteral("^(?:%1) \\((\\d{1,10})\\)(?:\\.journal)?$").arg(escaped.join(QLatin1Char('|'))));
    QSet<qint32> taken;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = numbered.match(entry);
        bool ok = false;
        const qint64 number = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok && number > 0 && number <= cPreferences::kMaxBackupNoteFileCounter)
            taken.insert(qint32(number));
    }
    return taken;
}

// The first number from `from` on (after the highest, 1 again) that no backup holds; 0 when every
// number is taken.
qint32 nextFreeBackupNumber(qint32 from, const QSet<qint32> &taken)
{
    qint32 number = from;
    for (qsizetype tried = 0; tried <= taken.size(); ++tried) {
        if (!taken.contains(number))
            return number;
        number = number >= cPreferences::kMaxBackupNoteFileCounter ? 1 : number + 1;
    }
    return 0;
}

// Copies file into folder as "<name> (<number>)". An item of that name is never overwritten. Empty,
// or what went wrong.
QString copyNumbered(const QString &file, const QString &folder, qint32 number, QString *target)
{
    *target = folder + QLatin1Char('/') + QFileInfo(file).fileName() + QStringLiteral(" (") +
              QString::number(number) + QLatin1Char(')');
    if (QFileInfo::exists(*target))
        return QStringLiteral("\"%1\" exists already.").arg(*target);
    QDir().mkpath(folder);
    QFile source(file);
    if (!source.copy(*target))
        return source.errorString();
    return {};
}

StoreResult makeStore(bool welcomeNotes = true)
{
    setINotesLastFileInUse(gPreferences::gPref().LocalPath);
    detail::notesSlot() = std::make_unique<cNotes>();
    cNotes &notes = *detail::notesSlot();
    // A note another program removes from the notes file goes into this computer's archive.
    cNotes::setRemovalKeeper(detail::archiveRemovedThere);
    const StoreResult loaded = notes.Load(welcomeNotes);
    // A new file that could not be written, or that has no place yet: asked for and told here.
    if (!loaded.ok() && loaded.status != StoreResult::Status::Unreadable)
        detail::settleSave(notes, loaded);
    else
        detail::otherVersionTaken(notes); // what cut saves left, kept as copies
    return loaded;
}

// Tells the user that the notes file could not be read and what became of it; the parser's own
// words follow as the detail.
void tellUnreadable(const StoreResult &loaded, gAlert::Icon icon, const char *what, const QString &copy,
                    const QString &reason = {})
{
    StoreResult told = loaded;
    told.done = gApp::fillIn(gApp::gAppLocalizeGet(what), {loaded.file, copy, reason});
    gStoreAlert(told, icon);
}

// Puts an unreadable notes file on the Desktop under its name and the seconds of now, and removes
// it only when the copy is whole, so a new file can take its place. False when the program cannot
// go on (the user has been told why).
bool setAside(const StoreResult &loaded, int recovered)
{
    const QString file = loaded.file;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return true; // nothing on disk to keep
    const QString copy = zOrovDamagedCopyPath(file);
    const QString error = FileIO::keepUnreadableCopy(file, copy);
    if (!error.isEmpty()) {
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovInit: could not copy ") + file +
                                         QStringLiteral(" to ") + copy + QStringLiteral(": ") + error);
        tellUnreadable(loaded, gAlert::Icon::Critical,
                       "The notes file ^0 could not be copied to your desktop, so it was left in place. "
                       "Quillet will now quit.",
                       copy);
        return false;
    }
    QFile original(file);
    if (!original.remove()) {
        // A folder that cannot be written (read-only Documents) keeps the damaged file: a new one
        // cannot take its place, and the copy is all the user needs.
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovInit: could not remove ") + file +
                                         QStringLiteral(": ") + original.errorString());
        tellUnreadable(loaded, gAlert::Icon::Critical,
                       "The notes file ^0 is damaged. A copy of it was put at ^1. Quillet cannot start a new "
                       "notes file in its place (^2), so it will now quit. Make that folder writable, or "
                       "move the damaged file away, and start Quillet again.",
                       copy, original.errorString());
        return false;
    }
    if (recovered > 0) {
        tellUnreadable(
            loaded, gAlert::Icon::Warning,
            "The notes file ^0 is damaged. It was moved, unchanged, to ^1, where you can repair it. "
            "Quillet has started a new notes file in its place; the notes that could be read from it "
            "are in it and on your desktop: ^2.",
            copy, QString::number(recovered));
    } else {
        tellUnreadable(
            loaded, gAlert::Icon::Warning,
            "The notes file ^0 is damaged. It was moved, unchanged, to ^1, where you can repair it or "
            "open it with Open file... in the File menu. No note could be read from it, so Quillet "
            "has started a new notes file without notes in its place.",
            copy);
    }
    return true;
}

// Qt follows every show with a posted full repaint of the widget and its shown children, besides
// the paint the window system's expose brings. A note builds its picture again for every paint, so
// the windows of a part are painted once, from their expose; one covered by later notes meanwhile is
// not painted until it shows. Only in parts: the event loop empties the queue between them, so each
// removal looks through a short one.
void dropShowRepaint(QWidget *window)
{
    QCoreApplication::removePostedEvents(window, QEvent::UpdateLater);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->isVisible())
            QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
    }
}

// The first paint of the windows an opening in parts makes waits until the last of them is mapped,
// so that the windows reach the screen first and the paints, which cost as much again, come after,
// in parts of their own, in the order the windows were mapped. Only windows cut to
// their shape are held: the X server fills such a window with its colour until it is painted
// (zOrovNewWindow asks for that), where a compositor would show black. A held window's first paint
// covers the whole window: the first expose of a shaped window lists every rectangle of its shape,
// and Qt would paint and upload the picture rectangle by rectangle where one upload, clipped to the
// shape, does.
class FirstPaints final : public QObject
{
public:
    void hold(QWidget *note)
    {
        QWindow *window = note->windowHandle();
        if (!window || note->mask().isEmpty())
            return;
        m_index.insert(window, m_windows.size());
        m_windows.append({window, false});
        window->installEventFilter(this);
    }

    // Paints the held windows in parts from the event loop; a window still waiting for its first
    // expose is painted whole when that comes.
    void release()
    {
        m_holding = false;
        // From the event loop, which reads the last part's exposes first.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Load"), [this] { paintPart(); });
        });
    }

    // Lets every window go unpainted (a quit or another opening): they paint on their own exposes.
    void drop()
    {
        for (const Held &held : std::as_const(m_windows)) {
            if (held.window)
                held.window->removeEventFilter(this);
        }
        m_windows.clear();
        m_late.clear();
        m_index.clear();
        m_next = 0;
        ++m_generation;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        auto *window = static_cast<QWindow *>(watched);
        // Hidden or obscured: Qt takes note; the next expose is the first paint again.
        if (!window->isExposed())
            return false;
        const auto it = m_index.constFind(window);
        if (it == m_index.cend() || *it >= m_windows.size() || m_windows.at(*it).window != window)
            return false;
        if (m_holding || *it >= m_next) {
            m_windows[*it].exposed = true;
            return true;
        }
        // Released before its first expose came (a busy X server): painted whole from the event
        // loop, which reads the rest of that expose's rectangles first (the server may send them
        // in more than one go; each go would otherwise paint the window again).
        Held &held = m_windows[*it];
        if (held.late)
            return true; // more of the same expose; its paint is queued
        held.exposed = held.late = true;
        m_late.append(*it);
        if (m_late.size() == 1) {
            const quint64 generation = m_generation;
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Load"), [this] { paintLate(); });
            });
        }
        return true;
    }

private:
    struct Held
    {
        QPointer<QWindow> window;
        bool exposed = false;
        bool late = false; // exposed after its turn, its paint queued
    };

    void paintWhole(QWindow *window)
    {
        window->removeEventFilter(this);
        QExposeEvent whole(QRegion(QRect(QPoint(0, 0), window->size())));
        QCoreApplication::sendEvent(window, &whole);
    }

    void paintPart()
    {
        // A quit ends the event loop; an alert's loop during the shut-down paints nothing.
        if (Shell::instance()->quitAsked()) {
            drop();
            return;
        }
        QElapsedTimer part;
        part.start();
        int painted = 0;
        while (m_next < m_windows.size()) {
            if (painted > 0 && (painted >= kWindowsPerPart || part.elapsed() >= kPartMs)) {
                release();
                return;
            }
            const Held held = m_windows.at(m_next++);
            if (!held.window || !held.exposed)
                continue;
            if (!held.window->isExposed()) {
                held.window->removeEventFilter(this);
                continue;
            }
            paintWhole(held.window);
            ++painted;
        }
        // Windows still waiting for their first expose keep the filter until it comes.
        givePicturesBack();
    }

    void paintLate()
    {
        const QList<qsizetype> late = std::exchange(m_late, {});
        for (const qsizetype i : late) {
            const Held held = m_windows.value(i);
            if (!held.window)
                continue;
            if (held.window->isExposed())
                paintWhole(held.window);
            else
                held.window->removeEventFilter(this);
        }
        givePicturesBack();
    }

    // Each painted note let its picture go; held, they were all there at once. The heap keeps the
    // freed pages unless asked (a thousand notes: some 90 MiB).
    static void givePicturesBack()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    QList<Held> m_windows;
    QList<qsizetype> m_late; // exposed after their turn, painted from the event loop
    QHash<const QWindow *, qsizetype> m_index;
    qsizetype m_next = 0;
    bool m_holding = true;
    quint64 m_generation = 0;
};

// The first paints of the opening under way, or of the last one (windows waiting for their first
// expose); none before the first opening in parts.
QPointer<FirstPaints> &firstPaints()
{
    static QPointer<FirstPaints> paints;
    return paints;
}

void dropFirstPaints()
{
    if (FirstPaints *paints = firstPaints()) {
        paints->drop();
        paints->deleteLater();
    }
    firstPaints() = nullptr;
}

// A note window for the record, laid out and not shown yet; none without a window factory.
NoteWindowBase *makeNoteWindow(const std::shared_ptr<cNote> &note)
{
    NoteLock::Hold hold(zOrovWindowSemaphore());
    NoteWindowBase *window = detail::makeWindow();
    if (!window) {
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovNewWindow: no note window is available"));
        return nullptr;
    }
    window->Note = note;
    zOrovWindowSemaphore().assertNoWalk();
    detail::windowList().append(window);
    window->DoFirstShow();
    return window;
}

// A window cut to its shape shows its colour from its map until its first paint, not what lies
// beneath it; one drawn with per-pixel alpha shows its picture, drawn before it is shown (a
// compositor showed it black until its paint, which comes late when many open), where the window
// system can show it (elsewhere the first paint draws it straight into the window).
void fillUntilFirstPaint(NoteWindowBase *window)
{
    if (!window->mask().isEmpty())
        NoteWindowSystem::fillUntilPainted(window, window->fillColour());
    else if (NoteWindowSystem::showsUntilPainted())
        NoteWindowSystem::showUntilPainted(window, window->firstLook());
}

// Shows a window of an opening in parts: its first paint waits for the last window.
void showOpened(NoteWindowBase *window)
{
    fillUntilFirstPaint(window);
    window->show();
}

void holdFirstPaint(NoteWindowBase *window)
{
    dropShowRepaint(window);
    if (!firstPaints())
        firstPaints() = new FirstPaints;
    firstPaints()->hold(window);
}

// Opens the next part of the note windows of zOrovLoad. Opening thousands in one go lets the X
// server's answers (an expose and a few dozen property changes per window) pile up in the window
// system's queue, and each expose is matched against the whole queue: the time grows with the
// square of the count. In parts, with the event loop running between them, the queue stays short
// and a quit is heard between parts.
void openPart(quint64 generation)
{
    detail::Opening &opening = detail::opening();
    // Closed or loaded again meanwhile: this opening is over.
    if (opening.generation != generation || opening.store != iNotes())
        return;
    QElapsedTimer part;
    part.start();
    int opened = 0;
    while (opening.next < opening.records.size()) {
        // A quit in the middle of the start-up ends the opening here; the store stays whole. A part
        // that an alert's loop runs during the shut-down opens nothing either.
        if (Shell::instance()->startUpStopping() || (opening.inParts && Shell::instance()->quitAsked())) {
            detail::stopOpening();
            dropFirstPaints();
            gNoteBuild::PreparedText::pause(false);
            return;
        }
        if (opening.inParts && opened > 0 && (opened >= kWindowsPerPart || part.elapsed() >= kPartMs)) {
            QTimer::singleShot(0, QCoreApplication::instance(), [generation] {
                gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Load"),
                                [generation] { openPart(generation); });
            });
            return;
        }
        const std::shared_ptr<cNote> record = opening.records.at(opening.next++);
        // A note deleted while the event loop ran between parts has left the store.
        if (!record->Note)
            continue;
        if (opening.topFirst) {
            if (NoteWindowBase *window = makeNoteWindow(record))
                opening.made.append(window);
        } else if (NoteWindowBase *window = zOrovNewWindow(record, -1); window && opening.inParts) {
            holdFirstPaint(window);
        }
        ++opened;
    }
    // Mapped on top of the windows already shown, each shaped note window made the X server work
    // out again what shows of every overlapping note beneath it; mapped beneath them, only its own.
    while (opening.shown < opening.made.size()) {
        if (Shell::instance()->startUpStopping() || Shell::instance()->quitAsked()) {
            detail::stopOpening();
            dropFirstPaints();
            return;
        }
        if (opened > 0 && (opened >= kWindowsPerPart || part.elapsed() >= kPartMs)) {
            QTimer::singleShot(0, QCoreApplication::instance(), [generation] {
                gApp::gAppGuard(QStringLiteral("zOrovGlobals/M/Load"),
                                [generation] { openPart(generation); });
            });
            return;
        }
        NoteWindowBase *window = opening.made.at(opening.made.size() - 1 - opening.shown++);
        // Deleted meanwhile, or shown or hidden by the user's own command (a shown one stands
        // where that put it).
        if (!window || window->isVisible() || window->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            // Hidden before its turn (by the show filter or the user): whenever it is shown, it
            // shows its colour until its first paint, not what lies beneath it.
            if (window && !window->isVisible())
                fillUntilFirstPaint(window);
            continue;
        }
        // One that the user deleted or hid meanwhile leaves the next under the one shown before
        // it; on top of them all, the rest of the opening would stand above the windows shown first.
        QList<QPointer<NoteWindowBase>> &shown = opening.shownInTurn;
        while (!shown.isEmpty() && (!shown.constLast() || !shown.constLast()->isVisible()))
            shown.removeLast();
        // All it had shown in turn went: one of its windows shown meanwhile (a deletion brings the
        // note before it forward) still stands above the rest, so the rest go under the lowest.
        // Looked for once: the window shown next joins the list.
        if (shown.isEmpty()) {
            for (qsizetype i = opening.made.size() - opening.shown + 1; i < opening.made.size(); ++i) {
                if (const QPointer<NoteWindowBase> &before = opening.made.at(i);
                    before && before->isVisible()) {
                    shown.append(before);
                    break;
                }
            }
        }
        NoteWindowSystem::mapUnder(window, shown.isEmpty() ? nullptr : shown.constLast().data());
        showOpened(window);
        shown.append(window);
        holdFirstPaint(window);
        ++opened;
    }
    if (FirstPaints *paints = firstPaints())
        paints->release();
    gNoteBuild::PreparedText::pause(false);
    const std::function<void()> then = std::move(opening.then);
    opening.abandoned = {};
    detail::stopOpening();
    zOrovUnreadChanged();
    if (then)
        then();
}

} // namespace

StoreResult zOrovBackup()
{
    const QString tag = QStringLiteral("zOrovBackup");
    cPreferences &pref = gPreferences::gPref();
    if (!pref.BackupNoteFileBeforeUse)
        return StoreResult::of(StoreResult::Status::Ok, QString(), tag);
    // The load keeps the counter at most at its highest value; from there numbering starts over.
    pref.BackupNoteFileCounter = pref.BackupNoteFileCounter >= cPreferences::kMaxBackupNoteFileCounter
                                     ? 1
                                     : std::max(pref.BackupNoteFileCounter, 0) + 1;
    if (!pref.BackupFolder.isEmpty() && !QFileInfo(pref.BackupFolder).isDir())
        pref.BackupFolder.clear();
    if (pref.BackupFolder.isEmpty()) {
        const QString folder = documentsFolder() + QStringLiteral("/Quillets Backup");
        QDir().mkpath(folder);
        pref.BackupFolder = folder;
    }
    if (!pref.LocalPath.isEmpty() && !QFileInfo::exists(pref.LocalPath))
        pref.LocalPath.clear();
    if (pref.LocalPath.isEmpty())
        pref.LocalPath = documentsFolder() + QStringLiteral("/Quillets");
    const QString archive = gArchive::gArchivePath();
    const bool notesThere = QFileInfo(pref.LocalPath).isFile();
    const bool archiveThere = QFileInfo(archive).isFile();
    if (!notesThere && !archiveThere)
        return StoreResult::of(StoreResult::Status::Ok, QString(), tag);

    // Names left from before (a reset of the preferences, or numbers that came round) are kept: the
    // copies take the next number that both names leave free, and the counter goes on from there.
    const qint32 number =
        nextFreeBackupNumber(pref.BackupNoteFileCounter,
                             takenBackupNumbers(pref.BackupFolder, {QFileInfo(pref.LocalPath).fileName(),
                                                                    QFileInfo(archive).fileName()}));
    StoreResult result = StoreResult::of(StoreResult::Status::Ok, QString(), tag);
    const auto failed = [&result, &tag](const QString &target, const QString &error) {
        gApp::gAppLogInfo(lcNotes(),
                          QStringLiteral("zOrovBackup: no copy ") + target + QStringLiteral(": ") + error);
        if (!result.ok())
            return; // the first failure is told
        result = StoreResult::notWritten(error, tag, target)
                     .withDone("No backup was made at this start. Your notes file itself was not touched.");
        result.errorNumber = 0; // no XML file
    };
    if (number == 0) {
        failed(pref.BackupFolder, QStringLiteral("every backup number is taken; remove old backups"));
        return result;
    }
    pref.BackupNoteFileCounter = number;
    if (notesThere) {
        QString copy;
        if (const QString error = copyNumbered(pref.LocalPath, pref.BackupFolder, number, &copy);
            !error.isEmpty()) {
            failed(copy, error);
        } else {
            // Notes received just before a crash are still in the journal beside the file (the load
            // takes them in): the copy gets its own, so opening the copy shows them too.
            const QString journal = NotesJournal::pathFor(pref.LocalPath);
            if (QFileInfo(journal).isFile() && !QFile::copy(journal, NotesJournal::pathFor(copy)))
                gApp::gAppLogInfo(lcNotes(), QStringLiteral("zOrovBackup: could not copy ") + journal);
        }
    }
    if (archiveThere) {
        QString copy;
        if (const QString error = copyNumbered(archive, pref.BackupFolder, number, &copy); !error.isEmpty())
            failed(copy, error);
    }
    return result;
}

void zOrovConnectPoints()
{
    ConnectionPoints::Points &points = ConnectionPoints::points();
    points.showSearch = [] {
        wSearch::open();
    };
}

QString zOrovDamagedCopyPath(const QString &file)
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/') +
           QFileInfo(file).fileName() + QString::number(TotalSeconds::fromDateTime(zOrovNow()));
}

void zOrovInit()
{
    zOrovConnectPoints();
    zOrovMagneticInit();
    gOverlayWindow::gDragOverlayInit();

    cPreferences &pref = gPreferences::gPref();
    // The preferences check always names a notes file; should none be named all the same, the
    // standard one is used, so the start never waits on a dialog.
    if (pref.LocalPath.isEmpty())
        pref.LocalPath = documentsFolder() + QStringLiteral("/Quillets");
    setINotesLastFileInUse(pref.LocalPath);

    // Windows of an earlier store were closed by the caller.
    detail::windowList().clear();
    const StoreResult loaded = makeStore();

    if (!iNotes()->Root) {
        detail::notesSlot().reset();
        // The notes that were whole before the damage go into the new file.
        cNotes::Recovery recovered;
        if (loaded.status == StoreResult::Status::Unreadable && QFileInfo(loaded.file).isFile()) {
            const FileIO::ReadResult read = FileIO::readFileBounded(loaded.file, kMaxRecoveredBytes);
            if (read.ok())
                recovered = cNotes::recoverWholeNotes(read.data);
        }
        if (!setAside(loaded, recovered.count)) {
            Shell::instance()->doQuit();
            return;
        }
        if (recovered.count > 0) {
            const QString error = FileIO::writeFileAtomically(pref.LocalPath, recovered.document);
            if (!error.isEmpty())
                qCWarning(lcNotes) << "zOrovInit: the recovered notes could not be written to"
                                   << pref.LocalPath << error;
        }
        // No welcome notes over a damaged file: the new file starts without notes.
        const StoreResult fresh = makeStore(false);
        if (!iNotes()->Root) {
            detail::notesSlot().reset();
            tellUnreadable(fresh, gAlert::Icon::Critical,
                           "A new notes file could not be started at ^0 either, so Quillet will now quit.",
                           {});
            Shell::instance()->doQuit();
            return;
        }
    }

    // Under the start-up's event loop the windows open in parts and the steps after this one wait
    // for the last part.
    const bool inParts = Shell::instance()->suspendStartUp();
    const auto resume = [inParts] {
        if (inParts)
            Shell::instance()->resumeStartUp();
    };
    // Another notes file opened between the parts ends this opening: the start-up goes on all the
    // same (a quit meanwhile has given it up already).
    zOrovLoad(
        inParts,
        [resume] {
            // One save and one placement pass, after the show choice: a sort before it too wrote
            // the whole notes file twice at every opening.
            zOrovShowChosen();
            zOrovSort();
            resume();
        },
        inParts ? std::function<void()>(resume) : std::function<void()>());
}

void zOrovLoad(bool inParts, const std::function<void()> &then, const std::function<void()> &abandoned)
{
    zOrovCloseAll(); // also ends an opening under way
    dropFirstPaints();
    zOrovPlaceRecords(); // each window opens where the pass after the opening leaves it
    cNotes *notes = iNotes();
    detail::Opening &opening = detail::opening();
    opening.store = notes;
    if (notes) {
        NoteLock::Walk busy(notes->BusyArray);
        opening.records = notes->NoteArray;
    }
    opening.next = 0;
    opening.then = then;
    opening.abandoned = abandoned;
    opening.inParts = inParts;
    opening.topFirst = inParts && NoteWindowSystem::stackingIsOwn();
    // The text of the first paints is drawn once the windows are made, while they are painted.
    gNoteBuild::PreparedText::pause(inParts);
    openPart(opening.generation);
}

void zOrovLoadOne(pugi::xml_node element, const QString &id, int mode)
{
    if (!iNotes())
        return;
    // Placed on its own where the last pass still holds; else a pass places it with the others.
    if (detail::putMadeNote(element, id, mode)) {
        zOrovDimOverlayOff(false);
        zOrovSave();
    } else {
        zOrovSort();
    }
}

NoteWindowBase *zOrovNewWindow(const std::shared_ptr<cNote> &note, int mode)
{
    NoteLock::Hold hold(zOrovWindowSemaphore());
    NoteWindowBase *window = makeNoteWindow(note);
    if (!window)
        return nullptr;
    if (mode == -1 && detail::opening().inParts) {
        showOpened(window);
    } else {
        // A note that arrived takes the activation from no one.
        window->setAttribute(Qt::WA_ShowWithoutActivating, mode == 0);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    window->raise();
    if (mode == 0 && window->y() < 1 && gPreferences::gPref().WindowDrop) {
        zOrovDropDown(window);
    } else if (mode != 1 && !Screens::meetsAnyScreen(window->geometry())) {
        // Waiting above the screen for a place that nothing else will give it (a free layer, no
        // drop-down): it comes down at once to where the drop-down would have brought it.
        window->move(Screens::keptInside(QRect(QPoint(window->x(), 60), window->size())));
        window->DoSavePos();
    } else if (mode == 1) {
        // Made where the pointer is: the whole note stays on the screen, and its record says so.
        window->move(Screens::keptInside(window->geometry()));
        window->forgetKeptPlace();
        window->DoSavePos();
        window->NewUnsaved = note->Message.isEmpty();
        window->DoShowNoteOptions(0);
    }
    return window;
}

NoteWindowBase *detail::makeHiddenWindow(const std::shared_ptr<cNote> &note)
{
    return makeNoteWindow(note);
}

void detail::showHeld(const QList<QPointer<NoteWindowBase>> &windows)
{
    for (const QPointer<NoteWindowBase> &window : windows) {
        if (!window)
            continue;
        if (!window->isVisible()) {
            fillUntilFirstPaint(window);
            zOrovShowOrNot(window);
        }
        if (window->isVisible())
            holdFirstPaint(window);
    }
    if (FirstPaints *paints = firstPaints())
        paints->release();
}

} // namespace zOrovGlobals

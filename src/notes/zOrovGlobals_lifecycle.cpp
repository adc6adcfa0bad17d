// Making, deleting and archiving single notes, and emptying the store.
#include "notes/zOrovGlobals.h"

#include "notes/zOrovGlobals_detail.h"

#include "app/gApp.h"
#include "archive/gArchive.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/NoteWindowBase.h"
#include "notes/cNote.h"
#include "notes/cNotes.h"

#include <QCursor>
#include <QHash>

namespace zOrovGlobals {

namespace {

void setAttribute(pugi::xml_node element, const char *name, const QString &value)
{
    gXml::gXmlSetAttribute(element, QString::fromLatin1(name), value);
}

// A pointer exactly 10 pixels from an edge would give 0, which the window reads as "no position".
int pointerCoordinate(int position)
{
    // A pointer at 250 gives 240 and one at 4 gives -6; only 10 is bent, to 1.
    const int value = position - 10;
    return value == 0 ? 1 : value;
}

// Stands in for an empty category or theme, so the record stores the word as translated when the
// note was made.
QString localizedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"), QStringLiteral("localizable"));
}

} // namespace

// Fills in the XML element that CreateNote returns, then opens the note from that same element and
// saves. Without a store it does nothing.
void zOrovCreateDesktopNote(int mode, const QString &message, const QString &category, const QString &theme)
{
    cNotes *notes = iNotes();
    if (!notes || !notes->Notes)
        return;
    // One reading of the clock serves both the identifier and the creation date.
    const QDateTime now = zOrovNow();
    const QString id = zOrovNewNoteID(QStringLiteral("1"), now);
    const QPoint pointer = QCursor::pos();

    pugi::xml_node element = notes->CreateNote(gPreferences::gPref().UserName);
    setAttribute(element, "id", id);
    setAttribute(element, "from",
                 gApp::gAppLocalizeGet(QStringLiteral("Desktop"), QStringLiteral("localizable")));
    // Base64 is plain ASCII, so fromLatin1 loses nothing and line breaks or markup in the message
    // cannot disturb the attribute.
    setAttribute(element, "message", QString::fromLatin1(cNote::cleanMessage(message).toUtf8().toBase64()));
    setAttribute(element, "datecreated", gXml::gXmlFromDate(now));
    setAttribute(element, "datemodified", QStringLiteral("0000-00-00 00:00:00"));
    setAttribute(element, "priority", QStringLiteral("0"));
    setAttribute(element, "category",
                 gXml::gXmlStripInvalid(category.isEmpty() ? localizedDefault() : category));
    setAttribute(element, "origin", QStringLiteral("H"));
    setAttribute(element, "type", QStringLiteral("0"));
    // Left, top, width, height, in the order the placement pass reads them: a pointer at (250, 10)
    // is stored as "240,1,0,0".
    setAttribute(
        element, "coordinates",
        QStringLiteral("%1,%2,0,0").arg(pointerCoordinate(pointer.x())).arg(pointerCoordinate(pointer.y())));
    setAttribute(element, "onserver", QStringLiteral("False"));
    setAttribute(element, "isnew", QStringLiteral("True"));
    setAttribute(element, "theme", gXml::gXmlStripInvalid(theme.isEmpty() ? localizedDefault() : theme));

    zOrovLoadOne(element, id, mode);
    zOrovSave();
}

// A note without a window is deleted at once by identifier. Otherwise the work sits in one shared
// function, run directly or after the animation.
void zOrovDeleteOne(const QString &id, bool animate)
{
    zOrovDimOverlayOff(false);
    const QString key = id.toLower();
    if (detail::pendingDeletes().contains(key))
        return; // already being deleted

    QPointer<NoteWindowBase> target;
    {
        // The walk must end with this block, because the finishing function takes a hold on the
        // same semaphore and asserts that no walk is under way.
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window && window->Note && window->Note->ID.compare(id, Qt::CaseInsensitive) == 0) {
                target = window;
                break;
            }
        }
    }

    if (!target) {
        if (cNotes *notes = iNotes())
            detail::settleSave(*notes, notes->DeleteNote(id));
        zOrovSort();
        zOrovUnreadChanged();
        return;
    }

    // Keeps the record alive after its window is gone, for the neighbour search and DeleteRecord.
    const std::shared_ptr<cNote> record = target->Note;
    // Everyone shares this one function object and so its done flag; copying the function itself
    // would copy the flag and allow a second deletion.
    auto finish = std::make_shared<std::function<void()>>();
    *finish = [key, target, record, done = false]() mutable {
        if (done)
            return;
        done = true;
        // This drops the table's reference to the function now running, so whoever calls it must
        // hold a shared pointer of their own until it returns.
        detail::pendingDeletes().remove(key);
        {
            NoteLock::Hold hold(zOrovWindowSemaphore());
            const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
            // Brings forward the note sorted just before this one: deleting number 3 raises number
            // 2, while number 0 has no predecessor.
            if (windows.size() > 1 && record->DisplaySortID > 0) {
                for (const QPointer<NoteWindowBase> &window : windows) {
                    if (window && window != target && window->Note &&
                        window->Note->DisplaySortID == record->DisplaySortID - 1) {
                        window->show();
                        window->raise();
                        break;
                    }
                }
            }
            zOrovWindowSemaphore().assertNoWalk();
            // The window leaves the list before it closes, so code run by the close no longer
            // finds it there.
            detail::windowList().removeAll(target);
            if (target) {
                target->close();
                // Deletion waits for the event loop, as this may be running inside a callback of
                // the window's own animation.
                target->deleteLater();
            }
        }
        if (cNotes *notes = iNotes()) {
            notes->DeleteRecord(record);
            detail::settleSave(*notes, notes->lastSave());
        }
        zOrovSort();
        zOrovUnreadChanged();
    };
    // Must come before the function can run: it removes its own entry, and one inserted afterwards
    // would stay and block later deletions of this identifier.
    detail::pendingDeletes().insert(key, finish);

    if (!animate) {
        (*finish)();
        return;
    }
    target->DoSmoothResize(target->width(), 0, [target, finish]() {
        // If the window vanished during the shrink, the poof is skipped but the record is still
        // deleted.
        if (target && gPreferences::gPref().WindowDeletePoof) {
            const int x = target->x() + target->width() / 2 - 64;
            const int y = target->y() - 64;
            zOrovPoof(x, y, [finish]() { (*finish)(); });
            return;
        }
        (*finish)();
    });
}

void zOrovDeleteAll()
{
    // Windows over notes that are gone would write into nothing; they close with the notes.
    zOrovCloseAll();
    if (cNotes *notes = iNotes())
        detail::settleSave(*notes, notes->DeleteAllNotes());
    zOrovSort();
    zOrovUnreadChanged();
}

// True only when the archive stored the note. An origin other than H, R, S or L returns false
// without an alert.
bool zOrov2Archive(const std::shared_ptr<cNote> &note)
{
    if (!note)
        return false;
    QString table;
    if (note->Origin.compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0)
        table = QString::fromLatin1(gArchive::kTableLocal);
    else if (note->Origin.compare(QStringLiteral("R"), Qt::CaseInsensitive) == 0 ||
             note->Origin.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0 ||
             note->Origin.compare(QStringLiteral("L"), Qt::CaseInsensitive) == 0)
        table = QString::fromLatin1(gArchive::kTableReceived);
    else
        return false;
    const gArchive::Stored stored = gArchive::gArchiveNewRecord(
        table, note->From, QString(), note->Message, note->DateCreated, note->DateModified, note->Theme,
        note->Category, note->Origin, note->Type, QStringLiteral("0"));
    // The user asked for it: a note that could not be stored stays, and the user is told why.
    if (!stored.stored)
        gArchive::gArchiveAlertNotStored(stored);
    return stored.stored;
}

QString zOrovAlreadyHave()
{
    cNotes *notes = iNotes();
    return notes ? notes->GetNoteIDs() : QString();
}

} // namespace zOrovGlobals

// Making, deleting and archiving single notes, and emptying the store.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "archive/stores/gArchive.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/gApp.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QTimer>

namespace zOrovGlobals {

namespace {

// A pointer exactly 10 pixels from an edge would give 0, which the window reads as "no position".
int pointerCoordinate(int position)
{
    const int value = position - 10;
    return value == 0 ? 1 : value;
}

QString localizedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"), QStringLiteral("localizable"));
}

} // namespace

namespace {

// A new note's element in the store, as made on the own desktop; its identifier goes into id.
pugi::xml_node makeDesktopElement(cNotes &notes, const QString &message, const QString &category,
                                  const QString &theme, QString &id)
{
    const QDateTime now = zOrovNow();
    id = zOrovNewNoteID(QStringLiteral("1"), now);
    const QPoint pointer = QCursor::pos();

    cNote fresh;
    fresh.ID = id;
    fresh.From = gApp::gAppLocalizeGet(QStringLiteral("Desktop"), QStringLiteral("localizable"));
    fresh.Message = cNote::cleanMessage(message);
    fresh.DateCreated = gXml::gXmlFromDate(now);
    fresh.DateModified = gXml::kZeroDate;
    fresh.Category = category.isEmpty() ? localizedDefault() : category;
    fresh.Origin = QStringLiteral("H");
    fresh.Coordinates =
        QStringLiteral("%1,%2,0,0").arg(pointerCoordinate(pointer.x())).arg(pointerCoordinate(pointer.y()));
    fresh.IsNew = true;
    fresh.Theme = theme.isEmpty() ? localizedDefault() : theme;
    pugi::xml_node element = notes.CreateNote(gPreferences::gPref().UserName);
    fresh.WriteStoredForm(element, cNote::StoredForm::NewNote);
    return element;
}

StoreResult skippedSave()
{
    return StoreResult::of(StoreResult::Status::Skipped, QString(), QStringLiteral("cNotes/Save"));
}

} // namespace

detail::PutNote detail::putAndPlace(pugi::xml_node element, const QString &id)
{
    PutNote put;
    cNotes *notes = iNotes();
    if (!notes)
        return put;
    // Where the last pass still holds, the note is placed on its own before its window opens, so the
    // window opens in its place and no pass goes over every note. (A second note of the same
    // identifier would take the first one's window in a pass.)
    const bool known = detail::placementKnown() && !notes->ElementExists(id);
    notes->PutNote(element);
    {
        NoteLock::Walk busy(notes->BusyArray);
        // The new record is the last one; an element that did not become a record has none.
        if (element && !notes->NoteArray.isEmpty() && notes->NoteArray.last()->Note == element)
            put.record = notes->NoteArray.last();
    }
    put.placed = put.record && put.record->ID.compare(id, Qt::CaseInsensitive) == 0 && known &&
                 detail::placeNewLast(*put.record);
    return put;
}

bool detail::putMadeNote(pugi::xml_node element, const QString &id, int mode)
{
    cNotes *notes = iNotes();
    if (!notes)
        return false;
    const PutNote put = putAndPlace(element, id);
    std::shared_ptr<cNote> record = put.record;
    if (!record) {
        // The record bound to this very element, so a duplicate identifier opens the right note.
        NoteLock::Walk busy(notes->BusyArray);
        for (const std::shared_ptr<cNote> &held : std::as_const(notes->NoteArray)) {
            if (element ? held->Note == element : held->ID.compare(id, Qt::CaseInsensitive) == 0) {
                record = held;
                break;
            }
        }
    }
    if (record) {
        NoteWindowBase *window = zOrovNewWindow(record, mode);
        if (put.placed)
            zOrovShowOrNot(window);
    }
    if (put.placed)
        detail::placementTakeChanges(); // its window's own
    else
        detail::placementForget();
    zOrovUnreadChanged();
    return put.placed;
}

StoreResult zOrovCreateDesktopNote(int mode, const QString &message, const QString &category,
                                   const QString &theme, bool tell)
{
    cNotes *notes = iNotes();
    if (!notes || !notes->Notes)
        return skippedSave();
    QString id;
    const pugi::xml_node element = makeDesktopElement(*notes, message, category, theme, id);
    // Without tell nothing on the way waits for the user (a failed save's alert, the choice of a
    // place): the caller answers first and tells afterwards.
    const detail::QuietSaves quiet(!tell);
    const bool placed = detail::putMadeNote(element, id, mode);
    zOrovDimOverlayOff(false);
    if (!placed)
        zOrovPosition(false);
    if (tell) {
        zOrovSave();
        return notes->lastSave();
    }
    return detail::settleSave(*notes, notes->Save());
}

void zOrovCreateDesktopNoteThen(int mode, const QString &message, const QString &category,
                                const QString &theme, std::function<void(const StoreResult &saved)> saved)
{
    cNotes *notes = iNotes();
    if (!notes || !notes->Notes) {
        QTimer::singleShot(0, QCoreApplication::instance(), [saved = std::move(saved)] {
            if (saved)
                saved(skippedSave());
        });
        return;
    }
    QString id;
    const pugi::xml_node element = makeDesktopElement(*notes, message, category, theme, id);
    const bool placed = detail::putMadeNote(element, id, mode);
    detail::saveSoonAnsweringFirst(std::move(saved), !placed);
}

void zOrovDeleteOne(const QString &id, bool animate, const QString &origin)
{
    zOrovDimOverlayOff(false);
    // Deletions under way are known by origin and identifier: two servers number alike.
    const auto keyOf = [&id](const QString &from) -> QString {
        return from.toLower() + QLatin1Char(':') + id.toLower();
    };
    if (origin.isEmpty()) {
        const QString tail = QLatin1Char(':') + id.toLower();
        for (auto it = detail::pendingDeletes().cbegin(); it != detail::pendingDeletes().cend(); ++it) {
            if (it.key().endsWith(tail))
                return; // already being deleted
        }
    } else if (detail::pendingDeletes().contains(keyOf(origin))) {
        return;
    }

    QPointer<NoteWindowBase> target;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window && window->Note && window->Note->ID.compare(id, Qt::CaseInsensitive) == 0 &&
                (origin.isEmpty() || window->Note->Origin.compare(origin, Qt::CaseInsensitive) == 0)) {
                target = window;
                break;
            }
        }
    }

    if (!target) {
        if (cNotes *notes = iNotes()) {
            if (origin.isEmpty()) {
                detail::settleSave(*notes, notes->DeleteNote(id));
            } else if (const std::shared_ptr<cNote> record = notes->GetNote(id, origin)) {
                notes->DeleteRecord(record);
                detail::settleSave(*notes, notes->lastSave());
            }
        }
        zOrovSort();
        zOrovUnreadChanged();
        return;
    }
    const QString key = keyOf(target->Note->Origin);

    const std::shared_ptr<cNote> record = target->Note;
    auto finish = std::make_shared<std::function<void()>>();
    *finish = [key, target, record, done = false]() mutable {
        if (done)
            return;
        done = true;
        detail::pendingDeletes().remove(key);
        {
            NoteLock::Hold hold(zOrovWindowSemaphore());
            const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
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
            detail::windowList().removeAll(target);
            if (target) {
                target->close();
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
    detail::pendingDeletes().insert(key, finish);

    if (!animate) {
        (*finish)();
        return;
    }
    target->DoSmoothResize(target->width(), 0, [target, finish]() {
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

namespace {

// The archive's table for notes of this origin; none for an origin the archive does not keep.
QString archiveTableOf(const QString &origin)
{
    if (origin.compare(QStringLiteral("H"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(gArchive::kTableLocal);
    if (origin.compare(QStringLiteral("R"), Qt::CaseInsensitive) == 0 ||
        origin.compare(QStringLiteral("S"), Qt::CaseInsensitive) == 0 ||
        origin.compare(QStringLiteral("L"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(gArchive::kTableReceived);
    return {};
}

} // namespace

gArchive::Stored detail::archiveRecord(const cNote &note)
{
    const QString table = archiveTableOf(note.Origin);
    if (table.isEmpty())
        return {QString(), false,
                QStringLiteral("a note of origin \"%1\" has no archive table").arg(note.Origin)};
    return gArchive::gArchiveNewRecord(table, note.From, QString(), note.Message, note.DateCreated,
                                       note.DateModified, note.Theme, note.Category, note.Origin, note.Type,
                                       QStringLiteral("0"));
}

bool zOrov2Archive(const std::shared_ptr<cNote> &note)
{
    if (!note || archiveTableOf(note->Origin).isEmpty())
        return false;
    const gArchive::Stored stored = detail::archiveRecord(*note);
    // The user asked for it: a note that could not be stored stays, and the user is told why.
    if (!stored.stored)
        gArchive::gArchiveAlertNotStored(stored);
    return stored.stored;
}

} // namespace zOrovGlobals

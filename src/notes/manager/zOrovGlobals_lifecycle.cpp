// Making, deleting and archiving single notes, and emptying the store.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_detail.h"

#include "shell/gApp.h"
#include "archive/stores/gArchive.h"
#include "common/StoreResult.h"
#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QCursor>
#include <QHash>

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

StoreResult zOrovCreateDesktopNote(int mode, const QString &message, const QString &category,
                                   const QString &theme, bool tell)
{
    cNotes *notes = iNotes();
    if (!notes || !notes->Notes)
        return StoreResult::of(StoreResult::Status::Skipped, QString(), QStringLiteral("cNotes/Save"));
    const QDateTime now = zOrovNow();
    const QString id = zOrovNewNoteID(QStringLiteral("1"), now);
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
    pugi::xml_node element = notes->CreateNote(gPreferences::gPref().UserName);
    fresh.WriteStoredForm(element, cNote::StoredForm::NewNote);

    // Without tell nothing on the way waits for the user (a failed save's alert, the choice of a
    // place): the caller answers first and tells afterwards.
    const detail::QuietSaves quiet(!tell);
    zOrovLoadOne(element, id, mode);
    if (tell) {
        zOrovSave();
        return notes->lastSave();
    }
    return detail::settleSave(*notes, notes->Save());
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

// The show filters, unread state and the operations on all notes at once.
#include "notes/manager/zOrovGlobals.h"
#include "common/gText.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/window/NoteWindowBase.h"
#include "notes/stores/cNote.h"

namespace zOrovGlobals {

namespace {

// Sets every window's visibility by rule, walking the windows in list order.
template <typename Rule> void showWhere(Rule rule)
{
    zOrovDimOverlayOff(false);
    NoteLock::Walk walk(zOrovWindowSemaphore());
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window)
            window->setVisible(rule(*window));
    }
}

} // namespace

bool zOrovPassesFilter(const NoteWindowBase &window, const QString &noteShow)
{
    if (noteShow.isEmpty() || gText::gTextSame(noteShow, cPreferences::kNoteShowAll))
        return true;
    if (gText::gTextSame(noteShow, cPreferences::kNoteShowNone))
        return false;
    const cNote *note = window.Note.get();
    if (!note)
        return false;
    if (gText::gTextSame(noteShow, cPreferences::kNoteShowNew))
        return note->IsNew;
    if (gText::gTextSame(noteShow, cPreferences::kNoteShowAlarm))
        return note->AlarmActive && window.Alarming;
    // A category list: each entry is framed by "@@", so a name matches only a whole entry.
    const QString entry = QStringLiteral("@@") + note->Category + QStringLiteral("@@");
    return noteShow.contains(entry, Qt::CaseInsensitive);
}

void zOrovMakeVisible()
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window)
            window->setVisible(true);
    }
}

void zOrovMakeInvisible()
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window)
            window->setVisible(false);
    }
}

void zOrovShowAll()
{
    zOrovDimOverlayOff(false);
    zOrovMakeVisible();
}

void zOrovShowNone()
{
    zOrovDimOverlayOff(false);
    zOrovMakeInvisible();
}

void zOrovShowOnlyNew()
{
    showWhere([](const NoteWindowBase &window) { return window.Note && window.Note->IsNew; });
}

void zOrovShowOnlyAlarm()
{
    showWhere([](const NoteWindowBase &window) {
        return window.Note && window.Note->AlarmActive && window.Alarming;
    });
}

void zOrovShowOnlyCategories(const QString &list)
{
    showWhere([&list](const NoteWindowBase &window) {
        return window.Note &&
               list.contains(QStringLiteral("@@") + window.Note->Category + QStringLiteral("@@"),
                             Qt::CaseInsensitive);
    });
}

void zOrovSetCategory()
{
    zOrovSort();
    zOrovShowChosen();
}

void zOrovShowChosen()
{
    const QString noteShow = gPreferences::gPref().NoteShow;
    if (noteShow.isEmpty() || gText::gTextSame(noteShow, cPreferences::kNoteShowAll))
        zOrovShowAll();
    else if (gText::gTextSame(noteShow, cPreferences::kNoteShowNone))
        zOrovShowNone();
    else if (gText::gTextSame(noteShow, cPreferences::kNoteShowNew))
        zOrovShowOnlyNew();
    else if (gText::gTextSame(noteShow, cPreferences::kNoteShowAlarm))
        zOrovShowOnlyAlarm();
    else
        zOrovShowOnlyCategories(noteShow);
}

void zOrovMarkAllRead()
{
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (!window || !window->Note || !window->Note->IsNew)
                continue;
            window->Note->IsNew = false;
            window->Note->Save();
            window->update();
        }
    }
    zOrovSave();
    zOrovUnreadChanged();
}

int zOrovHowManyUnread()
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    int count = 0;
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window && window->Note && window->Note->IsNew)
            ++count;
    }
    return count;
}

void zOrovCollapseAll()
{
    // The passes that each window's change asks for run once, at the end.
    PlacementBatch batch;
    zOrovDimOverlayOff(false);
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (!window || !window->Note)
                continue;
            if (gText::gTextSame(window->stickytype(), QStringLiteral("Empty")) || window->Note->Collapsed)
                continue;
            window->DoNoteCollapse();
        }
    }
    zOrovReposition();
}

void zOrovExpandAll()
{
    // The passes that each window's change asks for run once, at the end.
    PlacementBatch batch;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window && window->Note && window->Note->Collapsed)
                window->DoNoteExpand();
        }
    }
    zOrovReposition();
}

void zOrovResetAll()
{
    // The passes that each window's change asks for run once, at the end.
    PlacementBatch batch;
    zOrovDimOverlayOff(false);
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window)
                window->DoReset();
        }
    }
    zOrovReposition();
    zOrovUnreadChanged();
}

} // namespace zOrovGlobals

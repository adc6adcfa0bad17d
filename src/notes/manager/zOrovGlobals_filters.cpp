// The show filters, unread state and the operations on all notes at once.
#include "common/gText.h"
#include "notes/manager/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "notes/stores/cNote.h"
#include "notes/window/NoteWindowBase.h"

#include <QApplication>

#include <vector>

namespace zOrovGlobals {

namespace {

// Shows a window without activating it: the window manager would hand the keyboard focus to each
// window that shows, one after the other (and Qt walks every widget at each activation).
void showQuietly(NoteWindowBase *window)
{
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setVisible(true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

// Sets every window's visibility by rule, walking the windows in list order. The keyboard focus
// stays on a window that shows: when the note it is on is hidden, a note that shows (one shown
// already, else the first to show) takes it first, and the note that had it is hidden last, so a key
// typed meanwhile reaches a window on the screen. The windows that come to show take the focus from
// no one. Hidden before the others show, they leave the window system fewer windows to work out.
template <typename Rule> void showWhere(Rule rule)
{
    zOrovDimOverlayOff(false);
    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    std::vector<bool> shows;
    shows.reserve(std::size_t(windows.size()));
    const QWidget *active = QApplication::activeWindow();
    NoteWindowBase *focused = nullptr; // the active note, when it is hidden
    NoteWindowBase *keeper = nullptr;  // the note that takes the focus from it
    for (const QPointer<NoteWindowBase> &window : windows) {
        shows.push_back(window && rule(*window));
        if (!window)
            continue;
        if (!shows.back() && window == active)
            focused = window;
        if (shows.back() && (!keeper || (!keeper->isVisible() && window->isVisible())))
            keeper = window;
    }
    if (focused && keeper) {
        if (!keeper->isVisible())
            showQuietly(keeper);
        keeper->activateWindow();
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        NoteWindowBase *window = windows.at(i);
        if (window && !shows[std::size_t(i)] && window != focused)
            window->setVisible(false);
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        NoteWindowBase *window = windows.at(i);
        if (window && shows[std::size_t(i)] && !window->isVisible())
            showQuietly(window);
    }
    if (focused)
        focused->setVisible(false);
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
        if (window && !window->isVisible())
            showQuietly(window);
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

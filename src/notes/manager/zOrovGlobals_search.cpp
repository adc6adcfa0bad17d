// Finding the first note that matches the find window's text, and going on to the next one.
#include "notes/manager/zOrovGlobals.h"

#include "common/gText.h"
#include "notes/manager/zOrovGlobals_p.h"

#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"

#include <QRegularExpression>

namespace zOrovGlobals {

namespace {

QPointer<NoteWindowBase> &lastHit()
{
    return detail::lastSearchHit();
}

bool matches(const cNote &note, const QRegularExpression &pattern)
{
    for (const QString *field :
         {&note.Message, &note.From, &note.Category, &note.Theme, &note.DateCreated, &note.DateModified}) {
        if (pattern.match(*field).hasMatch())
            return true;
    }
    return false;
}

// Searches the windows from index start on, wrapping around once, and highlights the first match.
void searchFrom(qsizetype start, SearchFocus focus)
{
    if (!iNotes())
        return;
    const QString text = zOrovSearchValue();
    // Letter case is ignored as in every other comparison; an empty or unusable pattern finds nothing.
    const QRegularExpression pattern = gText::gTextSearchPattern(text);
    if (text.isEmpty() || !pattern.isValid())
        return;

    NoteLock::Walk walk(zOrovWindowSemaphore());
    const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
    for (qsizetype step = 0; step < windows.size(); ++step) {
        NoteWindowBase *window = windows.at((start + step) % windows.size());
        if (!window || !window->Note || !matches(*window->Note, pattern))
            continue;
        lastHit() = window;
        zOrovDimOverlayOn(window);
        window->show();
        window->raise();
        // Handing the focus to the note and back would lose to the note every key typed until the
        // window manager gave it back: with many windows that takes long enough for a key or two.
        if (focus == SearchFocus::ToNote)
            window->activateWindow();
        return;
    }
}

} // namespace

void zOrovSearchFirst(SearchFocus focus)
{
    lastHit() = nullptr;
    searchFrom(0, focus);
}

void zOrovSearchNext(SearchFocus focus)
{
    const qsizetype index = lastHit() ? zOrovWindows().indexOf(lastHit()) : -1;
    searchFrom(index + 1, focus);
}

} // namespace zOrovGlobals

#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class cNotes;
class NoteWindowBase;

// The note manager's state as its own sources share it; nothing outside src/notes/zOrovGlobals_*
// includes this.
namespace zOrovGlobals::detail {

std::unique_ptr<cNotes> &notesSlot();
QList<QPointer<NoteWindowBase>> &windowList();
// A new note window from the registered factory; none without one.
NoteWindowBase *makeWindow();
// Deletions whose window is still shrinking or poofing, by lower-case identifier; each entry
// finishes its deletion when called (once).
QHash<QString, std::shared_ptr<std::function<void()>>> &pendingDeletes();
void finishPendingDeletes();
// The window of the last search hit, where "Search next" goes on.
QPointer<NoteWindowBase> &lastSearchHit();

} // namespace zOrovGlobals::detail

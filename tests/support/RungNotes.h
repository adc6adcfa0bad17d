#pragma once

#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/wNote.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace QuilletTest {

// How many of the windows' notes are of this category (an alarm's switch gives them theirs).
inline qsizetype notesOfCategory(const QList<QPointer<NoteWindowBase>> &windows, const QString &category)
{
    return std::count_if(windows.cbegin(), windows.cend(), [&category](const QPointer<NoteWindowBase> &w) {
        return w && w->Note && w->Note->Category == category;
    });
}

// Whether nothing moves any more (no slide, no alarm's shake) and each note stands in the area of
// its category's layer.
inline bool notesSettledInTheirAreas(const QList<QPointer<NoteWindowBase>> &windows,
                                     const std::function<QRect(const QString &category)> &areaOf)
{
    return !zOrovGlobals::zOrovSlidesPending() &&
           std::all_of(windows.cbegin(), windows.cend(), [&areaOf](const QPointer<NoteWindowBase> &w) {
               const auto *note = qobject_cast<wNote *>(w.data());
               return note && !note->tmAlarmShake->isActive() &&
                      areaOf(w->Note->Category).contains(w->geometry());
           });
}

} // namespace QuilletTest

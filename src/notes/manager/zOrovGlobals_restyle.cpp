// Redrawing the notes of a theme or all of them, and giving every note of a contact a theme or category.
#include "notes/manager/zOrovGlobals.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "contacts/stores/gContacts.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/Shell.h"

#include <QProgressBar>

namespace zOrovGlobals {

namespace {

// Sets one field of every note from user and redraws it; saves the store afterwards.
template <typename Set> void restyleContact(const QString &user, Set set)
{
    {
        // The walk guard lives only for the inner block, so it is gone before the save, which can
        // stop to ask the user for a file or show an alert.
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (!window || !window->Note || window->Note->From.compare(user, Qt::CaseInsensitive) != 0)
                continue;
            set(*window->Note);
            window->DoRedraw();
        }
    }
    zOrovSave();
}

} // namespace

// Redraws the open notes whose theme matches, ignoring case. Only when at least one matched does
// it save and place the notes, handing force on to zOrovPosition; progress may be null.
void zOrovResetTheme(const QString &theme, QProgressBar *progress, bool force)
{
    bool matched = false;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        // A list of its own keeps the size and the indexes steady for the whole loop; a window
        // destroyed meanwhile reads as null through its QPointer and is skipped.
        const QList<QPointer<NoteWindowBase>> windows = zOrovWindows();
        if (progress) {
            // The bar shows the index, not a count: with 5 windows the values run from 0 to 4, so
            // the last window fills it.
            progress->setMaximum(int(windows.size()) - 1);
            // Painted at once, since the loop does not go back to the event loop in between.
            progress->repaint();
        }
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (progress) {
                progress->setValue(int(i));
                progress->repaint();
            }
            NoteWindowBase *window = windows.at(i);
            if (window && window->Note && window->Note->Theme.compare(theme, Qt::CaseInsensitive) == 0) {
                window->DoRedraw();
                matched = true;
            }
        }
        if (progress) {
            // With a minimum of 0 as well, a maximum of 0 turns a QProgressBar into a busy
            // indicator.
            progress->setMaximum(0);
            progress->repaint();
        }
    }
    if (matched) {
        zOrovSave();
        zOrovPosition(force);
    }
}

// Reaches the notes that have a window, matching the sender without regard to case; the save
// follows even when none matched.
void zOrovContactTheme(const QString &user, const QString &theme)
{
    restyleContact(user, [&theme](cNote &note) { note.Theme = theme; });
}

void zOrovRenameTheme(const QString &oldName, const QString &newName)
{
    // This test minds case while the matching below does not, so a rename from "work" to "Work"
    // still goes through.
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return;
    bool changed = false;
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (!window || !window->Note)
                continue;
            cNote &note = *window->Note;
            const bool theme = note.Theme.compare(oldName, Qt::CaseInsensitive) == 0;
            const bool alarm = note.AlarmTheme.compare(oldName, Qt::CaseInsensitive) == 0;
            if (!theme && !alarm)
                continue;
            if (theme)
                note.Theme = newName;
            if (alarm)
                note.AlarmTheme = newName;
            note.Save();
            window->DoRedraw();
            changed = true;
        }
    }
    // One store save covers all the renamed notes, and it runs after the walk has ended.
    if (changed)
        zOrovSave();
}

// Goes through the store's notes rather than the windows, so a note without a window is renamed
// too. Windows, contacts and preferences follow in that order, also when there is no store.
CategoryRenamed zOrovRenameCategory(const QString &oldName, const QString &newName)
{
    CategoryRenamed renamed;
    if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
        return renamed;
    int &changed = renamed.notes;
    if (cNotes *notes = iNotes()) {
        NoteLock::Walk busy(notes->BusyArray);
        for (const std::shared_ptr<cNote> &note : std::as_const(notes->NoteArray)) {
            const bool category = gText::gTextSame(note->Category, oldName);
            const bool alarm = gText::gTextSame(note->AlarmCategory, oldName);
            if (!category && !alarm)
                continue;
            if (category)
                note->Category = newName;
            if (alarm)
                note->AlarmCategory = newName;
            note->Save();
            // Counts notes, not fields: one whose category and alarm category both match adds 1.
            ++changed;
        }
    }
    // The windows place their notes by the new name's layer.
    const QString layer = CategoriesGlobals::CategoriesGetLayer(newName);
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (window && window->Note && window->Note->Category == newName)
                window->Layer = layer;
        }
    }
    // A contact's fixed category and the new-sender default give later notes the name; a show
    // filter that showed the category shows it under its new name.
    renamed.contacts = gContacts::ContactsRenameCategory(oldName, newName);
    cPreferences &pref = gPreferences::gPref();
    // Must be a copy: a reference would change along with the preference, and the comparison below
    // would never see a difference.
    const QString shown = pref.NoteShow;
    renamed.prefs = pref.RenameCategory(oldName, newName);
    if (pref.NoteShow != shown)
        Shell::instance()->doBuildCategoriesMenu();
    return renamed;
}

void zOrovContactCategory(const QString &user, const QString &category)
{
    restyleContact(user, [&category](cNote &note) { note.Category = category; });
}

void zOrovDoRefresh()
{
    zOrovDimOverlayOff(false);
    {
        NoteLock::Walk walk(zOrovWindowSemaphore());
        for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
            if (!window)
                continue;
            window->DoRedraw();
            // Only queues a paint for the event loop, unlike repaint().
            window->update();
        }
    }
    zOrovReposition();
}

} // namespace zOrovGlobals

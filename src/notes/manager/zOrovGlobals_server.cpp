// Changes the online server and the sub-server report for the notes they delivered, and which of
// their notes are held.
#include "common/gText.h"
#include "notes/manager/zOrovGlobals.h"

#include "common/gXml.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "notes/window/NoteWindowBase.h"
#include "shell/NoteServers.h"

#include <QStringList>

namespace zOrovGlobals {

namespace {

// Goes through the store's records rather than the open windows, so a note without a window still
// counts. Without a store the answer is false.
bool hasOrigin(const QString &id, const QString &origin)
{
    cNotes *notes = iNotes();
    if (!notes)
        return false;
    // The copied list shares ownership of the records, so each one stays alive through the loop
    // even if the store lets it go.
    const QList<std::shared_ptr<cNote>> records = notes->NoteArray;
    NoteLock::Walk busy(notes->BusyArray);
    for (const std::shared_ptr<cNote> &record : records) {
        if (gText::gTextSame(record->ID, id) && gText::gTextSame(record->Origin, origin))
            return true;
    }
    return false;
}

// The first window of a note with this identifier that came from this origin.
NoteWindowBase *windowOf(const QString &id, const QString &origin)
{
    for (const QPointer<NoteWindowBase> &window : zOrovWindows()) {
        if (window && window->Note && gText::gTextSame(window->Note->ID, id) &&
            gText::gTextSame(window->Note->Origin, origin))
            return window;
    }
    return nullptr;
}

// Names from a server lose the separator codes and what XML cannot hold.
QString cleanName(const QString &name)
{
    // The separator, character 4, is itself a control code that XML 1.0 cannot hold, so one call
    // removes both.
    return gXml::gXmlStripInvalid(name);
}

} // namespace

bool zOrovIsServerNote(const QString &id)
{
    return hasOrigin(id, QStringLiteral("S"));
}

bool zOrovIsSubServerNote(const QString &id)
{
    return hasOrigin(id, QStringLiteral("L"));
}

// The record holds, in order and split by character 4: identifier, priority, date modified,
// encoded text, theme, category and alarm date. Only a note with an open window is changed.
void zOrovSynchronizeOne(const QString &record, const QString &origin)
{
    zOrovDimOverlayOff(false);
    const QStringList fields = record.split(QChar(4));
    // A field past the end reads as an empty string, so a short record never indexes outside the
    // list.
    const auto field = [&fields](int index) {
        return index < fields.size() ? fields.at(index) : QString();
    };

    // Held until the function returns. makeNoteWindow asserts that no walk is under way before it
    // adds to the window list, so nothing called from here may open a note window.
    NoteLock::Walk walk(zOrovWindowSemaphore());
    NoteWindowBase *window = windowOf(field(0), origin);
    if (!window)
        return;
    // windowOf returns only windows that have a note, so this needs no check of its own.
    cNote &note = *window->Note;
    note.Priority = gXml::gXmlToInteger(field(1));
    note.DateModified = cleanName(field(2));
    bool readable = false;
    const QString text = NoteServers::iServerCryptDecode(field(3), note.From, &readable);
    if (readable)
        note.Message = gText::gTextLineFeeds(text); // an unreadable text never replaces a readable note
    // The last three fields are optional: a record of five fields sets the theme and leaves
    // category and alarm as they were. A field that is present but empty still overwrites.
    if (fields.size() >= 5)
        note.Theme = cleanName(field(4));
    if (fields.size() >= 6) {
        // The note carries the name exactly as the categories store keeps it.
        note.Category = CategoriesGlobals::CategoriesCheckAdd(cleanName(field(5)));
    }
    if (fields.size() >= 7)
        note.AlarmDate = gXml::gXmlToDate(field(6));
    window->DoRedraw();
}

QString zOrovCRCGet(const QString &id, const QString &origin)
{
    cNotes *notes = iNotes();
    if (!notes)
        return {};
    // With an origin, only that origin's note counts; without one, the first record with the
    // identifier does, wherever it came from. An empty result means no note was found.
    if (!origin.isEmpty()) {
        const std::shared_ptr<cNote> record = notes->GetNote(id, origin);
        return record ? zOrovCRCCalculate(record->Message) : QString();
    }
    const QList<std::shared_ptr<cNote>> records = notes->NoteArray;
    NoteLock::Walk busy(notes->BusyArray);
    for (const std::shared_ptr<cNote> &record : records) {
        if (gText::gTextSame(record->ID, id))
            return zOrovCRCCalculate(record->Message);
    }
    return {};
}

void zOrovSynchronizeThemeGroup(const QString &id, const QString &theme, const QString &category,
                                const QString &origin)
{
    NoteLock::Walk walk(zOrovWindowSemaphore());
    if (NoteWindowBase *window = windowOf(id, origin)) {
        window->Note->Theme = cleanName(theme);
        window->Note->Category = cleanName(category);
    }
}

QString zOrovAlreadyHave(const QString &origin)
{
    cNotes *notes = iNotes();
    return notes ? notes->GetNoteIDs(origin) : QString();
}

} // namespace zOrovGlobals

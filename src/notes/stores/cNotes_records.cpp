// The records of a notes store: one per note element, found by identifier, and removed with their
// elements.
#include "notes/stores/cNotes.h"
#include "notes/stores/cNotes_p.h"

#include "common/gText.h"
#include "common/gXml.h"
#include "notes/stores/cNote.h"

#include <memory>
#include <utility>

namespace {

// Records that left a store, or stores emptied, in this process.
quint64 g_removals = 0;

// The number an identifier begins with, 0 when it begins with no digit.
qulonglong leadingNumber(const char *text)
{
    // A text such as "0123-a" gives 123; "0" and an empty text both give 0.
    qulonglong value = 0;
    for (const char *c = text; *c >= '0' && *c <= '9'; ++c) {
        // The limit is 1844674407370955160: ten times that plus 9 still fits in 64 bits. Past it
        // reading stops with the digits gathered so far, so the number never wraps round.
        if (value > (~0ULL - 9) / 10)
            break;
        value = value * 10 + qulonglong(*c - '0');
    }
    return value;
}

} // namespace

// One count serves all stores. Renumber moves it too, through forgetID, and emptying a whole store
// adds only one, so compare two readings rather than count notes by it.
quint64 cNotes::removalCount()
{
    return g_removals;
}

// Others may hold a record by shared pointer after the store lets go of it. Its node is a bare
// handle into the document, so it is cleared before the element can be freed.
void cNotes::unbindAll()
{
    for (const std::shared_ptr<cNote> &record : std::as_const(NoteArray))
        record->Note = pugi::xml_node();
}

void cNotes::forgetAllRecords()
{
    // Unbinding walks NoteArray, so it has to come before the clear.
    unbindAll();
    NoteArray.clear();
    m_ids.clear();
    ++g_removals;
    cNote::countChange();
}

void cNotes::PutNote(pugi::xml_node element)
{
    NoteLock::Hold busy(BusyArray);
    // Only an element of this store's notes becomes a record.
    if (!element || !Notes || element.parent() != Notes)
        return;
    BusyArray.assertNoWalk();
    auto record = std::make_shared<cNote>();
    record->Note = element;
    record->Load();
    NoteArray.append(record);
    // ID is read only after Load. The count is per folded identifier, so "A1" and "a1" share one
    // entry with the value 2.
    m_ids[record->ID.toCaseFolded()] += 1;
    cNote::countChange();
}

std::shared_ptr<cNote> cNotes::GetNote(const QString &id)
{
    NoteLock::Walk walk(BusyArray);
    // Walks from the end, so of several records with one identifier the last added is found;
    // DeleteNote searches the same way.
    for (qsizetype i = NoteArray.size() - 1; i >= 0; --i) {
        if (NoteArray.at(i)->ID.compare(id, Qt::CaseInsensitive) == 0)
            return NoteArray.at(i);
    }
    return {};
}

std::shared_ptr<cNote> cNotes::GetNote(const QString &id, const QString &origin)
{
    if (!ElementExists(id))
        return {}; // the usual case, a new identifier, costs no walk
    NoteLock::Walk walk(BusyArray);
    for (qsizetype i = NoteArray.size() - 1; i >= 0; --i) {
        const cNote &note = *NoteArray.at(i);
        if (note.ID.compare(id, Qt::CaseInsensitive) == 0 &&
            note.Origin.compare(origin, Qt::CaseInsensitive) == 0)
            return NoteArray.at(i);
    }
    return {};
}

bool cNotes::NoteExists(const QString &id)
{
    return GetNote(id) != nullptr;
}

bool cNotes::ElementExists(const QString &id) const
{
    return m_ids.contains(id.toCaseFolded());
}

bool cNotes::Renumber(const std::shared_ptr<cNote> &record, const QString &id)
{
    NoteLock::Hold busy(BusyArray);
    if (!record || !record->Note || !Notes || record->Note.parent() != Notes || id.isEmpty())
        return false;
    BusyArray.assertNoWalk();
    // The old identifier must be given up while the record still carries it. Going from "012" to
    // "015" lowers the first count and raises the second; the element is not touched here.
    forgetID(record->ID);
    record->ID = id;
    m_ids[id.toCaseFolded()] += 1;
    return true;
}

void cNotes::forgetID(const QString &id)
{
    const auto at = m_ids.find(id.toCaseFolded());
    // With two records of one identifier the count goes from 2 to 1 and the entry stays, so
    // ElementExists remains true for the other.
    if (at != m_ids.end() && --at.value() <= 0)
        m_ids.erase(at);
    cNote::countChange();
    ++g_removals;
}

void cNotes::removeElement(pugi::xml_node element)
{
    if (element && Notes && element.parent() == Notes) {
        forgetSavedText();
        cNotesDetail::forgetForm(element);
        Notes.remove_child(element);
    }
}

StoreResult cNotes::DeleteNote(const QString &id)
{
    {
        NoteLock::Hold busy(BusyArray);
        BusyArray.assertNoWalk();
        for (qsizetype i = NoteArray.size() - 1; i >= 0; --i) {
            if (NoteArray.at(i)->ID.compare(id, Qt::CaseInsensitive) == 0) {
                rememberRemoved(*NoteArray.at(i));
                forgetID(NoteArray.at(i)->ID);
                NoteArray.at(i)->Note = pugi::xml_node();
                NoteArray.removeAt(i);
                break;
            }
        }
        // The element is searched for separately, so one without a record is removed too. The loop
        // ends at the first match, as a removed node cannot be stepped from.
        if (Notes) {
            for (pugi::xml_node child = Notes.last_child(); child; child = child.previous_sibling()) {
                if (gText::gTextSame(QString::fromUtf8(child.attribute("id").value()), id)) {
                    forgetSavedText();
                    cNotesDetail::forgetForm(child);
                    Notes.remove_child(child);
                    break;
                }
            }
        }
    }
    return Save();
}

bool cNotes::DeleteRecord(const std::shared_ptr<cNote> &record)
{
    bool found = false;
    {
        NoteLock::Hold busy(BusyArray);
        BusyArray.assertNoWalk();
        const qsizetype index = NoteArray.indexOf(record);
        if (index >= 0) {
            found = true;
            rememberRemoved(*record);
            forgetID(record->ID);
            NoteArray.removeAt(index);
            // The handle is copied first, since the record loses it before the element is freed.
            const pugi::xml_node element = record->Note;
            record->Note = pugi::xml_node();
            removeElement(element);
        }
    }
    Save();
    return found;
}

StoreResult cNotes::DeleteAllNotes()
{
    {
        NoteLock::Hold busy(BusyArray);
        BusyArray.assertNoWalk();
        for (const std::shared_ptr<cNote> &record : std::as_const(NoteArray))
            rememberRemoved(*record);
        forgetAllRecords();
    }
    if (!Root)
        return StoreResult::of(StoreResult::Status::Skipped, File, QStringLiteral("cNotes/DeleteAllNotes"));
    forgetSavedText();
    cNotesDetail::forgetForms(Notes);
    Root.remove_child(Notes);
    // Notes would point at a freed node after the removal, so it takes the new empty element at
    // once.
    Notes = gXml::gXmlAppendElement(Root, QStringLiteral("notes"));
    const StoreResult saved = Save();
    // Read back what was written; without a file the emptied document in memory is the store.
    if (saved.status == StoreResult::Status::Ok && Exists()) {
        const StoreResult read = Load();
        if (!read.ok())
            return read;
    }
    return saved;
}

void cNotes::CreateNoteArray()
{
    {
        NoteLock::Hold busy(BusyArray);
        BusyArray.assertNoWalk();
        // Comes before the test of Notes, so a store without a notes element ends up with no
        // records instead of stale ones.
        forgetAllRecords();
    }
    if (!Notes)
        return;
    // Room for every record at once: a list and a table grown note by note copy themselves often.
    qsizetype elements = 0;
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling())
        elements += child.type() == pugi::node_element ? 1 : 0;
    NoteArray.reserve(elements);
    m_ids.reserve(elements);
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            PutNote(child);
    }
}

// Reads the elements, not the records. Identifiers "0123", "45", "0" and "0789" give "123.789"; an
// empty origin lets every origin through.
QString cNotes::GetNoteIDs(const QString &origin)
{
    NoteLock::Hold busy(BusyArray);
    QString result;
    if (!Notes)
        return result;
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        const char *id = child.attribute("id").value();
        // A missing attribute reads as an empty text, whose first character is the terminator, so
        // it is skipped as well.
        if (id[0] != '0')
            continue;
        if (!origin.isEmpty() &&
            QLatin1StringView(child.attribute("origin").value()).compare(origin, Qt::CaseInsensitive) != 0)
            continue;
        const qulonglong number = leadingNumber(id);
        if (number == 0)
            continue; // "0" alone names no server note
        if (!result.isEmpty())
            result.append(QLatin1Char('.'));
        result.append(QString::number(number));
    }
    return result;
}

// The merge of another program's version of the notes file into the store, note by note, against
// the forms each note had here and what that version's maker had seen of them: planned first, then
// done.
#include "notes/stores/cNotes.h"
#include "notes/stores/cNotes_p.h"

#include "common/gText.h"
#include "notes/stores/cNote.h"

#include <QDateTime>
#include <QSet>

#include <cstring>
#include <string>
#include <utility>

namespace {

using cNotesDetail::foldedId;
using cNotesDetail::isBirthKey;
using cNotesDetail::isServerKey;
using cNotesDetail::knowAsRead;
using cNotesDetail::knowForm;
using cNotesDetail::mergeKey;
using cNotesDetail::noteForm;
using cNotesDetail::ownForm;

cNotes::RemovalKeeper &removalKeeper()
{
    static cNotes::RemovalKeeper keeper;
    return keeper;
}

// The identifier after this one: its last digits counted up (as wide as they were, or wider once
// they overflow), or a "2" added to one that ends in none.
QString nextIdentifier(const QString &id)
{
    qsizetype digits = id.size();
    while (digits > 0 && id.at(digits - 1).isDigit() && id.at(digits - 1).unicode() < 128)
        --digits;
    if (digits == id.size())
        return id + QLatin1Char('2');
    QString next = id;
    for (qsizetype at = next.size() - 1; at >= digits; --at) {
        if (next.at(at) != QLatin1Char('9')) {
            next[at] = QChar(next.at(at).unicode() + 1);
            return next;
        }
        next[at] = QLatin1Char('0');
    }
    next.insert(digits, QLatin1Char('1'));
    return next;
}

} // namespace

void cNotes::setRemovalKeeper(RemovalKeeper keeper)
{
    removalKeeper() = std::move(keeper);
}

void cNotes::keepNames(cNote &record)
{
    const pugi::xml_node element = record.Note;
    const QString theme = QString::fromUtf8(element.attribute("theme").value());
    if (!theme.isEmpty() && record.Theme != theme) {
        record.Theme = theme;
        record.ThemeKept = true;
    }
    const QString category = QString::fromUtf8(element.attribute("category").value());
    if (!category.isEmpty() && record.Category != category)
        record.Category = category;
}

cNotes::MergePlan cNotes::planMerge(pugi::xml_node theirNotes, const TheirLists &lists)
{
    MergePlan plan;
    plan.ours.reserve(NoteArray.size());
    for (const std::shared_ptr<cNote> &record : std::as_const(NoteArray)) {
        MergePlan::Ours &here = plan.ours[mergeKey(record->Note)];
        if (here.record)
            here.more.push_back(record);
        else
            here.record = record;
        plan.idsHere.insert(foldedId(record->Note.attribute("id").value()), record); // any of an identifier
    }
    plan.theirNotes = theirNotes;
    // Their notes, the first of each key; a second one of a key that differs is for the copy.
    for (pugi::xml_node child = theirNotes.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (!*child.attribute("id").value()) {
            plan.needsCopy = true;
            continue;
        }
        const QByteArray key = mergeKey(child);
        const auto first = plan.theirKeys.constFind(key);
        if (first != plan.theirKeys.cend()) {
            plan.needsCopy = plan.needsCopy || noteForm(first.value()) != noteForm(child);
            continue;
        }
        plan.theirKeys.insert(key, child);
        planTheirNote(plan, child, key, lists);
    }
    planOursGone(plan, lists);
    return plan;
}

void cNotes::planTheirNote(MergePlan &plan, pugi::xml_node theirs, const QByteArray &key,
                           const TheirLists &lists)
{
    const auto here = plan.ours.constFind(key);
    if (here == plan.ours.cend()) {
        planNewThere(plan, theirs, key);
        return;
    }
    const quint64 form = noteForm(theirs);
    const QString id = QString::fromUtf8(theirs.attribute("id").value());
    if (!here->more.empty()) {
        // Two notes of one key here (an old file): theirs is one of them, or it is for the copy.
        bool alike = ownForm(here->record->Note) == form;
        for (const std::shared_ptr<cNote> &record : here->more)
            alike = alike || ownForm(record->Note) == form;
        if (!alike) {
            plan.needsCopy = true;
            plan.conflicts << id;
        }
        return;
    }
    const std::shared_ptr<cNote> &record = here->record;
    // One note under two identifiers (each side renumbered it): both take the lesser, where it is free.
    const QByteArray folded = foldedId(theirs.attribute("id").value());
    const QByteArray ourId = foldedId(record->Note.attribute("id").value());
    if (isBirthKey(key) && folded < ourId && !plan.idsHere.contains(folded) &&
        !plan.takingIds.contains(folded)) {
        plan.toFollow.emplace_back(record, id);
        plan.takingIds.insert(folded);
        plan.idsHere.remove(ourId);
        plan.idsHere.insert(folded, record);
    }
    if (form == ownForm(record->Note)) {
        historyOf(key, record->Note); // the form as read, before theirs goes in front of it
        plan.agree.emplace_back(key, form);
    } else
        planChanged(plan, record, theirs, key, form, lists);
}

void cNotes::planNewThere(MergePlan &plan, pugi::xml_node theirs, const QByteArray &key)
{
    // Removed here: it stays removed unless it holds a form this store never had (changed there).
    // Only then is its form digested now; a new note's is when first needed, as one read.
    quint64 form = 0;
    if (const auto removed = m_removals.constFind(key); removed != m_removals.cend()) {
        form = noteForm(theirs);
        if (removed->history.newest() == form || removed->history.heldBefore(form))
            return;
        plan.revived.push_back(key);
    }
    // Another note here, or another of theirs, has its identifier: two notes that only share one.
    // The one of a note from before births, else the one of the lesser birth, keeps it; the other
    // side, comparing the same two, decides alike.
    const QByteArray folded = foldedId(theirs.attribute("id").value());
    if (const auto clash = plan.idsHere.constFind(folded); clash != plan.idsHere.cend()) {
        const QByteArray ours = mergeKey(clash.value()->Note);
        if (!isBirthKey(ours) || (isBirthKey(key) && ours < key)) {
            plan.toTakeRenumbered.push_back(theirs);
            return;
        }
        plan.toRenumber.push_back(clash.value());
        plan.idsHere.remove(folded);
    } else if (plan.takingIds.contains(folded)) {
        plan.toTakeRenumbered.push_back(theirs);
        return;
    }
    plan.takingIds.insert(folded);
    plan.toTake.push_back({theirs, key, form});
}

void cNotes::planChanged(MergePlan &plan, const std::shared_ptr<cNote> &record, pugi::xml_node theirs,
                         const QByteArray &key, quint64 form, const TheirLists &lists)
{
    const History *known = historyOf(key, record->Note);
    const quint64 ours = ownForm(record->Note);
    if (known && known->heldBefore(form))
        return; // a form this store moved on from: made before its maker saw this store's
    // Whether their maker had seen the form here: then theirs came after it (a change there, or a
    // conflict settled there), unless both settled the same conflict each for its own, where the
    // larger form stands on both sides.
    const quint32 ourWrite =
        known && known->newest() == ours ? known->forms.front().write : History::kNotWritten;
    const auto own = m_overruled.constFind(key);
    const bool settledHere = own != m_overruled.cend() && own->first == ours && own->second == form;
    if (ourWrite <= lists.merged) {
        if (!settledHere || form > ours)
            plan.toAdopt.push_back({record, theirs, key, form, ours});
        return;
    }
    if (settledHere)
        return; // the same conflict again, from a maker that has not seen how it was settled
    const History::Entry *seen = known ? known->asOf(lists.merged) : nullptr;
    if (seen && seen->form == form)
        return; // unchanged there since what its maker saw
    if (!seen && isServerKey(key))
        return; // the same note of a server, delivered on both sides
    // Changed on both sides.
    plan.needsCopy = true;
    plan.conflicts << QString::fromUtf8(theirs.attribute("id").value());
    plan.overrule.push_back({key, ours, form});
}

void cNotes::planOursGone(MergePlan &plan, const TheirLists &lists)
{
    if (lists.removed.isEmpty())
        return;
    for (auto it = plan.ours.cbegin(); it != plan.ours.cend(); ++it) {
        // Gone there, and their maker says it removed it having seen its form here (else a change
        // here came after, and stands).
        if (plan.theirKeys.contains(it.key()) || !it->more.empty())
            continue;
        const auto removed = lists.removed.constFind(it.key());
        if (removed == lists.removed.cend())
            continue;
        const History *history = historyOf(it.key(), it->record->Note);
        if (!history || history->newest() != ownForm(it->record->Note) ||
            history->forms.front().write > lists.merged)
            continue;
        plan.toRemove.emplace_back(it->record, removed.value());
    }
}

void cNotes::adoptForm(const std::shared_ptr<cNote> &record, pugi::xml_node theirs)
{
    pugi::xml_node element = record->Note;
    elementChanging(element);
    formChanging(element);
    // The identifier and the place and size on this desktop stay.
    const std::string id = element.attribute("id").value();
    const pugi::xml_attribute place = element.attribute("coordinates");
    const std::string coordinates = place.value();
    const bool placed = bool(place);
    while (element.first_attribute())
        element.remove_attribute(element.first_attribute());
    while (element.first_child())
        element.remove_child(element.first_child());
    bool placeWritten = false;
    for (pugi::xml_attribute attribute = theirs.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const bool isPlace = std::strcmp(attribute.name(), "coordinates") == 0;
        const bool isId = std::strcmp(attribute.name(), "id") == 0;
        element.append_attribute(attribute.name())
            .set_value(isId                ? id.c_str()
                       : isPlace && placed ? coordinates.c_str()
                                           : attribute.value());
        placeWritten = placeWritten || isPlace;
    }
    if (placed && !placeWritten)
        element.append_attribute("coordinates").set_value(coordinates.c_str());
    for (pugi::xml_node child = theirs.first_child(); child; child = child.next_sibling())
        element.append_copy(child);
    record->Load();
    keepNames(*record);
    cNote::countChange();
}

QString cNotes::freeIdentifier(const QString &id, MergePlan &plan) const
{
    if (!plan.theirIdsGathered) {
        plan.theirIdsGathered = true;
        for (pugi::xml_node child = plan.theirNotes.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element)
                plan.theirIds.insert(foldedId(child.attribute("id").value()));
        }
    }
    const auto taken = [&](const QString &candidate) {
        const QByteArray folded = foldedId(candidate.toUtf8().constData());
        return ElementExists(candidate) || plan.theirIds.contains(folded) || plan.takingIds.contains(folded);
    };
    QString next = id;
    do {
        next = nextIdentifier(next);
    } while (taken(next));
    return next;
}

void cNotes::renameNote(const std::shared_ptr<cNote> &record, const QString &id)
{
    const QString before = record->ID;
    const QByteArray keyBefore = mergeKey(record->Note);
    elementChanging(record->Note);
    record->Note.attribute("id").set_value(id.toUtf8().constData());
    record->ID = id;
    forgetID(before);
    m_ids[id.toCaseFolded()] += 1;
    // A note known by its identifier (from before births) is known by the new one now.
    if (const QByteArray keyAfter = mergeKey(record->Note); keyAfter != keyBefore) {
        // Its history made now if it was not yet, so that none left under the new key stands.
        if (const History *history = historyOf(keyBefore, record->Note)) {
            const History moved = *history;
            m_histories.remove(keyBefore);
            m_histories.insert(keyAfter, moved);
        }
    }
}

bool cNotes::removeForOther(const std::shared_ptr<cNote> &record, qint64 when)
{
    if (removalKeeper() && !removalKeeper()(*record))
        return false;
    rememberRemoved(*record, when);
    forgetID(record->ID);
    const pugi::xml_node element = record->Note;
    record->Note = pugi::xml_node();
    removeElement(element);
    return true;
}

void cNotes::takeRenumbered(pugi::xml_node theirs, MergePlan &plan)
{
    const QString next = freeIdentifier(QString::fromUtf8(theirs.attribute("id").value()), plan);
    plan.takingIds.insert(foldedId(next.toUtf8().constData()));
    pugi::xml_node element = Notes.append_copy(theirs);
    element.attribute("id").set_value(next.toUtf8().constData());
    PutNote(element);
    if (NoteArray.isEmpty() || NoteArray.constLast()->Note != element)
        return;
    keepNames(*NoteArray.constLast());
    // Its form is theirs: the identifier is none of it.
    const quint64 form = noteForm(theirs);
    knowForm(element, form);
    m_histories[mergeKey(element)].push(form, 0);
    plan.takenIn << NoteArray.constLast();
    ++plan.renumbered;
}

void cNotes::applyMerge(MergePlan &plan)
{
    NoteLock::Hold busy(BusyArray);
    BusyArray.assertNoWalk();
    // The notes here that only share an identifier with one of theirs take another one first, then
    // a note both hold under two identifiers takes the lesser.
    for (const std::shared_ptr<cNote> &record : plan.toRenumber) {
        const QString next = freeIdentifier(record->ID, plan);
        plan.takingIds.insert(foldedId(next.toUtf8().constData()));
        renameNote(record, next);
    }
    for (const auto &[record, id] : plan.toFollow)
        renameNote(record, id);
    plan.renumbered = int(plan.toRenumber.size());
    for (const MergePlan::Adopt &adopt : plan.toAdopt) {
        adoptForm(adopt.record, adopt.theirs);
        knowForm(adopt.record->Note, adopt.form); // theirs but for identifier and place
        m_histories[adopt.key].push(adopt.form, 0);
        m_overruled.remove(adopt.key);
        plan.changed << adopt.record;
    }
    for (const auto &[key, form] : plan.agree) {
        m_histories[key].push(form, 0); // theirs too: seen there
        m_overruled.remove(key);
    }
    for (const MergePlan::Overrule &overrule : plan.overrule)
        m_overruled.insert(overrule.key, {overrule.ours, overrule.theirs});
    QSet<const cNote *> gone;
    for (const auto &[record, when] : plan.toRemove) {
        if (!removeForOther(record, when)) {
            plan.notArchived << record;
            continue;
        }
        gone.insert(record.get());
        plan.removedThere << record;
    }
    if (!gone.isEmpty())
        NoteArray.removeIf(
            [&gone](const std::shared_ptr<cNote> &record) { return gone.contains(record.get()); });
    for (const QByteArray &key : plan.revived) {
        m_removals.remove(key);
        m_removalsChanged = true;
    }
    NoteArray.reserve(NoteArray.size() + qsizetype(plan.toTake.size() + plan.toTakeRenumbered.size()));
    m_ids.reserve(m_ids.size() + qsizetype(plan.toTake.size() + plan.toTakeRenumbered.size()));
    plan.takenIn.reserve(qsizetype(plan.toTake.size() + plan.toTakeRenumbered.size()));
    for (const MergePlan::Take &take : plan.toTake) {
        const pugi::xml_node element = Notes.append_copy(take.theirs);
        PutNote(element);
        if (NoteArray.isEmpty() || NoteArray.constLast()->Note != element)
            continue;
        keepNames(*NoteArray.constLast());
        // Its history is their form, as that of a note read from the file: digested when first
        // needed, unless a history of its key is here already (then it goes in front of that now).
        if (take.form == 0 && !m_histories.contains(take.key)) {
            knowAsRead(element);
        } else {
            const quint64 form = take.form != 0 ? take.form : noteForm(take.theirs);
            knowForm(element, form);
            m_histories[take.key].push(form, 0);
        }
        plan.takenIn << NoteArray.constLast();
    }
    for (const pugi::xml_node &theirs : plan.toTakeRenumbered)
        takeRenumbered(theirs, plan);
    if (!plan.takenIn.isEmpty() || !plan.changed.isEmpty() || !plan.removedThere.isEmpty() ||
        plan.renumbered || !plan.toFollow.empty())
        forgetSavedText(); // the document changed where the save buffer does not know
}

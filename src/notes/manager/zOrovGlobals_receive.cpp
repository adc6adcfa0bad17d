// A note received from another computer (local network, online server, sub-server): the one place
// that turns what a transport delivered into a note of the store and its window.
#include "notes/manager/zOrovGlobals.h"

#include "notes/manager/zOrovGlobals_p.h"

#include "common/LogCategories.h"
#include "common/cPreferences.h"
#include "common/gAppBase.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "contacts/stores/gContacts.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace zOrovGlobals {

namespace {

std::function<void()> &afterCreateHook()
{
    static std::function<void()> hook;
    return hook;
}

// Whether a held note is the one that came again: the same sender, creation and text. A held note
// whose text could not be decrypted tells nothing of its text, and its readable copy replaces it.
bool sameNoteAgain(const cNote &held, const QString &sender, const QString &created, const QString &text)
{
    if (!gText::gTextSame(held.From, sender) || held.DateCreated != created)
        return false;
    return held.Message == text ||
           held.Message == gApp::loc("WARNING: This note is not decrypted with the right encryption key!");
}

// A server that numbers its notes again (its database restored from an older copy) gives a new note
// the identifier of one held here. The identifier is the server's name for the note it holds now, so
// the new note takes it; the held note keeps on under a number of its own, held on that server no
// longer, so nothing the server later says of the identifier reaches it.
// Its new identifier, empty when the store would not renumber it.
QString renumberHeld(cNotes &notes, const std::shared_ptr<cNote> &held, const QDateTime &now)
{
    const QString was = held->ID;
    const QString id = zOrovNewNoteID(QStringLiteral("2"), now);
    if (!notes.Renumber(held, id))
        return {};
    held->OnServer = false;
    held->Save();
    gApp::gAppLogInfo(lcNotes(),
                      QStringLiteral("zOrovReceive: a note from origin %1 came with the identifier "
                                     "%2 of another note, which keeps on as %3")
                          .arg(held->Origin, was, id));
    return id;
}

} // namespace

bool zOrovIsAlarmMoment(const QString &text)
{
    return gXml::gXmlToMoment(text).isValid();
}

void zOrovSetReceiveHook(std::function<void()> hook)
{
    afterCreateHook() = std::move(hook);
}

ReceiveResult zOrovReceive(const Received &arrived, std::function<void(bool written)> written)
{
    ReceiveResult result;
    cNotes *notes = iNotes();
    if (!notes || !notes->Notes)
        return result;
    const QDateTime now = zOrovNow();

    gContacts::ReceivedNote rules;
    rules.sender = arrived.sender;
    rules.category = arrived.category;
    rules.theme = arrived.theme;
    rules.packedTheme = arrived.packedTheme;
    const gContacts::ReceiveDecision decision = gContacts::ContactsReceiveRules(arrived.transport, rules);
    result.category = decision.category;
    result.theme = decision.theme;
    if (decision.refused) {
        result.status = ReceiveResult::Status::Refused;
        return result;
    }

    cNote::ReceivedForm form;
    form.From = decision.sender;
    form.Message = cNote::cleanMessage(gText::gTextLineFeeds(arrived.text));
    form.DateCreated = arrived.dateCreated.isEmpty() ? gXml::gXmlFromDate(now) : arrived.dateCreated;

    // A server's identifier names its note among that server's notes only; a note of the same
    // identifier from elsewhere stays. The same note again replaces the one held; another note
    // under its identifier is a note of its own.
    QString id = arrived.id;
    if (id.isEmpty()) {
        id = zOrovNewNoteID(QStringLiteral("2"), now);
    } else if (const std::shared_ptr<cNote> held = notes->GetNote(id, arrived.origin)) {
        if (sameNoteAgain(*held, form.From, form.DateCreated, form.Message)) {
            zOrovDeleteOne(id, false, arrived.origin);
            result.replaced = true;
        } else {
            result.renumbered = renumberHeld(*notes, held, now);
        }
    }
    form.ID = id;
    form.Priority = arrived.priority.isEmpty() ? QStringLiteral("0") : arrived.priority;
    form.Origin = arrived.origin;
    form.Type = QStringLiteral("0");
    form.OnServer = arrived.onServer ? QStringLiteral("True") : QStringLiteral("False");
    form.IsNew = QStringLiteral("True");
    form.Category = decision.category;
    form.Theme = decision.theme;
    form.Collapsed = gPreferences::gPref().NewNotesCollapsed;
    form.FromAddress = arrived.fromAddress;
    form.FromHost = arrived.fromHost;
    // Kept as the moment it rings: a time the clock skips here has moved forward by the gap.
    if (const QDateTime alarm = gXml::gXmlToMoment(arrived.alarm); alarm.isValid())
        form.AlarmDate = gXml::gXmlFromDate(alarm);
    // The cheap road for one new note: placed on its own where the last pass still holds, written
    // together with the notes received within the write-behind window.
    const bool waits = bool(written);
    pugi::xml_node element = notes->CreateNote();
    try {
        cNote::WriteReceivedForm(element, form);
        if (afterCreateHook())
            afterCreateHook()();
        zOrovLoadReceived(element, id, std::move(written));
    } catch (...) {
        // Nothing half made stays behind: a record made from the element goes with it, else the element.
        if (const std::shared_ptr<cNote> record = notes->GetNote(id, arrived.origin);
            record && record->Note == element)
            notes->DeleteRecord(record);
        else if (notes->Notes)
            notes->Notes.remove_child(element);
        throw;
    }
    if (!notes->GetNote(id, arrived.origin))
        return result;
    result.id = id;
    result.status = ReceiveResult::Status::Pending;
    if (!waits && !ReceivedTogether::open()) {
        // A caller that waits for nothing has the note in the notes file (or the failed write
        // told) when this returns.
        detail::writeBehindFlush();
        result.status = ReceiveResult::Status::Stored;
    }
    return result;
}

void zOrovLoadReceived(pugi::xml_node element, const QString &id, std::function<void(bool written)> written)
{
    cNotes *notes = iNotes();
    if (!notes) {
        QTimer::singleShot(0, QCoreApplication::instance(), [written = std::move(written)] {
            if (written)
                written(false);
        });
        return;
    }
    if (ReceivedTogether::open()) {
        detail::receiveTogether(element, id, std::move(written));
        return;
    }
    const detail::PutNote put = detail::putAndPlace(element, id);
    const std::shared_ptr<cNote> &record = put.record;
    const bool placed = put.placed;
    if (record && record->ID.compare(id, Qt::CaseInsensitive) == 0) {
        // A sender that waits is answered once the note is stored in its place; the window
        // follows when the stream of notes pauses.
        if (placed && written) {
            detail::placementTakeChanges(); // the record's own
            detail::openWhenStreamPauses(record);
            detail::saveSoon(std::move(written), false);
            return;
        }
        const QPointer<QWidget> inUse = detail::windowInUse();
        NoteWindowBase *window = zOrovNewWindow(record, 0);
        if (placed)
            zOrovShowOrNot(window);
        detail::keepInUseAbove(inUse);
    }
    if (placed)
        detail::placementTakeChanges(); // its window's own
    else
        detail::placementForget();
    zOrovUnreadChanged();
    detail::saveSoon(std::move(written), !placed);
}

} // namespace zOrovGlobals

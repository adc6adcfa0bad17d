/*
 * Stores a note in the program's own open notes, either as a delivery to oneself or as the copy of
 * a sent note. begin() does the whole delivery in one call, and the text doSend2Local() returns
 * decides the outcome: empty means stored. doSend2Local() is static, so a copy can be made without
 * a delivery object.
 */
#include "send/cDesktopDelivery.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"
#include "send/cSendRun.h"
#include "shell/gApp.h"

#include <QDateTime>

#include <pugixml.hpp>

using gApp::loc;

void cDesktopDelivery::fillElement(pugi::xml_node element, const SendPayload &p, bool copy,
                                   const QString &fromOrName, const QString &id, const QDateTime &now)
{
    const cPreferences &pref = gPreferences::gPref();
    QString text;
    if (copy) {
        const QString header = loc(QStringLiteral("Copy of message to")) + QStringLiteral(": ") + fromOrName +
                               QStringLiteral("\n\u2014\n");
        // The header takes its room from the end of the note: with a header of 30 characters, the
        // text keeps the limit less 30. The inner cut only bounds the string that is joined.
        text = gText::gTextLeftChars(header + gText::gTextLeftChars(p.text, gText::kNoteTextLimit),
                                     gText::kNoteTextLimit);
    } else {
        text = cSendRun::noteText(p.text);
    }
    cNote::ReceivedForm form;
    form.ID = id;
    // A copy comes from the own user; the recipient's name stands only in the header above the
    // text.
    form.From = copy ? pref.UserName : fromOrName;
    form.Message = text;
    form.DateCreated = gXml::gXmlFromDate(now);
    form.Priority = QStringLiteral("0");
    form.Origin = QStringLiteral("H");
    form.OnServer = QStringLiteral("N");
    form.IsNew = QStringLiteral("1");
    form.Category = p.options.category;
    form.Theme = p.options.theme;
    // The zero date means no alarm, and the form's AlarmDate is then left as it was made.
    if (p.AlarmDateString != gXml::kZeroDate)
        form.AlarmDate = p.AlarmDateString;
    cNote::WriteReceivedForm(element, form);
}

QString cDesktopDelivery::doSend2Local(const SendPayload &p, bool copy, const QString &fromOrName)
{
    cNotes *notes = zOrovGlobals::iNotes();
    if (!notes)
        return loc(QStringLiteral("No notes file is open."));
    const QDateTime now = zOrovGlobals::zOrovNow();
    // Counted up past every identifier the store holds, so two notes in one second differ.
    const QString id = zOrovGlobals::zOrovNewNoteID(QStringLiteral("1"), now);
    // The identifier is taken before the element is created, and the element is filled before it
    // is loaded and saved, so neither step meets a half-written note.
    pugi::xml_node element = notes->CreateNote();
    fillElement(element, p, copy, fromOrName, id, now);
    zOrovGlobals::zOrovLoadOne(element, id, 0);
    zOrovGlobals::zOrovSave();
    return {};
}

void cDesktopDelivery::begin()
{
    const QString error = doSend2Local(m_payload, false, m_from);
    if (error.isEmpty())
        succeed();
    else
        fail(loc(QStringLiteral("The note could not be stored.")), error);
}

// The note options dialog's Save and the other ways out: the record as the dialog would save it,
// whether anything changed, and Cancel, Command-W, Esc and the close box.
#include "notes/noteoptions/wNoteOptions.h"

#include "common/TotalSeconds.h"
#include "common/gAlert.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNote.h"
#include "notes/window/wNote.h"
#include "shell/NoteServers.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextDocument>

using gApp::loc;

// ---- the text as typed ----

QString wNoteOptions::editedText() const
{
    QString text = efNote->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// ---- Save ----

cNote wNoteOptions::pendingRecord(const cNote &record, bool *textChanged) const
{
    cNote updated = record;
    const QString typed = editedText();
    *textChanged = typed != originalText;
    if (*textChanged) {
        updated.DateModified = gXml::gXmlFromDate(zOrovGlobals::zOrovNow());
        updated.Message = gText::gTextLeftChars(typed, gText::kNoteTextLimit).trimmed();
    }
    if (!newTheme.isEmpty())
        updated.Theme = newTheme;
    if (!newCategory.isEmpty())
        updated.Category = newCategory;
    updated.Manual = cbManualActive->isChecked();
    if (updated.Manual) {
        updated.ManualFont = newFont;
        updated.ManualFontSize = newFontSize;
        updated.ManualFontBold = newFontStyleBold;
        updated.ManualFontItalic = newFontStyleItalic;
        updated.ManualFontColor = newFontColor;
    }
    updated.AlarmActive = cbAlarmActive->isChecked();
    updated.AlarmDate = alarmMoment();
    updated.AlarmSendAppToFront = cbSendToFront->isChecked();
    updated.AlarmCategory = alarmChoice(pmCategory);
    updated.AlarmTheme = alarmChoice(pmTheme);
    updated.AlarmSound = alarmChoice(pmSound);
    updated.AlarmAnimation = pmAnimation->currentIndex() > 1 ? pmAnimation->currentIndex() : 0;
    return updated;
}

bool wNoteOptions::hasChanges() const
{
    if (m_ended || !parentNote || !parentNote->Note)
        return false;
    const cNote &record = *parentNote->Note;
    bool textChanged = false;
    const cNote updated = pendingRecord(record, &textChanged);
    const auto minute = [](const QDateTime &at) {
        return TotalSeconds::localMoment(at.date(), QTime(at.time().hour(), at.time().minute()));
    };
    const bool fontChanged = updated.Manual && (updated.ManualFont != record.ManualFont ||
                                                updated.ManualFontSize != record.ManualFontSize ||
                                                updated.ManualFontBold != record.ManualFontBold ||
                                                updated.ManualFontItalic != record.ManualFontItalic ||
                                                updated.ManualFontColor != record.ManualFontColor);
    return textChanged || fontChanged || updated.Theme != record.Theme ||
           updated.Category != record.Category || updated.Manual != record.Manual ||
           updated.AlarmActive != record.AlarmActive ||
           minute(updated.AlarmDate) != minute(record.AlarmDate) ||
           updated.AlarmSendAppToFront != record.AlarmSendAppToFront ||
           updated.AlarmCategory != record.AlarmCategory || updated.AlarmTheme != record.AlarmTheme ||
           updated.AlarmSound != record.AlarmSound || updated.AlarmAnimation != record.AlarmAnimation;
}

void wNoteOptions::applyOpen()
{
    // At quit nobody may be there to answer (log-out), and before a switch the note windows close
    // with the dialogs: what was typed or chosen is saved as Save saves it. A new note that was
    // never saved and holds nothing typed goes, as Cancel takes it away, so no empty note stays
    // behind in the notes file. A dialog with nothing changed goes as before.
    for (const QPointer<NoteWindowBase> &window : zOrovGlobals::zOrovWindows()) {
        auto *note = qobject_cast<wNote *>(window.data());
        auto *dialog = note ? qobject_cast<wNoteOptions *>(note->NoteOptions.data()) : nullptr;
        if (!dialog || dialog->m_ended)
            continue;
        if (dialog->isUnsavedNewNote() && !dialog->typedIntoNewNote()) {
            dialog->m_ended = true;
            gApp::gAppGuard(QStringLiteral("wNoteOptions/M/ApplyOpen"), [dialog] { dialog->cancelSteps(); });
        } else if (dialog->hasChanges()) {
            gApp::gAppGuard(QStringLiteral("wNoteOptions/M/ApplyOpen"), [dialog] { dialog->pbOK_Action(); });
        }
    }
}

void wNoteOptions::pbOK_Action()
{
    if (m_ended || !parentNote || !parentNote->Note)
        return;
    const std::shared_ptr<cNote> record = parentNote->Note;

    // Every new value first; the record changes in one step.
    bool textChanged = false;
    cNote updated = pendingRecord(*record, &textChanged);

    // The server's copy follows the record as it will be stored.
    QString command;
    QString value;
    const bool online = updated.Origin == QLatin1String("S");
    if (updated.OnServer && (online || updated.Origin == QLatin1String("L"))) {
        // A note that could not be decrypted holds the warning, not its text: sending that would
        // overwrite the encrypted copy on the server.
        const bool undecrypted =
            !textChanged &&
            updated.Message ==
                loc(QStringLiteral("WARNING: This note is not decrypted with the right encryption key!"));
        command = undecrypted ? QStringLiteral("changethemegroup") : QStringLiteral("changenote");
        value = undecrypted ? changeThemeGroupValue(updated)
                            : changeNoteValue(updated, keyForSender(updated.From, online), online);
    }

    const cNote before = *record;
    try {
        *record = updated;
        record->Save();
    } catch (...) {
        *record = before;
        throw;
    }
    if (!command.isEmpty()) {
        if (online)
            NoteServers::iServerCommandPut(command, value);
        else
            NoteServers::gQLSServerCommandPut(command, value);
    }

    m_ended = true;
    QPointer<wNote> note = parentNote;
    QDialog::accept();
    if (note) {
        note->NewUnsaved = false;
        note->NoteOptionsOpened = false;
        note->DoRestorePos();
        note->DoRedraw();
        note->DoMenuTitle();
        note->DoSetAlarm(true);
    }
    zOrovGlobals::zOrovSave();
    zOrovGlobals::zOrovPosition(true);
}

// ---- the other ways out ----

void wNoteOptions::pbCancel_Action()
{
    reject();
}

bool wNoteOptions::_miCloseWindow_Action()
{
    reject();
    return true;
}

void wNoteOptions::reject()
{
    if (m_ended) {
        QDialog::reject();
        return;
    }
    // Cancel takes a new note away, and leaves any other note as it was: what was typed or chosen
    // is not lost without a question.
    const bool newNote = isUnsavedNewNote();
    if (newNote ? typedIntoNewNote() : hasChanges()) {
        gAlert::Request request;
        request.icon = gAlert::Icon::Question;
        request.message = newNote ? loc(QStringLiteral("Save this note before closing it?"))
                                  : loc(QStringLiteral("Save your changes to this note before closing it?"));
        request.explanation = newNote ? loc(QStringLiteral("If you discard it, the text you typed is lost."))
                                      : loc(QStringLiteral("If you discard them, what you changed is lost."));
        request.buttons = {loc(QStringLiteral("Save")), loc(QStringLiteral("Discard")),
                           loc(QStringLiteral("Cancel"))};
        request.cancelButton = 2;
        request.parent = this;
        const QPointer<wNoteOptions> self(this);
        const int answer = gAlert::show(request);
        if (!self || m_ended)
            return;
        if (answer == 0) {
            gApp::gAppGuard(QStringLiteral("wNoteOptions/E/pbOK_Action"), [this] { pbOK_Action(); });
            return;
        }
        if (answer != 1)
            return; // the dialog stays open
    }
    m_ended = true;
    gApp::gAppGuard(QStringLiteral("wNoteOptions/E/pbCancel_Action"), [this] { cancelSteps(); });
}

bool wNoteOptions::isUnsavedNewNote() const
{
    return parentNote && parentNote->NewUnsaved && parentNote->Note && parentNote->Note->Message.isEmpty();
}

bool wNoteOptions::typedIntoNewNote() const
{
    return isUnsavedNewNote() && !editedText().trimmed().isEmpty();
}

void wNoteOptions::cancelSteps()
{
    QPointer<wNote> note = parentNote;
    QDialog::reject();
    if (!note)
        return;
    if (note->NewUnsaved && note->Note && note->Note->Message.isEmpty()) {
        // A new empty note that was never saved: Cancel means no note.
        note->NewUnsaved = false;
        note->NoteOptionsOpened = false;
        zOrovGlobals::zOrovDeleteOne(note->Note->ID, false);
        return;
    }
    note->NewUnsaved = false;
    if (note->Note)
        note->Note->Save();
    note->DoSetAlarm(true);
    zOrovGlobals::zOrovSave();
    zOrovGlobals::zOrovPosition(true);
    note->NoteOptionsOpened = false;
}

void wNoteOptions::closeWithoutCommit()
{
    m_ended = true;
    QDialog::reject();
}

void wNoteOptions::closeEvent(QCloseEvent *event)
{
    // The window manager's close is a Cancel (QDialog turns it into reject()).
    QDialog::closeEvent(event);
}

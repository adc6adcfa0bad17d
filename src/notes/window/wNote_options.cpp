// The sheets a note opens: its options dialog (also for Paste), the save-to-player sheet and the
// delete confirmation.
#include "notes/window/wNote.h"

#include "common/gText.h"
#include "common/gWindow.h"
#include "controls/DateFieldYlm.h"
#include "controls/TimeFieldYlm.h"
#include "controls/cAnimationCanvas.h"
#include "notes/stores/cNote.h"
#include "notes/window/wNoteConfirm.h"
#include "platform/Screens.h"
#include "shell/gApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {

// Sheets are slightly see-through, as the note's own dialogs always were.
constexpr double kSheetOpacity = 0.8;

QDateTime now()
{
    return wNoteHooks().now ? wNoteHooks().now() : QDateTime::currentDateTime();
}

// Selects the last row whose text equals value (letter case ignored); row 0 when none does.
void selectRow(QComboBox *menu, const QString &value)
{
    if (!menu)
        return;
    menu->setCurrentIndex(0);
    for (int i = 0; i < menu->count(); ++i) {
        if (menu->itemText(i).compare(value, Qt::CaseInsensitive) == 0)
            menu->setCurrentIndex(i);
    }
}

void setLabel(QDialog *dialog, const char *name, const QString &text)
{
    if (auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name)))
        label->setText(text);
}

void setCheck(QDialog *dialog, const char *name, bool on)
{
    if (auto *box = dialog->findChild<QCheckBox *>(QString::fromLatin1(name)))
        box->setChecked(on);
}

// A date label shows the longest form of the date that fits it in its own font.
void setDateLabel(QDialog *dialog, const char *name, const QString &sqlDate)
{
    if (auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name)))
        label->setText(gWindow::gDate2LocalFitting(sqlDate, label->font(), label->contentsRect().width()));
}

} // namespace

// Shows a dialog as a sheet of the note: modal to it, top-centred over it, slightly clear.
static void showSheet(wNote *note, QDialog *sheet)
{
    if (sheet->parentWidget() != note)
        sheet->setParent(note, sheet->windowFlags() | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    // A sheet with a text area makes only its ground see-through itself: nothing may show through
    // the text being edited.
    if (!sheet->property("quilletGroundOnlySeeThrough").toBool())
        sheet->setWindowOpacity(kSheetOpacity);
    sheet->adjustSize();
    // Centred on the note's top edge, kept inside the screen's available area.
    const QRect frame(note->x() + (note->width() - sheet->width()) / 2, note->y(), sheet->width(),
                      sheet->height());
    sheet->move(Screens::keptInside(frame));
    sheet->open();
}

void wNote::DoShowNoteOptions(int)
{
    const QDateTime moment = now();
    Alarming = false;
    tmAlarm->stop();
    stopShake();
    stopAnimation();

    if (!wNoteHooks().newNoteOptions)
        return;
    QDialog *dialog = wNoteHooks().newNoteOptions(this);
    if (!dialog)
        return;
    NoteOptions = dialog;
    dialog->setProperty("parentNote", QVariant::fromValue<QObject *>(this));

    // The area holds what a note can: a longer text (from an older file or a peer) shows its
    // beginning, and stays whole unless the user changes it.
    const QString editable = gText::gTextLeftChars(Note->Message, gText::kNoteTextLimit);
    QString shownText;
    if (auto *plain = dialog->findChild<QPlainTextEdit *>(QStringLiteral("efNote"))) {
        plain->setPlainText(editable);
        shownText = plain->toPlainText();
    } else if (auto *rich = dialog->findChild<QTextEdit *>(QStringLiteral("efNote"))) {
        rich->setPlainText(editable);
        shownText = rich->toPlainText();
    }
    dialog->setProperty("originalText", shownText);

    // An alarm that is off and lies in the past (to the second) would ring at once when switched on.
    if (!Note->AlarmActive && Note->AlarmDate.toSecsSinceEpoch() < moment.toSecsSinceEpoch())
        Note->AlarmDate = moment.addSecs(60);

    setCheck(dialog, "cbAlarmActive", Note->AlarmActive);
    if (auto *date = dialog->findChild<DateFieldYlm *>(QStringLiteral("tfAlarmDate")))
        date->SetCurrentDate(Note->AlarmDate);
    if (auto *time = dialog->findChild<TimeFieldYlm *>(QStringLiteral("tfAlarmTime")))
        time->SetCurrentTime(Note->AlarmDate);
    setCheck(dialog, "cbSendToFront", Note->AlarmSendAppToFront);
    selectRow(dialog->findChild<QComboBox *>(QStringLiteral("pmCategory")), Note->AlarmCategory);
    selectRow(dialog->findChild<QComboBox *>(QStringLiteral("pmTheme")), Note->AlarmTheme);
    selectRow(dialog->findChild<QComboBox *>(QStringLiteral("pmSound")), Note->AlarmSound);
    if (auto *animation = dialog->findChild<QComboBox *>(QStringLiteral("pmAnimation"))) {
        const int row = Note->AlarmAnimation;
        animation->setCurrentIndex(row >= 0 && row < animation->count() ? row : 0);
    }
    setLabel(dialog, "stFrom", Note->senderLine());
    setDateLabel(dialog, "stDateCreated", Note->DateCreated);
    setDateLabel(dialog, "stDateModified", Note->DateModified);
    setLabel(dialog, "stID", Note->ID);
    if (dialog->metaObject()->indexOfMethod("doInit()") >= 0)
        QMetaObject::invokeMethod(dialog, "doInit", Qt::DirectConnection);

    NoteOptionsOpened = true;
    // However the dialog ends, the alarm must not stay silenced for good.
    QPointer<wNote> self(this);
    connect(dialog, &QDialog::finished, this, [self] {
        if (self)
            self->NoteOptionsOpened = false;
    });
    showSheet(this, dialog);
}

bool wNote::_EditPaste_Action()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return true;
    // Paste brings text from anywhere; the note keeps line feeds only.
    const QString pasted = gText::gTextLineFeeds(mime->text());
    DoShowNoteOptions(0);
    if (!NoteOptions)
        return true;
    if (auto *plain = NoteOptions->findChild<QPlainTextEdit *>(QStringLiteral("efNote"))) {
        const int start = int(plain->toPlainText().size());
        plain->setPlainText(plain->toPlainText() + QLatin1Char('\n') + pasted);
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(start + 1);
        cursor.setPosition(start + 1 + int(pasted.size()), QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
        plain->ensureCursorVisible();
    } else if (auto *rich = NoteOptions->findChild<QTextEdit *>(QStringLiteral("efNote"))) {
        const int start = int(rich->toPlainText().size());
        rich->setPlainText(rich->toPlainText() + QLatin1Char('\n') + pasted);
        QTextCursor cursor = rich->textCursor();
        cursor.setPosition(start + 1);
        cursor.setPosition(start + 1 + int(pasted.size()), QTextCursor::KeepAnchor);
        rich->setTextCursor(cursor);
        rich->ensureCursorVisible();
    }
    return true;
}

void wNote::DoSend2iPod()
{
    if (!wNoteHooks().newNote2iPod)
        return;
    QDialog *sheet = wNoteHooks().newNote2iPod(this);
    if (!sheet)
        return;
    Note2iPod = sheet;
    sheet->setProperty("parentNote", QVariant::fromValue<QObject *>(this));
    sheet->setProperty("notetext", Note->Message);
    Note2iPodOpened = true;
    QPointer<wNote> self(this);
    connect(sheet, &QDialog::finished, this, [self] {
        if (self)
            self->Note2iPodOpened = false;
    });
    showSheet(this, sheet);
}

void wNote::DoAsk2Delete()
{
    auto *sheet = new wNoteConfirm(this);
    sheet->stQuestion->setText(
        gApp::gAppLocalizeGet(QStringLiteral("Delete note"), QStringLiteral("localizable")));
    sheet->stExplain->setText(gApp::gAppLocalizeGet(
        QStringLiteral(
            "You are going to delete this note. Only when you choose to archive, it's recoverable."),
        QStringLiteral("localizable")));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    showSheet(this, sheet);
}

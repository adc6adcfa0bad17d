// The preferences window's copy between its controls and the preferences record, and the pop-ups
// and labels that copy relies on.
#include "common/gAppBase.h"
#include "prefswindow/wPreferences.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gXml.h"
#include "controls/cAquaBevelButton.h"
#include "controls/cCocoaColorBevel.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>

namespace {

// Qt marks a separator row of a combo box with this word in this role, and an ordinary row does
// not carry it. A row out of range has no data and counts as no separator.
bool isSeparator(const QComboBox *popup, int row)
{
    return popup->itemData(row, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// Row 0, then every row whose text equals the stored one (letter case ignored): the last match stays.
void selectByText(QComboBox *popup, const QString &text)
{
    // Starting at row 0 gives unknown texts a defined result; an empty pop-up gets -1. In the
    // pop-ups of fillAlarmPopups row 0 is "Not in use", so that entry stored in another language
    // still ends up on the right row although no text matches.
    popup->setCurrentIndex(popup->count() > 0 ? 0 : -1);
    for (int row = 0; row < popup->count(); ++row) {
        // A separator's text is empty, so without the first test an empty stored text would select
        // it.
        if (!isSeparator(popup, row) && popup->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            popup->setCurrentIndex(row);
    }
}

// A print font that is not installed (the default one comes from another desktop) prints in the
// family the font system puts in its place: show and keep that one, not whatever family sorts first.
void selectPrintFont(QComboBox *popup, const QString &stored)
{
    // Row 0 is ambiguous after the first try: it is both the fallback and a possible real match.
    // Only when its text differs from the stored name is the font missing, and then the substitute
    // family is looked up. If that is not listed either, row 0 remains.
    selectByText(popup, stored);
    if (popup->currentIndex() <= 0 && popup->itemText(0).compare(stored, Qt::CaseInsensitive) != 0)
        selectByText(popup, QFontInfo(QFont(stored)).family());
}

// A separator is no choice: a number that names one leaves row 0.
void selectByNumber(QComboBox *popup, int number)
{
    // With the animation rows, 3 selects Spinning, while 1 (the separator), -2 and 9 leave row 0.
    popup->setCurrentIndex(popup->count() > 0 ? 0 : -1);
    if (number >= 0 && number < popup->count() && !isSeparator(popup, number))
        popup->setCurrentIndex(number);
}

QString notInUse()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Not in use"));
}

// "<number> seconds", the number in its shortest plain form.
QString secondsText(double seconds)
{
    return gXml::gXmlFromDouble(seconds) + QLatin1Char(' ') +
           gApp::gAppLocalizeGet(QStringLiteral("seconds"));
}

} // namespace

// Gives four pop-ups the same layout: "Not in use" in row 0, a separator in row 1, the choices
// from row 2. It has to run before DoGlobal2Value, whose selections look for these rows.
void wPreferences::fillAlarmPopups()
{
    // The sounds go in first; the two fixed rows are then inserted ahead of them, which moves the
    // first sound to row 2.
    gSND::GetSystemSounds(pmNotifySound);
    pmNotifySound->insertItem(0, notInUse());
    pmNotifySound->insertSeparator(1);

    pmAlarmCategory->clear();
    pmAlarmCategory->addItem(notInUse());
    pmAlarmCategory->insertSeparator(1);
    pmAlarmCategory->addItems(CategoriesGlobals::CategoriesName());

    pmAlarmTheme->clear();
    pmAlarmTheme->addItem(notInUse());
    pmAlarmTheme->insertSeparator(1);
    // There may be no theme store, and then just the fixed rows remain. The names come as one
    // string parted by character 4. Splitting an empty string would give one empty name, hence the
    // test against a blank row.
    if (const auto themes = gTheme::Themes()) {
        const QString names = themes->GetThemeNames();
        if (!names.isEmpty())
            pmAlarmTheme->addItems(names.split(QChar(4)));
    }

    gSND::GetSystemSounds(pmAlarmSound);
    pmAlarmSound->insertItem(0, notInUse());
    pmAlarmSound->insertSeparator(1);

    // The record keeps the row number for this pop-up, not the text: 2 is Shake, 3 Spinning, 4
    // Pointing. New animations belong at the end, or stored numbers would change their meaning.
    pmAlarmAnimation->addItem(notInUse());
    pmAlarmAnimation->insertSeparator(1);
    pmAlarmAnimation->addItem(gApp::gAppLocalizeGet(QStringLiteral("Shake")));
    pmAlarmAnimation->addItem(gApp::gAppLocalizeGet(QStringLiteral("Spinning")));
    pmAlarmAnimation->addItem(gApp::gAppLocalizeGet(QStringLiteral("Pointing")));
}

void wPreferences::writeFinderLabel()
{
    // The divisor is a double on purpose of the fraction: 500 gives 0.5, where whole-number
    // division would give 0. The slider's handler rounds down to hundreds before calling this, so
    // one decimal is enough.
    stFinderSelectionCheckerMSeconds->setText(
        secondsText(slFinderSelectionCheckerMSeconds->value() / 1000.0));
}

void wPreferences::writeAlarmLabel()
{
    stAlarmNoteTime->setText(secondsText(slAlarmNoteTime->value()));
}

// One way only: DoValue2Global does not read this label back. After a change of notes file it has
// to be called again, as bbFolder_Action does from its callback.
void wPreferences::showLocalPath()
{
    const QString path = gPreferences::gPref().LocalPath;
    // With no notes file the Documents folder is shown; the record stays empty, never a folder.
    stLocalPath->setText(
        path.isEmpty()
            ? QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath()
            : QFileInfo(path).absoluteFilePath());
}

// Loads the record into the controls. Setting a control can emit its change signal, and many
// handlers call DoValue2Global, which returns at once while InitOK is false. Loading with InitOK
// true would let such a handler copy a half-loaded window over the very record being read here.
void wPreferences::DoGlobal2Value()
{
    const cPreferences &pref = gPreferences::gPref();
    cbStartup->setChecked(pref.StartDuringLogin);
    cbCheckUpdates->setChecked(pref.CheckUpdates);
    cbSendStayOpen->setChecked(pref.SendStayOpen);
    cbMenubarIconShow->setChecked(pref.MenubarIconShow);
    cbMenubarIconColor->setChecked(pref.MenubarIconColor);
    cbPaletteTabShow->setChecked(pref.PaletteTabShow);
    cvPaletteTabColor->SetColor(pref.PaletteTabColor);
    cbBonjourActive->setChecked(pref.BonjourActive);
    efBonjourName->setText(pref.BonjourName);
    cbNotifyNewBonjour->setChecked(pref.NotifyNewBonjour);
    selectByText(pmNotifySound, pref.NotifyNewBonjourSound);
    showLocalPath();
    cbBackupNoteFileBeforeUse->setChecked(pref.BackupNoteFileBeforeUse);
    cbWindowDrop->setChecked(pref.WindowDrop);
    cbWindowDropNew->setChecked(pref.WindowDropNew);
    cbWindowDeletePoof->setChecked(pref.WindowDeletePoof);
    cbWindowAutoFront->setChecked(pref.WindowAutoFront);
    cbWindowCommandDrag->setChecked(pref.WindowCommandDrag);
    cbNewNotesCollapsed->setChecked(pref.NewNotesCollapsed);
    cbArchiveSentNote->setChecked(pref.ArchiveSentNote);
    cbVisualNoteMarking->setChecked(pref.VisualNoteMarking);
    cbMagnetic->setChecked(pref.Magnetic);
    // The default for a stored power that no button carries: 10 selects rbPower10, while 7 leaves
    // 3.
    rbPower3->setChecked(true);
    for (QRadioButton *button : {rbPower3, rbPower4, rbPower5, rbPower10, rbPower20}) {
        if (button->text().toInt() == pref.MagneticPower)
            button->setChecked(true);
    }
    // The slider keeps values within its range of 3 to 60: a stored 0 shows as 3 and 90 as 60, and
    // the next copy stores the shown value. The Finder slider below does the same from 100 to
    // 5000.
    slAlarmNoteTime->setValue(pref.NoteCheckAlarmTime);
    cbOpenSyncWiniPod->setChecked(pref.OpenSyncWiniPod);
    cbFinderSelectionChecker->setChecked(pref.FinderSelectionChecker);
    slFinderSelectionCheckerMSeconds->setValue(pref.FinderSelectionCheckerMSeconds);
    efSMTPUsername->setText(pref.SMTPUsername);
    efSMTPPassword->setText(pref.SMTPPassword);
    efSMTPServer->setText(pref.SMTPServer);
    efSMTPServerPort->setText(QString::number(pref.SMTPServerPort));
    cbSMTPUseSSL->setChecked(pref.SMTPUseSSL);
    cbHotKeyActive->setChecked(pref.HotKeyActive);
    abbShiftKey->State(pref.HotKeyWithShift);
    abbControlKey->State(pref.HotKeyWithControl);
    abbOptionKey->State(pref.HotKeyWithOption);
    abbCommandKey->State(pref.HotKeyWithCommand);
    // A key that shows no character (none, or a control code) leaves the field empty.
    const int stroke = pref.HotKeyStroke;
    // The range is tested before the cast, which keeps only 16 bits: 65601 would otherwise turn
    // into 65 and show as A. A code of 13 passes the range but is not printable, so the field
    // stays empty and is copied back as 0.
    const bool printable = stroke > 0 && stroke <= 0xFFFF && QChar(char16_t(stroke)).isPrint();
    efHotKeyStroke->setText(printable ? QString(QChar(char16_t(stroke))) : QString());
    selectPrintFont(pmPrintFont, pref.PrintFont);
    efPrintFontSize->setText(QString::number(pref.PrintFontSize));
    cbAlarmSendToFront->setChecked(pref.AlarmSendAppToFront);
    selectByText(pmAlarmCategory, pref.AlarmDefaultCategory);
    selectByText(pmAlarmTheme, pref.AlarmDefaultTheme);
    selectByText(pmAlarmSound, pref.AlarmDefaultSound);
    // Selected by row number, since that is what DoValue2Global stores for the animation.
    selectByNumber(pmAlarmAnimation, pref.AlarmDefaultAnimation);
}

// Copies the whole window into the shared record, whichever control called for it. Before InitOK
// is set the controls may still hold their design values, and copying those would overwrite the
// user's settings. Handlers that need the old value, such as efBonjourName_LostFocus, have to read
// it before calling this.
void wPreferences::DoValue2Global()
{
    if (!InitOK)
        return;
    cPreferences &pref = gPreferences::gPref();
    pref.StartDuringLogin = cbStartup->isChecked();
    pref.CheckUpdates = cbCheckUpdates->isChecked();
    pref.SendStayOpen = cbSendStayOpen->isChecked();
    pref.MenubarIconShow = cbMenubarIconShow->isChecked();
    pref.MenubarIconColor = cbMenubarIconColor->isChecked();
    // These three are fixed, whatever their disabled boxes show; Magnetic below is treated the
    // same way.
    pref.BackgroundOnly = false;
    pref.Dockless = false;
    pref.PaletteTabShow = false;
    pref.PaletteTabColor = cvPaletteTabColor->ProcessingColor;
    pref.BonjourActive = cbBonjourActive->isChecked();
    pref.BonjourName = efBonjourName->text();
    pref.NotifyNewBonjour = cbNotifyNewBonjour->isChecked();
    // Pop-up choices are stored as their shown text, including the localized "Not in use";
    // selectByText finds them again on loading.
    pref.NotifyNewBonjourSound = pmNotifySound->currentText();
    pref.BackupNoteFileBeforeUse = cbBackupNoteFileBeforeUse->isChecked();
    pref.WindowDrop = cbWindowDrop->isChecked();
    pref.WindowDropNew = cbWindowDropNew->isChecked();
    pref.WindowDeletePoof = cbWindowDeletePoof->isChecked();
    pref.WindowAutoFront = cbWindowAutoFront->isChecked();
    pref.WindowCommandDrag = cbWindowCommandDrag->isChecked();
    pref.NewNotesCollapsed = cbNewNotesCollapsed->isChecked();
    pref.VisualNoteMarking = cbVisualNoteMarking->isChecked();
    pref.OpenSyncWiniPod = cbOpenSyncWiniPod->isChecked();
    pref.Magnetic = false;
    // Stands if no button is selected; otherwise the number in the selected button's caption
    // replaces it.
    pref.MagneticPower = 3;
    for (QRadioButton *button : {rbPower3, rbPower4, rbPower5, rbPower10, rbPower20}) {
        if (button->isChecked())
            pref.MagneticPower = button->text().toInt();
    }
    pref.ArchiveSentNote = cbArchiveSentNote->isChecked();
    pref.NoteCheckAlarmTime = slAlarmNoteTime->value();
    pref.FinderSelectionChecker = cbFinderSelectionChecker->isChecked();
    pref.FinderSelectionCheckerMSeconds = slFinderSelectionCheckerMSeconds->value();
    // Restarted on each copy, even one caused by another control. Both calls have to follow the
    // two assignments above, or the start would run while the record still holds the old values.
    gApp::gAppFinderSelectionCheckerStop();
    gApp::gAppFinderSelectionCheckerStart();
    pref.SMTPUsername = efSMTPUsername->text();
    pref.SMTPPassword = efSMTPPassword->text();
    pref.SMTPServer = efSMTPServer->text();
    pref.SMTPServerPort = gXml::gXmlToInteger(efSMTPServerPort->text());
    pref.SMTPUseSSL = cbSMTPUseSSL->isChecked();
    pref.HotKeyActive = cbHotKeyActive->isChecked();
    pref.HotKeyWithShift = abbShiftKey->IsDown;
    pref.HotKeyWithControl = abbControlKey->IsDown;
    pref.HotKeyWithOption = abbOptionKey->IsDown;
    pref.HotKeyWithCommand = abbCommandKey->IsDown;
    const QString stroke = efHotKeyStroke->text();
    // One UTF-16 unit is kept: "i" becomes 105, and an empty field becomes 0, which DoGlobal2Value
    // shows as empty again.
    pref.HotKeyStroke = stroke.isEmpty() ? 0 : int(stroke.at(0).unicode());
    pref.PrintFont = pmPrintFont->currentText();
    // No range is checked here. The field's own handlers keep the bounds: leaving it turns a size
    // below 3 into 11 and one above 255 into 255, and the arrows stop at 3 and 255.
    pref.PrintFontSize = gXml::gXmlToInteger(efPrintFontSize->text());
    pref.AlarmSendAppToFront = cbAlarmSendToFront->isChecked();
    pref.AlarmDefaultCategory = pmAlarmCategory->currentText();
    pref.AlarmDefaultTheme = pmAlarmTheme->currentText();
    pref.AlarmDefaultSound = pmAlarmSound->currentText();
    // A pop-up without a selection reports -1; it is stored as 0, the row of "Not in use".
    pref.AlarmDefaultAnimation = std::max(pmAlarmAnimation->currentIndex(), 0);
}

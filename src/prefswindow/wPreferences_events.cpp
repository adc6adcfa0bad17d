// The preferences window's control events: each copies the window into the record, then applies
// its own effect at once.
#include "prefswindow/wPreferences.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gXml.h"
#include "net/gBonjour.h"
#include "shell/CocoaStatusGlobals.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

void wPreferences::doCopy()
{
    DoValue2Global();
}

void wPreferences::cbStartup_Action()
{
    DoValue2Global();
    if (!InitOK)
        return;
    if (cbStartup->isChecked()) {
        gPreferences::gPref().StartDuringLogin = true;
        gApp::gAppOSXLoginItemsAdd();
    } else {
        gPreferences::gPref().StartDuringLogin = false;
        gApp::gAppOSXLoginItemsRemoveAll();
    }
}

void wPreferences::cbMenubarIconShow_Action()
{
    DoValue2Global();
    if (!InitOK)
        return;
    // The box decides, not the record.
    if (cbMenubarIconShow->isChecked()) {
        CocoaStatusGlobals::CocoaStatusMenuArise();
        CocoaStatusGlobals::CocoaStatusMenuFill();
    } else {
        CocoaStatusGlobals::CocoaStatusMenuDie();
    }
}

void wPreferences::cbMenubarIconColor_Action()
{
    DoValue2Global();
    if (InitOK && gPreferences::gPref().MenubarIconShow)
        CocoaStatusGlobals::CocoaStatusMenuRebuild();
}

void wPreferences::cbBonjourActive_Action()
{
    DoValue2Global();
    // The scheduler registers again with the new setting at its next run.
    if (InitOK)
        gBonjour::gBonjourUnregister();
}

void wPreferences::efBonjourName_LostFocus()
{
    const QString before = gPreferences::gPref().BonjourName;
    DoValue2Global();
    // Leaving the field with the name as it was publishes nothing new.
    if (gPreferences::gPref().BonjourName == before)
        return;
    gBonjour::gBonjourUnregister();
    gBonjour::gBonjourRegister(gBonjour::Cause::User);
}

void wPreferences::doBonjourRegistered()
{
    // An empty name turns receiving off at registration; the box shows it, so the next copy keeps it.
    cbBonjourActive->setChecked(gPreferences::gPref().BonjourActive);
}

void wPreferences::pmNotifySound_Change()
{
    if (!InitOK)
        return;
    DoValue2Global();
    gSND::PlaySystemSound(pmNotifySound->currentText());
}

void wPreferences::bbFolder_Action()
{
    // A switch under way finishes first.
    if (gApp::gAppNoteFileSwitching())
        return;
    QPointer<wPreferences> self(this);
    gApp::gAppOpenNoteFile([self] {
        if (self)
            self->showLocalPath();
    });
}

void wPreferences::slFinderSelectionCheckerMSeconds_ValueChanged()
{
    const int value = slFinderSelectionCheckerMSeconds->value();
    const int rounded = value / 100 * 100;
    if (rounded != value) {
        // Reported once more; that pass writes the label.
        slFinderSelectionCheckerMSeconds->setValue(rounded);
        return;
    }
    writeFinderLabel();
}

void wPreferences::slAlarmNoteTime_ValueChanged()
{
    // Copied when the pointer or the focus leaves the slider.
    writeAlarmLabel();
}

void wPreferences::abbModifier_Pressed()
{
    DoValue2Global();
    gApp::gAppHotkeyInstall();
}

bool wPreferences::efHotKeyStroke_KeyDown(const QString &key)
{
    const int code = key.isEmpty() ? 0 : int(key.at(0).unicode());
    if (code >= 32 && code <= 126)
        efHotKeyStroke->setText(QString(QChar(char16_t(code))));
    DoValue2Global();
    gApp::gAppHotkeyInstall();
    return true;
}

void wPreferences::efHotKeyStroke_LostFocus()
{
    DoValue2Global();
    gApp::gAppHotkeyInstall();
}

void wPreferences::cbHotKeyActive_Action()
{
    DoValue2Global();
    gApp::gAppHotkeyRemove();
    gApp::gAppHotkeyInstall();
}

void wPreferences::pmPrintFont_Change()
{
    if (InitOK)
        DoValue2Global();
}

void wPreferences::efPrintFontSize_LostFocus()
{
    const double size = gXml::gXmlToDouble(efPrintFontSize->text());
    efPrintFontSize->setText(gXml::gXmlFromDouble(size));
    if (size < 3)
        efPrintFontSize->setText(QStringLiteral("11"));
    if (size > 255)
        efPrintFontSize->setText(QStringLiteral("255"));
}

void wPreferences::laPrintFont_Up()
{
    const qint32 size = gXml::gXmlToInteger(efPrintFontSize->text());
    efPrintFontSize->setText(QString::number(qint64(size) + 1));
    if (qint64(size) + 1 > 255)
        efPrintFontSize->setText(QStringLiteral("255"));
}

void wPreferences::laPrintFont_Down()
{
    const qint32 size = gXml::gXmlToInteger(efPrintFontSize->text());
    efPrintFontSize->setText(QString::number(qint64(size) - 1));
    if (qint64(size) - 1 < 3)
        efPrintFontSize->setText(QStringLiteral("3"));
}

void wPreferences::pmAlarmSound_Change()
{
    if (InitOK)
        gSND::PlaySystemSound(pmAlarmSound->currentText());
    DoValue2Global();
}

// The note options dialog's controls at work: the pending choices and the live preview in the text
// area. Nothing here touches the note record or the note window.
#include "notes/noteoptions/wNoteOptions.h"

#include "common/cPreferences.h"
#include "common/gAlert.h"
#include "common/gGraph.h"
#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gText.h"
#include "common/gXml.h"
#include "controls/cAquaBevelButton.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

using gApp::loc;

namespace {

// A separator row that keeps the row numbers. It carries no text: a separator with a text is drawn
// as a heading with that text. A stored value that lands on it shows "Not in use" (doInit).
void addSeparator(QComboBox *menu)
{
    // The separator goes in at the row numbered by the current count, so it is always appended at
    // the end and the rows added before it keep their numbers.
    menu->insertSeparator(menu->count());
}

// Tells whether the text area takes the theme's colour as its background. The match ignores case,
// so "aqua" counts as "Aqua"; any other type, an empty one included, gives false, and doSetting
// then leaves m_background as it is.
bool previewsBackground(const QString &stickyType)
{
    for (const char *type : {"Aqua", "Color", "List", "Glass", "Paper"}) {
        if (stickyType.compare(QLatin1String(type), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// ---- painting ----

void wNoteOptions::cvCol_Paint(QPainter &g)
{
    gGraph::gGraphFillGradientHorizontal(g, QColor(0, 128, 255), QColor(0, 104, 208));
}

void wNoteOptions::cvIcon_Paint(QPainter &g, const QString &picture)
{
    g.drawImage(0, 0, gGraph::gGraphBundlePNG2Picture(picture, 0));
}

// ---- the text ----

void wNoteOptions::efNote_KeepLimit(int position, int added)
{
    // A pure deletion cannot push the text over the limit. The flag covers the removal below,
    // which changes the document again: a call arising from it returns here instead of cutting a
    // second time.
    if (added <= 0 || m_keepingLimit)
        return;
    const QString text = editedText();
    int excess = gText::gTextCharCount(text) - gText::kNoteTextLimit;
    if (excess <= 0)
        return;
    const int leftOut = excess;
    // Whole characters come off the end of what was inserted; an emoji is never split.
    const int end = std::min(position + added, int(text.size()));
    // Walks back from the end of the insertion, one character per step, and never past position,
    // so text that stood there before is kept. Example: "abc" and an emoji of two code units
    // inserted at 10 give end 15. With an excess of 2, the first step goes to 14, finds the low
    // surrogate and moves on to 13; the second goes to 12. Units 12 to 14 are removed: the "c" and
    // the emoji.
    int start = end;
    while (excess > 0 && start > position) {
        --start;
        if (start > position && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
        --excess;
    }
    m_keepingLimit = true;
    // A separate cursor on the document does the removal, so the user's own cursor is not used to
    // select the excess. The string indices serve as document positions here, which needs
    // editedText to return exactly one code unit per document position.
    QTextCursor cursor(efNote->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_keepingLimit = false;
    // Said while it stands beside the dialog, and changed in place by the next cut: no question
    // that holds the typing up.
    gAlert::standing(
        QStringLiteral("wNoteOptions/TextCut"), gAlert::Icon::Information,
        gApp::fillIn(loc(QStringLiteral("The text was cut to ^0 characters.")),
                     {QString::number(gText::kNoteTextLimit)}),
        gApp::fillIn(loc(QStringLiteral("A note holds at most ^0 characters, so the last ^1 characters of "
                                        "what was pasted or typed were left out.")),
                     {QString::number(gText::kNoteTextLimit), QString::number(leftOut)}));
}

void wNoteOptions::efNote_TextChange()
{
    // Counts with the same function as efNote_KeepLimit, so the label reaches 0 exactly where the
    // cutting starts.
    stChar->setText(QString::number(gText::kNoteTextLimit - gText::gTextCharCount(editedText())));
}

// ---- the alarm's action menus ----

void wNoteOptions::pmTheme_Open()
{
    pmTheme->clear();
    pmTheme->addItem(loc(QStringLiteral("Not in use")));
    addSeparator(pmTheme);
    QStringList names;
    // Without a theme store the list stays empty and the menu offers only "Not in use". The names
    // arrive as one string, separated by character code 4.
    if (auto themes = gTheme::Themes())
        names = themes->GetThemeNames().split(QChar(4), Qt::SkipEmptyParts);
    // Sorted before being added, so "Not in use" and the separator keep rows 0 and 1 and the
    // themes start at row 2.
    names.sort(Qt::CaseInsensitive);
    pmTheme->addItems(names);
}

void wNoteOptions::pmCategory_Open()
{
    pmCategory->clear();
    pmCategory->addItem(loc(QStringLiteral("Not in use")));
    addSeparator(pmCategory);
    pmCategory->addItems(CategoriesGlobals::CategoriesName());
}

void wNoteOptions::pmAnimation_Open()
{
    pmAnimation->clear();
    pmAnimation->addItem(loc(QStringLiteral("Not in use")));
    addSeparator(pmAnimation);
    for (const char *name : {"Shake", "Spinning", "Pointing"})
        pmAnimation->addItem(loc(QString::fromLatin1(name)));
}

void wNoteOptions::pmSound_Open()
{
    gSND::GetSystemSounds(pmSound);
    // The two leading rows are put in front after the sounds are loaded, which gives this menu the
    // same layout as the other alarm menus: sounds from row 2 on.
    pmSound->insertItem(0, loc(QStringLiteral("Not in use")));
    pmSound->insertSeparator(1);
}

void wNoteOptions::pmSound_Change(int)
{
    // Row changes made while startup is set are not the user's choice and must stay silent.
    if (startup)
        return;
    gSND::PlaySystemSound(alarmChoice(pmSound));
}

// ---- the note's category and theme ----

void wNoteOptions::pmCurrentCategory_Change(int row)
{
    // QComboBox reports row -1 when nothing is current, for instance after it is cleared; itemText
    // would then return an empty string and wipe the pending category.
    if (startup || row < 0)
        return;
    newCategory = pmCurrentCategory->itemText(row);
}

void wNoteOptions::pmCurrentTheme_Change(int row)
{
    if (startup || row < 0)
        return;
    // The order matters: takeThemeFont reads the fields of newTheme, and doSetting shows what it
    // took. Choosing a theme therefore replaces any font, size, style and colour picked by hand.
    newTheme = pmCurrentTheme->itemText(row);
    takeThemeFont();
    doSetting();
}

// ---- the font buttons ----

void wNoteOptions::aqmFontStyle_MenuChanged(QAction *item)
{
    if (!item)
        return;
    // The menu's row order is the rule here, and setCheckMarks relies on the same one: row 0 is
    // plain, rows 1 and 2 switch bold and italic independently. An action not in the menu gives -1
    // and changes nothing.
    switch (aqmFontStyle->Menu->actions().indexOf(item)) {
    case 0:
        newFontStyleBold = false;
        newFontStyleItalic = false;
        break;
    case 1: newFontStyleBold = !newFontStyleBold; break;
    case 2: newFontStyleItalic = !newFontStyleItalic; break;
    default: return;
    }
    doSetting();
}

void wNoteOptions::aqmFontColor_Pressed()
{
    newFontColor = aqmFontColor->IconColor;
    doSetting();
}

void wNoteOptions::aqmFont_MenuChanged(QAction *item)
{
    if (!item)
        return;
    newFont = item->text();
    doSetting();
}

void wNoteOptions::aqmFontSize_MenuChanged(QAction *item)
{
    if (!item)
        return;
    newFontSize = item->text().toInt();
    doSetting();
}

// ---- the check boxes ----

void wNoteOptions::cbManualActive_Action()
{
    if (cbManualActive->isChecked())
        doManual();
    else
        doNotManual();
}

void wNoteOptions::cbEditBlackOnWhite_Action()
{
    // Unlike the note's own choices, this preference is set at once and does not wait for Save.
    gPreferences::gPref().EditBlackOnWhite = cbEditBlackOnWhite->isChecked();
    doSetting();
}

void wNoteOptions::cbAlarmActive_Action()
{
    doAlarm();
}

// ---- workers ----

void wNoteOptions::takeThemeFont()
{
    newFont = gTheme::ThemeGetField(newTheme, QStringLiteral("bodyfont"));
    // The size is held within cTheme's range before it becomes the pending one.
    newFontSize = cTheme::clampFontSize(
        gXml::gXmlToInteger(gTheme::ThemeGetField(newTheme, QStringLiteral("bodyfontsize"))));
    newFontStyleBold = gXml::gXmlToBoolean(gTheme::ThemeGetField(newTheme, QStringLiteral("bodyfontbold")));
    newFontStyleItalic =
        gXml::gXmlToBoolean(gTheme::ThemeGetField(newTheme, QStringLiteral("bodyfontitalic")));
    newFontColor = gXml::gXmlToColor(gTheme::ThemeGetField(newTheme, QStringLiteral("bodyfontcolor")));
}

void wNoteOptions::setCheckMarks()
{
    for (QAction *item : aqmFont->Menu->actions())
        item->setChecked(item->text().compare(newFont, Qt::CaseInsensitive) == 0);
    const QList<QAction *> sizes = aqmFontSize->Menu->actions();
    // Rows are matched to fontSizes by position, not by their text. A size that is not in the list
    // leaves every row unchecked.
    for (int i = 0; i < sizes.size(); ++i)
        sizes.at(i)->setChecked(i < int(fontSizes().size()) && fontSizes().at(size_t(i)) == newFontSize);
    const QList<QAction *> styles = aqmFontStyle->Menu->actions();
    if (styles.size() == 3) {
        styles.at(0)->setChecked(!newFontStyleBold && !newFontStyleItalic);
        styles.at(1)->setChecked(newFontStyleBold);
        styles.at(2)->setChecked(newFontStyleItalic);
    }
    aqmFontColor->IconColor = newFontColor;
    aqmFontColor->CreateColorIcon();
    aqmFontColor->update();
}

void wNoteOptions::doSetting()
{
    setCheckMarks();

    QTextCursor selection = efNote->textCursor();
    QFont font = efNote->font();
    // The name "System" is no real family; it and an empty name stand for the platform's general
    // font.
    if (newFont.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 || newFont.isEmpty())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    else
        font.setFamily(newFont);
    // A pending size of 0, such as from a menu text that is no number, is shown as 11 pixels;
    // newFontSize itself stays unchanged.
    font.setPixelSize(newFontSize > 0 ? newFontSize : 11);
    font.setBold(newFontStyleBold);
    font.setItalic(newFontStyleItalic);
    efNote->setFont(font);

    // Only this local copy turns black for black on white, so the pending colour survives and
    // returns when the box is unticked.
    QColor text = newFontColor;
    if (gPreferences::gPref().EditBlackOnWhite) {
        m_background = QColor(255, 255, 255);
        text = QColor(0, 0, 0);
    } else if (previewsBackground(gTheme::ThemeGetField(newTheme, QStringLiteral("stickytype")))) {
        m_background = gXml::gXmlToColor(gTheme::ThemeGetField(newTheme, QStringLiteral("stickycolor")));
    }
    QPalette palette = efNote->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, m_background);
        palette.setColor(group, QPalette::Text, text);
    }
    efNote->setPalette(palette);
    efNote->viewport()->update();
    efNote->setTextCursor(selection);
}

void wNoteOptions::doManual()
{
    for (cAquaBevelButton *button : {aqmFont, aqmFontSize, aqmFontStyle, aqmFontColor}) {
        button->setVisible(true);
        button->setEnabled(true);
    }
    setCheckMarks();
    doSetting();
}

// Hiding the buttons also drops the manual choices: the theme's values overwrite them, so a later
// doManual starts from the theme's font.
void wNoteOptions::doNotManual()
{
    for (cAquaBevelButton *button : {aqmFont, aqmFontSize, aqmFontStyle, aqmFontColor}) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    takeThemeFont();
    doSetting();
}

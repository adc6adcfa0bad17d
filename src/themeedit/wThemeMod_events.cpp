// The theme editor's behaviour between controls: the enabling pass per sticky type, the live
// preview, and the controls' own handlers.
#include "themeedit/wThemeMod.h"

#include "common/gSND.h"
#include "common/gXml.h"
#include "controls/cCocoaColorBevel.h"
#include "notes/faces/cThemeExample.h"
#include "notes/faces/gNoteBuild.h"
#include "notes/manager/zOrovGlobals.h"
#include "shell/gApp.h"
#include "themeedit/ThemePresetColors.h"
#include "themeedit/wThemeMod_p.h"

#include <iterator>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// What each sticky type uses of the General and Picture controls.
enum class On
{
    No,
    Yes,
    Keep,      // left as it is
    WhenTicked // the border colour of "Aqua": while the border box is ticked
};

// One row per sticky type, in the order of gNoteBuild::kStickyTypes: the type's own step of the
// enabling pass and what that step enables.
struct TypeRule
{
    // Compared by content in doUnLock and applyTypeRule, so it must match the text of the sticky
    // type's item in the popup; upper and lower case may differ.
    const char *type;
    // Serves twice: doUnLock calls it for the chosen type, and applyTypeRule finds the row again
    // by comparing it. Two rows sharing one method would both resolve to the later row.
    void (wThemeMod::*unlock)();
    // What a row leaves out stays disabled.
    bool size = false;
    bool colour = false;
    bool bottom = false;
    bool torn = false;
    bool border = false;
    On borderColour = On::No;
    bool light = false;
    On shadow = On::No;
    On transparency = On::No;
    // Lower end of the transparency slider; the upper end is 90 in each row. Glass alone goes
    // below zero, to -90.
    int transparencyMinimum = 0;
    bool transparencyZero = false; // the transparency is set back to 0
};

using W = wThemeMod;
// Designated initialisers must follow the order of the fields in TypeRule, and a field left out
// takes its default. The "Empty" row, for instance, enables the size controls and nothing else,
// and sets the transparency to 0.
constexpr TypeRule kRules[] = {
    {.type = "Aqua",
     .unlock = &W::doUnLockAqua,
     .size = true,
     .colour = true,
     .bottom = true,
     .torn = true,
     .border = true,
     .borderColour = On::WhenTicked,
     .light = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Bevel",
     .unlock = &W::doUnlockBevel,
     .size = true,
     .colour = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Border",
     .unlock = &W::doUnlockBorder,
     .size = true,
     .colour = true,
     .border = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Button",
     .unlock = &W::doUnLockButton,
     .size = true,
     .colour = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Candy",
     .unlock = &W::doUnlockCandy,
     .size = true,
     .colour = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Color",
     .unlock = &W::doUnLockColor,
     .size = true,
     .colour = true,
     .light = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Emboss",
     .unlock = &W::doUnLockEmboss,
     .size = true,
     .colour = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Empty", .unlock = &W::doUnLockEmpty, .size = true, .transparencyZero = true},
    {.type = "Glass",
     .unlock = &W::doUnlockGlass,
     .size = true,
     .shadow = On::Yes,
     .transparencyMinimum = -90,
     .transparencyZero = true},
    // Imprint draws no transparency of its own and keeps its shadow, as Glass does.
    {.type = "Imprint",
     .unlock = &W::doUnlockImprint,
     .size = true,
     .shadow = On::Yes,
     .transparencyZero = true},
    {.type = "Leopard",
     .unlock = &W::doUnlockLeopard,
     .size = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "List",
     .unlock = &W::doUnLockList,
     .size = true,
     .colour = true,
     .bottom = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Note",
     .unlock = &W::doUnLockNote,
     .size = true,
     .torn = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Paper",
     .unlock = &W::doUnLockPaper,
     .size = true,
     .colour = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Picture",
     .unlock = &W::doUnLockPicture,
     .light = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Socks",
     .unlock = &W::doUnLockSocks,
     .size = true,
     .colour = true,
     .light = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
    {.type = "Stripes",
     .unlock = &W::doUnlockStripes,
     .size = true,
     .shadow = On::Yes,
     .transparency = On::Yes},
};

// Compares two C strings at compile time. The loop ends at the first difference or at the end of
// a, and the last characters then decide: "Note" against "Notes" stops with 0 against 's' and
// gives false.
constexpr bool sameText(const char *a, const char *b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The editor knows every face type and no other: a type added to or renamed in the faces' list
// stops the build here instead of leaving a type the editor cannot enable.
constexpr bool rulesFollowTheFaceTypes()
{
    // The lengths are compared first, so the loop below can use one index for both arrays.
    if (std::size(kRules) != std::size(gNoteBuild::kStickyTypes))
        return false;
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        if (!sameText(kRules[i].type, gNoteBuild::kStickyTypes[i].name))
            return false;
    }
    return true;
}
static_assert(rulesFollowTheFaceTypes(), "kRules must list gNoteBuild::kStickyTypes, in its order");

// The ticked argument counts only for WhenTicked; with the other states the caller's value is
// ignored.
void setState(QWidget *widget, On state, bool ticked = false)
{
    switch (state) {
    case On::No: widget->setEnabled(false); break;
    case On::Yes: widget->setEnabled(true); break;
    case On::WhenTicked: widget->setEnabled(ticked); break;
    case On::Keep: break;
    }
}

QString percent(int value)
{
    return QString::number(value) + QLatin1Char('%');
}

} // namespace

// Compares with the text shown in the popup, ignoring case. With nothing chosen the text is empty
// and no type matches.
bool wThemeMod::isType(const char *name) const
{
    return pmStickyType->currentText().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// ---- enabling ----

void wThemeMod::applyTypeRule(void (wThemeMod::*unlock)())
{
    // Stays null when no row holds the given method; the controls are then left untouched.
    const TypeRule *rule = nullptr;
    for (const TypeRule &candidate : kRules) {
        if (candidate.unlock == unlock)
            rule = &candidate;
    }
    if (!rule)
        return;
    // One flag covers both size controls, the resizable box and the default width.
    cbStickyResizable->setEnabled(rule->size);
    efStickyDefWidth->setEnabled(rule->size);
    // The casts give the braced list a single element type; without them pointers to different
    // widget classes could not share one loop.
    for (QWidget *colour : {static_cast<QWidget *>(cvStickyColor), static_cast<QWidget *>(cvPresetColor1),
                            static_cast<QWidget *>(cvPresetColor2)})
        colour->setEnabled(rule->colour);
    cvStickyColorBottom->setEnabled(rule->bottom);
    // Brightness does not depend on the row: each pass leaves the slider disabled and at 100,
    // whatever value it had before.
    slBrightness->setEnabled(false);
    slBrightness->setValue(100);
    cbStickyTornEdges->setEnabled(rule->torn);
    cbStickyBorder->setEnabled(rule->border);
    // The tick is read here, at the moment of the pass. For Aqua a ticked border box enables the
    // colour; for rows with On::No the tick makes no difference.
    setState(cvStickyBorderColor, rule->borderColour, cbStickyBorder->isChecked());
    cbStickyLightEffect->setEnabled(rule->light);
    setState(cbStickyShadow, rule->shadow);
    // The range comes before the value, because setRange pulls the current value inside the new
    // limits: -40 under a range of 0 to 90 becomes 0. The reset below then acts within the row's
    // own range.
    slStickyTransparency->setRange(rule->transparencyMinimum, 90);
    setState(slStickyTransparency, rule->transparency);
    if (rule->transparencyZero)
        slStickyTransparency->setValue(0);
    // The names are compared by content, since two equal literals need not share an address.
    const bool picture = qstrcmp(rule->type, "Picture") == 0;
    bbStickyPictureSelect->setEnabled(picture);
    cbStickyPuzzleEffect->setEnabled(picture);
    // The puzzle effect and scaling exclude each other, so the scale boxes open only for Picture
    // with the puzzle box unticked. cbStickyPuzzleEffect_Action applies the same exclusion when
    // the box is clicked.
    cbStickyScaleWidth->setEnabled(picture && !cbStickyPuzzleEffect->isChecked());
    cbStickyScaleHeight->setEnabled(picture && !cbStickyPuzzleEffect->isChecked());
    if (picture) {
        tpPrefs->update();
    } else {
        // The path is held twice: the label's text goes into the theme, and PicturePath gives the
        // chooser its starting folder. Both are emptied, so changing from Picture to another type
        // and back does not bring the picture back.
        stStickyPicturePath->clear();
        PicturePath.clear();
    }
}

// Each of these steps passes its own address, which is the key to its row in kRules. A step that
// passed another method's address would silently apply that type's rule.
void wThemeMod::doUnLockAqua()
{
    applyTypeRule(&wThemeMod::doUnLockAqua);
}
void wThemeMod::doUnlockBevel()
{
    applyTypeRule(&wThemeMod::doUnlockBevel);
}
void wThemeMod::doUnlockBorder()
{
    applyTypeRule(&wThemeMod::doUnlockBorder);
}
void wThemeMod::doUnLockButton()
{
    applyTypeRule(&wThemeMod::doUnLockButton);
}
void wThemeMod::doUnlockCandy()
{
    applyTypeRule(&wThemeMod::doUnlockCandy);
}
void wThemeMod::doUnLockColor()
{
    applyTypeRule(&wThemeMod::doUnLockColor);
}
void wThemeMod::doUnLockEmboss()
{
    applyTypeRule(&wThemeMod::doUnLockEmboss);
}
void wThemeMod::doUnLockEmpty()
{
    applyTypeRule(&wThemeMod::doUnLockEmpty);
}
void wThemeMod::doUnlockGlass()
{
    applyTypeRule(&wThemeMod::doUnlockGlass);
}
void wThemeMod::doUnlockImprint()
{
    applyTypeRule(&wThemeMod::doUnlockImprint);
}
void wThemeMod::doUnlockLeopard()
{
    applyTypeRule(&wThemeMod::doUnlockLeopard);
}
void wThemeMod::doUnLockList()
{
    applyTypeRule(&wThemeMod::doUnLockList);
}
void wThemeMod::doUnLockNote()
{
    applyTypeRule(&wThemeMod::doUnLockNote);
}
void wThemeMod::doUnLockPaper()
{
    applyTypeRule(&wThemeMod::doUnLockPaper);
}
void wThemeMod::doUnLockPicture()
{
    applyTypeRule(&wThemeMod::doUnLockPicture);
}
void wThemeMod::doUnLockSocks()
{
    applyTypeRule(&wThemeMod::doUnLockSocks);
}
void wThemeMod::doUnlockStripes()
{
    applyTypeRule(&wThemeMod::doUnlockStripes);
}

// Brings the enabled state of the controls in line with the chosen type and the ticked boxes. The
// type's rule runs first, because the labels, the light effect radios and the Leopard exception
// below build on what it has set.
void wThemeMod::doUnLock()
{
    // Apply needs both a change and a selected row; a negative selectedRow means there is no theme
    // to apply to. This method only ever enables the button.
    if (currentThemeIsModified && selectedRow >= 0)
        pbApply->setEnabled(true);
    // At most one rule runs. A type text that is in no row leaves the type's controls as the
    // previous pass set them.
    for (const TypeRule &rule : kRules) {
        if (isType(rule.type)) {
            (this->*rule.unlock)();
            break;
        }
    }
    // Written after the rule, which may have put the brightness to 100 or moved the transparency,
    // so the labels show the final values.
    stBrightness->setText(percent(slBrightness->value()));
    stStickyTransparency->setText(percent(slStickyTransparency->value()));
    pmStickySound->setEnabled(cbStickyPlaySound->isChecked());
    const bool header = cbHeaderShow->isChecked();
    for (QCheckBox *item : {cbHeaderIconShow, cbHeaderRecipientShow, cbHeaderDateCreatedShow,
                            cbHeaderDateModifiedShow, cbHeaderAlarmShow, cbHeaderSeparatorShow})
        item->setEnabled(header);
    // Reads the enabled state that the type's rule has just given the light effect box, so it
    // cannot move above the loop over kRules.
    for (QRadioButton *radio : m_rb)
        radio->setEnabled(cbStickyLightEffect->isEnabled());
    // These follow the header boxes enabled a few lines above, so hiding the header also locks the
    // colours and the separator type.
    cvHeaderRecipientColor->setEnabled(cbHeaderRecipientShow->isEnabled());
    cvHeaderDateCreatedColor->setEnabled(cbHeaderDateCreatedShow->isEnabled());
    cvHeaderDateModifiedColor->setEnabled(cbHeaderDateModifiedShow->isEnabled());
    pmHeaderSeparatorType->setEnabled(cbHeaderSeparatorShow->isEnabled());
    // Comes last because it overrides the general header rule: for Leopard the separator stays
    // locked even while the header is shown.
    if (isType("Leopard")) {
        cbHeaderSeparatorShow->setEnabled(false);
        pmHeaderSeparatorType->setEnabled(false);
    }
}

// ---- modified flag and preview ----

void wThemeMod::doThemeIsModified()
{
    // The flag is set even with no row selected; doUnLock reads it later and enables Apply once
    // there is a row.
    currentThemeIsModified = true;
    if (selectedRow >= 0)
        pbApply->setEnabled(true);
    doBuildExample();
}

void wThemeMod::doBuildExample()
{
    // Theme and note are created on first use. buildExampleNow does the same, so it does not
    // depend on this method having run before it.
    if (!exampleTheme)
        exampleTheme.emplace();
    if (!exampleNote)
        exampleNote.emplace();
    if (currentThemeLoading) {
        // A half-filled theme is never drawn; the fill asks for a preview when it has ended.
        cvExample->hide();
        return;
    }
    // One build per action: a press that sets two swatches asks twice and is drawn once.
    m_buildTimer->start();
}

// An item's data takes precedence over its visible text, so the stored key can differ from what
// the popup shows; the text serves for items without data.
QString wThemeMod::separatorKey() const
{
    const QString key = pmHeaderSeparatorType->currentData().toString();
    return key.isEmpty() ? pmHeaderSeparatorType->currentText() : key;
}

// Reads the controls into key and text pairs. The keys, their order and their number are the same
// on each call, which lets themeOf and buildExampleNow compare two readings position by position.
QList<std::pair<QString, QString>> wThemeMod::controlValues() const
{
    using gXml::gXmlFromBoolean;
    using gXml::gXmlFromColor;
    // Passes the text through an integer, so different spellings of one number give the same value
    // and do not count as a change.
    const auto number = [](const QLineEdit *field) {
        return QString::number(gXml::gXmlToInteger(field->text()));
    };
    // The keys go to setField exactly as written here, including "stickytransparancy". The top
    // colour has no swatch of its own: "stickycolor" and "stickycolortop" both take cvStickyColor.
    return {
        {QStringLiteral("stickytype"), pmStickyType->currentText()},
        {QStringLiteral("stickyresizable"), gXmlFromBoolean(cbStickyResizable->isChecked())},
        {QStringLiteral("stickydefwidth"), number(efStickyDefWidth)},
        {QStringLiteral("stickycolor"), gXmlFromColor(cvStickyColor->GetColor())},
        {QStringLiteral("stickycolortop"), gXmlFromColor(cvStickyColor->GetColor())},
        {QStringLiteral("stickycolorbottom"), gXmlFromColor(cvStickyColorBottom->GetColor())},
        {QStringLiteral("stickybrightness"), QString::number(slBrightness->value())},
        {QStringLiteral("stickyplaysound"), gXmlFromBoolean(cbStickyPlaySound->isChecked())},
        {QStringLiteral("stickysound"), pmStickySound->currentText()},
        {QStringLiteral("stickyshadow"), gXmlFromBoolean(cbStickyShadow->isChecked())},
        {QStringLiteral("stickytornedges"), gXmlFromBoolean(cbStickyTornEdges->isChecked())},
        {QStringLiteral("stickytransparancy"), QString::number(slStickyTransparency->value())},
        {QStringLiteral("stickyborder"), gXmlFromBoolean(cbStickyBorder->isChecked())},
        {QStringLiteral("stickybordercolor"), gXmlFromColor(cvStickyBorderColor->GetColor())},
        {QStringLiteral("stickylighteffect"), gXmlFromBoolean(cbStickyLightEffect->isChecked())},
        {QStringLiteral("stickylighteffecttype"), QString::number(stickyligtheffecttype)},
        {QStringLiteral("stickypicturepath"), stStickyPicturePath->text()},
        {QStringLiteral("stickyscalewidth"), gXmlFromBoolean(cbStickyScaleWidth->isChecked())},
        {QStringLiteral("stickyscaleheight"), gXmlFromBoolean(cbStickyScaleHeight->isChecked())},
        {QStringLiteral("stickypuzzleeffect"), gXmlFromBoolean(cbStickyPuzzleEffect->isChecked())},
        {QStringLiteral("bodyfont"), pmBodyFont->currentText()},
        {QStringLiteral("bodyfontsize"), efBodyFontSize->text()},
        {QStringLiteral("bodyfontbold"), gXmlFromBoolean(bbBodyFontBold->isChecked())},
        {QStringLiteral("bodyfontitalic"), gXmlFromBoolean(bbBodyFontItalic->isChecked())},
        {QStringLiteral("bodyfontcolor"), gXmlFromColor(cvBodyFontColor->GetColor())},
        {QStringLiteral("headershow"), gXmlFromBoolean(cbHeaderShow->isChecked())},
        {QStringLiteral("headericonshow"), gXmlFromBoolean(cbHeaderIconShow->isChecked())},
        {QStringLiteral("headerrecipientshow"), gXmlFromBoolean(cbHeaderRecipientShow->isChecked())},
        {QStringLiteral("headerrecipientcolor"), gXmlFromColor(cvHeaderRecipientColor->GetColor())},
        {QStringLiteral("headerdatecreatedshow"), gXmlFromBoolean(cbHeaderDateCreatedShow->isChecked())},
        {QStringLiteral("headerdatecreatedcolor"), gXmlFromColor(cvHeaderDateCreatedColor->GetColor())},
        {QStringLiteral("headerdatemodifiedshow"), gXmlFromBoolean(cbHeaderDateModifiedShow->isChecked())},
        {QStringLiteral("headerdatemodifiedcolor"), gXmlFromColor(cvHeaderDateModifiedColor->GetColor())},
        {QStringLiteral("headeralarmshow"), gXmlFromBoolean(cbHeaderAlarmShow->isChecked())},
        {QStringLiteral("headerseparatorshow"), gXmlFromBoolean(cbHeaderSeparatorShow->isChecked())},
        {QStringLiteral("headerseparatortype"), separatorKey()},
    };
}

cTheme wThemeMod::themeOf(const QList<std::pair<QString, QString>> &values)
{
    // Each text sets a field of its own: only those that changed since the last reading are read
    // again (a slider step changes one; reading a number or a colour is some microseconds).
    const bool sameFields = m_readValues.size() == values.size();
    // When the counts differ, as with an empty m_readValues against the 36 pairs of controlValues,
    // reading starts from a fresh theme and each field is set. Later calls set only the pairs that
    // differ.
    if (!sameFields)
        m_readTheme = cTheme();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!sameFields || values.at(i) != m_readValues.at(i))
            m_readTheme.setField(values.at(i).first, values.at(i).second);
    }
    m_readValues = values;
    // The load rules work on a copy. Applied to m_readTheme itself, a field they altered would
    // keep that value, because its unchanged text is not read again.
    cTheme theme = m_readTheme;
    // Drawn as a note of the stored theme would be.
    theme.applyLoadRules();
    return theme;
}

// Fills in fixed sample content, so the preview does not depend on any real note. The dates are
// relative to the present: created about 23 days ago, modified about 12 days ago, alarm about 23
// days ahead.
void wThemeMod::fillExampleNote(cNote &note) const
{
    const QDateTime now = zOrovGlobals::zOrovNow();
    note.ID = QStringLiteral("0000000000000");
    note.From = QStringLiteral("VozovArudiva");
    note.Message = QStringLiteral("The little brown fox jumps quickly over the lazy dog.");
    note.DateCreated = gXml::gXmlFromDate(now.addSecs(-2000000));
    note.DateModified = gXml::gXmlFromDate(now.addSecs(-1000000));
    note.Priority = 0;
    note.Category.clear();
    note.Origin = QStringLiteral("S");
    note.Type = QStringLiteral("0");
    note.Coordinates = QStringLiteral("0,0,0,0");
    note.OnServer = false;
    note.IsNew = false;
    // Only the name at the time of filling; buildExampleNow writes the current name again before
    // each load.
    note.Theme = selectedName;
    note.Files.clear();
    note.Manual = false;
    note.ManualFontBold = false;
    note.ManualFontItalic = false;
    note.Collapsed = false;
    note.ManualFont.clear();
    note.ManualFontSize = 0;
    note.ManualFontColor = QColor(0, 0, 0);
    note.AlarmActive = true;
    note.AlarmDate = now.addSecs(2000000);
    note.AlarmCategory.clear();
    note.AlarmTheme.clear();
    note.AlarmSound.clear();
    note.AlarmAnimation = 0;
}

void wThemeMod::buildExampleNow()
{
    // Tested again here because a load may have started after the preview was asked for.
    if (currentThemeLoading)
        return;
    if (!exampleTheme)
        exampleTheme.emplace();
    if (!exampleNote)
        exampleNote.emplace();
    QList<std::pair<QString, QString>> values = controlValues();
    // The old face is kept only if the surroundings are not due, the canvas has a theme, a picture
    // exists, and both the values and the theme's name equal those it was built from.
    if (!m_surroundingsDue && cvExample->theme && !m_builtFace.isNull() && values == m_builtValues &&
        selectedName == m_builtName) {
        // The same theme again: the face built for it stays.
        cvExample->show();
        // Sent on this path too, so a listener hears of the finished preview whether or not it was
        // redrawn.
        emit exampleBuilt();
        return;
    }
    *exampleTheme = themeOf(values);
    // The note and the screen shot are renewed only on request, as tpPrefs_Change does; an
    // ordinary edit reuses both and rebuilds just the face.
    if (m_surroundingsDue) {
        m_surroundingsDue = false;
        fillExampleNote(*exampleNote);
        // The backdrop: the main screen's top-right corner, the well's size less 40.
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            const int w = iwExample->width() - 40;
            const int h = iwExample->height() - 40;
            // QRect::right() is the last column inside the rectangle, so 1 is added to get the
            // true edge. On a screen 1920 wide at x 0, with w at 300, the left side is 1919 + 1 -
            // 10 - 300 = 1610, which leaves 10 free at the right.
            QPixmap shot = wThemeModDetail::grab(QRect(area.right() + 1 - 10 - w, area.top(), w, h));
            // A null picture cannot be painted on; the well then keeps the pixmap it has.
            if (!shot.isNull()) {
                QPainter frame(&shot);
                frame.setPen(QColor(128, 128, 128));
                frame.setBrush(Qt::NoBrush);
                // The painter works in device-independent units, so the size is taken in those
                // too. The half-unit offset centres the one-unit pen inside the edge: for 300 by
                // 200 the frame runs from 0.5 to 299.5 and from 0.5 to 199.5, and no side is cut
                // off.
                const QSizeF size = shot.deviceIndependentSize();
                frame.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
                // Painting must end before the pixmap is handed to the well, since a pixmap should
                // not be copied while a painter is active on it.
                frame.end();
                iwExample->setPixmap(shot);
            }
        }
    }
    exampleNote->Theme = selectedName;
    // Must precede the call to picture below, which draws the theme and note loaded here.
    cvExample->DoLoad(*exampleTheme, *exampleNote);
    // The values and name are kept together with the face built from them; the test at the top
    // relies on the three belonging together. Moving the list is possible only now that themeOf
    // has read it.
    m_builtValues = std::move(values);
    m_builtName = selectedName;
    // Built once here; the canvas's paints show this picture.
    m_builtFace = cvExample->picture(cvExample->devicePixelRatioF());
    cvExample->show();
    emit exampleBuilt();
}

// Draws the stored picture on the canvas and returns true, or returns false without painting so
// that the caller draws the face. Sizes are compared in device-independent units: an image of 600
// by 400 at ratio 2 fits a canvas of 300 by 200.
bool wThemeMod::paintBuiltFace()
{
    // Another size or resolution than the picture's: the canvas draws itself.
    if (m_builtFace.isNull() || m_builtFace.deviceIndependentSize() != QSizeF(cvExample->size()) ||
        !qFuzzyCompare(m_builtFace.devicePixelRatio(), cvExample->devicePixelRatioF()))
        return false;
    QPainter painter(cvExample);
    painter.drawImage(QPoint(0, 0), m_builtFace);
    return true;
}

// ---- handlers ----

void wThemeMod::tpPrefs_Change()
{
    // Set before asking for the build. It also defeats the shortcut for unchanged values, so note
    // and backdrop are renewed even if no control was touched.
    m_surroundingsDue = true;
    doBuildExample();
}

// This handler and the plain ones after it change no enabling, so marking the theme and asking for
// a preview is all they need.
void wThemeMod::efName_TextChange()
{
    doThemeIsModified();
}
void wThemeMod::efStickyDefWidth_TextChange()
{
    doThemeIsModified();
}
void wThemeMod::efBodyFontSize_TextChange()
{
    doThemeIsModified();
}
void wThemeMod::pmBodyFont_Change()
{
    doThemeIsModified();
}
void wThemeMod::bbBodyFontBold_Action()
{
    doThemeIsModified();
}
void wThemeMod::bbBodyFontItalic_Action()
{
    doThemeIsModified();
}
void wThemeMod::cbStickyResizable_Action()
{
    doThemeIsModified();
}
void wThemeMod::cbStickyShadow_Action()
{
    doThemeIsModified();
}
void wThemeMod::cbStickyTornEdges_Action()
{
    doThemeIsModified();
}
void wThemeMod::cvColor_Modified()
{
    doThemeIsModified();
}
void wThemeMod::pmHeaderSeparatorType_Change()
{
    doThemeIsModified();
}
void wThemeMod::cbStickyScale_Action()
{
    doThemeIsModified();
}

namespace {

// The number a field's text begins with, written back as its decimal text.
double leadingNumber(const QLineEdit *field)
{
    return gXml::gXmlToDouble(field->text());
}

} // namespace

// The parsed number is written back first, which drops whatever followed it, and a value below 60
// is then replaced: "45" ends as "60", while "200" stays. There is no upper limit here.
void wThemeMod::efStickyDefWidth_LostFocus()
{
    const double value = leadingNumber(efStickyDefWidth);
    efStickyDefWidth->setText(gXml::gXmlFromDouble(value));
    if (value < 60)
        efStickyDefWidth->setText(QStringLiteral("60"));
}

// A size below 3 falls back to 13, not to the limit: "2" becomes "13". Sizes from 3 to 255 stay,
// and larger ones become 255.
void wThemeMod::efBodyFontSize_LostFocus()
{
    const double value = leadingNumber(efBodyFontSize);
    efBodyFontSize->setText(gXml::gXmlFromDouble(value));
    if (value < 3)
        efBodyFontSize->setText(QStringLiteral("13"));
    else if (value > 255)
        efBodyFontSize->setText(QStringLiteral("255"));
}

void wThemeMod::laBodyFont_Up()
{
    double value = leadingNumber(efBodyFontSize);
    // A zero counts as 12 before the step, so the first press gives 13. The variable must change
    // along with the text, because the step below starts from it.
    if (value == 0) {
        efBodyFontSize->setText(QStringLiteral("12"));
        value = 12;
    }
    value += 1;
    efBodyFontSize->setText(gXml::gXmlFromDouble(value));
    // The limit is applied after the step: 255 goes to 256 and is put back to 255.
    if (value > 255)
        efBodyFontSize->setText(QStringLiteral("255"));
}

void wThemeMod::laBodyFont_Down()
{
    double value = leadingNumber(efBodyFontSize);
    // A zero counts as 4 here, so the first press gives 3, the smallest size. From 3 the step
    // gives 2, which the test below turns into 3 again.
    if (value == 0) {
        efBodyFontSize->setText(QStringLiteral("4"));
        value = 4;
    }
    value -= 1;
    efBodyFontSize->setText(gXml::gXmlFromDouble(value));
    if (value < 3)
        efBodyFontSize->setText(QStringLiteral("3"));
}

// Applies both rules directly, so text still being typed is brought into range without the fields
// losing focus.
void wThemeMod::runLeaveRules()
{
    efStickyDefWidth_LostFocus();
    efBodyFontSize_LostFocus();
}

void wThemeMod::pmStickyType_Change()
{
    // The flag must be set before doUnLock, which reads it to enable Apply. The preview is only
    // scheduled by this call, so the build reads the controls after doUnLock has adjusted them.
    doThemeIsModified();
    doUnLock();
}

void wThemeMod::cbStickyBorder_Action()
{
    // For Glass the colour swatch keeps the state the type's rule gave it, whatever the tick says.
    if (!isType("Glass"))
        cvStickyBorderColor->setEnabled(cbStickyBorder->isChecked());
    doThemeIsModified();
}

void wThemeMod::cbStickyPlaySound_Action()
{
    pmStickySound->setEnabled(cbStickyPlaySound->isChecked());
    doThemeIsModified();
}

void wThemeMod::pmStickySound_Change()
{
    doThemeIsModified();
}

void wThemeMod::pmStickySound_Activated()
{
    // Only a row the user chose plays, and only a row of the list.
    if (currentThemeLoading || pmStickySound->currentIndex() < 0)
        return;
    gSND::PlaySystemSound(pmStickySound->currentText());
}

void wThemeMod::cbStickyLightEffect_Action()
{
    for (QRadioButton *radio : m_rb)
        radio->setEnabled(cbStickyLightEffect->isChecked());
    doThemeIsModified();
}

void wThemeMod::rbStickyLightEffectType_Action(int index)
{
    // Kept as a number because controlValues writes it as the text of "stickylighteffecttype"; the
    // radios themselves are not read there.
    stickyligtheffecttype = index;
    doThemeIsModified();
}

bool wThemeMod::cvPresetColor_MouseDown(int strip, int x, int y)
{
    // A negative cell means the press hit no colour, and nothing changes. It has to be ruled out
    // before the number is used as an index below.
    const int cell = ThemePresetColors::cellAt(x, y);
    if (cell < 0)
        return false;
    // Strip 1 takes the first table and any other number the second. Each cell holds a pair, so
    // one press sets the top and the bottom colour together.
    const ThemePresetColors::Pair &pair =
        strip == 1 ? ThemePresetColors::kStrip1[cell] : ThemePresetColors::kStrip2[cell];
    cvStickyColor->SetColor(QColor(pair.top.red, pair.top.green, pair.top.blue));
    cvStickyColorBottom->SetColor(QColor(pair.bottom.red, pair.bottom.green, pair.bottom.blue));
    doThemeIsModified();
    return false;
}

void wThemeMod::slStickyTransparency_ValueChanged()
{
    stStickyTransparency->setText(percent(slStickyTransparency->value()));
    doThemeIsModified();
}

bool wThemeMod::stStickyTransparency_MouseDown()
{
    // The reset goes through the slider rather than the label, so the value stays within the
    // slider's range and a change is signalled only if the value was not already 0.
    slStickyTransparency->setValue(0);
    return false;
}

void wThemeMod::cbHeader_Action()
{
    // As with a change of type, the flag comes first so that doUnLock can enable Apply, and the
    // scheduled preview sees the finished state.
    doThemeIsModified();
    doUnLock();
}

void wThemeMod::cbHeaderSeparatorShow_Action()
{
    pmHeaderSeparatorType->setEnabled(cbHeaderSeparatorShow->isChecked());
    doThemeIsModified();
}

void wThemeMod::bbStickyPictureSelect_Action()
{
    // The chooser opens in the folder of the current picture; with no picture it gets an empty
    // start.
    const QString start = PicturePath.isEmpty() ? QString() : QFileInfo(PicturePath).absolutePath();
    // The callback may run after the editor is gone. QPointer turns null when the object is
    // destroyed, so the callback can test it where a plain pointer would dangle.
    QPointer<wThemeMod> self(this);
    wThemeModDetail::choosePicture(this, start, [self](const QString &file) {
        // A cancelled chooser changes nothing.
        if (!self || file.isEmpty())
            return;
        gApp::gAppGuard(QStringLiteral("App/E/UnhandledException"), [&] {
            // Stored as an absolute path, so it does not depend on the working directory when its
            // folder is taken again for the next choice.
            self->PicturePath = QFileInfo(file).absoluteFilePath();
            self->stStickyPicturePath->setText(self->PicturePath);
            self->doThemeIsModified();
        });
    });
}

void wThemeMod::gbPath_DropObject(const QString &path)
{
    // An empty path is ignored, so such a drop leaves the present picture in place.
    if (path.isEmpty())
        return;
    stStickyPicturePath->setText(path);
    doThemeIsModified();
}

bool wThemeMod::stStickyPicturePath_MouseDown()
{
    // Both copies go together, so the theme loses its picture and the chooser no longer starts in
    // its folder.
    PicturePath.clear();
    stStickyPicturePath->clear();
    doThemeIsModified();
    return false;
}

void wThemeMod::cbStickyPuzzleEffect_Action()
{
    // Only the enabling changes; the ticks of the scale boxes survive and still go into the
    // theme's values.
    const bool puzzle = cbStickyPuzzleEffect->isChecked();
    cbStickyScaleWidth->setEnabled(!puzzle);
    cbStickyScaleHeight->setEnabled(!puzzle);
    doThemeIsModified();
}

void wThemeMod::slBrightness_ValueChanged()
{
    stBrightness->setText(percent(slBrightness->value()));
    doThemeIsModified();
}

bool wThemeMod::stBrightness_MouseDown()
{
    // Uses the same neutral value, 100, that applyTypeRule sets.
    slBrightness->setValue(100);
    return false;
}

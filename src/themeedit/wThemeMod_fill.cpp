// The theme editor between the store and its controls: opening, filling, writing, creating,
// renaming, Save and Apply.
#include "common/gAppBase.h"
#include "themeedit/wThemeMod.h"

#include "common/TotalSeconds.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "controls/cCocoaColorBevel.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"
#include "themeedit/cThemeEditorHost.h"
#include "themeedit/wThemeMod_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

bool isTrue(const QString &text)
{
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The row whose text (or stored key) equals the value, letter case ignored; the last such row
// wins. -1 when none does.
int matchingRow(const QComboBox *menu, const QString &value)
{
    int found = -1;
    if (value.isEmpty())
        return found; // nothing names a separator row
    for (int i = 0; i < menu->count(); ++i) {
        const QString key = menu->itemData(i).toString();
        if (menu->itemText(i).compare(value, Qt::CaseInsensitive) == 0 ||
            (!key.isEmpty() && key.compare(value, Qt::CaseInsensitive) == 0))
            found = i;
    }
    return found;
}

// Selects the first row, then the matching row when there is one.
void selectRow(QComboBox *menu, const QString &value)
{
    if (menu->count() == 0)
        return;
    menu->setCurrentIndex(0);
    const int row = matchingRow(menu, value);
    if (row >= 0)
        menu->setCurrentIndex(row);
}

// A font name is shown by the family the program really draws with: a name the list lacks
// falls back through the font substitutions, else to the first row.
void selectFont(QComboBox *menu, const QString &name)
{
    if (menu->count() == 0)
        return;
    menu->setCurrentIndex(0);
    int row = matchingRow(menu, name);
    if (row < 0)
        row = matchingRow(menu, QFontInfo(QFont(name)).family());
    if (row >= 0)
        menu->setCurrentIndex(row);
}

} // namespace

void wThemeMod::Init(bool duplicate)
{
    currentTheme = ThemeElement();
    currentThemeIsModified = false;
    if (!exampleTheme)
        exampleTheme.emplace();
    if (!exampleNote)
        exampleNote.emplace();
    if (selectedRow == -1) {
        selectRow(pmStickyType, QStringLiteral("Glass"));
        selectFont(pmBodyFont, QStringLiteral("Lucida Grande"));
        // The colours a new theme of the store starts with: a readable text on its ground, whichever
        // type is chosen next (the swatches would otherwise all start black).
        const std::pair<cCocoaColorBevel *, const char *> colours[] = {
            {cvStickyColor, "stickycolor"},
            {cvStickyColorBottom, "stickycolorbottom"},
            {cvStickyBorderColor, "stickybordercolor"},
            {cvBodyFontColor, "bodyfontcolor"},
            {cvHeaderRecipientColor, "headerrecipientcolor"},
            {cvHeaderDateCreatedColor, "headerdatecreatedcolor"},
            {cvHeaderDateModifiedColor, "headerdatemodifiedcolor"},
        };
        for (const auto &[swatch, attribute] : colours) {
            const QSignalBlocker quiet(swatch);
            swatch->SetColor(gXml::gXmlToColor(cThemes::newThemeValue(QString::fromLatin1(attribute))));
        }
        doUnLock();
        doBuildExample();
        modifyMode = false;
    } else {
        selectedName = m_host ? m_host->themeRowName(selectedRow) : QString();
        const std::shared_ptr<cThemes> store = gTheme::Themes();
        currentTheme = store && !selectedName.isEmpty() ? store->GetTheme(selectedName) : ThemeElement();
        if (duplicate)
            selectedName.clear();
        if (currentTheme)
            doResetControls();
        else if (!duplicate)
            efName->setText(selectedName); // a theme gone from the store is made again under its name
        doUnLock();
        doBuildExample();
        if (duplicate) {
            modifyMode = false;
            efName->clear();
            selectedRow = -1;
        } else {
            modifyMode = true;
        }
    }
    pbApply->setEnabled(false);
    update();
}

void wThemeMod::doResetControls()
{
    currentThemeLoading = true;
    const auto value = [this](const char *attribute) {
        return currentTheme.attribute(QString::fromLatin1(attribute));
    };
    const auto colour = [](const QString &text) {
        return gXml::gXmlToColor(text);
    };
    efName->setText(selectedName);
    oldName = selectedName;
    // The type first: its enabling sets the ranges the values below are put into.
    selectRow(pmStickyType, value("stickytype"));
    cbStickyResizable->setChecked(isTrue(value("stickyresizable")));
    efStickyDefWidth->setText(value("stickydefwidth"));
    cvStickyColor->SetColor(colour(value("stickycolor")));
    cvStickyColorBottom->SetColor(colour(value("stickycolorbottom")));
    slBrightness->setValue(gXml::gXmlToInteger(value("stickybrightness")));
    cbStickyPuzzleEffect->setChecked(isTrue(value("stickypuzzleeffect")));
    cbStickyScaleWidth->setChecked(isTrue(value("stickyscalewidth")));
    cbStickyScaleHeight->setChecked(isTrue(value("stickyscaleheight")));
    stStickyPicturePath->setText(value("stickypicturepath"));
    cbStickyPlaySound->setChecked(isTrue(value("stickyplaysound")));
    selectRow(pmStickySound, value("stickysound"));
    cbStickyShadow->setChecked(isTrue(value("stickyshadow")));
    cbStickyTornEdges->setChecked(isTrue(value("stickytornedges")));
    slStickyTransparency->setValue(gXml::gXmlToInteger(value("stickytransparancy")));
    cbStickyBorder->setChecked(isTrue(value("stickyborder")));
    cvStickyBorderColor->SetColor(colour(value("stickybordercolor")));
    cbStickyLightEffect->setChecked(isTrue(value("stickylighteffect")));
    // A type outside the five buttons shows the first; the property follows the selection even
    // when the button was selected already (no toggle is raised then).
    int lightType = gXml::gXmlToInteger(value("stickylighteffecttype"));
    if (lightType < 0 || lightType > 4)
        lightType = 0;
    m_rb[lightType]->setChecked(true);
    stickyligtheffecttype = lightType;
    const QString font = value("bodyfont");
    selectFont(pmBodyFont, font.isEmpty() ? gWindow::gPrefScreenFont() : font);
    efBodyFontSize->setText(value("bodyfontsize"));
    bbBodyFontBold->setChecked(isTrue(value("bodyfontbold")));
    bbBodyFontItalic->setChecked(isTrue(value("bodyfontitalic")));
    cvBodyFontColor->SetColor(colour(value("bodyfontcolor")));
    cbHeaderShow->setChecked(isTrue(value("headershow")));
    cbHeaderIconShow->setChecked(isTrue(value("headericonshow")));
    cbHeaderRecipientShow->setChecked(isTrue(value("headerrecipientshow")));
    cvHeaderRecipientColor->SetColor(colour(value("headerrecipientcolor")));
    cbHeaderDateCreatedShow->setChecked(isTrue(value("headerdatecreatedshow")));
    cvHeaderDateCreatedColor->SetColor(colour(value("headerdatecreatedcolor")));
    cbHeaderDateModifiedShow->setChecked(isTrue(value("headerdatemodifiedshow")));
    cvHeaderDateModifiedColor->SetColor(colour(value("headerdatemodifiedcolor")));
    cbHeaderAlarmShow->setChecked(isTrue(value("headeralarmshow")));
    cbHeaderSeparatorShow->setChecked(isTrue(value("headerseparatorshow")));
    selectRow(pmHeaderSeparatorType, value("headerseparatortype"));
    currentThemeLoading = false;
    currentThemeIsModified = false;
}

bool wThemeMod::doSaveControls()
{
    if (currentTheme) {
        {
            // Settings the type does not use are cleared without their events: those would mark
            // the theme modified again and enable controls the type has disabled.
            const QList<QObject *> quiet = {cvStickyColor,        cvStickyColorBottom, slBrightness,
                                            slStickyTransparency, cbStickyPlaySound,   pmStickySound,
                                            cbStickyShadow,       cbStickyTornEdges,   cbStickyLightEffect,
                                            cbStickyBorder,       cvStickyBorderColor, cbStickyScaleWidth,
                                            cbStickyScaleHeight,  cbStickyPuzzleEffect};
            std::vector<std::unique_ptr<QSignalBlocker>> blockers;
            for (QObject *object : quiet)
                blockers.push_back(std::make_unique<QSignalBlocker>(object));
            const auto blacken = [](cCocoaColorBevel *swatch) {
                if (!swatch->isEnabled()) {
                    swatch->ProcessingColor = QColor(0, 0, 0);
                    swatch->update();
                }
            };
            blacken(cvStickyColor);
            blacken(cvStickyColorBottom);
            if (!slBrightness->isEnabled())
                slBrightness->setValue(100);
            if (!slStickyTransparency->isEnabled())
                slStickyTransparency->setValue(0);
            if (!cbStickyPlaySound->isEnabled()) {
                cbStickyPlaySound->setChecked(false);
                pmStickySound->setCurrentIndex(0);
            }
            for (QCheckBox *box : {cbStickyShadow, cbStickyTornEdges, cbStickyLightEffect, cbStickyBorder}) {
                if (!box->isEnabled())
                    box->setChecked(false);
            }
            blacken(cvStickyBorderColor);
            if (!bbStickyPictureSelect->isEnabled()) {
                stStickyPicturePath->clear();
                for (QCheckBox *box : {cbStickyScaleWidth, cbStickyScaleHeight, cbStickyPuzzleEffect})
                    box->setChecked(false);
            }
        }
        stStickyTransparency->setText(QString::number(slStickyTransparency->value()) + QLatin1Char('%'));
        stBrightness->setText(QString::number(slBrightness->value()) + QLatin1Char('%'));
        doBuildExample();

        for (const auto &[attribute, text] : controlValues())
            currentTheme.setAttribute(attribute, text);
        const std::shared_ptr<cThemes> store = gTheme::Themes();
        if (store) {
            const StoreResult saved = store->Save();
            gStoreAlert(saved);
            if (!saved.ok())
                return false;
        }
    }
    oldName = currentTheme ? currentTheme.attribute(QStringLiteral("name")) : efName->text();
    currentThemeIsModified = false;
    return true;
}

bool wThemeMod::doCreateTheme()
{
    const std::shared_ptr<cThemes> store = gTheme::Themes();
    if (!store)
        return false;
    // The name is cleaned before it is tested, so the store never holds two themes of one name.
    QString base = cThemes::cleanName(efName->text());
    if (base.isEmpty())
        base = gApp::gAppLocalizeGet("Theme") + QLatin1Char(' ') +
               QString::number(TotalSeconds::fromDateTime(zOrovGlobals::zOrovNow()));
    QString name = base;
    for (qint64 counter = 1; !store->ThemeNameNotInUse(name); ++counter)
        name = base + QLatin1Char(' ') + QString::number(counter);

    const QString previousOldName = oldName;
    const ThemeElement previous = currentTheme;
    oldName.clear();
    currentTheme = store->CreateTheme(name, false);
    if (!currentTheme || !doSaveControls()) {
        // Nothing of the new theme stays behind; the editor keeps what it showed.
        store->DeleteTheme(name, false);
        currentTheme = previous;
        oldName = previousOldName;
        return false;
    }
    gTheme::ThemeInit();
    if (const std::shared_ptr<cThemes> reloaded = gTheme::Themes())
        currentTheme = reloaded->GetTheme(name);
    return true;
}

bool wThemeMod::doSaveTheme()
{
    if (!currentTheme)
        return doCreateTheme(); // the theme went from the store while the editor was open
    const QString stored = currentTheme.attribute(QStringLiteral("name"));
    if (cThemes::cleanName(efName->text()).compare(oldName, Qt::CaseInsensitive) == 0)
        return doSaveControls();
    // A rename: the theme is written under its new name before the old one goes.
    if (!doCreateTheme())
        return false;
    const QString renamed = currentTheme ? currentTheme.attribute(QStringLiteral("name")) : QString();
    if (const std::shared_ptr<cThemes> store = gTheme::Themes())
        gStoreAlert(store->DeleteTheme(stored));
    zOrovGlobals::zOrovRenameTheme(stored, renamed);
    return true;
}

void wThemeMod::pbSave_Action()
{
    runLeaveRules();
    const bool saved = selectedRow == -1 ? doCreateTheme() : doSaveTheme();
    if (!saved)
        return; // the store said why; the editor stays open
    afterSave();
}

void wThemeMod::afterSave()
{
    if (m_host) {
        m_host->doThemesLoad();
        m_host->themesListSort();
        const int row = selectedRow < 0 ? -1 : m_host->themesRowOf(oldName);
        m_host->themesListSelect(row, std::max(row - 5, 0));
    }
    close();
}

void wThemeMod::pbApply_Action()
{
    if (selectedRow >= 0)
        runLeaveRules();
    pbApply->setEnabled(false);
    if (selectedRow < 0)
        return;
    // Apply never renames: the stored theme is written and its notes redrawn; a typed name is
    // left for Save.
    const QString kept = oldName;
    if (!doSaveControls()) {
        pbApply->setEnabled(true);
        return;
    }
    oldName = kept;
    const QString stored = currentTheme ? currentTheme.attribute(QStringLiteral("name")) : kept;
    pgbReset->show();
    zOrovGlobals::zOrovResetTheme(stored, pgbReset, true);
    pgbReset->hide();
}

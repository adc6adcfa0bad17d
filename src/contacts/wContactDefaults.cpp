/*
 * Carries the two default choices, category and theme, between the preferences and a small
 * fixed-size dialog. Opening registers the window, fills both menus and then sets each radio pair
 * from the stored value, where "@" stands for accepting what the sender sent and other text is a
 * fixed name. A radio click does no more than enable or disable the menu beside it. Save turns
 * each pair back into "@" or the menu's text, stores both and closes; Cancel closes without
 * touching the preferences.
 */
#include "contacts/wContactDefaults.h"
#include "common/gAppBase.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "contacts/gContactsDialogs.h"
#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

using gContactsDialogs::place;

// Fills the menu; the last entry equal to current (any case) is selected, none when no entry is.
void fill(QComboBox *menu, const QStringList &names, const QString &current)
{
    menu->clear();
    // Stays -1 when no name matches, and setCurrentIndex(-1) then clears the selection that the
    // combo box made by itself when its first entry was added. With names Home and Work and
    // current "work", index 1 is selected; with "@" and no entry of that name the menu shows
    // nothing.
    int selected = -1;
    for (const QString &name : names) {
        menu->addItem(name);
        if (name.compare(current, Qt::CaseInsensitive) == 0)
            selected = menu->count() - 1;
    }
    menu->setCurrentIndex(selected);
}

} // namespace

wContactDefaults *wContactDefaults::instance()
{
    // The first function makes the dialog, the second runs Event_Open, which needs the controls
    // the constructor created.
    return openOrMake([] { return new wContactDefaults; },
                      [](wContactDefaults *dialog) { dialog->Event_Open(); });
}

wContactDefaults::wContactDefaults(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wContactDefaults"));
    // accept() and reject() therefore also delete the dialog, so no pointer to it may be kept past
    // Save or Cancel.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(279, 276);
    CreateControls();
    wireControls();
}

wContactDefaults::~wContactDefaults()
{
    // Undoes the gWinInfoAppend of Event_Open; both must use the same name.
    gWindow::gWinInfoRemove(QStringLiteral("wContactDefaults"));
}

void wContactDefaults::CreateControls()
{
    pbCancel = place(new QPushButton(gApp::gAppLocalizeGet("Cancel")), this, QStringLiteral("pbCancel"), 47,
                     236, 100, 20, 13);
    pbSave = place(new QPushButton(gApp::gAppLocalizeGet("Save")), this, QStringLiteral("pbSave"), 159, 236,
                   100, 20, 13);
    pbSave->setDefault(true);
    // Without this, Cancel would become the default button while it has the focus. Enter keeps
    // meaning Save there.
    pbCancel->setAutoDefault(false);
    gbCategorie = place(new QGroupBox(gApp::gAppLocalizeGet("Category")), this, QStringLiteral("gbCategorie"),
                        20, 14, 239, 90);
    rbCategorieAccept = place(new QRadioButton(gApp::gAppLocalizeGet("Accept from sender")), gbCategorie,
                              QStringLiteral("rbCategorieAccept"), 39, 41, 200, 20, 11);
    rbCategorieDefault =
        place(new QRadioButton, gbCategorie, QStringLiteral("rbCategorieDefault"), 39, 65, 18, 20, 11);
    pmCategory = place(new QComboBox, gbCategorie, QStringLiteral("pmCategory"), 59, 66, 180, 20, 11);
    // Positions inside a box are counted from the dialog, not the box: rbThemeAccept at 144 sits
    // 27 pixels below this box's top at 117. Each radio pair has its own box as parent, which
    // keeps the two pairs independent, since Qt makes sibling radio buttons exclusive.
    gbTheme = place(new QGroupBox(gApp::gAppLocalizeGet("Theme")), this, QStringLiteral("gbTheme"), 22, 117,
                    237, 90);
    rbThemeAccept = place(new QRadioButton(gApp::gAppLocalizeGet("Accept from sender")), gbTheme,
                          QStringLiteral("rbThemeAccept"), 39, 144, 200, 20, 11);
    rbThemeDefault = place(new QRadioButton, gbTheme, QStringLiteral("rbThemeDefault"), 39, 168, 18, 20, 11);
    pmTheme = place(new QComboBox, gbTheme, QStringLiteral("pmTheme"), 59, 169, 180, 20, 11);
    // These two radio buttons carry no text, as the menu beside them serves as their label, so
    // screen readers need a name from here.
    rbCategorieDefault->setAccessibleName(gApp::gAppLocalizeGet("Category"));
    rbThemeDefault->setAccessibleName(gApp::gAppLocalizeGet("Theme"));
    QWidget::setTabOrder(pbCancel, pbSave);
}

void wContactDefaults::wireControls()
{
    // Builds a slot that runs the handler inside gAppGuard under a label such as
    // "wContactDefaults/E/pbSave_Action". The tag is kept as a bare pointer, so it must be a
    // string literal or otherwise outlive the connection.
    const auto guarded = [this](const char *tag, void (wContactDefaults::*handler)()) {
        return [this, tag, handler] {
            gApp::gAppGuard(QStringLiteral("wContactDefaults/E/") + QString::fromLatin1(tag),
                            [&] { (this->*handler)(); });
        };
    };
    // clicked is not emitted by setChecked(), so Event_Open has to set the enabled state of the
    // menus itself.
    connect(rbCategorieAccept, &QRadioButton::clicked, this,
            guarded("rbCategorieAccept_Action", &wContactDefaults::rbCategorieAccept_Action));
    connect(rbCategorieDefault, &QRadioButton::clicked, this,
            guarded("rbCategorieDefault_Action", &wContactDefaults::rbCategorieDefault_Action));
    connect(rbThemeAccept, &QRadioButton::clicked, this,
            guarded("rbThemeAccept_Action", &wContactDefaults::rbThemeAccept_Action));
    connect(rbThemeDefault, &QRadioButton::clicked, this,
            guarded("rbThemeDefault_Action", &wContactDefaults::rbThemeDefault_Action));
    connect(pbCancel, &QPushButton::clicked, this,
            guarded("pbCancel_Action", &wContactDefaults::pbCancel_Action));
    connect(pbSave, &QPushButton::clicked, this, guarded("pbSave_Action", &wContactDefaults::pbSave_Action));
    gContactsDialogs::installMenuBar(this);
}

void wContactDefaults::Event_Open()
{
    gWindow::gWinInfoAppend(QStringLiteral("wContactDefaults"));
    doLoadCategories();
    doLoadThemes();
    // A stored "@" checks the accept button and disables the menu; a stored "Work" checks the
    // other button and leaves the menu enabled with Work selected, if it exists.
    const bool acceptCategory = gPreferences::gPref().DefaultCategory == QLatin1String("@");
    rbCategorieAccept->setChecked(acceptCategory);
    rbCategorieDefault->setChecked(!acceptCategory);
    pmCategory->setEnabled(!acceptCategory);
    const bool acceptTheme = gPreferences::gPref().DefaultTheme == QLatin1String("@");
    rbThemeAccept->setChecked(acceptTheme);
    rbThemeDefault->setChecked(!acceptTheme);
    pmTheme->setEnabled(!acceptTheme);
}

void wContactDefaults::showOn(QWidget *opener)
{
    gContactsDialogs::showSheet(this, opener);
}

void wContactDefaults::doLoadCategories()
{
    fill(pmCategory, CategoriesGlobals::CategoriesName(), gPreferences::gPref().DefaultCategory);
}

void wContactDefaults::doLoadThemes()
{
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    // The default theme is created before the names are read, so that the list below can include
    // it.
    if (themes)
        gStoreAlert(themes->CreateDefaultTheme());
    // The names come as one string separated by character 4. Without a theme store the string is
    // empty, and skipping empty parts turns it into an empty list instead of one blank entry.
    fill(pmTheme, (themes ? themes->GetThemeNames() : QString()).split(QChar(4), Qt::SkipEmptyParts),
         gPreferences::gPref().DefaultTheme);
}

// The radio buttons only change the dialog; Save writes the preferences.
void wContactDefaults::rbCategorieAccept_Action()
{
    // The menu keeps its selection while disabled, so switching back brings up the same entry.
    pmCategory->setEnabled(false);
}

void wContactDefaults::rbCategorieDefault_Action()
{
    pmCategory->setEnabled(true);
}

void wContactDefaults::rbThemeAccept_Action()
{
    pmTheme->setEnabled(false);
}

void wContactDefaults::rbThemeDefault_Action()
{
    pmTheme->setEnabled(true);
}

void wContactDefaults::pbCancel_Action()
{
    reject();
}

void wContactDefaults::pbSave_Action()
{
    // The button decides, not the menu: a name still selected in the disabled menu is ignored and
    // "@" is stored.
    gPreferences::gPref().DefaultCategory =
        rbCategorieAccept->isChecked() ? QStringLiteral("@") : pmCategory->currentText();
    gPreferences::gPref().DefaultTheme =
        rbThemeAccept->isChecked() ? QStringLiteral("@") : pmTheme->currentText();
    // Runs after both assignments, so one save covers both.
    gPreferences::gPrefSave();
    accept();
}

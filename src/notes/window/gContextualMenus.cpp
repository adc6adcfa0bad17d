// The category and theme submenus of a note's contextual menu.
#include "notes/window/gContextualMenus.h"

#include "notes/stores/CategoriesGlobals.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"
#include "shell/gApp.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace gContextualMenus {
namespace {

// Builds the two submenus from the stored names through one shared builder, and reads the chosen
// name back from an item. The stored name travels in a property under this key, because the
// visible text may differ from it. With a null parent the caller owns the returned menu.
const char *const kValue = "value";

// A name as a menu shows it: "&" would mark a mnemonic and a tab would start a shortcut column.
QString shown(const QString &name)
{
    QString text = name;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

QMenu *build(const QString &title, const QStringList &names, const QString &current, const QString &tag,
             QWidget *parent)
{
    auto *menu = new QMenu(gApp::gAppLocalizeGet(title), parent);
    menu->menuAction()->setData(QString()); // the submenu itself carries the empty tag
    for (const QString &name : names) {
        QAction *item = gApp::gAppNewMenuItem(shown(name), tag, menu);
        // A name "R&D" has the text "R&&D", so the text could not be matched against the store.
        item->setProperty(kValue, name);
        item->setCheckable(true);
        // Case is ignored, so names that differ only in case are checked together.
        item->setChecked(name.compare(current, Qt::CaseInsensitive) == 0);
        menu->addAction(item);
    }
    return menu;
}

} // namespace

QMenu *gCMBuildCategories(const QString &current, QWidget *parent)
{
    return build(QStringLiteral("Set category..."), CategoriesGlobals::CategoriesName(), current,
                 QStringLiteral("CMCategories"), parent);
}

QMenu *gCMBuildThemes(const QString &current, QWidget *parent)
{
    QStringList names;
    // Without themes the list stays empty and the submenu has no items. The names come as one
    // string separated by character 4.
    if (const std::shared_ptr<cThemes> themes = gTheme::Themes())
        names = themes->GetThemeNames().split(QChar(4), Qt::SkipEmptyParts);
    // Stable, so names equal but for case keep their stored order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return build(QStringLiteral("Set theme..."), names, current, QStringLiteral("CMThemes"), parent);
}

QString gCMItemValue(const QAction *item)
{
    if (!item)
        return {};
    const QVariant value = item->property(kValue);
    // Testing validity rather than emptiness lets an empty stored name come back as itself.
    return value.isValid() ? value.toString() : item->text();
}

} // namespace gContextualMenus

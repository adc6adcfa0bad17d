// The theme module: the themes store's owner and the services by theme name.
#include "notes/stores/gTheme.h"

#include "common/gPreferences.h"
#include "common/gSND.h"
#include "common/gXml.h"
#include "notes/stores/cThemes.h"
#include "shell/gApp.h"

#include <QFile>

namespace gTheme {

namespace {

struct State
{
    std::shared_ptr<cThemes> themes;
};

State &state()
{
    static State s;
    return s;
}

QString localisedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// Others may still hold the old store through Themes(); retiring it first means a late Save on it
// cannot overwrite the file of its successor.
void replaceStore(std::shared_ptr<cThemes> store)
{
    if (state().themes)
        state().themes->retire();
    state().themes = std::move(store);
}

// The element a name stands for, falling back to the localised "Default".
ThemeElement themeOrDefault(const cThemes &store, const QString &themeName)
{
    // When the default theme is missing too, GetTheme finds nothing, which is why ThemePlaySound
    // tests the element.
    const QString name = store.ThemeNameNotInUse(themeName) ? localisedDefault() : themeName;
    return store.GetTheme(name);
}

} // namespace

std::shared_ptr<cThemes> Themes()
{
    return state().themes;
}

void ThemeRelease()
{
    replaceStore(nullptr);
}

StoreResult ThemeInit()
{
    auto store = std::make_shared<cThemes>();
    replaceStore(store);
    const StoreResult loaded = store->Load(QStringLiteral("Aqua"));
    if (store->ThemeNameNotInUse(localisedDefault())) {
        // The default theme is added whether or not the load succeeded, since the call sits in the
        // initializer. Its save result is returned only after a good load; otherwise the load's
        // own failure is what the caller gets.
        if (const StoreResult saved = store->CreateDefaultTheme(); loaded.ok())
            return saved;
    }
    return loaded;
}

QString ThemeGetField(const QString &themeName, const QString &attribute)
{
    const std::shared_ptr<cThemes> store = state().themes;
    if (!store)
        return {};
    return themeOrDefault(*store, themeName).attribute(attribute);
}

void ThemePlaySound(const QString &themeName)
{
    const std::shared_ptr<cThemes> store = state().themes;
    if (!store)
        return;
    const ThemeElement theme = themeOrDefault(*store, themeName);
    if (!theme)
        return;
    if (gXml::gXmlToBoolean(theme.attribute(QStringLiteral("stickyplaysound"))))
        gSND::PlaySystemSound(theme.attribute(QStringLiteral("stickysound")));
}

StoreResult ThemeRestore(const QString &setName)
{
    // The old store is retired before the file goes, so it cannot write the old themes back.
    replaceStore(nullptr);
    gPreferences::gPrefCheckFolder();
    const QString path = cThemes::themesFilePath();
    // Deletes outright only when the move to the trash fails; with the file gone, Load builds the
    // set anew.
    if (QFile::exists(path) && !QFile::moveToTrash(path))
        QFile::remove(path);
    auto store = std::make_shared<cThemes>();
    state().themes = store;
    return store->Load(setName);
}

} // namespace gTheme

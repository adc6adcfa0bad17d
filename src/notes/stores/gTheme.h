// The theme module: the themes store's owner and the services by theme name.
#pragma once

#include "common/StoreResult.h"

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class cThemes;

// The theme module: owner of the program's one themes store and the services other parts call by
// theme name. Every service falls back to the localised "Default" theme for an unknown name.
namespace gTheme {

// The store; empty until the first ThemeInit. ThemeInit and ThemeRestore replace it whole.
std::shared_ptr<cThemes> Themes();

// Make a new store and load it (ThemeRestore first removes the file, so the set builds it anew). They
// say what the load came to and show nothing; the caller tells the user (gStoreAlert).
StoreResult ThemeInit();
QString ThemeGetField(const QString &themeName, const QString &attribute);
void ThemePlaySound(const QString &themeName);
StoreResult ThemeRestore(const QString &setName);

// The packed theme that travels with a note, and its reverse.
QString ThemePack(const QString &themeName);
void ThemeUnpack(const QString &name, const QString &packed);

// The 36 attribute names in the order of the packed text's fields 2 to 37.
const QStringList &packedAttributeNames();

// Drops the store (tests start afresh with it).
void ThemeRelease();

} // namespace gTheme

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
// What a theme from another computer may bring: a packed text of at most kMaxPackedChars, fields
// of at most kMaxPeerFieldChars, sizes a person picks, and no more than kMaxPeerThemes such themes
// (named "theme.sender") kept; past that a new one is not stored.
inline constexpr int kMaxPackedChars = 16 * 1024;
inline constexpr int kMaxPeerFieldChars = 256;
inline constexpr int kMaxPeerThemes = 100;
inline constexpr int kMaxPeerDefWidth = 1000;
inline constexpr int kMaxPeerFontSize = 72;

// The 36 attribute names in the order of the packed text's fields 2 to 37.
const QStringList &packedAttributeNames();

// Drops the store (tests start afresh with it).
void ThemeRelease();

} // namespace gTheme

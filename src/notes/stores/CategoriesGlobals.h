// The categories store: its file, its load and save, and look-ups by name.
#pragma once

#include "common/StoreResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The categories store: every known category with the name of its layer and its phone-sync flag,
// three parallel arrays kept in "QuilletCategories" in the data folder. Loaded at start, reloaded
// by the windows that list the categories, saved by them after a change, and extended by itself
// when a received note brings an unknown category. After every load and save the category items of
// Note > Show are rebuilt through the registered hook.
namespace CategoriesGlobals {

const QStringList &CategoriesName();
const QStringList &CategoriesLayer();
const QList<bool> &CategoriesSync();

// Replaces all three arrays (the options window's save); the shorter lists are filled up.
void CategoriesReplaceAll(const QStringList &names, const QStringList &layers, const QList<bool> &sync);
// Flips the sync flag of one row (the phone sync window); an index outside the store does nothing.
void CategoriesSetSync(int row, bool on);

// Offers the category names to the windows that cannot include this store.
void CategoriesConnectPoints();
void CategoriesInit();
// Load and save say what they came to and show nothing; the caller tells the user (gStoreAlert).
// A file that could not be read is copied to "QuilletCategories.unreadable" before a save
// replaces it; while no whole copy exists the save is refused and the file stays.
StoreResult CategoriesLoad();
StoreResult CategoriesSave();
// Adds the category when no row has this name (case ignored) and saves. Returns the name the note
// must carry: the stored row's spelling rules aside, the name as the file keeps it (see
// CategoriesCleanName), so a restart finds the note's category again. No more than
// kMaxLearntCategories rows of the kind it adds (on the layer "Default", not synced) are kept: past
// that the name is not stored (the note keeps it, on the layer "Default"), and the log says so once.
QString CategoriesCheckAdd(const QString &name);
inline constexpr int kMaxLearntCategories = 100;
QString CategoriesGetLayer(const QString &category);
bool CategoriesExists(const QString &name);
bool CategoriesGetSync(const QString &name);
// The name as the categories file keeps it: without the characters an XML file cannot hold or the
// file drops (codes 0-8, 11, 12, 14-31).
QString CategoriesCleanName(const QString &name);

QString CategoriesPath();

// ---- seams ----
// Rebuilds the application's category menu (the shell registers App::doBuildCategoriesMenu).
void CategoriesSetMenuRebuild(std::function<void()> rebuild);
// While the options window is open ("wOptions" in the window registry), a category added from a
// received note closes its category editor and reloads its list through this hook.
void CategoriesSetOptionsRefresh(std::function<void()> refresh);
// Replaces the built-in default text ("defaultcategories.txt"); nullopt restores it.
void CategoriesSetDefaultText(std::optional<QString> text);

} // namespace CategoriesGlobals

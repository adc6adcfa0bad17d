#pragma once

#include <QString>

// The categories store. Until the categories are built every category name counts as known.
namespace CategoriesGlobals {

bool CategoriesExists(const QString &name);
void CategoriesCheckAdd(const QString &name);

} // namespace CategoriesGlobals

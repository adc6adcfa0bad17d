/*
 * Keeps no list: lookups succeed even for an empty name.
 */
#include "notes/CategoriesGlobals.h"

namespace CategoriesGlobals {

bool CategoriesExists(const QString &)
{
    return true;
}

void CategoriesCheckAdd(const QString &) {}

} // namespace CategoriesGlobals

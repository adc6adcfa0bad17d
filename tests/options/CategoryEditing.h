#pragma once

#include <QString>

namespace CategoryEditing {

// Renames a category as the user does, in the options window (opened when it is not): its
// Categories page, the row of that name chosen, the category editor opened on it, the new name
// typed, OK. False, with a warning, when the row or the editor is missing or the editor stays open.
bool renameInEditor(const QString &name, const QString &typed);

} // namespace CategoryEditing

#pragma once

#include <QString>

// Owner of the preferences record and of the data folder it lives in.
namespace gPreferences {

// The data folder: "Quillet3" in the user's configuration folder.
QString gPrefDataFolder();
// Makes sure the data folder exists before any data file is touched. False when it cannot be made.
bool gPrefCheckFolder();

} // namespace gPreferences

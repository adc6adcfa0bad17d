#pragma once

#include <QString>

class cPreferences;

// Owner of the one preferences record and of the data folder it lives in.
namespace gPreferences {

// The data folder: "Quillet3" in the user's configuration folder (~/.config/Quillet3).
QString gPrefDataFolder();
// Makes sure the data folder exists before any data file is touched: creates the configuration
// folder when it is missing, and, when that folder may be written, "Quillet3" in it. Returns
// whether the data folder exists afterwards.
bool gPrefCheckFolder();

// The record in use. Before gPrefInit it is a record of start values (never null).
cPreferences &gPref();
// Creates a new record, makes it gPref, loads and repairs it, and sets gPrefAllNotesAgain to "N".
// A second call (after a data upgrade) replaces the record by a freshly loaded one.
void gPrefInit();
// Saves gPref to the preferences file. Returns false after a reported failure.
bool gPrefSave();

// True when the first load of this run found neither "QuilletPrefs" nor a leftover
// "QuilletPrefsSave": the program starts for the first time for this user. Decided at that load and
// kept for the run, so a second load (after a data upgrade) does not change it.
bool gPrefFirstStart();
// A new run begins (start-up, and tests that start again): the next load decides the first start.
void gPrefNewRun();
// The one test whether the user has an online account: the network identifier, trimmed, is a whole
// number above 0.
bool gPrefHasAccount();
// The same test on a network identifier as typed: trimmed, a whole number above 0.
bool gPrefIsNetworkID(const QString &id);

// The all-notes flag the server clients send with "getnotes" ("N" after every load).
QString gPrefAllNotesAgain();
void gPrefSetAllNotesAgain(const QString &flag);

} // namespace gPreferences

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The data upgrade at start-up: reads the data version the previous run left in the marker, takes
// over the data files of an older installation, converts a notes file of the older layout, sets
// the new preference values, and writes the current data version back. Every step is safe to run
// again: the marker keeps the old version until the last step is done, so a run that was cut off is
// repeated at the next start.
namespace gConvert {

// The run (start-up, right after the first preferences load).
void Convert();
// True after a run whose marker held a version: start-up then loads the preferences again.
bool ConvertDone();
// True while the run shows the progress window.
bool ConvertWinIsShowed();
// True after a run that left data the program must not use (the user has been told): start-up quits
// before any store is loaded.
bool ConvertQuit();

void ConvertWinShow();
void ConvertWinClose();

// The steps. Convert3004 answers false when the notes could not be converted (nothing was changed).
bool Convert3004();
void Convert3046();

// Where the marker and the older data live.
QString ConvertMarkerPath();
QString ConvertOlderFolder();
// The version a marker's content names: its first line (ended by CR, LF or CRLF), trimmed, of 1 to
// 9 digits and above 0; 0 for no version.
int ConvertVersion(const QByteArray &content);

// Tests: called at the named points of the run ("copies", "notes", "preferences", "commit").
using PointHook = std::function<void(const QString &point)>;
void ConvertSetPointHook(PointHook hook);

} // namespace gConvert

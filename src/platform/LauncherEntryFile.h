#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;

// The user's own copy of the program's launcher entry, $XDG_DATA_HOME/applications/quillet.desktop,
// and its two switches "X-Quillet-Dockless" and "X-Quillet-BackgroundOnly" ("0"/"1"). Only that
// copy is ever written, never the installed file.
namespace LauncherEntryFile {

QString userCopyPath();
// The built-in text the copy is made from when it is missing.
void setBuiltInText(const QByteArray &text);

// Sets key=value in the [Desktop Entry] group of the text: only that key's line changes and every
// other byte stays; a missing key is added at the end of the group.
QByteArray withKey(const QByteArray &text, const QByteArray &key, const QByteArray &value);
// The value of a key of the [Desktop Entry] group, empty when missing.
QByteArray keyValue(const QByteArray &text, const QByteArray &key);

// Writes the switch into the user's copy (made first when missing) atomically, then has the
// desktop's database of that folder refreshed in the background. False when nothing was written.
bool setSwitch(const QByteArray &key, bool on);
// Whether the user's copy turns the switch on.
bool switchOn(const QByteArray &key);

// The refresh command and its arguments (tests read them; the program runs them).
QString refreshProgram();

} // namespace LauncherEntryFile

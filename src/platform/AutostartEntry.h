#pragma once

#include <QString>
#include <QStringList>

// The program's login item: an XDG autostart entry "quillet.desktop" in
// $XDG_CONFIG_HOME/autostart, marked "X-Quillet-Autostart=true". Only files named "quillet*"
// (any letter case) that carry the marker are ever removed; the user's own entries stay.
namespace AutostartEntry {

QString folder();
QString ownEntryPath();
// Removes every marked entry of ours, then writes ours starting `program`. False when it could not
// be written.
bool install(const QString &program);
// Removes every marked entry of ours; returns the files removed.
QStringList removeAll();
// The Exec value for a program path, quoted by the Desktop Entry rules.
QString execValue(const QString &program);

} // namespace AutostartEntry

#pragma once

#include <QString>

// Folder permission test and the look-up of a named file among the program's resources.
namespace gDisk {

// True when the folder exists, is a folder, and may be read and written (a locked or immutable
// folder answers false). Nothing is created or written to find out.
bool gDiskCheckWritePermission(const QString &folder);

// The path of the named resource file (":/Resources/<name>"; a ".pct"/".tif" name finds the
// generated PNG, ".aif" the WAV). The path may name a file that does not exist: callers test it.
QString gAppResourceFolderItem(const QString &name);

} // namespace gDisk

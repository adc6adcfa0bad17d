#pragma once

#include "common/StoreResult.h"

#include <QString>

// Remembers that a data file could not be read, so the next save keeps a copy of it beside the
// new file ("<name>.unreadable") instead of silently overwriting it; the save's result says
// where the copy is, for its caller to tell the user once.
class cUnreadableFile
{
public:
    void markFailed() { m_failed = true; }
    void clear() { m_failed = false; }
    // Copies the unreadable file aside before a save: ok (keptCopy names a copy made now), or
    // NotWritten with the tag when no copy could be made; the caller must then not overwrite the file.
    StoreResult keepCopyBeforeSave(const QString &path, const QString &tag);
    // What a load tells while the file waits for its copy.
    static QString copyPath(const QString &path) { return path + QStringLiteral(".unreadable"); }

private:
    bool m_failed = false;
};

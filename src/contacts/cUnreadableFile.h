#pragma once

#include <QString>

// Remembers that a data file could not be read, so the next save keeps a copy of it beside the
// new file ("<name>.unreadable") and tells the user once, instead of silently overwriting it.
class cUnreadableFile
{
public:
    void markFailed() { m_failed = true; }
    void clear() { m_failed = false; }
    // Copies the unreadable file aside before a save. False when the copy could not be made; the
    // caller must then not overwrite the file.
    bool keepCopyBeforeSave(const QString &path);

private:
    bool m_failed = false;
};

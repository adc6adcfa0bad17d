// Keeps a copy of a data file that could not be read before it is overwritten.
#include "contacts/stores/cUnreadableFile.h"

#include <QFileInfo>

StoreResult cUnreadableFile::keepCopyBeforeSave(const QString &path, const QString &tag)
{
    StoreResult result = StoreResult::of(StoreResult::Status::Ok, path, tag);
    if (!m_failed)
        return result;
    if (!QFileInfo::exists(path)) {
        m_failed = false; // nothing left to keep
        return result;
    }
    const StoreResult kept = gStoreKeepUnreadable(path, copyPath(path), tag);
    if (!kept.ok())
        return kept;
    m_failed = false;
    result.keptCopy = copyPath(path);
    return result;
}

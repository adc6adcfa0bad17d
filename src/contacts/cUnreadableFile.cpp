/*
 * Decides before a save whether the path may be written: Ok lets it go ahead, while a failed copy
 * gives notWritten and leaves the flag set, so the next save tries again.
 */
#include "contacts/cUnreadableFile.h"

#include "common/FileIO.h"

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
    const QString error = FileIO::keepUnreadableCopy(path, copyPath(path));
    if (error.isEmpty()) {
        // Cleared once the copy exists, so later saves do not copy the newly written file over the
        // kept one.
        m_failed = false;
        result.keptCopy = copyPath(path);
        return result;
    }
    return StoreResult::notWritten(error, tag, path)
        .withDone("The file that could not be read was left as it is, since no copy of it could be kept as ^0. "
                  "Your changes are kept until Quillet quits.",
                  copyPath(path));
}

#include "common/gDisk.h"

#include "common/BundleResources.h"

#include <QFileInfo>

namespace gDisk {

bool gDiskCheckWritePermission(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    // isWritable asks the system (access(2)), which also refuses an immutable folder.
    return info.exists() && info.isDir() && info.isReadable() && info.isWritable();
}

QString gAppResourceFolderItem(const QString &name)
{
    const QString found = BundleResources::resourcePath(name);
    return found.isEmpty() ? QStringLiteral(":/Resources/") + name : found;
}

} // namespace gDisk

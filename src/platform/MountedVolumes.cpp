/*
 * Collects the mounted volumes with a name to show and whether they can be read and written.
 * list() adds the start-up volume without any test, then those others that are valid, ready and
 * not of a type isNetworkType() knows.
 */
#include "platform/MountedVolumes.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace MountedVolumes {

bool isNetworkType(const QByteArray &type)
{
    static const QByteArrayList network = {
        "nfs",   "nfs4",   "cifs",      "smb",   "smb3",       "smbfs",       "ncpfs",          "afs",
        "9p",    "ceph",   "glusterfs", "davfs", "fuse.sshfs", "fuse.davfs2", "fuse.glusterfs", "fuse.rclone",
        "sshfs", "lustre", "gfs2",      "ocfs2"};
    // Types are compared whole: "NFS4" matches after lowering, while a FUSE type missing from the
    // list counts as local.
    return network.contains(type.toLower());
}

QList<MountedVolume> list()
{
    QList<MountedVolume> volumes;
    auto add = [&volumes](const QStorageInfo &info) {
        MountedVolume volume;
        volume.root = info.rootPath();
        volume.displayName = info.displayName();
        // Without a label of its own a volume is named by its last folder, "/media/usb" as "usb";
        // "/" has no such part and keeps its path.
        if (volume.displayName.isEmpty() || volume.displayName == volume.root)
            volume.displayName =
                volume.root == QLatin1String("/") ? QStringLiteral("/") : QFileInfo(volume.root).fileName();
        const QFileInfo folder(volume.root);
        volume.accessible = folder.isReadable() && folder.isWritable() && !info.isReadOnly();
        volumes << volume;
    };
    const QStorageInfo system = QStorageInfo::root();
    add(system);
    const auto mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &info : mounted) {
        // The start-up volume turns up in this list too and would otherwise appear twice.
        if (!info.isValid() || !info.isReady() || info.rootPath() == system.rootPath() ||
            isNetworkType(info.fileSystemType()))
            continue;
        add(info);
    }
    return volumes;
}

} // namespace MountedVolumes

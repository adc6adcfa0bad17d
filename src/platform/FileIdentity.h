#pragma once

#include <QString>
#include <QtGlobal>

// What tells one version of a file from another without reading it: the device and the number of
// the file on it, its size and its modification time. A file that another program replaced by a
// rename has another number; one it wrote in place another size or time. A change of its
// permissions counts too: the version is looked at again, and its bytes tell.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 node = 0; // 0 where the system gives files no number
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    // What stands there: a regular file, or (at, which looks at the path itself) a symbolic link, or
    // neither (a folder, a pipe, a device).
    bool regular = false;
    bool link = false;
    int permissions = 0; // the mode's permission bits (07777)

    bool operator==(const FileIdentity &) const = default;

    // The file at path, a link followed; exists is false when nothing is there.
    static FileIdentity of(const QString &path);
    // What stands at path itself, a link there not followed (its own identity, link set).
    static FileIdentity at(const QString &path);
    // The file open as the descriptor (a write under way, before its rename).
    static FileIdentity ofOpen(int descriptor);
};

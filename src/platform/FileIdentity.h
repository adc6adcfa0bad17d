#pragma once

#include <QString>
#include <QtGlobal>

// What tells one version of a file from another without reading it: the device and the number of
// the file on it, its size and its modification time. A file that another program replaced by a
// rename has another number; one it wrote in place another size or time.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 node = 0; // 0 where the system gives files no number
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch

    bool operator==(const FileIdentity &) const = default;

    // The file at path, a link followed; exists is false when nothing is there.
    static FileIdentity of(const QString &path);
    // The file open as the descriptor (a write under way, before its rename).
    static FileIdentity ofOpen(int descriptor);
};

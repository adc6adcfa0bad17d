#pragma once

#include <QString>
#include <QtGlobal>

// What stands at a path itself, a link there not followed: for a file that the program makes and a
// library then opens and reads (a lock file), where a pipe would hang the open and a link to a
// device would be read without end.
struct PathEntry
{
    enum class Kind
    {
        None, // nothing stands there
        File, // a regular file
        Link, // a symbolic link, whatever it points at (or nothing)
        Folder,
        Other,  // a pipe, a device or a socket
        Unknown // the path cannot be looked at (a folder on the way is not searchable)
    };
    Kind kind = Kind::None;
    quint64 device = 0;
    quint64 node = 0; // 0 where the system gives files no number
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch

    bool operator==(const PathEntry &) const = default;

    static PathEntry at(const QString &path);
    // Sets the modification time of the file at path to now without opening it, a link not
    // followed. Empty on success, else the system's reason.
    static QString touch(const QString &path);
};

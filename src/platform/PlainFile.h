#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The files beside the user's that only this program makes (the journal, a write's temporary file).
// Another program (a sync client, the other computer of a shared folder) may put anything at their
// names, so they are looked at without following a link or waiting on a pipe or a device: only a
// regular file is read, and only one of this user with one name is written to or removed as a
// leftover (notOwn).
namespace PlainFile {

enum class Status
{
    Ok,
    Missing,
    NotRegular, // a link, a pipe, a device or a folder stands there; error says which
    TooLarge,
    Failed
};

struct Contents
{
    Status status = Status::Missing;
    QByteArray data;
    QString error;  // what went wrong, naming the file
    QString notOwn; // with Ok: empty when the file is this user's with one name, else why not
};

// Reads the regular file at path whole, at most maxBytes.
Contents read(const QString &path, qint64 maxBytes);

// What stands at path, the link itself looked at: Ok (a regular file, notOwn as above when given),
// Missing, NotRegular or Failed, with why in error.
Status check(const QString &path, QString *error = nullptr, QString *notOwn = nullptr);

// Takes from the regular file at path (a link not followed) every permission that permissions (the
// mode's bits) lacks. Empty on success, else why not.
QString narrowPermissions(const QString &path, int permissions);

// Empty when the open descriptor is a regular file of this user with one name, else why not (for a
// file at path).
QString notOwn(int descriptor, const QString &path);

} // namespace PlainFile

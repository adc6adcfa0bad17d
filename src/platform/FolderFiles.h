#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// One folder's plain files, listed and read by name, for a caller that looks at the same folder
// often and must stay quick with thousands of files in it. The folder is opened once; names are
// taken relative to it, and symbolic links are never followed, not even one put in a file's place
// between the listing and the read.
class FolderFiles
{
public:
    // What tells one state of a file from another.
    struct Stamp
    {
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds since the epoch
        qint64 node = 0;     // the file system's number of the file where it has one, so a file replaced
                             // within one tick of the clock still differs
        bool operator==(const Stamp &) const = default;
    };
    struct Contents
    {
        enum Status
        {
            Ok,
            NotAFile, // gone, or something other than a regular file
            TooLarge,
            Failed
        };
        Status status = Failed;
        Stamp stamp; // also set for TooLarge
        QByteArray data;
    };

    explicit FolderFiles(const QString &folder);
    ~FolderFiles();
    FolderFiles(const FolderFiles &) = delete;
    FolderFiles &operator=(const FolderFiles &) = delete;

    // The names that end with suffix (any letter case) and are not hidden (a leading dot), in no set
    // order. Only files, where the folder says what its entries are; read() and stamp() check anyway.
    QStringList names(QStringView suffix) const;
    // The stamp of file name; nothing when it is gone or not a regular file.
    std::optional<Stamp> stamp(const QString &name) const;
    // The contents of file name, when it is a regular file of at most maxBytes. Safe to call from
    // several threads at once.
    Contents read(const QString &name, qint64 maxBytes) const;

private:
    QString m_folder;
    int m_fd = -1;
};

// Tells whether anything in one folder may have changed since it was last asked, without looking at
// its files. Where the system cannot tell (no change notices, a network file system, a folder not
// there yet), every question is answered "changed".
class FolderWatch
{
public:
    explicit FolderWatch(const QString &folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    const QString &folder() const { return m_folder; }
    // True at the first call, and whenever a file of the folder was made, changed, renamed or removed
    // since the call before (the notices of a change are queued by the time the change is done).
    bool changed();

private:
    void arm();
    void disarm();

    QString m_folder;
    int m_fd = -1;
    bool m_armedNow = false;
};

#pragma once

#include <QString>

#include <sys/resource.h>

namespace QuilletTest {

// Lowers the largest file this process may write, for as long as it lives (writes beyond it fail
// with "File too large" instead of raising SIGXFSZ).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

// Makes a folder read-only for everyone, root included (a read-only bind mount over itself), for as
// long as it lives. ok() is false where this process may not mount.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool ok() const { return m_mounted && m_readOnly; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_readOnly = false;
};

// A small file system of its own over a folder (a tmpfs of the given size, root included in its
// limit), for as long as it lives, so writes in it meet a full disk for real. ok() is false where
// this process may not mount.
class SmallDisk
{
public:
    SmallDisk(const QString &path, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool ok() const { return m_mounted; }
    // Takes what room is left with one file; true once a write of it was refused for lack of space.
    bool fill();

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// A FUSE file system at mountPoint for as long as it lives. Like network and many FUSE file systems,
// neither kind swaps two files (renameat2 with RENAME_EXCHANGE or RENAME_NOREPLACE is refused).
// Bindfs shows the folder source there and has hard links; Exfat is an exFAT file system made in the
// image file source and mounted with exfat-fuse through a loop device, without hard links, symbolic
// links or permissions (every file shows rwx for all). ok() is false, with why(), where it cannot be
// made (a program missing, no /dev/fuse or loop device, no right to mount).
class FuseMount
{
public:
    enum class Kind
    {
        Bindfs,
        Exfat
    };
    FuseMount(Kind kind, const QString &source, const QString &mountPoint);
    ~FuseMount();
    FuseMount(const FuseMount &) = delete;
    FuseMount &operator=(const FuseMount &) = delete;
    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QString mountExfat(const QString &image, const QString &mountPoint);

    QByteArray m_path;
    QString m_device; // the loop device of an exFAT image
    bool m_mounted = false;
    QString m_why;
};

} // namespace QuilletTest

#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A file written only at its end, each append on the disk before it returns: what a journal
// needs from the system. Failures come back as a text that names the file and the system's reason.
class AppendFile
{
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    // Opens path for appending, made when missing and then readable by its owner only; the entry of
    // a file made here is synced in its folder too, or a crash may lose the file whole. Closes what
    // was open before. Empty on success, else what went wrong (nothing is open then). Only a regular
    // file of this user with one name is opened, neither a link followed nor a pipe waited on
    // (platform/PlainFile.h): anything else there is refused, left as it is, and notOwn set.
    QString open(const QString &path, bool *notOwn = nullptr);
    // Writes bytes whole at the end and syncs them. Empty on success, else what went wrong; the
    // file is closed then, and may end in a part of bytes.
    QString append(const QByteArray &bytes);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    // The path it was opened at; empty when nothing is open.
    const QString &path() const { return m_path; }
    // Whether that path still names the open file (the name itself, no link followed): false once it
    // was removed or replaced.
    bool stillAtPath() const;

private:
    int m_fd = -1;
    QString m_path;
    QByteArray m_name; // m_path encoded for the system
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

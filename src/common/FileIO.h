#pragma once

#include <QByteArray>
#include <QString>

// The one way data files are read and written: a write goes through a temporary file and a rename,
// so a crash or a full disk never leaves a half-written file; a read is bounded in size.
namespace FileIO {

// Writes data to path atomically. Returns an empty text on success, else what went wrong.
QString writeFileAtomically(const QString &path, const QByteArray &data);

enum class ReadStatus
{
    Ok,
    Missing,
    TooLarge,
    Unreadable
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Missing;
    QByteArray data;
    QString error;
    bool ok() const { return status == ReadStatus::Ok; }
};

inline constexpr qint64 kDefaultReadLimit = 64 * 1024 * 1024;

ReadResult readFileBounded(const QString &path, qint64 maxBytes = kDefaultReadLimit);

} // namespace FileIO

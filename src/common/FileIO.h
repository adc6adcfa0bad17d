#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The one way data files are read and written: a write goes through a temporary file and a rename,
// so a crash or a full disk never leaves a half-written file; a read is bounded in size.
namespace FileIO {

// What stood at the path a write replaced, shown by the write itself (see writeFileAtomically).
struct Replaced
{
    // Where that file is now: a temporary name beside the path, which the caller removes or keeps.
    // Empty when no file stood there, or the file system cannot show it.
    QString aside;
    FileIdentity identity;
};

// Writes data to path atomically (through a temporary file beside it, synced, then put in place;
// platform/ReplaceFile.h), through a link to the file it names. Returns an empty text on success,
// else what went wrong, with the system's reason where it gave one. With written, the identity of the file as
// written (taken before its rename, so another program's version put there right after is never taken for
// it). With replaced, the new file and what stood there swap places in one step, and replaced says where that
// one went: a version another program put there is never written over unseen.
QString writeFileAtomically(const QString &path, const QByteArray &data, FileIdentity *written = nullptr,
                            Replaced *replaced = nullptr);

// How a file that others may replace (the notes file) is put in place by replaceFile.
struct ReplaceAt
{
    // The version at the path the caller knows (last read, written or taken in): on a file system that
    // neither swaps nor links files, any other is copied aside right before the rename.
    FileIdentity expected;
    // The most permissions the file may have (the notes file's own, as last read or written): a
    // version that stands at the path passes on its own narrowed by these, and where none stands
    // (nothing, or a link it replaces) the file gets these. -1: as ReplaceFile::Options says.
    int permissions = -1;
    // Whether a missing folder is made (never where a link led).
    bool makeFolder = true;
};

// Writes data atomically as the file at path itself, and shows what stood there as replaced says
// (see writeFileAtomically): a link that stands at the path is replaced by the file, never read or
// written through (a caller that means to write through a link passes the file it leads to). A
// folder, a pipe or a device there is refused, as is a regular file the user made read-only.
QString replaceFile(const QString &path, const QByteArray &data, const ReplaceAt &at, FileIdentity *written,
                    Replaced *replaced);

// The file a path names: a link is followed to the file it ends at, as far as the links go (the path
// itself where they go on past 40). A link that leads nowhere gives where it leads.
QString linkedFile(const QString &path);
// The next step of a link at path: where it points, made absolute (empty when no link stands there).
QString linkStep(const QString &path);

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
// The same for the regular file at path itself: a link there is not followed, nor a pipe waited on
// (Unreadable, saying what stands there).
ReadResult readFileAt(const QString &path, qint64 maxBytes = kDefaultReadLimit);

// Takes from the regular file at path (a link not followed) every permission that permissions (the
// mode's bits) lacks. Empty on success, else the system's reason.
QString narrowPermissions(const QString &path, int permissions);

// The one way a data file that could not be read is kept before a save replaces it: copies path
// to copyPath ("<name>.unreadable" and the like) through the atomic write. Returns an empty text
// when the copy exists in full, or when path is gone and nothing is left to keep;
// otherwise what went wrong, and the caller must leave the original as it is (refuse the save and
// say so).
QString keepUnreadableCopy(const QString &path, const QString &copyPath);

// Removes what interrupted atomic writes of path left beside it: the temporary files of
// writeFileAtomically, known by the program's own mark in their names (ReplaceFile::temporaryPrefix),
// that are older than path itself or than this process (a write under way in another program is
// never touched), are regular files of this user with one name, and do not read as a whole XML
// document (a write cut before its rename) or hold the same bytes as path. Another whole one may
// be the only copy of a version: it stays, or goes to wholeLeftover where one is given, which
// deals with it (leftover, its bytes). Nothing else beside the file is touched, whatever its name.
// Returns how many went.
using WholeLeftover = std::function<void(const QString &leftover, const QByteArray &bytes)>;
int removeStaleSaveFiles(const QString &path, const WholeLeftover &wholeLeftover = {});
// The same at a store's load, noting in the trace log under tag how many went.
void removeStaleSaveFiles(const QString &path, const QString &tag);

} // namespace FileIO

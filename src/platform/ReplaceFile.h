#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

// A file put in place whole, in one step: the bytes go to a new file beside it, which is synced to
// the disk and then renamed over the path, so a crash or a full disk never leaves half a file. The
// new file's name carries a mark of the program's own, so what a cut write left can be told from the
// copies a user makes beside the file.
namespace ReplaceFile {

// "<fileName>.quillet-save-": a temporary file of a write of fileName is named so, with six random
// letters and digits after it.
QString temporaryPrefix(const QString &fileName);
inline constexpr int kRandomChars = 6;

enum class Mode
{
    RenameOver,
    // Whatever another program put at the path until the very last moment is shown, never renamed
    // over unseen: the new file and what stood there swap places in one step. Where the file system
    // cannot swap two files, what stands there gets a second name (a hard link) right before the
    // rename; where it has no hard links either, it is looked at again right before the rename and
    // copied aside when it is not the expected version. Only what arrives in the last step, between
    // that look and the rename, is renamed over unseen there.
    ShowReplaced
};

struct Options
{
    Mode mode = Mode::RenameOver;
    // ShowReplaced, on a file system without swaps or hard links: the version at the path the caller
    // knows (last looked at, read or written), which the rename may replace without a copy.
    FileIdentity expected;
    // The most permissions the file may have: a regular file that stood at the path passes on its own
    // narrowed by these; where none stood (nothing, or a link that it replaces) the file gets these.
    // -1: the permissions of a file that stood there, else those the process's mask allows.
    int permissions = -1;
};

struct Outcome
{
    QString error;        // empty on success: the file at path is the one written
    FileIdentity written; // of the file written, taken before its rename
    // ShowReplaced: where what stood at the path is now (a temporary name beside it: the file swapped
    // out, its second name, or its copy), for the caller to keep or remove; empty when nothing stood
    // there or nothing could be shown. Its identity is that of what stands there itself (a link that
    // stood at the path is swapped out as the link).
    QString replaced;
    FileIdentity replacedIdentity;
};

// Writes bytes as the file at path itself: a link that stands there is replaced, not followed (the
// caller follows a link it means to write through). The folder exists. A regular file that stood
// there passes on its permissions (see Options). On failure nothing of the write is left and the path is as
// it was.
Outcome write(const QString &path, const QByteArray &bytes, const Options &options);
inline Outcome write(const QString &path, const QByteArray &bytes, Mode mode)
{
    return write(path, bytes, Options{mode, {}, -1});
}

} // namespace ReplaceFile

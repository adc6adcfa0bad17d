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
    // The new file and what stood at the path swap places in one step, so whatever another
    // program put there until the very last moment is shown, never renamed over unseen. Where the
    // file system cannot swap two files, the new file is renamed over it (and nothing is shown).
    ShowReplaced
};

struct Outcome
{
    QString error;        // empty on success: the file at path is the one written
    FileIdentity written; // of the file written, taken before its rename
    // ShowReplaced: where the file that stood at the path is now (the temporary name, beside it),
    // for the caller to keep or remove; empty when nothing stood there or nothing could be shown.
    QString replaced;
    FileIdentity replacedIdentity;
};

// Writes bytes as the file at path, which is the file itself (a link to it already followed) in a
// folder that exists. A file that stood there keeps its permissions; a new one gets those the
// process's mask allows. On failure nothing of the write is left and the file at path is as it was.
Outcome write(const QString &path, const QByteArray &bytes, Mode mode);

} // namespace ReplaceFile

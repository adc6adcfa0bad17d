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

struct Outcome
{
    QString error;        // empty on success: the file at path is the one written
    FileIdentity written; // of the file written, taken before its rename
};

// Writes bytes as the file at path, which is the file itself (a link to it already followed) in a
// folder that exists. A file that stood there keeps its permissions; a new one gets those the
// process's mask allows. On failure nothing of the write is left and the file at path is as it was.
Outcome write(const QString &path, const QByteArray &bytes);

} // namespace ReplaceFile

#pragma once

#include <QString>

// The failures of a write that a user meets and can do something about, told apart by the system's
// own words for them.
namespace WriteFaults {

enum class Fault
{
    Other,
    DiskFull,  // no space left on the device
    QuotaFull, // the user's disk quota is used up
    ReadOnly,  // a file system mounted read-only
    NotAllowed // no permission on the file or its folder
};

// The fault a failure's text names: the system's words for it, as Qt or the C library give them in
// the language the program runs in, anywhere in the text (the texts of FileIO and AppendFile carry
// them). Other when it names none.
Fault faultNamedIn(const QString &text);

// Why the system would refuse this process a write to the file at path (a link followed), in the
// C library's words: empty when it may write it, or when nothing is there.
QString writeRefusal(const QString &path);

} // namespace WriteFaults

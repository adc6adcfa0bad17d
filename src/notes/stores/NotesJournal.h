// The journal beside a notes file: the notes received since the file's last whole write, so a
// received note is made durable by a short append and sync instead of a rewrite of the whole file.
#pragma once

#include "platform/AppendFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace NotesJournal {

// "<notes file>.journal".
QString pathFor(const QString &notesFile);

// One entry as it is appended: a header line "QJ1 <byte length> <CRC-32 in 8 hex digits>\n", then
// the bytes (the text of one save's new note elements). A crash in the middle of an append leaves a
// last entry that is short or fails its check; the reader stops there.
QByteArray entry(const QByteArray &elements);

// Appends framed bytes to the journal at path (made when missing, readable by its owner only) and
// syncs them to the disk, the journal's own entry in its folder too when the journal is new. Empty
// on success, else what went wrong; a failed append may leave a cut entry at the end. The journal
// stays open from one append to the next, so a stream of notes pays one open; it is opened again
// when the path names another file than the one open (removed, replaced, another path). Only a
// regular file of this user with one name is used (AppendFile::open): anything else at the path is
// left as it is, and notOwn set.
class Appender
{
public:
    QString append(const QString &path, const QByteArray &framed, bool *notOwn = nullptr);
    void close() { m_file.close(); }

private:
    AppendFile m_file;
};

struct Contents
{
    bool readable = false;
    QString error;                   // when not readable
    std::vector<QByteArray> entries; // the whole entries, in order, up to the first damaged one
    bool damaged = false;            // something after them was cut or failed its check
};
// Reads the journal at path (at most maxBytes). Only a regular file is read (PlainFile::read): a
// link is not followed nor a pipe waited on, and either is not readable.
Contents read(const QString &path, qint64 maxBytes);

} // namespace NotesJournal

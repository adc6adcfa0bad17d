// The journal beside a notes file: framed appends, synced, and the reading of whole entries.
#include "notes/stores/NotesJournal.h"

#include "platform/PlainFile.h"

#include <QList>

#include <zlib.h>

#include <algorithm>

namespace NotesJournal {

namespace {

constexpr char kMagic[] = "QJ1 ";
// A header line is never longer than this: "QJ1 ", up to 19 digits, a space, 8 hex digits, "\n".
constexpr qsizetype kMaxHeader = 40;

quint32 checksum(const char *data, qsizetype size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GB at once; an entry is far smaller, but a loop costs nothing.
    while (size > 0) {
        const uInt step = uInt(std::min<qsizetype>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), step);
        data += step;
        size -= step;
    }
    return quint32(crc);
}

} // namespace

QString pathFor(const QString &notesFile)
{
    return notesFile + QStringLiteral(".journal");
}

QByteArray entry(const QByteArray &elements)
{
    QByteArray framed(kMagic);
    framed += QByteArray::number(elements.size()) + ' ' +
              QByteArray::number(checksum(elements.constData(), elements.size()), 16).rightJustified(8, '0') +
              '\n';
    framed += elements;
    return framed;
}

QString Appender::append(const QString &path, const QByteArray &framed, bool *notOwn)
{
    if (notOwn)
        *notOwn = false;
    // The open journal is used only while the path still names it: one that went (the file was
    // written whole, or someone removed it) would take the notes where no load reads them.
    if (path != m_file.path() || !m_file.stillAtPath()) {
        // Made readable by its owner alone: the notes file may be kept from other users.
        if (const QString error = m_file.open(path, notOwn); !error.isEmpty())
            return error;
    }
    return m_file.append(framed);
}

Contents read(const QString &path, qint64 maxBytes)
{
    Contents contents;
    const PlainFile::Contents file = PlainFile::read(path, maxBytes);
    if (file.status != PlainFile::Status::Ok) {
        contents.error = file.status == PlainFile::Status::Missing ? QStringLiteral("missing") : file.error;
        return contents;
    }
    contents.readable = true;
    const QByteArray &bytes = file.data;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0 || lineEnd - at > kMaxHeader ||
            !QByteArrayView(bytes).sliced(at).startsWith(kMagic)) {
            contents.damaged = true;
            break;
        }
        const QList<QByteArray> fields =
            bytes.mid(at + qsizetype(sizeof(kMagic)) - 1, lineEnd - at - qsizetype(sizeof(kMagic)) + 1)
                .split(' ');
        bool lengthOk = false;
        bool crcOk = false;
        const qint64 length = fields.size() == 2 ? fields.at(0).toLongLong(&lengthOk) : -1;
        const quint32 crc =
            fields.size() == 2 && fields.at(1).size() == 8 ? fields.at(1).toUInt(&crcOk, 16) : 0;
        const qsizetype begin = lineEnd + 1;
        if (!lengthOk || !crcOk || length < 0 || length > bytes.size() - begin ||
            checksum(bytes.constData() + begin, qsizetype(length)) != crc) {
            contents.damaged = true;
            break;
        }
        contents.entries.push_back(bytes.mid(begin, qsizetype(length)));
        at = begin + qsizetype(length);
    }
    return contents;
}

} // namespace NotesJournal

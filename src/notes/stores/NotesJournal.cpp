// The journal beside a notes file: framed appends, synced, and the reading of whole entries.
#include "notes/stores/NotesJournal.h"

#include "common/FileIO.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 \"%2\": %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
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

void Appender::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_name.clear();
}

QString Appender::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    const bool isNew = ::stat(name.constData(), &before) != 0 && errno == ENOENT;
    // Readable by the owner alone: the notes file may be kept from other users.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError("cannot open", path);
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const QString error = systemError("cannot read the state of", path);
        ::close(fd);
        return error;
    }
    if (isNew) {
        // The new journal's name in its folder must reach the disk too, or a crash may lose it whole.
        const QString folderPath = QFileInfo(path).absolutePath();
        const int dir = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = dir >= 0 && ::fsync(dir) == 0;
        const QString error =
            synced ? QString() : systemError(dir < 0 ? "cannot open" : "cannot sync", folderPath);
        if (dir >= 0)
            ::close(dir);
        if (!synced) {
            ::close(fd);
            return error;
        }
    }
    m_fd = fd;
    m_path = path;
    m_name = name;
    m_device = quint64(opened.st_dev);
    m_inode = quint64(opened.st_ino);
    return {};
}

QString Appender::append(const QString &path, const QByteArray &framed)
{
    // The open journal is used only while the path still names it: one that went (the file was
    // written whole, or someone removed it) would take the notes where no load reads them.
    struct stat now;
    const bool same = m_fd >= 0 && path == m_path && ::stat(m_name.constData(), &now) == 0 &&
                      quint64(now.st_dev) == m_device && quint64(now.st_ino) == m_inode;
    if (!same) {
        if (const QString error = open(path); !error.isEmpty())
            return error;
    }
    qsizetype written = 0;
    while (written < framed.size()) {
        const ssize_t step = ::write(m_fd, framed.constData() + written, size_t(framed.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            const QString error = systemError("cannot write", path);
            close();
            return error;
        }
        written += step;
    }
    if (::fdatasync(m_fd) != 0) {
        const QString error = systemError("cannot sync", path);
        close();
        return error;
    }
    return {};
}

Contents read(const QString &path, qint64 maxBytes)
{
    Contents contents;
    const FileIO::ReadResult file = FileIO::readFileBounded(path, maxBytes);
    if (!file.ok()) {
        contents.error = file.status == FileIO::ReadStatus::Missing ? QStringLiteral("missing") : file.error;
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

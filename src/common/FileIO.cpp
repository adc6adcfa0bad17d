#include "common/FileIO.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "platform/FileIdentity.h"
#include "platform/PlainFile.h"
#include "platform/ReplaceFile.h"
#include "platform/WriteFaults.h"

#include <pugixml.hpp>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace FileIO {

namespace {

// A store is a regular file, or a link to one. A device or a pipe in its place (or at the end of
// its link) would freeze a read and be replaced by the first save.
QString notRegularFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return QStringLiteral("\"%1\" is not a regular file (a folder, a device or a pipe stands there): "
                          "Quillet neither reads nor writes it.")
        .arg(path);
}

} // namespace

QString linkStep(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? QDir::cleanPath(info.symLinkTarget()) : QString();
}

QString linkedFile(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QString writeFileAtomically(const QString &path, const QByteArray &data, FileIdentity *written,
                            Replaced *replaced)
{
    if (const QString refused = notRegularFile(path); !refused.isEmpty())
        return refused;
    // A file the system will not let us write is refused without the system's reason otherwise (a
    // read-only disk, no permission): say it, so the user can be told what to do.
    if (const QString refusal = WriteFaults::writeRefusal(path); !refusal.isEmpty())
        return QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, refusal);
    // A link is followed to the file it ends at, written in place there (the link kept).
    const QString file = linkedFile(path);
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    // A file the user made read-only is not replaced.
    if (info.exists() && !info.isWritable())
        return QStringLiteral("Existing file %1 is not writable").arg(path);
    const ReplaceFile::Outcome outcome = ReplaceFile::write(
        file, data, replaced ? ReplaceFile::Mode::ShowReplaced : ReplaceFile::Mode::RenameOver);
    if (!outcome.error.isEmpty())
        return outcome.error;
    if (written)
        *written = outcome.written.exists ? outcome.written : FileIdentity::of(path);
    if (replaced)
        *replaced = {outcome.replaced, outcome.replacedIdentity};
    return {};
}

QString replaceFile(const QString &path, const QByteArray &data, const ReplaceAt &at, FileIdentity *written,
                    Replaced *replaced)
{
    const FileIdentity there = FileIdentity::at(path);
    if (there.exists && !there.regular && !there.link)
        return QStringLiteral("\"%1\" is not a regular file (a folder, a device or a pipe stands there): "
                              "Quillet neither reads nor writes it.")
            .arg(path);
    if (there.regular) {
        if (const QString refusal = WriteFaults::writeRefusal(path); !refusal.isEmpty())
            return QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, refusal);
        if (!QFileInfo(path).isWritable())
            return QStringLiteral("Existing file %1 is not writable").arg(path);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!at.makeFolder && !QFileInfo(folder).isDir())
        return QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    ReplaceFile::Options options;
    options.mode = replaced ? ReplaceFile::Mode::ShowReplaced : ReplaceFile::Mode::RenameOver;
    options.expected = at.expected;
    options.permissions = at.permissions;
    const ReplaceFile::Outcome outcome = ReplaceFile::write(path, data, options);
    if (!outcome.error.isEmpty())
        return outcome.error;
    if (written)
        *written = outcome.written.exists ? outcome.written : FileIdentity::at(path);
    if (replaced)
        *replaced = {outcome.replaced, outcome.replacedIdentity};
    return {};
}

ReadResult readFileBounded(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    QFile file(path);
    if (!file.exists()) {
        result.status = ReadStatus::Missing;
        return result;
    }
    if (const QString refused = notRegularFile(path); !refused.isEmpty()) {
        result.status = ReadStatus::Unreadable;
        result.error = refused;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    if (file.size() > maxBytes) {
        result.status = ReadStatus::TooLarge;
        result.error = QStringLiteral("The file is larger than %1 bytes.").arg(maxBytes);
        return result;
    }
    // A plain file is read at its size (one byte more shows a file that grew past the limit); asking
    // for the whole limit would have the buffer allocated at the limit first.
    const qint64 want =
        file.isSequential() || file.size() == 0 ? maxBytes + 1 : std::min(file.size(), maxBytes) + 1;
    result.data = file.read(want);
    if (result.data.size() > maxBytes) {
        result.status = ReadStatus::TooLarge;
        result.data.clear();
        return result;
    }
    result.status = ReadStatus::Ok;
    return result;
}

ReadResult readFileAt(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    PlainFile::Contents read = PlainFile::read(path, maxBytes);
    switch (read.status) {
    case PlainFile::Status::Ok:
        result.status = ReadStatus::Ok;
        result.data = std::move(read.data);
        break;
    case PlainFile::Status::Missing: result.status = ReadStatus::Missing; break;
    case PlainFile::Status::TooLarge: result.status = ReadStatus::TooLarge; break;
    case PlainFile::Status::NotRegular:
    case PlainFile::Status::Failed: result.status = ReadStatus::Unreadable; break;
    }
    result.error = read.error;
    return result;
}

QString narrowPermissions(const QString &path, int permissions)
{
    return PlainFile::narrowPermissions(path, permissions);
}

QString keepUnreadableCopy(const QString &path, const QString &copyPath)
{
    const ReadResult original = readFileBounded(path);
    if (original.status == ReadStatus::Missing)
        return {};
    if (!original.ok())
        return original.error.isEmpty() ? QStringLiteral("The file \"%1\" could not be read.").arg(path)
                                        : original.error;
    // The atomic write reports a short write, a failed sync and a failed rename, so a copy it took
    // holds every byte: only then may the original go.
    return writeFileAtomically(copyPath, original.data);
}

namespace {

// When this program started: a temporary file older than that is no write of this run.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();

// A leftover larger than this is kept unread.
constexpr qint64 kMaxLeftoverBytes = 512 * 1024 * 1024;

bool isWholeXmlDocument(const QByteArray &bytes)
{
    pugi::xml_document document;
    return document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                                pugi::encoding_auto) &&
           document.document_element();
}

// Whether the file at path holds exactly these bytes.
bool sameBytes(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    const ReadResult read = readFileBounded(path, bytes.size());
    return read.ok() && read.data == bytes;
}

} // namespace

int removeStaleSaveFiles(const QString &path, const WholeLeftover &wholeLeftover)
{
    const QFileInfo store(path);
    const QString prefix = ReplaceFile::temporaryPrefix(store.fileName());
    const QRegularExpression randomPart(QStringLiteral("^[A-Za-z0-9]{%1}$").arg(ReplaceFile::kRandomChars));
    const QDateTime storeTime = store.exists() ? store.lastModified().toUTC() : QDateTime();
    int removed = 0;
    const QFileInfoList entries = QDir(store.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix) || !randomPart.match(QStringView(name).sliced(prefix.size())).hasMatch())
            continue;
        const QDateTime written = entry.lastModified().toUTC();
        const bool stale = written < kProcessStart || (storeTime.isValid() && written < storeTime);
        if (!stale)
            continue;
        // A link, or a file that another name or user shares, is not ours to remove; a whole
        // document (a write stopped between its sync and its rename, or the version a swap put
        // aside) may hold what no other file does.
        const PlainFile::Contents leftover = PlainFile::read(entry.absoluteFilePath(), kMaxLeftoverBytes);
        const QString why = leftover.status != PlainFile::Status::Ok ? leftover.error
                            : !leftover.notOwn.isEmpty()             ? leftover.notOwn
                                                                     : QString();
        if (!why.isEmpty()) {
            gApp::gAppLogInfo(lcApp(), QStringLiteral("FileIO: a temporary file is kept: ") + why);
            continue;
        }
        if (isWholeXmlDocument(leftover.data) && !sameBytes(path, leftover.data)) {
            if (wholeLeftover)
                wholeLeftover(entry.absoluteFilePath(), leftover.data);
            else
                gApp::gAppLogInfo(lcApp(),
                                  QStringLiteral("FileIO: a temporary file is kept: \"%1\" reads as a "
                                                 "whole file")
                                      .arg(entry.absoluteFilePath()));
            continue;
        }
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void removeStaleSaveFiles(const QString &path, const QString &tag)
{
    if (const int removed = removeStaleSaveFiles(path))
        gApp::gAppLogInfo(
            lcApp(), tag + QStringLiteral(": %1 stale temporary files of %2 removed").arg(removed).arg(path));
}

} // namespace FileIO

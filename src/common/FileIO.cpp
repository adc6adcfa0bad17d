#include "common/FileIO.h"
#include "common/LogCategories.h"

#include "common/gAppBase.h"
#include "platform/FileIdentity.h"
#include "platform/WriteFaults.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>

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

QString writeFileAtomically(const QString &path, const QByteArray &data, FileIdentity *written)
{
    if (const QString refused = notRegularFile(path); !refused.isEmpty())
        return refused;
    // A file the system will not let us write is refused by QSaveFile without the system's reason
    // (a read-only disk, no permission): say it, so the user can be told what to do.
    if (const QString refusal = WriteFaults::writeRefusal(path); !refusal.isEmpty())
        return QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, refusal);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder \"%1\" could not be created.").arg(folder);
    QSaveFile file(path);
    // Unbuffered, so a short write (disk full, file size limit) shows in write()'s result: a
    // buffered QSaveFile only meets it while committing and then renames the truncated file anyway.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    // A short write sets no error of its own ("Unknown error"); writing on until the system refuses
    // gives its reason, such as "No space left on device".
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 step = file.write(data.constData() + done, data.size() - done);
        if (step <= 0)
            break;
        done += step;
    }
    if (done != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // The rename keeps the file's number, size and time.
    FileIdentity identity = written ? FileIdentity::ofOpen(file.handle()) : FileIdentity();
    if (!file.commit())
        return file.errorString();
    if (written) {
        if (!identity.exists)
            identity = FileIdentity::of(path);
        *written = identity;
    }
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

QString keepUnreadableCopy(const QString &path, const QString &copyPath)
{
    const ReadResult original = readFileBounded(path);
    if (original.status == ReadStatus::Missing)
        return {};
    if (!original.ok())
        return original.error.isEmpty() ? QStringLiteral("The file \"%1\" could not be read.").arg(path)
                                        : original.error;
    const QString error = writeFileAtomically(copyPath, original.data);
    if (!error.isEmpty())
        return error;
    // Only a copy that holds it all may let the original go.
    const ReadResult copy = readFileBounded(copyPath);
    if (!copy.ok() || copy.data != original.data)
        return QStringLiteral("The copy \"%1\" is not complete.").arg(copyPath);
    return {};
}

namespace {

// When this program started: a temporary file older than that is no write of this run.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();

// A temporary name's six characters are random letters and digits; a name a person gave ("backup",
// "Backup", "BACKUP") keeps to one kind of character or is one capitalised word.
bool looksRandom(const QString &suffix)
{
    bool lower = false, upper = false, digit = false;
    for (const QChar c : suffix) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
    }
    const bool capitalisedWord = suffix.front().isUpper() && !digit &&
                                 !suffix.mid(1).contains(QRegularExpression(QStringLiteral("[A-Z]")));
    return int(lower) + int(upper) + int(digit) >= 2 && !capitalisedWord;
}

} // namespace

int removeStaleSaveFiles(const QString &path)
{
    const QFileInfo store(path);
    const QRegularExpression temporary(QLatin1Char('^') + QRegularExpression::escape(store.fileName()) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDateTime storeTime = store.exists() ? store.lastModified().toUTC() : QDateTime();
    int removed = 0;
    const QFileInfoList entries =
        QDir(store.absolutePath())
            .entryInfoList({store.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (!temporary.match(entry.fileName()).hasMatch() || !looksRandom(entry.fileName().right(6)))
            continue;
        const QDateTime written = entry.lastModified().toUTC();
        const bool stale = written < kProcessStart || (storeTime.isValid() && written < storeTime);
        if (stale && QFile::remove(entry.absoluteFilePath()))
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

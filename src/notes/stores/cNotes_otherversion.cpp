// Another program's version of the notes file, found where this store writes: read, merged into
// the store note by note (cNotes_merge.cpp), and kept beside the file where it holds what the file
// will not.
#include "common/LogCategories.h"
#include "notes/stores/cNotes.h"
#include "notes/stores/cNotes_p.h"

#include "common/FileIO.h"
#include "common/gAppBase.h"
#include "common/gText.h"
#include "notes/stores/cNote.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

using cNotesDetail::fileBytesHash;
using cNotesDetail::kMaxNotesFileBytes;

std::optional<cNotes::OtherVersion> cNotes::takeOtherVersion()
{
    return std::exchange(m_otherVersion, std::nullopt);
}

QString cNotes::otherVersionCopyPath() const
{
    const QString base = File + QStringLiteral(" (other version ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    QString path = base + QLatin1Char(')');
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = base + QStringLiteral(" %1)").arg(n);
    return path;
}

cNotes::OtherVersion &cNotes::otherVersionFound()
{
    if (!m_otherVersion) {
        OtherVersion fresh;
        fresh.file = File;
        m_otherVersion = std::move(fresh);
    }
    return *m_otherVersion;
}

bool cNotes::versionDealtWith(const FileIdentity &now) const
{
    const bool known = !m_onDisk.file.isEmpty() && m_onDisk.file == File;
    // The version read or written here last; or one a write dealt with and then failed to replace
    // (kept, its notes in).
    return (known && now == m_onDisk.identity) || (m_dealtWith.file == File && now == m_dealtWith.identity);
}

void cNotes::readOtherVersion(const QString &at, const FileIdentity &now, OtherRead &read) const
{
    using Status = OtherRead::Status;
    FileIO::ReadResult other;
    if (now.exists)
        other = FileIO::readFileAt(at, kMaxNotesFileBytes);
    if (!now.exists || other.status == FileIO::ReadStatus::Missing) {
        read.status = Status::Removed;
        return;
    }
    if (!other.ok()) {
        read.status = Status::Unreadable;
        read.error = other.error.isEmpty() ? QStringLiteral("unreadable") : other.error;
        return;
    }
    const bool known = !m_onDisk.file.isEmpty() && m_onDisk.file == File;
    if (known && fileBytesHash(other.data) == m_onDisk.hash) {
        read.status = Status::SameBytes; // a sync client's round trip
        return;
    }
    read.bytes = std::move(other.data);
    // Read whole, or as far as its notes are whole.
    pugi::xml_document &document = read.document;
    read.whole =
        bool(document.load_buffer(read.bytes.constData(), size_t(read.bytes.size()),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto)) &&
        document.document_element();
    if (!read.whole) {
        const Recovery recovered = recoverWholeNotes(read.bytes);
        if (!recovered.isNotesFile ||
            !document.load_buffer(recovered.document.constData(), size_t(recovered.document.size()),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
            document.reset();
    }
    for (pugi::xml_node child = document.document_element().first_child(); child;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            gText::gTextSame(QString::fromUtf8(child.name()), QStringLiteral("notes")))
            read.notes = child;
    }
}

QString cNotes::keepOtherVersionCopy(const QByteArray &bytes, const FileIdentity &of, QString &error) const
{
    QString copy = keptCopyOf(bytes);
    if (!copy.isEmpty())
        return copy;
    copy = otherVersionCopyPath();
    FileIO::ReplaceAt how;
    how.permissions = copyPermissions(of);
    if (const QString failed = FileIO::replaceFile(copy, bytes, how, nullptr, nullptr); !failed.isEmpty()) {
        error = QStringLiteral("Another program changed \"%1\", and no copy of that version could be kept as "
                               "\"%2\": %3")
                    .arg(File, copy, failed);
        return {};
    }
    return copy;
}

void cNotes::reportMerge(const MergePlan &plan, const QString &copy)
{
    const bool changes = !plan.takenIn.isEmpty() || !plan.changed.isEmpty() || !plan.removedThere.isEmpty() ||
                         !plan.notArchived.isEmpty();
    if (!changes && copy.isEmpty()) {
        // Nothing in it that the notes file will not hold (a version of fewer notes, places of its
        // own, or the same notes written otherwise): written over with the notes here, and nothing to
        // tell.
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: %1 was changed by another program; that "
                                                    "version holds nothing the notes here lack")
                                         .arg(File));
        return;
    }
    OtherVersion &version = otherVersionFound();
    ++version.versions;
    if (!copy.isEmpty() && !version.copies.contains(copy))
        version.copies << copy;
    version.takenIn += plan.takenIn;
    version.changed += plan.changed;
    version.removedThere += plan.removedThere;
    version.notArchived += plan.notArchived;
    version.conflicts += plan.conflicts;
    gApp::gAppLogInfo(
        lcNotes(), QStringLiteral("cNotes/Save: %1 was changed by another program; of its notes %2 taken in "
                                  "(%3 of them beside one made here of the same identifier, renumbered), "
                                  "%4 changed there taken, %5 removed there removed here (%6 kept, not "
                                  "archived), %7 changed there and here; that version is %8")
                       .arg(File)
                       .arg(plan.takenIn.size())
                       .arg(plan.renumbered)
                       .arg(plan.changed.size())
                       .arg(plan.removedThere.size())
                       .arg(plan.notArchived.size())
                       .arg(plan.conflicts.size())
                       .arg(copy.isEmpty() ? QStringLiteral("not kept (nothing else in it)")
                                           : QStringLiteral("kept as ") + copy));
}

QString cNotes::takeInOtherVersion(const QString &at, const FileIdentity &now)
{
    if (versionDealtWith(now))
        return {};
    if (now.link) {
        linkAppeared(at, now); // never read through: the notes replace it
        return {};
    }
    OtherRead read;
    readOtherVersion(at, now, read);
    switch (read.status) {
    case OtherRead::Status::Removed:
        // Removed (by the user, or a sync client that took it away): written again from the notes here.
        if (!m_onDisk.file.isEmpty() && m_onDisk.file == File && m_onDisk.identity.exists) {
            otherVersionFound().removed = true;
            m_dealtWith = {File, now};
            gApp::gAppLogInfo(lcNotes(),
                              QStringLiteral("cNotes/Save: ") + File +
                                  QStringLiteral(" was removed by another program; written again"));
        }
        return {};
    case OtherRead::Status::Unreadable:
        return QStringLiteral("Another program changed \"%1\", and that version cannot be read (%2).")
            .arg(File, read.error);
    case OtherRead::Status::SameBytes: m_onDisk.identity = now; return {};
    case OtherRead::Status::Read: break;
    }
    const TheirLists lists = readTheirLists(read.document.document_element());
    MergePlan plan = planMerge(read.notes, lists);
    QString copy;
    if (plan.needsCopy || !read.whole || !read.notes) {
        QString error;
        copy = keepOtherVersionCopy(read.bytes, now, error);
        if (copy.isEmpty())
            return error;
    }
    m_dealtWith = {File, now};
    applyMerge(plan);
    // The write to come holds about as much text as that version: its buffer is made that large at
    // once, not grown from the size of the file read here, a copy of all it holds at every step.
    if (!plan.takenIn.isEmpty())
        m_saveBuffer.reserve(std::max(m_saveBuffer.capacity(), read.bytes.size() + 64 * 1024));
    // This store's next writes name that version as merged: its maker can tell from them.
    if (const quint64 version = versionOf(read.document.document_element()); version != 0)
        nameMerged(version);
    reportMerge(plan, copy);
    return {};
}

bool cNotes::takeInReplaced(const QString &aside, const FileIdentity &identity)
{
    if (aside.isEmpty())
        return false;
    const quint64 changesBefore = cNote::changeCount();
    const qsizetype copiesBefore = m_otherVersion ? m_otherVersion->copies.size() : 0;
    const QString refused = takeInOtherVersion(aside, identity);
    if (!refused.isEmpty()) {
        keepReplaced(aside, refused);
        return false;
    }
    // Notes taken in, changed, renumbered or removed: the file just written lacks that.
    const bool takenIn = cNote::changeCount() != changesBefore;
    const bool copied = m_otherVersion && m_otherVersion->copies.size() > copiesBefore;
    // This store's own last version, or one whose notes are all here or in a copy, goes now; one
    // whose notes are only here stays until the file holds them.
    if (!takenIn || copied)
        QFile::remove(aside);
    return takenIn;
}

void cNotes::keepReplaced(const QString &aside, const QString &why)
{
    const QString copy = otherVersionCopyPath();
    const bool kept = QFile::rename(aside, copy);
    if (kept) {
        FileIO::narrowPermissions(copy, copyPermissions(FileIdentity::at(copy)));
        otherVersionFound().copies << copy;
    }
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: %1; the version of %2 that the write replaced "
                                                "is kept as %3")
                                     .arg(why, File, kept ? copy : aside));
}

QString cNotes::keptCopyOf(const QByteArray &bytes) const
{
    const QFileInfo file(File);
    const QString prefix = file.fileName() + QStringLiteral(" (other version ");
    // Regular files only: a link or a special file of that name is not looked into.
    const QFileInfoList entries = file.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.size() != bytes.size() || !entry.fileName().startsWith(prefix) || entry.isSymLink())
            continue;
        const FileIO::ReadResult read = FileIO::readFileBounded(entry.filePath(), bytes.size());
        if (read.ok() && read.data == bytes)
            return entry.filePath();
    }
    return {};
}

void cNotes::settleLeftovers()
{
    int kept = 0;
    const int removed = FileIO::removeStaleSaveFiles(onDiskPath(), [this, &kept](const QString &leftover,
                                                                                 const QByteArray &bytes) {
        // What a save that was cut off was writing, or the version a swap put aside: nothing is lost
        // where a copy holds it already; otherwise it is kept as one.
        if (!keptCopyOf(bytes).isEmpty()) {
            QFile::remove(leftover);
            return;
        }
        const QString copy = otherVersionCopyPath();
        if (!QFile::rename(leftover, copy)) {
            gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Load: the whole temporary file %1 is kept as "
                                                        "it is (it cannot become %2)")
                                             .arg(leftover, copy));
            return;
        }
        FileIO::narrowPermissions(copy, copyPermissions(FileIdentity::at(copy)));
        ++kept;
        OtherVersion &version = otherVersionFound();
        version.copies << copy;
        version.leftovers << copy;
    });
    if (removed > 0 || kept > 0)
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Load: %1 stale temporary files of %2 removed, %3 "
                                                    "kept as copies")
                                         .arg(removed)
                                         .arg(kept)
                                         .arg(File));
}

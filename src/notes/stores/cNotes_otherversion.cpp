// Another program's version of the notes file, found where this store writes: the notes it holds
// that the store lacks are taken in, and the version is kept beside the file where it holds what
// the file will not.
#include "notes/stores/cNotes.h"
#include "notes/stores/cNotes_p.h"
#include "common/LogCategories.h"

#include "common/FileIO.h"
#include "common/gAppBase.h"
#include "common/gText.h"
#include "notes/stores/cNote.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using cNotesDetail::ByteWriter;
using cNotesDetail::fileBytesHash;
using cNotesDetail::kMaxNotesFileBytes;

// Whether two nodes hold the same: kind, name, value and attributes in order, and so on for their
// children. Walked without recursion, so a deep file costs no stack.
bool sameNode(pugi::xml_node a, pugi::xml_node b)
{
    if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 ||
        std::strcmp(a.value(), b.value()) != 0)
        return false;
    pugi::xml_attribute x = a.first_attribute();
    pugi::xml_attribute y = b.first_attribute();
    for (; x && y; x = x.next_attribute(), y = y.next_attribute()) {
        if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0)
            return false;
    }
    return !x && !y;
}

bool sameTree(pugi::xml_node a, pugi::xml_node b)
{
    const pugi::xml_node top = a;
    for (;;) {
        if (!sameNode(a, b))
            return false;
        if (a.first_child() || b.first_child()) {
            a = a.first_child();
            b = b.first_child();
            if (!a || !b)
                return false;
            continue;
        }
        while (a != top && !a.next_sibling()) {
            if (b.next_sibling())
                return false;
            a = a.parent();
            b = b.parent();
        }
        if (a == top)
            return true;
        a = a.next_sibling();
        b = b.next_sibling();
        if (!b)
            return false;
    }
}

// A hash of a note's form as the file holds it.
size_t formHash(pugi::xml_node element)
{
    QByteArray text;
    ByteWriter writer(text);
    if (element)
        element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return qHash(QByteArrayView(text));
}

} // namespace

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

QString cNotes::takeInOtherVersion(const QString &at, const FileIdentity &now)
{
    const bool known = !m_onDisk.file.isEmpty() && m_onDisk.file == File;
    if (known && now == m_onDisk.identity)
        return {};
    // A write that dealt with this version and then failed: it is kept and its notes are in.
    if (m_dealtWith.file == File && now == m_dealtWith.identity)
        return {};
    if (now.link) {
        linkAppeared(at, now); // never read through: the notes replace it
        return {};
    }
    const auto found = [this]() -> OtherVersion & {
        if (!m_otherVersion) {
            OtherVersion fresh;
            fresh.file = File;
            m_otherVersion = std::move(fresh);
        }
        return *m_otherVersion;
    };
    FileIO::ReadResult other;
    if (now.exists)
        other = FileIO::readFileAt(at, kMaxNotesFileBytes);
    if (!now.exists || other.status == FileIO::ReadStatus::Missing) {
        // Removed (by the user, or a sync client that took it away): written again from the notes here.
        if (known && m_onDisk.identity.exists) {
            found().removed = true;
            m_dealtWith = {File, now};
            gApp::gAppLogInfo(lcNotes(),
                              QStringLiteral("cNotes/Save: ") + File +
                                  QStringLiteral(" was removed by another program; written again"));
        }
        return {};
    }
    if (!other.ok())
        return QStringLiteral("Another program changed \"%1\", and that version cannot be read (%2).")
            .arg(File, other.error.isEmpty() ? QStringLiteral("unreadable") : other.error);
    if (known && fileBytesHash(other.data) == m_onDisk.hash) {
        m_onDisk.identity = now; // the same bytes written again (a sync client's round trip)
        return {};
    }
    // Read whole, or as far as its notes are whole.
    pugi::xml_document document;
    const bool whole =
        bool(document.load_buffer(other.data.constData(), size_t(other.data.size()),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto)) &&
        document.document_element();
    if (!whole) {
        const Recovery recovered = recoverWholeNotes(other.data);
        if (!recovered.isNotesFile ||
            !document.load_buffer(recovered.document.constData(), size_t(recovered.document.size()),
                                  pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
            document.reset();
    }
    pugi::xml_node theirNotes;
    for (pugi::xml_node child = document.document_element().first_child(); child;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            gText::gTextSame(QString::fromUtf8(child.name()), QStringLiteral("notes")))
            theirNotes = child;
    }

    // Its notes that this store lacks come in; one it holds, or one removed here, stays as it is here.
    // A copy is kept only of a version that holds what the notes file will not: a note in another
    // form than here, one removed here in another form than it had, one without identifier, or
    // anything that could not be read whole. The notes here by identifier, looked up once.
    QMultiHash<QString, pugi::xml_node> ours;
    ours.reserve(NoteArray.size());
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            ours.insert(QString::fromUtf8(child.attribute("id").value()).toCaseFolded(), child);
    }
    const auto heldAlike = [&ours](const QString &folded, pugi::xml_node theirs) {
        for (auto it = ours.constFind(folded); it != ours.cend() && it.key() == folded; ++it) {
            if (sameTree(it.value(), theirs))
                return true;
        }
        return false;
    };
    bool needsCopy = !whole || !theirNotes;
    QStringList differing;
    std::vector<pugi::xml_node> toTake;
    QHash<QString, pugi::xml_node> taking; // the first of each identifier taken in
    for (pugi::xml_node child = theirNotes.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString id = QString::fromUtf8(child.attribute("id").value());
        const QString folded = id.toCaseFolded();
        if (id.isEmpty()) {
            needsCopy = true;
        } else if (ours.contains(folded)) {
            if (!heldAlike(folded, child)) {
                needsCopy = true;
                differing << id;
            }
        } else if (const auto removed = m_removedHere.constFind(folded); removed != m_removedHere.cend()) {
            needsCopy = needsCopy || formHash(child) != removed.value();
        } else if (const auto first = taking.constFind(folded); first != taking.cend()) {
            needsCopy = needsCopy || !sameTree(first.value(), child); // a second one of a new note
        } else {
            taking.insert(folded, child);
            toTake.push_back(child);
        }
    }

    QString copy;
    if (needsCopy) {
        copy = keptCopyOf(other.data);
        if (copy.isEmpty()) {
            copy = otherVersionCopyPath();
            FileIO::ReplaceAt how;
            how.permissions = copyPermissions(now);
            if (const QString error = FileIO::replaceFile(copy, other.data, how, nullptr, nullptr);
                !error.isEmpty())
                return QStringLiteral("Another program changed \"%1\", and no copy of that version could be "
                                      "kept as \"%2\": %3")
                    .arg(File, copy, error);
        }
    }
    m_dealtWith = {File, now};
    if (toTake.empty() && copy.isEmpty()) {
        // Nothing in it that the notes file will not hold (a version of fewer notes, or the same ones
        // written otherwise): written over with the notes here, and nothing to tell.
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: %1 was changed by another program; that "
                                                    "version holds nothing the notes here lack")
                                         .arg(File));
        return {};
    }
    OtherVersion &version = found();
    ++version.versions;
    if (!copy.isEmpty() && !version.copies.contains(copy))
        version.copies << copy;
    version.differing += differing;
    for (const pugi::xml_node &child : toTake) {
        const pugi::xml_node element = Notes.append_copy(child);
        PutNote(element);
        if (NoteArray.isEmpty() || NoteArray.constLast()->Note != element)
            continue;
        // A theme that this computer lacks keeps its name in the note, which shows in the default one;
        // a category it lacks likewise (the note stands in the default layer meanwhile): the other
        // computer gets its note back as it was.
        cNote &record = *NoteArray.constLast();
        const QString theme = QString::fromUtf8(element.attribute("theme").value());
        if (!theme.isEmpty() && record.Theme != theme) {
            record.Theme = theme;
            record.ThemeKept = true;
        }
        const QString category = QString::fromUtf8(element.attribute("category").value());
        if (!category.isEmpty() && record.Category != category)
            record.Category = category;
        version.takenIn << NoteArray.constLast();
    }
    if (!toTake.empty())
        forgetSavedText(); // the document gained notes the save buffer does not hold
    gApp::gAppLogInfo(
        lcNotes(), QStringLiteral("cNotes/Save: %1 was changed by another program; %2 of its notes taken in, "
                                  "%3 held here in another form; that version is %4")
                       .arg(File)
                       .arg(toTake.size())
                       .arg(differing.size())
                       .arg(copy.isEmpty() ? QStringLiteral("not kept (nothing else in it)")
                                           : QStringLiteral("kept as ") + copy));
    return {};
}

bool cNotes::takeInReplaced(const QString &aside, const FileIdentity &identity)
{
    if (aside.isEmpty())
        return false;
    const qsizetype notesBefore = NoteArray.size();
    const qsizetype copiesBefore = m_otherVersion ? m_otherVersion->copies.size() : 0;
    const QString refused = takeInOtherVersion(aside, identity);
    if (!refused.isEmpty()) {
        keepReplaced(aside, refused);
        return false;
    }
    const bool takenIn = NoteArray.size() > notesBefore;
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
        if (!m_otherVersion) {
            OtherVersion fresh;
            fresh.file = File;
            m_otherVersion = std::move(fresh);
        }
        m_otherVersion->copies << copy;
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

void cNotes::rememberRemoved(const cNote &record)
{
    m_removedHere.insert(record.ID.toCaseFolded(), formHash(record.Note));
}

// Another program's version of the notes file, put in its place while the store has it open (a sync
// client's): the store's next write merges it note by note with its own, and writes the result over
// it, keeping the version beside the file where it holds what the file will not. What the file then
// holds must be the store's two notes as they were unless the report says what became of them
// (changed there and taken, removed there), without the note removed here (A3) unless the version
// brought it back changed, and with every note taken in; a version holding a note changed on both
// sides is kept beside the file byte for byte.
#include "FuzzSupport.h"

#include "common/FileIO.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cNotes.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

const QByteArray kNotesFile = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><notes>"
    "<note id=\"A1\" category=\"Default\" coordinates=\"10,10,120,200\" message=\"b25l\"/>"
    "<note id=\"A2\" category=\"Default\" coordinates=\"40,40,150,230\" message=\"dHdv\"/>"
    "<note id=\"A3\" category=\"Default\" coordinates=\"70,70,180,260\" message=\"Z29uZQ==\"/>"
    "</notes></root>");

QString folder()
{
    return QDir::homePath() + QStringLiteral("/Documents");
}

QString notesFile()
{
    return folder() + QStringLiteral("/Shared notes");
}

bool named(const QList<std::shared_ptr<cNote>> &records, const QString &id)
{
    return std::any_of(records.cbegin(), records.cend(), [&id](const std::shared_ptr<cNote> &record) {
        return record->ID.compare(id, Qt::CaseInsensitive) == 0;
    });
}

// The note as it was, or what became of it is in the report.
bool keptOrTold(cNotes &store, const QString &id, const QString &message, const cNotes::OtherVersion *found)
{
    const std::shared_ptr<cNote> note = store.GetNote(id);
    if (note && note->Message == message)
        return true;
    return found && (named(found->changed, id) || named(found->removedThere, id));
}

// Whether a copy beside the file holds exactly these bytes.
bool keptBeside(const QByteArray &bytes)
{
    QDir dir(folder());
    for (const QString &copy :
         dir.entryList({QStringLiteral("Shared notes (other version *")}, QDir::Files)) {
        QFile file(dir.filePath(copy));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return true;
    }
    return false;
}

} // namespace

void fuzzSetup()
{
    Fuzz::startNotes();
    QDir().mkpath(folder());
}

void fuzzOne(const QByteArray &input)
{
    Fuzz::writeFile(notesFile(), kNotesFile);
    cNotes store;
    store.File = notesFile();
    // A3 is removed here before the other version comes: one that still holds it must not bring it back.
    if (!store.Load().ok() || !store.Save().ok() || !store.DeleteNote(QStringLiteral("A3")).ok())
        std::abort(); // the harness's own file
    if (!FileIO::writeFileAtomically(notesFile(), input).isEmpty())
        std::abort();
    const bool saved = store.Save().ok();
    const std::optional<cNotes::OtherVersion> found = store.takeOtherVersion();
    if (saved) {
        cNotes written;
        written.File = notesFile();
        if (!written.Load().ok())
            std::abort(); // the file written does not read back
        const cNotes::OtherVersion *told = found ? &*found : nullptr;
        if (!keptOrTold(written, QStringLiteral("A1"), QStringLiteral("one"), told) ||
            !keptOrTold(written, QStringLiteral("A2"), QStringLiteral("two"), told))
            std::abort(); // a note of the store lost or changed, and nothing said
        if (written.GetNote(QStringLiteral("A3")) && !(told && named(told->takenIn, QStringLiteral("A3"))))
            std::abort(); // a note removed here came back unchanged
        if (found) {
            for (const std::shared_ptr<cNote> &taken : found->takenIn) {
                if (!written.GetNote(taken->ID))
                    std::abort(); // a note taken in that the file does not hold
            }
            if (!found->conflicts.isEmpty() && !keptBeside(input))
                std::abort(); // a note changed on both sides, and their form kept nowhere
        }
    }
    // The copies kept beside the file, cleared so that the next input finds none of its bytes.
    QDir dir(folder());
    for (const QString &copy : dir.entryList({QStringLiteral("Shared notes (other version *")}, QDir::Files))
        dir.remove(copy);
}

#pragma once

#include "notes/stores/cNotes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <pugixml.hpp>

#include <memory>
#include <utility>
#include <vector>

// What the source files of the cNotes store share and nothing else uses.
namespace cNotesDetail {

// A notes file beyond this is not one of ours.
constexpr qint64 kMaxNotesFileBytes = 512 * 1024 * 1024;

// The removals the file's list names, at most this many and none older than this: a version of
// the file older than that is rare, and what it still holds comes back rather than being lost.
constexpr qsizetype kMaxRemovals = 10000;
constexpr qint64 kRemovalDays = 90;
// Entries of another version's lists read at most (the rest is left out); the versions a store
// remembers it wrote, and those it names as merged.
constexpr qsizetype kMaxListEntries = 2 * kMaxRemovals;
constexpr qsizetype kWritesKnown = 64;
constexpr qsizetype kMergedNamed = 8;

// A hash of a version of the notes file, to know it again. Seeded: Qt takes its fast hash (the
// processor's AES instructions, where it has them) only when given a seed, a quarter of the time
// its unseeded hash takes over a large file.
size_t fileBytesHash(QByteArrayView bytes);

// A note's form as the merge of two versions compares it: every attribute but its identifier and
// birth (which the merge key holds), its place and size ("coordinates", which belong to each desktop)
// and those that read as missing (cNote::readsAsMissing), in any order, and what the element holds. A
// digest, the same on every computer, so that two programs can name a form to each other.
quint64 noteForm(pugi::xml_node element);
// The same for an element of a store's own document, kept from one call to the next until the
// element changes in more than its place (formChanging) or leaves its document (forgetForm,
// forgetForms when a store's notes go): a save of thousands of notes looks at the few that changed.
quint64 ownForm(pugi::xml_node element);
// Its form, which its store's history holds now (taken from another version).
void knowForm(pugi::xml_node element, quint64 form);
// Whether its store's history holds its form as it is (markHeld): the elements it does not are the
// ones a write makes known.
bool formHeld(pugi::xml_node element);
void markHeld(pugi::xml_node element);
// Read from the file: its store's history of it is the form it has, not digested until asked for
// (takeFormAsRead), or until just before its first change (formChanging), so a load of thousands of
// notes digests none.
void knowAsRead(pugi::xml_node element);
// Before the element is written to in more than its place: its form as read is kept where its
// history is not made yet, and the form it has is made anew at the next ownForm.
void formChanging(pugi::xml_node element);
// Its form as read, where its history is not made yet: the caller makes it now.
bool takeFormAsRead(pugi::xml_node element, quint64 &form);
void forgetForm(pugi::xml_node element);
// The notes under this notes element go (their document, or the store): other stores' stay.
void forgetForms(pugi::xml_node notes);
// How two versions know a note: by its birth (drawn at random when this program first writes a note
// it made, so two notes made in one second on two computers are two notes), else its identifier,
// letter case folded, and for a server-numbered one (beginning with "0") the origin it came from, as
// two servers number alike.
QByteArray mergeKey(const QString &id, const QString &origin, const QString &birth = {});
QByteArray mergeKey(pugi::xml_node element);
bool isServerKey(const QByteArray &key);
// An identifier, letter case folded (as cNotes::ElementExists compares them), without a text made of
// it where it is ASCII.
QByteArray foldedId(const char *id);
bool isBirthKey(const QByteArray &key);
// The attribute of a note's birth, which other readers ignore.
inline constexpr char kBirth[] = "birth";

// Writes what pugixml prints into a byte array.
struct ByteWriter final : pugi::xml_writer
{
    explicit ByteWriter(QByteArray &target) : bytes(target) {}
    QByteArray &bytes;
    void write(const void *data, size_t size) override;
};

} // namespace cNotesDetail

// Another version of the file as read where it stands.
struct cNotes::OtherRead
{
    enum class Status
    {
        Read,
        Removed,    // nothing there
        Unreadable, // error says why
        SameBytes   // this store's last version, written again
    };
    Status status = Status::Read;
    QString error;
    QByteArray bytes;
    pugi::xml_document document;
    pugi::xml_node notes; // none when it holds no notes element
    bool whole = false;   // read whole, not only as far as its notes are whole
};

// What another version's lists say: how far its writer had merged this store's writes, and the
// notes its writer removed.
struct cNotes::TheirLists
{
    quint32 merged = 0;                // this store's writes its writer had merged (0: none it names)
    QHash<QByteArray, qint64> removed; // merge key, when
};

// What the merge of one other version does to the store, planned before anything changes.
struct cNotes::MergePlan
{
    bool needsCopy = false; // the version holds what the file will not
    QStringList conflicts;
    // Their notes that come in as new notes, with their merge keys and forms (0 where not digested:
    // most never are).
    struct Take
    {
        pugi::xml_node theirs;
        QByteArray key;
        quint64 form = 0;
    };
    std::vector<Take> toTake;
    // Notes here that take their form.
    struct Adopt
    {
        std::shared_ptr<cNote> record;
        pugi::xml_node theirs;
        QByteArray key;
        quint64 form = 0;
        quint64 ours = 0;
    };
    std::vector<Adopt> toAdopt;
    // Two notes that only share an identifier: this store's that takes another one, or theirs that
    // comes in under another one.
    std::vector<std::shared_ptr<cNote>> toRenumber;
    std::vector<pugi::xml_node> toTakeRenumbered;
    // A note both hold under two identifiers (each side renumbered it): the lesser one, here too.
    std::vector<std::pair<std::shared_ptr<cNote>, QString>> toFollow;
    // Notes here that their maker removed, and when.
    std::vector<std::pair<std::shared_ptr<cNote>, qint64>> toRemove;
    // Notes both hold alike now.
    std::vector<std::pair<QByteArray, quint64>> agree;
    // Conflicts settled here: this store's form stays over theirs.
    struct Overrule
    {
        QByteArray key;
        quint64 ours = 0;
        quint64 theirs = 0;
    };
    std::vector<Overrule> overrule;
    // Removed here, changed there since: it comes back.
    std::vector<QByteArray> revived;
    pugi::xml_node theirNotes;
    QHash<QByteArray, pugi::xml_node> theirKeys; // the first of their notes of each key
    // foldedId: a renumbered note takes none of them; gathered only once a note is renumbered.
    QSet<QByteArray> theirIds;
    bool theirIdsGathered = false;
    QSet<QByteArray> takingIds;                        // foldedId: the identifiers their notes come in under
    QHash<QByteArray, std::shared_ptr<cNote>> idsHere; // foldedId, the last of each
    // The notes here by merge key: the first record, and any more of its key (old files).
    struct Ours
    {
        std::shared_ptr<cNote> record;
        std::vector<std::shared_ptr<cNote>> more;
    };
    QHash<QByteArray, Ours> ours;

    // What it did, for the report.
    QList<std::shared_ptr<cNote>> takenIn;
    QList<std::shared_ptr<cNote>> changed;
    QList<std::shared_ptr<cNote>> removedThere;
    QList<std::shared_ptr<cNote>> notArchived;
    int renumbered = 0;
};

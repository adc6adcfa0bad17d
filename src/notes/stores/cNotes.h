// The store of one notes file: reading, recovering and writing it, and its note records.
#pragma once

#include "common/StoreResult.h"
#include "notes/stores/NoteLock.h"
#include "notes/stores/NotesJournal.h"
#include "platform/FileIdentity.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class cNote;

// The store of one notes file: the parsed document, its "notes" element and one record per note
// element, in file order. It reads and writes the file and finds and removes notes by identifier
// (identifiers compare without regard to letter case). Records are shared with the note windows and
// are unbound from their element when they leave the store, so a late Save of such a record writes
// nothing.
class cNotes
{
public:
    cNotes(); // File is LastFileInUse()
    // The notes file in use (the note manager's iNotesLastFileInUse); empty before the first load.
    static QString &LastFileInUse();
    ~cNotes();
    cNotes(const cNotes &) = delete;
    cNotes &operator=(const cNotes &) = delete;

    // Reads File; a missing file is first made from the default notes. Root stays unset when the
    // file cannot be read (status Unreadable, tag "cNotes/Load"); any other failure is that of the
    // first save of a new file. Shows nothing: the note manager tells the user. A new file starts
    // with the welcome notes, or without notes when welcomeNotes is off (a new file in the place of
    // a damaged one).
    StoreResult Load(bool welcomeNotes = true);
    // Whole: the file is written anew, and the journal beside it (NotesJournal) folded in and
    // removed. MayJournal: when only new notes came since the last save, they are appended to the
    // journal instead (a share of the file's size at most, then the file is written whole).
    enum class Write
    {
        Whole,
        MayJournal
    };
    // Writes the document to File through a temporary file, or its new notes to the journal.
    // Without a file it writes nothing and says NoFile (the note manager asks the user for a place);
    // a failed write leaves the old file whole (NotWritten, with the system's reason). A store whose
    // file could not be read writes nothing (Skipped). Shows nothing.
    // Every write first checks that File is still the version this store last read or wrote (a
    // sync client or another program may have replaced it): when it is not, see OtherVersion.
    StoreResult Save(Write how = Write::Whole);
    // What a write found when File was no longer the version this store last read or wrote. The
    // two are merged note by note against the form each note had when this store last read or wrote
    // the file: a note only the other version changed takes its form (this desktop keeps its own place
    // and size of it), one only this store changed keeps its own, and one both changed is a conflict
    // (this store's form stays, the other's is in a copy). Its new notes are taken in; a note it shows
    // it removed (the list of removed notes the file carries) that this store did not change since
    // goes here too, into the archive where a keeper is set (setRemovalKeeper); a note removed here
    // stays removed unless the other version changed it since; two notes that only share an
    // identifier are both kept, the one made here renumbered. Where the version holds what the file
    // will not (a conflict, a note without identifier, what cannot be read whole), it is kept whole
    // beside the file, once for the same bytes. A file that was removed is simply written again.
    // Where no copy could be kept, nothing is written (NotWritten).
    struct OtherVersion
    {
        QString file;
        int versions = 0; // other versions taken in, besides the removals
        bool removed = false;
        QStringList copies;                    // where the other versions were kept
        QList<std::shared_ptr<cNote>> takenIn; // new notes
        QList<std::shared_ptr<cNote>> changed; // notes here that took the other version's form
        // Notes the other version removed, out of the store now (archived by the keeper).
        QList<std::shared_ptr<cNote>> removedThere;
        // Notes the other version removed that stay, as the keeper could not take them.
        QList<std::shared_ptr<cNote>> notArchived;
        QStringList conflicts; // changed there and here: this store's form stays
        // Copies made at a load of whole temporary files that cut saves left (also in copies).
        QStringList leftovers;
        // Where a link led that another program put at the notes file's name (or at the end of the
        // user's own link there): it was not followed but replaced by the notes as a plain file. Empty
        // when none came.
        QString link;
    };
    // The one found since the last call, handed over once (for the note manager to open the notes
    // taken in and tell the user).
    std::optional<OtherVersion> takeOtherVersion();
    // Takes a note the other version removed (into the archive) before it leaves the store; false
    // when it could not, and the note stays. Without one the note simply leaves the store.
    using RemovalKeeper = std::function<bool(const cNote &record)>;
    static void setRemovalKeeper(RemovalKeeper keeper);
    // Whether notes were written to the journal since the file was last written whole.
    bool journalPending() const { return m_journalPending; }
    // The result of the last write, also of the writes the deletions below make.
    const StoreResult &lastSave() const { return m_lastSave; }
    StoreResult DeleteNote(const QString &id);
    void PutNote(pugi::xml_node element);
    std::shared_ptr<cNote> GetNote(const QString &id);
    // The note of this identifier that came from this origin ("S" online server, "L" sub-server):
    // two servers number their notes alike, so a server note is known by both.
    std::shared_ptr<cNote> GetNote(const QString &id, const QString &origin);
    bool Exists() const;
    // The numbers of the server-numbered identifiers (those beginning with "0"), joined by ".";
    // with an origin, only those of the notes that came from it.
    QString GetNoteIDs(const QString &origin = QString());
    StoreResult DeleteAllNotes();
    void CreateNoteArray();
    // A new, empty "note" element appended to Notes. The text is not used.
    pugi::xml_node CreateNote(const QString &unused = QString());
    bool NoteExists(const QString &id);

    // Gives the record another identifier, and its element too (written by the record's next Save
    // and the store's). False when the record is not this store's.
    bool Renumber(const std::shared_ptr<cNote> &record, const QString &id);
    // Removes exactly this record and its own element (old files may hold duplicate identifiers).
    // True when the record was in the store. Saves the file.
    bool DeleteRecord(const std::shared_ptr<cNote> &record);
    // True when some note of the store carries the identifier (letter case ignored). Looked up in
    // an index of the records' identifiers, so its cost does not grow with the store.
    bool ElementExists(const QString &id) const;
    // Counts, across all stores, every record that left one and every store emptied or read anew.
    static quint64 removalCount();
    // Whether the user was asked for a place for this store's file (once, until askForFileAgain).
    bool askedForFile() const { return m_askedForFile; }
    void setAskedForFile() { m_askedForFile = true; }
    void askForFileAgain() { m_askedForFile = false; }
    // The document as it is written to the file.
    QByteArray documentBytes() const;
    // Whether these bytes of a notes file hold the document, but perhaps for the other versions it
    // names as merged (which are no one's notes).
    bool holdsTheDocument(const QByteArray &file) const;
    // Called before an element of some store is written to: a change to an element that was there
    // at its store's last save has the next save make the whole text anew.
    static void elementChanging(pugi::xml_node element);
    // Called when an element of some store is about to be written to in more than its place and size
    // (before the first such write): the form the merge with other versions knows of it is made anew.
    static void formChanging(pugi::xml_node element);

    // What can be read of a damaged notes file: a notes file holding the notes that were whole
    // before the damage. isNotesFile tells whether the bytes began as a notes file at all.
    struct Recovery
    {
        bool isNotesFile = false;
        int count = 0;
        QByteArray document;
    };
    // The parse keeps what it reads as the parser's defaults say; an older layout that wrote line
    // breaks and tabs into its values as they are keeps them with keepAttributeBlanks.
    static Recovery recoverWholeNotes(const QByteArray &bytes, bool keepAttributeBlanks = false);
    // The text of a notes file without notes.
    static QByteArray emptyDocumentText();
    // The first content of a new notes file: the default notes with "Default" localised, or the
    // empty notes file when they are missing.
    static QByteArray firstContent();

    std::unique_ptr<pugi::xml_document> Doc;
    pugi::xml_node Notes;
    QList<std::shared_ptr<cNote>> NoteArray;
    QString File;
    pugi::xml_node Root;
    NoteLock BusyArray{"BusyArray"};

private:
    void readFile(pugi::xml_document &doc, QByteArray &buffer);
    void writeDocument(QByteArray &bytes) const;
    bool adoptDocument(std::unique_ptr<pugi::xml_document> doc);
    void unbindAll();
    // Every record leaves the store: the counts that kept state is checked against move on.
    void forgetAllRecords();
    void removeElement(pugi::xml_node element);
    void forgetID(const QString &id);
    // Whether the save buffer holds the file as last written, so the notes made since then can be
    // put in before its closing tags instead of writing the whole document's text again.
    bool bufferTakesNewNotes() const;
    // The text of the notes made since the last save, as the file holds them.
    QByteArray newNotesText() const;
    // The save buffer takes that text before its closing tags.
    void appendNewNotes(const QByteArray &text);
    void forgetSavedText();
    // At a load: the journal's notes that the file does not hold are added, then the file is
    // written whole.
    void takeJournal();
    // Whether the save buffer took the new notes by an append to the journal.
    bool appendToJournal(const QString &tag);
    // Whether File is the version this store last read or wrote.
    bool onDiskAsKnown();
    // Where File is read and written: the file a link at File's name led to when the store opened it
    // (the user's own way of keeping the notes elsewhere), for as long as File still leads there, else
    // File itself. What stands there is looked at itself: a link there came later, from another
    // program, and is replaced by the notes, never read or written through.
    QString onDiskPath();
    // A link that stands where the notes are written (at, or the write swapped it out to at): told
    // once, and replaced by the notes.
    void linkAppeared(const QString &at, const FileIdentity &now);
    // The permissions a copy beside File gets: the notes file's own, narrowed by those of the version
    // it holds.
    int copyPermissions(const FileIdentity &of) const;
    // The whole write of Save to onDisk (see onDiskPath), over what stood there at the look before
    // (expected), in rounds while another program puts versions there (see takeInReplaced): empty,
    // or why it failed.
    QString writeWhole(const QString &onDisk, FileIdentity expected);
    // After a whole write that holds them: the journal's notes go from beside the file.
    void dropJournal();
    // Before a whole write: another version at File is kept beside it and its notes taken in (see
    // OtherVersion). Empty when the write may go on, else why it must not.
    QString takeInOtherVersion()
    {
        const QString at = onDiskPath();
        return takeInOtherVersion(at, FileIdentity::at(at));
    }
    // The same for the version of File that stands at the path at, with this identity (the file a
    // write swapped out of File's place).
    QString takeInOtherVersion(const QString &at, const FileIdentity &now);
    // After a whole write: the file it swapped out of File's place (at aside), when that was another
    // version, is taken in like one found before the write. True when notes were taken in that the
    // file lacks and no copy holds: aside then stays until a write holds them (or keepReplaced).
    // Otherwise aside is gone, or kept as a copy when it could not be taken in.
    bool takeInReplaced(const QString &aside, const FileIdentity &identity);
    // Keeps the version a write swapped out (at aside) whole beside File as a copy the user is told
    // of, because of why.
    void keepReplaced(const QString &aside, const QString &why);
    // Where another version of File is kept: "<name> (other version <date>)", a name not in use.
    QString otherVersionCopyPath() const;
    // A copy of another version beside File that holds exactly these bytes; empty when none does.
    QString keptCopyOf(const QByteArray &bytes) const;
    // The version of File this store read or wrote last.
    void knowOnDisk(const FileIdentity &identity, const QByteArray &bytes);

    // How many records carry each identifier (case folded): the index ElementExists reads.
    QHash<QString, int> m_ids;

    QByteArray m_documentText; // the buffer the document was parsed in
    QByteArray m_saveBuffer;
    // What the save buffer was written from; the elements made since, in order.
    struct SavedText
    {
        bool valid = false;
        const pugi::xml_document *doc = nullptr;
        pugi::xml_node notes;
        QString file;
        quint64 changes = 0; // changes to earlier elements when it was written
        QByteArray tail;     // what follows the last note
    } m_savedText;
    std::vector<pugi::xml_node> m_madeSinceSave;
    qint64 m_journalBytes = 0;     // appended since the last whole write
    bool m_journalPending = false; // a journal may stand beside the file
    bool m_journalKept = false;    // one that could not be read or removed: never touched again
    NotesJournal::Appender m_journal;
    // The notes file as the store opened it: File, and where a link at its name led then (empty:
    // no link stood there).
    struct Opened
    {
        QString file;
        QString linkedTo;
    } m_opened;
    bool m_readFailed = false;
    bool m_askedForFile = false;
    StoreResult m_lastSave;
    // The version of the file last read or written here: its identity and a hash of its bytes (a
    // rewrite of the very same bytes is no other version).
    struct OnDisk
    {
        QString file; // empty: none known
        FileIdentity identity;
        size_t hash = 0;
    } m_onDisk;
    // Another version of the file that a write kept and took in, or found removed, until the store's
    // own write works: a write that tries again after a failure keeps and reports it only once.
    struct DealtWith
    {
        QString file;
        FileIdentity identity;
    } m_dealtWith;
    std::optional<OtherVersion> m_otherVersion;

    // ---- the merge with other versions: what it keeps (cNotes_forms.cpp), how it goes (cNotes_merge.cpp)

public:
    // The forms a note has had here, newest first, each with the number of this store's write that
    // first held it in the notes file (0: read from the file, or taken from another version; kNotWritten:
    // not written yet). A version that holds a form past the newest was made before its maker saw
    // this store's; one whose maker merged this store's writes up to some number has seen the form
    // of that write, and the one before it.
    struct History
    {
        static constexpr quint32 kNotWritten = 0xffffffffU;
        struct Entry
        {
            quint64 form = 0;
            quint32 write = kNotWritten;
        };
        std::array<Entry, 6> forms{};
        quint64 newest() const { return forms.front().form; }
        bool heldBefore(quint64 form) const;
        // The newest form a maker that merged this store's writes up to write has seen; none when the
        // note was not in the file yet then.
        const Entry *asOf(quint32 write) const;
        // form is the note's newest; write the first that held it.
        void push(quint64 form, quint32 write);
        // form stood in the file a moment before the newest (a write swapped out another version,
        // which the merge then took).
        void keepBehind(quint64 form, quint32 write);
    };

private:
    // A note removed here, as the file's list of removals names it to other versions' makers.
    struct Removal
    {
        QString id;
        QString origin;
        History history; // its forms before it went
        qint64 when = 0; // milliseconds since the epoch
    };
    // What the merge of one other version does (cNotes_p.h), and what that version's lists say.
    struct MergePlan;
    struct TheirLists;
    struct OtherRead;
    // Each note's form by merge key (cNotesDetail::mergeKey).
    using Forms = QHash<QByteArray, quint64>;

    // Every note's forms here, by merge key; and those of the notes removed here.
    QHash<QByteArray, History> m_histories;
    QHash<QByteArray, Removal> m_removals;
    // Conflicts settled here: this store kept the first form over the other version's second.
    QHash<QByteArray, std::pair<quint64, quint64>> m_overruled;
    bool m_removalsChanged = false; // the list differs from what the document holds
    // How many whole writes this store made, the versions it wrote last (each named by a random
    // word the file carries) with their numbers, and the other versions it merged last: the file names
    // those for the other versions' makers, who tell by them which of this store's writes they had
    // merged.
    quint32 m_writes = 0;
    quint64 m_writing = 0; // the name of the version a write puts in place
    QHash<quint64, quint32> m_written;
    std::vector<quint64> m_writtenOrder;
    std::vector<quint64> m_mergedVersions; // the latest first
    // The name a version of the file carries, 0 for none (another program's, or one from before).
    static quint64 versionOf(pugi::xml_node root);
    // This store's version just written holds write number m_writes.
    void rememberWritten();
    void nameMerged(quint64 version);

    // The forms of the notes whose forms the histories lack (made or changed since the last write).
    Forms pendingForms();
    // The history of the note of this key, made now where the note is element, read from the file
    // (cNotesDetail::knowAsRead); none where the note was never in the file.
    History *historyOf(const QByteArray &key, pugi::xml_node element);
    // The histories hold every note's form as it is (cNotesDetail::markHeld).
    void markAllHeld() const;
    void forgetMergeState();
    // At a load: a whole temporary file that a cut save left beside File goes where the file or a
    // copy holds the same, and becomes a copy the user is told of where it does not.
    void settleLeftovers();
    // After the file was read: its notes' forms are known as read, and its list of removals is this
    // store's.
    void agreeOnRead();
    // Before a write of these pending forms: the list of removals loses what no longer counts, and
    // the lists go into the document (the removals before the notes, what this writer merged after
    // them).
    void settleMergeLists(const Forms &pending);
    // After write number m_writes: the pending forms are known as written then.
    void agreeOnWritten(const Forms &pending);
    // The notes made since the last save that have no birth get one (cNotesDetail::mergeKey): at the
    // save, or before the elements made since are forgotten.
    void giveBirths();
    // A note about to leave the store: the file's list names it from the next write on.
    void rememberRemoved(const cNote &record, qint64 when = 0);
    // The steps of takeInOtherVersion (cNotes_otherversion.cpp).
    bool versionDealtWith(const FileIdentity &now) const;
    void readOtherVersion(const QString &at, const FileIdentity &now, OtherRead &read) const;
    // A copy beside the file that holds exactly these bytes (the version of identity of), made where
    // none does; empty, and why in error, where none could be made.
    QString keepOtherVersionCopy(const QByteArray &bytes, const FileIdentity &of, QString &error) const;
    void reportMerge(const MergePlan &plan, const QString &copy);
    OtherVersion &otherVersionFound();
    TheirLists readTheirLists(pugi::xml_node root) const;
    MergePlan planMerge(pugi::xml_node theirNotes, const TheirLists &lists);
    void planTheirNote(MergePlan &plan, pugi::xml_node theirs, const QByteArray &key,
                       const TheirLists &lists);
    // Their note that this store lacks: new there, taken back, or one that only shares an identifier.
    void planNewThere(MergePlan &plan, pugi::xml_node theirs, const QByteArray &key);
    // Their note that this store holds in another form.
    void planChanged(MergePlan &plan, const std::shared_ptr<cNote> &record, pugi::xml_node theirs,
                     const QByteArray &key, quint64 form, const TheirLists &lists);
    void planOursGone(MergePlan &plan, const TheirLists &lists);
    void applyMerge(MergePlan &plan);
    void adoptForm(const std::shared_ptr<cNote> &record, pugi::xml_node theirs);
    // The first identifier after id that neither this store nor that version holds.
    QString freeIdentifier(const QString &id, MergePlan &plan) const;
    void renameNote(const std::shared_ptr<cNote> &record, const QString &id);
    bool removeForOther(const std::shared_ptr<cNote> &record, qint64 when);
    // Their note comes in under another identifier (two notes that only share one).
    void takeRenumbered(pugi::xml_node theirs, MergePlan &plan);
    // A note taken in from another version keeps its theme's and category's names although this
    // computer lacks them (it shows in the default ones meanwhile): the other computer gets it back as
    // it was.
    static void keepNames(cNote &record);
};

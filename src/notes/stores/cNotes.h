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
    // What a write found when File was no longer the version this store last read or wrote. Of a
    // version another program left there, nothing is lost: the notes it holds that this store lacks
    // (by identifier; not those removed here) were taken in as records, before the store's own notes
    // went over it; and where it holds what the file will not (a note in another form than here, one
    // removed here in another form than it had, or a version that cannot be read whole), it is kept
    // whole beside the file, once for the same bytes. A file that was removed is simply written
    // again. Where no copy could be kept, nothing is written (NotWritten).
    struct OtherVersion
    {
        QString file;
        int versions = 0; // other versions taken in, besides the removals
        bool removed = false;
        QStringList copies; // where the other versions were kept
        QList<std::shared_ptr<cNote>> takenIn;
        QStringList differing; // notes it holds in another form than here, which keep theirs here
                               // Where a link led that another program put at the notes file's name (or at
                               // the end of the
        // user's own link there): it was not followed but replaced by the notes as a plain file. Empty
        // when none came.
        QString link;
    };
    // The one found since the last call, handed over once (for the note manager to open the notes
    // taken in and tell the user).
    std::optional<OtherVersion> takeOtherVersion();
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
    // Called before an element of some store is written to: a change to an element that was there
    // at its store's last save has the next save make the whole text anew.
    static void elementChanging(pugi::xml_node element);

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
    // The notes removed from this store: identifier (case folded) and a hash of the form they had.
    QHash<QString, size_t> m_removedHere;
    void rememberRemoved(const cNote &record);
    std::optional<OtherVersion> m_otherVersion;
};

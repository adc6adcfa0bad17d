// The store of one notes file: reading, recovering and writing it (its records:
// cNotes_records.cpp; another program's version of it: cNotes_otherversion.cpp).
#include "notes/stores/cNotes.h"
#include "common/LogCategories.h"
#include "common/gText.h"
#include "notes/stores/cNotes_p.h"

#include "common/BundleResources.h"
#include "common/FileIO.h"
#include "common/gAppBase.h"
#include "common/gXml.h"
#include "notes/stores/NotesJournal.h"
#include "notes/stores/cNote.h"
#include "platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Writes to elements that some store had saved already, in this process, and the elements made
// since their store's last save (writing to those leaves the saved text good).
quint64 g_earlierChanges = 0;
QSet<const void *> &madeSinceSave()
{
    // Never destroyed: a store that outlives it (the note manager's, at exit) still reads it.
    static auto *made = new QSet<const void *>;
    return *made;
}

using cNotesDetail::ByteWriter;
using cNotesDetail::fileBytesHash;
using cNotesDetail::kMaxNotesFileBytes;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The journal is written into the file once it would pass this share of the file's size, so the
// whole write's cost per note stays the same however large the file grows, or this least size.
constexpr qint64 kJournalShare = 4;
constexpr qint64 kMinJournalBytes = 1024 * 1024;

// How many times one save writes the file when each write swaps out another version just put there.
constexpr int kMaxWriteRounds = 3;

// Where the element beginning at from ends (the offset past its last ">"), or -1 when it does not
// end before to. The bytes are a well-formed start of a document, as far as the parser read them.
qsizetype elementEnd(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    const auto skipPast = [&bytes, to](qsizetype at, const char *end) {
        const qsizetype found = bytes.indexOf(end, at);
        return found < 0 || found + qsizetype(qstrlen(end)) > to ? qsizetype(-1)
                                                                 : found + qsizetype(qstrlen(end));
    };
    int depth = 0;
    qsizetype at = from;
    while (at < to) {
        if (bytes.at(at) != '<') {
            ++at;
            continue;
        }
        const QByteArrayView rest = QByteArrayView(bytes).sliced(at, to - at);
        if (rest.startsWith("<!--"))
            at = skipPast(at, "-->");
        else if (rest.startsWith("<![CDATA["))
            at = skipPast(at, "]]>");
        else if (rest.startsWith("<?"))
            at = skipPast(at, "?>");
        else if (rest.startsWith("</")) {
            at = skipPast(at, ">");
            if (at < 0)
                return -1;
            if (--depth == 0)
                return at;
            continue;
        } else {
            // A start tag: a ">" inside a quoted attribute value does not end it.
            char quote = 0;
            qsizetype end = at + 1;
            for (; end < to; ++end) {
                const char c = bytes.at(end);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= to)
                return -1;
            at = end + 1;
            if (bytes.at(end - 1) != '/')
                ++depth;
            else if (depth == 0)
                return at;
        }
        if (at < 0)
            return -1;
    }
    return -1;
}

} // namespace

cNotes::Recovery cNotes::recoverWholeNotes(const QByteArray &bytes, bool keepAttributeBlanks)
{
    Recovery recovery;
    // The parser keeps what it read before the damage; of that, the last element may be cut.
    pugi::xml_document damaged;
    unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    if (keepAttributeBlanks)
        options &= ~pugi::parse_wconv_attribute;
    const pugi::xml_parse_result result =
        damaged.load_buffer(bytes.constData(), size_t(bytes.size()), options, pugi::encoding_utf8);
    const pugi::xml_node root = damaged.document_element();
    if (!gText::gTextSame(QString::fromUtf8(root.name()), QStringLiteral("root")))
        return recovery;
    pugi::xml_node notes;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            gText::gTextSame(QString::fromUtf8(child.name()), QStringLiteral("notes")))
            notes = child;
    }
    if (!notes)
        return recovery;
    recovery.isNotesFile = true;
    // The parser places an error at the end of the data on its last byte.
    const qsizetype readTo =
        result || qsizetype(result.offset) + 1 >= bytes.size() ? bytes.size() : qsizetype(result.offset);
    pugi::xml_document whole;
    gXml::gXmlLoadBytes(whole, emptyDocumentText());
    pugi::xml_node target = whole.document_element().child("notes");
    pugi::xml_node last = notes.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    for (pugi::xml_node child = notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Only the last element can have been cut; those before it were closed before it began.
        if (child == last && !result) {
            const ptrdiff_t name = child.offset_debug(); // where its name begins, after the "<"
            if (name < 1 || elementEnd(bytes, qsizetype(name) - 1, readTo) < 0)
                break;
        }
        target.append_copy(child);
        if (gText::gTextSame(QString::fromUtf8(child.name()), QStringLiteral("note")))
            ++recovery.count;
    }
    QByteArray text(kDeclaration);
    ByteWriter writer(text);
    whole.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    recovery.document = text;
    return recovery;
}

QString &cNotes::LastFileInUse()
{
    static QString path;
    return path;
}

cNotes::cNotes() : File(LastFileInUse()) {}

cNotes::~cNotes()
{
    forgetSavedText();
    unbindAll();
    cNotesDetail::forgetForms(Notes); // its elements go with it
}

void cNotes::elementChanging(pugi::xml_node element)
{
    if (element && !madeSinceSave().contains(element.internal_object()))
        ++g_earlierChanges;
}

void cNotes::formChanging(pugi::xml_node element)
{
    cNotesDetail::formChanging(element);
}

void cNotes::forgetSavedText()
{
    giveBirths(); // while the elements made since are known, and all still there
    m_savedText = SavedText();
    for (const pugi::xml_node &element : m_madeSinceSave)
        madeSinceSave().remove(element.internal_object());
    m_madeSinceSave.clear();
}

namespace {

// What follows the last note: the notes element's end, the element after it (who wrote the file, a
// few lines that change at every write) and the document's end.
QByteArray tailOf(pugi::xml_node notes, pugi::xml_node root)
{
    QByteArray tail = QByteArrayLiteral("</") + notes.name() + '>';
    ByteWriter writer(tail);
    for (pugi::xml_node after = notes.next_sibling(); after; after = after.next_sibling())
        after.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    tail += QByteArrayLiteral("</") + root.name() + '>';
    return tail;
}

} // namespace

bool cNotes::bufferTakesNewNotes() const
{
    const SavedText &saved = m_savedText;
    if (!saved.valid || !Doc || saved.doc != Doc.get() || saved.notes != Notes || saved.file != File ||
        saved.changes != g_earlierChanges)
        return false;
    // The notes element closes the document but for who wrote it, so the new notes go just before
    // its closing tags.
    const pugi::xml_node after = Notes ? Notes.next_sibling() : pugi::xml_node();
    if (!Notes || (after && (after.next_sibling() || std::strcmp(after.name(), "written") != 0)) ||
        Root != Doc->document_element() || Notes.parent() != Root || Root.next_sibling())
        return false;
    // The elements made since are the last ones, in the order made: nothing else came or went.
    pugi::xml_node child = Notes.last_child();
    for (auto made = m_madeSinceSave.rbegin(); made != m_madeSinceSave.rend(); ++made) {
        if (!child || child != *made)
            return false;
        child = child.previous_sibling();
    }
    return m_saveBuffer.endsWith(saved.tail);
}

QByteArray cNotes::newNotesText() const
{
    QByteArray text;
    ByteWriter writer(text);
    for (const pugi::xml_node &element : m_madeSinceSave)
        element.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

void cNotes::appendNewNotes(const QByteArray &text)
{
    m_saveBuffer.chop(m_savedText.tail.size());
    m_saveBuffer.append(text);
    m_saveBuffer.append(tailOf(Notes, Root));
    Q_ASSERT_X(m_saveBuffer == documentBytes(), "cNotes::Save",
               "an element saved before was changed without cNotes::elementChanging");
}

QByteArray cNotes::emptyDocumentText()
{
    return QByteArray(kDeclaration) + QByteArrayLiteral("<root><notes/></root>");
}

QByteArray cNotes::firstContent()
{
    QString text = BundleResources::text(QStringLiteral("defaultnotes.txt"));
    if (text.isEmpty())
        return emptyDocumentText();
    text.replace(QRegularExpression(QStringLiteral("default"), QRegularExpression::CaseInsensitiveOption),
                 gApp::gAppLocalizeGet(QStringLiteral("Default"), QStringLiteral("localizable")));
    return text.toUtf8();
}

bool cNotes::Exists() const
{
    return !File.isEmpty() && QFileInfo(File).isFile();
}

void cNotes::readFile(pugi::xml_document &doc, QByteArray &buffer)
{
    // The document is parsed in place in the bytes read, which then live as long as it does: a large
    // notes file is neither copied nor held twice. The file's identity is taken before it is read:
    // a version put there meanwhile then differs from it at the next write, which reads it again.
    const QString onDisk = onDiskPath();
    const FileIdentity before = FileIdentity::at(onDisk);
    FileIO::ReadResult read = FileIO::readFileBounded(onDisk, kMaxNotesFileBytes);
    switch (read.status) {
    case FileIO::ReadStatus::Ok: break;
    case FileIO::ReadStatus::Missing:
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Reader, 1,
                               QStringLiteral("The file \"%1\" does not exist.").arg(File));
    case FileIO::ReadStatus::TooLarge: throw gXml::XmlFailure(gXml::XmlFailure::Kind::Reader, 2, read.error);
    case FileIO::ReadStatus::Unreadable:
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Reader, 3, read.error);
    }
    buffer = std::move(read.data);
    const size_t hash = fileBytesHash(buffer);
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(buffer.data(), size_t(buffer.size()),
                                pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!result)
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Document, int(result.status),
                               QString::fromUtf8(result.description()) +
                                   QStringLiteral(" (at byte %1)").arg(qint64(result.offset)));
    if (!doc.document_element())
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Document, int(pugi::status_no_document_element),
                               QStringLiteral("No document element found"));
    m_onDisk = {File, before, hash};
}

void cNotes::knowOnDisk(const FileIdentity &identity, const QByteArray &bytes)
{
    m_onDisk = {File, identity, fileBytesHash(bytes)};
    m_dealtWith = {};
}

bool cNotes::onDiskAsKnown()
{
    return !m_onDisk.file.isEmpty() && m_onDisk.file == File &&
           FileIdentity::at(onDiskPath()) == m_onDisk.identity;
}

namespace {

// Whether the links from path, followed one at a time, come to target (path itself counts).
bool leadsTo(QString path, const QString &target)
{
    for (int depth = 0; depth < 40 && !path.isEmpty(); ++depth) {
        if (QDir::cleanPath(path) == target)
            return true;
        path = FileIO::linkStep(path);
    }
    return false;
}

// Where a link at path leads when the store opens it: the file at the end of its links; empty
// when no link stands there.
QString linkedAtOpen(const QString &path)
{
    if (path.isEmpty() || !FileIdentity::at(path).link)
        return {};
    return QDir::cleanPath(FileIO::linkedFile(path));
}

} // namespace

QString cNotes::onDiskPath()
{
    // A file chosen since the store last opened one: what stands at its name now is what the user chose.
    if (m_opened.file != File)
        m_opened = {File, linkedAtOpen(File)};
    if (!m_opened.linkedTo.isEmpty() && leadsTo(File, m_opened.linkedTo))
        return m_opened.linkedTo;
    return File;
}

void cNotes::linkAppeared(const QString &at, const FileIdentity &now)
{
    m_dealtWith = {File, now};
    const QString target = FileIO::linkStep(at);
    otherVersionFound().link = target;
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: a link to %1 was put at %2 by another program; "
                                                "it is not followed, the notes replace it as a plain file")
                                     .arg(target, onDiskPath()));
}

int cNotes::copyPermissions(const FileIdentity &of) const
{
    // Unknown (no version read or written here yet): the owner's alone.
    const int own =
        m_onDisk.identity.exists && m_onDisk.identity.permissions ? m_onDisk.identity.permissions : 0600;
    return own & (of.exists && of.regular && of.permissions ? of.permissions : 07777) & 0777;
}

bool cNotes::adoptDocument(std::unique_ptr<pugi::xml_document> doc)
{
    forgetSavedText();
    forgetAllRecords();
    cNotesDetail::forgetForms(Notes); // the elements of the document that goes
    Doc = std::move(doc);
    Root = Doc->document_element();
    Notes = pugi::xml_node();
    for (pugi::xml_node child = Root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            gText::gTextSame(QString::fromUtf8(child.name()), QStringLiteral("notes")))
            Notes = child; // the last one wins
    }
    // A document without a "notes" element gets an empty one, so notes can still be added.
    if (!Notes)
        Notes = gXml::gXmlAppendElement(Root, QStringLiteral("notes"));
    CreateNoteArray();
    return true;
}

StoreResult cNotes::Load(bool welcomeNotes)
{
    m_readFailed = false;
    m_onDisk = OnDisk();
    m_dealtWith = {};
    forgetMergeState();
    // A link that stands at the name now is the user's own way of keeping the notes elsewhere.
    m_opened = {File, linkedAtOpen(File)};
    // A save that was killed half-way leaves its temporary file beside the notes file.
    if (!File.isEmpty())
        settleLeftovers();
    try {
        if (!Exists()) {
            auto fresh = std::make_unique<pugi::xml_document>();
            try {
                gXml::gXmlLoadBytes(*fresh, welcomeNotes ? firstContent() : emptyDocumentText());
            } catch (const gXml::XmlFailure &) {
                gXml::gXmlLoadBytes(*fresh, emptyDocumentText());
            }
            adoptDocument(std::move(fresh));
            // Without a file (no place yet, or it could not be written) the notes stay in memory;
            // every later save tries again.
            const StoreResult saved = Save();
            if (!Exists())
                return saved;
        }
        auto doc = std::make_unique<pugi::xml_document>();
        QByteArray buffer;
        readFile(*doc, buffer);
        adoptDocument(std::move(doc));
        m_documentText = std::move(buffer); // the old document is gone; its buffer may go too
        agreeOnRead();
        takeJournal();
        return {};
    } catch (const gXml::XmlFailure &failure) {
        // An unreadable file is never written over; the note manager sets it aside.
        forgetSavedText();
        forgetAllRecords();
        cNotesDetail::forgetForms(Notes);
        Root = pugi::xml_node();
        Notes = pugi::xml_node();
        Doc.reset();
        m_readFailed = true;
        m_onDisk = OnDisk();
        forgetMergeState();
        gApp::gAppLogInfo(lcNotes(),
                          QStringLiteral("cNotes/Load: ") + File + QStringLiteral(": ") + failure.Message());
        return StoreResult::failed(StoreResult::Status::Unreadable, failure, QStringLiteral("cNotes/Load"),
                                   File);
    }
}

void cNotes::writeDocument(QByteArray &bytes) const
{
    bytes.resize(0); // keeps the room a buffer already has
    // Room for about the file read, at once: a buffer grown step by step copies itself each time.
    bytes.reserve(std::max<qsizetype>({bytes.capacity(), m_documentText.size() + 64 * 1024, 4096}));
    bytes.append(kDeclaration);
    ByteWriter writer(bytes);
    if (Doc)
        Doc->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

QByteArray cNotes::documentBytes() const
{
    QByteArray bytes;
    writeDocument(bytes);
    return bytes;
}

bool cNotes::holdsTheDocument(const QByteArray &file) const
{
    const QByteArray bytes = documentBytes();
    if (bytes == file)
        return true;
    if (!Root)
        return false;
    // The same but for the list of versions merged, just before the document's end.
    const QByteArray rootEnd = QByteArrayLiteral("</") + Root.name() + '>';
    const auto withoutMerged = [&rootEnd](const QByteArray &text) -> QByteArrayView {
        if (!text.endsWith(rootEnd))
            return text;
        QByteArrayView body = QByteArrayView(text).chopped(rootEnd.size());
        const qsizetype list = body.lastIndexOf(QByteArrayView("<written"));
        if (list >= 0 && !body.sliced(list).contains(QByteArrayView("<note")))
            body = body.first(list);
        return body;
    };
    return withoutMerged(bytes) == withoutMerged(file);
}

void cNotes::takeJournal()
{
    m_journalPending = false;
    m_journalBytes = 0;
    m_journalKept = false;
    const QString path = NotesJournal::pathFor(File);
    if (File.isEmpty() || !QFileInfo::exists(path))
        return;
    const NotesJournal::Contents journal = NotesJournal::read(path, kMaxNotesFileBytes);
    if (!journal.readable) {
        // Left as it is: a later start may read it.
        m_journalKept = true;
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Load: the journal ") + path +
                                         QStringLiteral(" cannot be read, left as it is: ") + journal.error);
        return;
    }
    int added = 0;
    int known = 0;
    bool damaged = journal.damaged;
    for (const QByteArray &entry : journal.entries) {
        pugi::xml_document part;
        if (!part.load_buffer(entry.constData(), size_t(entry.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment,
                              pugi::encoding_utf8)) {
            damaged = true;
            break;
        }
        for (pugi::xml_node child = part.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // A crash between the whole write and the journal's removal leaves notes the file holds.
            const QString id = QString::fromUtf8(child.attribute("id").value());
            if (!id.isEmpty() && ElementExists(id)) {
                ++known;
                continue;
            }
            PutNote(Notes.append_copy(child));
            ++added;
        }
    }
    gApp::gAppLogInfo(lcNotes(),
                      QStringLiteral("cNotes/Load: journal %1: %2 notes added, %3 already in the file%4")
                          .arg(path)
                          .arg(added)
                          .arg(known)
                          .arg(damaged ? QStringLiteral(", a cut or damaged end left out") : QString()));
    m_journalPending = true;
    const StoreResult folded = Save();
    if (!folded.ok())
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Load: the journal stays until a save works"));
}

bool cNotes::appendToJournal(const QString &tag)
{
    if (m_journalKept || !bufferTakesNewNotes())
        return false;
    const QByteArray elements = newNotesText();
    if (elements.isEmpty()) {
        // Nothing new: the file and the journal hold the notes already.
        m_lastSave = StoreResult::of(StoreResult::Status::Ok, File, tag);
        return true;
    }
    const QByteArray framed = NotesJournal::entry(elements);
    if (m_journalBytes + framed.size() >
        std::max(kMinJournalBytes, qint64(m_saveBuffer.size()) / kJournalShare))
        return false;
    const QString journal = NotesJournal::pathFor(File);
    const bool pendingBefore = m_journalPending;
    m_journalPending = true;
    bool notOwn = false;
    const QString error = m_journal.append(journal, framed, &notOwn);
    if (notOwn) {
        // A link, a pipe or a file another name or user shares stands at its name (a sync client
        // that keeps links, the other computer of a shared folder): it is left as it is, and until
        // the next load the notes go into the file whole.
        m_journalKept = true;
        m_journalPending = pendingBefore;
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: no journal: ") + error +
                                         QStringLiteral("; the notes file is written whole instead"));
        return false;
    }
    if (!error.isEmpty()) {
        // It may end in a cut entry now, after which nothing would be read: the next save writes
        // the file whole.
        forgetSavedText();
        m_lastSave = StoreResult::notWritten(error, tag, File);
        gApp::gAppLogInfo(lcNotes(),
                          QStringLiteral("cNotes/Save: ") + journal + QStringLiteral(": ") + error);
        return true;
    }
    m_journalBytes += framed.size();
    appendNewNotes(elements);
    forgetSavedText();
    m_savedText = {true, Doc.get(), Notes, File, g_earlierChanges, tailOf(Notes, Root)};
    m_lastSave = StoreResult::of(StoreResult::Status::Ok, File, tag);
    return true;
}

QString cNotes::writeWhole(const QString &onDisk, FileIdentity expected)
{
    // The look at the file before (takeInOtherVersion) and the write are two steps: the write puts the
    // file in place by swapping it with what stands there, and a version another program put there
    // meanwhile is taken in like one found before (and then written with the rest, a few times at
    // most while more keep coming).
    QString error;
    QString takenFrom; // a version swapped out whose notes are here but not yet in the file
    for (int round = 1;; ++round) {
        // The text is made in a buffer kept from save to save: a large notes file is saved at every
        // change, and a fresh buffer would be grown and paged in each time. When only new notes came
        // since the last save, their text alone is made and put in before the closing tags, so a
        // note received into a large store costs no new text of every other note.
        // The forms the histories lack (notes made or changed since the last write) are written now.
        const Forms forms = pendingForms();
        settleMergeLists(forms);
        if (bufferTakesNewNotes()) {
            appendNewNotes(newNotesText());
        } else {
            writeDocument(m_saveBuffer);
        }
        FileIdentity written;
        FileIO::Replaced replaced;
        FileIO::ReplaceAt at;
        at.expected = expected;
        // No wider than the notes file as last read or written here: another program's version (or
        // a link it put there) passes on no permission the user took away.
        if (m_onDisk.identity.exists && m_onDisk.identity.permissions)
            at.permissions = m_onDisk.identity.permissions;
        at.makeFolder = onDisk == File; // none made where a link leads
        error = FileIO::replaceFile(onDisk, m_saveBuffer, at, &written, &replaced);
        forgetSavedText();
        if (!error.isEmpty())
            break;
        if (!takenFrom.isEmpty()) {
            QFile::remove(takenFrom); // the file holds its notes now
            takenFrom.clear();
        }
        ++m_writes;
        rememberWritten();
        m_savedText = {true, Doc.get(), Notes, File, g_earlierChanges, tailOf(Notes, Root)};
        // The forms written are in the file now, also for a merge of what the write swapped out,
        // whose maker had not seen them.
        agreeOnWritten(forms);
        const bool again = takeInReplaced(replaced.aside, replaced.identity);
        knowOnDisk(written, m_saveBuffer);
        expected = written;
        if (!again)
            break;
        takenFrom =
            replaced.aside.isEmpty() || !QFileInfo::exists(replaced.aside) ? QString() : replaced.aside;
        if (round == kMaxWriteRounds)
            break;
    }
    if (!takenFrom.isEmpty())
        keepReplaced(takenFrom, error.isEmpty()
                                    ? QStringLiteral("its notes are written at the next save")
                                    : QStringLiteral("the write that was to hold its notes failed"));
    return error;
}

void cNotes::dropJournal()
{
    // Removed after the write, so a crash between leaves notes twice (the load skips them) and never
    // none; only the journal's own file, never what someone else put at its name.
    const QString journal = NotesJournal::pathFor(File);
    m_journal.close();
    QString why;
    const PlainFile::Status there =
        m_journalKept ? PlainFile::Status::Missing : PlainFile::check(journal, &why);
    const bool gone = there == PlainFile::Status::Missing ||
                      (there == PlainFile::Status::Ok &&
                       (QFile::remove(journal) || PlainFile::check(journal) == PlainFile::Status::Missing));
    if (!gone) {
        m_journalKept = true;
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: the journal ") + journal +
                                         QStringLiteral(" cannot be removed; no more notes go to it") +
                                         (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    m_journalPending = false;
    m_journalBytes = 0;
}

StoreResult cNotes::Save(Write how)
{
    const QString tag = QStringLiteral("cNotes/Save");
    if (m_readFailed || !Doc) {
        m_lastSave = StoreResult::of(StoreResult::Status::Skipped, File, tag);
        return m_lastSave;
    }
    if (File.isEmpty()) {
        m_lastSave = StoreResult::of(StoreResult::Status::NoFile, File, tag);
        return m_lastSave;
    }
    NoteLock::Hold busy(BusyArray);
    giveBirths();
    // An append to the journal is a write beside the file: only beside the version read or written
    // here, else the whole write below first takes in the other one.
    if (how == Write::MayJournal && onDiskAsKnown() && appendToJournal(tag))
        return m_lastSave;
    // Where the notes go (through the user's own link), and what stands there as the store looks.
    const QString onDisk = onDiskPath();
    const FileIdentity expected = FileIdentity::at(onDisk);
    if (const QString refused = takeInOtherVersion(onDisk, expected); !refused.isEmpty()) {
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: ") + refused);
        m_lastSave = StoreResult::notWritten(refused, tag, File)
                         .withDone("Another program changed the notes file, and Quillet does not write over "
                                   "a version it could not keep: that version was left as it is.");
        return m_lastSave;
    }
    const QString error = writeWhole(onDisk, expected);
    // The file holds the journal's notes now.
    if (error.isEmpty() && m_journalPending)
        dropJournal();
    m_lastSave = error.isEmpty() ? StoreResult::of(StoreResult::Status::Ok, File, tag)
                                 : StoreResult::notWritten(error, tag, File);
    if (!error.isEmpty())
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("cNotes/Save: ") + File + QStringLiteral(": ") + error);
    return m_lastSave;
}

pugi::xml_node cNotes::CreateNote(const QString &)
{
    const pugi::xml_node element = gXml::gXmlAppendElement(Notes, QStringLiteral("note"));
    if (element) {
        m_madeSinceSave.push_back(element);
        madeSinceSave().insert(element.internal_object());
    }
    return element;
}

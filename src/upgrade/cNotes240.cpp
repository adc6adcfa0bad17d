#include "upgrade/cNotes240.h"

#include "common/FileIO.h"
#include "notes/manager/zOrovGlobals.h"
#include "notes/stores/cNotes.h"

#include <QFileInfo>

namespace {

// The older writer stored messages raw: a literal line break or tab inside an attribute must stay
// one, so whitespace in attributes is not turned into blanks as the default parse would.
constexpr unsigned kParseFlags =
    (pugi::parse_default | pugi::parse_declaration) & ~pugi::parse_wconv_attribute;

// The same bound as the note store's.
constexpr qint64 kMaxNotesFileBytes = 512 * 1024 * 1024;

bool holdsInvalid(const char *text)
{
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        if (*c < 0x20 && *c != '\t' && *c != '\n' && *c != '\r')
            return true;
    }
    return false;
}

void stripInvalid(pugi::xml_node node)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        if (holdsInvalid(attribute.value()))
            attribute.set_value(
                gXml::gXmlStripInvalid(QString::fromUtf8(attribute.value())).toUtf8().constData());
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element)
            stripInvalid(child);
        else if (holdsInvalid(child.value()))
            child.set_value(gXml::gXmlStripInvalid(QString::fromUtf8(child.value())).toUtf8().constData());
    }
}

} // namespace

cNotes240::cNotes240() : File(zOrovGlobals::iNotesLastFileInUse()) {}

bool cNotes240::Exists() const
{
    return !File.isEmpty() && QFileInfo(File).isFile();
}

std::optional<gXml::XmlFailure> cNotes240::Load()
{
    if (!Exists())
        return std::nullopt;
    FileIO::ReadResult read = FileIO::readFileBounded(File, kMaxNotesFileBytes);
    if (!read.ok())
        return gXml::XmlFailure(gXml::XmlFailure::Kind::Reader, int(read.status),
                                read.error.isEmpty() ? File : read.error);
    const std::optional<gXml::XmlFailure> failure = parse(std::move(read.data));
    m_damaged = failure.has_value();
    return failure;
}

int cNotes240::LoadWholeNotes()
{
    if (!m_damaged)
        return 0;
    // Read again: the parse changed the bytes it went through.
    const FileIO::ReadResult read = FileIO::readFileBounded(File, kMaxNotesFileBytes);
    if (!read.ok())
        return 0;
    const cNotes::Recovery whole = cNotes::recoverWholeNotes(read.data, true);
    if (!whole.isNotesFile || whole.count == 0 || parse(whole.document))
        return 0;
    m_damaged = false;
    return whole.count;
}

std::optional<gXml::XmlFailure> cNotes240::parse(QByteArray text)
{
    // Parsed in place in the bytes read, which live as long as the document: not copied first.
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        doc->load_buffer_inplace(text.data(), size_t(text.size()), kParseFlags, pugi::encoding_auto);
    if (!result)
        return gXml::XmlFailure(gXml::XmlFailure::Kind::Document, int(result.status),
                                QString::fromUtf8(result.description()) +
                                    QStringLiteral(" (at byte %1)").arg(qint64(result.offset)));
    if (!doc->document_element())
        return gXml::XmlFailure(gXml::XmlFailure::Kind::Document, int(pugi::status_no_document_element),
                                QStringLiteral("No document element found"));
    Doc = std::move(doc);
    m_text = std::move(text);
    Root = Doc->document_element();
    Notes = pugi::xml_node();
    for (pugi::xml_node child = Root.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            QString::fromUtf8(child.name()).compare(QLatin1String("notes"), Qt::CaseInsensitive) == 0)
            Notes = child; // the last one counts
    }
    CreateNoteArray();
    return std::nullopt;
}

void cNotes240::CreateNoteArray()
{
    NoteArray.clear();
    if (!Notes)
        return;
    for (pugi::xml_node child = Notes.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            PutNote(child);
    }
}

void cNotes240::PutNote(pugi::xml_node element)
{
    cNote240 record;
    record.Note = element;
    NoteArray.push_back(std::move(record));
}

std::optional<gXml::XmlFailure> cNotes240::Save()
{
    if (!Doc || File.isEmpty())
        return gXml::XmlFailure(gXml::XmlFailure::Kind::Document, 1,
                                QStringLiteral("No notes file to write."));
    // Characters XML cannot hold leave every value before the write, so the file always reads back.
    // A byte scan finds the few values that have any, without converting the others.
    stripInvalid(Doc->document_element());
    struct Writer final : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override
        {
            bytes.append(static_cast<const char *>(data), qsizetype(size));
        }
    } writer;
    // Room for the converted text at once (messages grow by a third in Base64), not grown step by step.
    writer.bytes.reserve(m_text.size() / 2 * 3 + 4096);
    Doc->save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const QString error = FileIO::writeFileAtomically(File, writer.bytes);
    if (!error.isEmpty())
        return gXml::XmlFailure(gXml::XmlFailure::Kind::Document, 1, error);
    return std::nullopt;
}

// The abbreviations store of the send window's insert menu.
#include "contacts/stores/gAbbreviations.h"

#include "common/gPreferences.h"
#include "common/gText.h"
#include "common/gXml.h"

namespace gAbbreviations {

namespace {

struct State
{
    std::vector<Abbreviation> entries;
    bool unreadable = false; // the last load could not read the existing file
};

State &state()
{
    static State s;
    return s;
}

const QString kTagLoad = QStringLiteral("gAbbrLoad");
const QString kTagSave = QStringLiteral("gAbbrSave");

QString filePath()
{
    return gPreferences::gPrefDataFolder() + QLatin1Char('/') + gAbbrFileName();
}

} // namespace

QString gAbbrFileName()
{
    return QStringLiteral("QuilletAbbreviations");
}

// Empties the entries but leaves the unreadable flag, so a save after this still knows that the
// file on disk could not be read.
void gAbbrInit()
{
    state().entries.clear();
}

// The reference is to the live list: gAbbrSet, gAbbrInit and a successful gAbbrLoad change what it
// shows and can invalidate iterators into it.
const std::vector<Abbreviation> &Abbreviations()
{
    return state().entries;
}

void gAbbrSet(const std::vector<Abbreviation> &entries)
{
    state().entries = entries;
}

// Describes the file and its failure text, then passes gStoreLoadXml a reader that turns the
// parsed document into entries. Unlike the contacts load, it gives no default text.
StoreResult gAbbrLoad()
{
    // A missing file is started by the first save.
    StoreXmlFile file;
    file.path = filePath();
    file.tag = kTagLoad;
    file.unreadableDone = "The abbreviations you had before stay in use. The file stays as it is until the "
                          "abbreviations are saved; a copy of it is then kept as ^0.";
    return gStoreLoadXml(file, state().unreadable, [](const pugi::xml_document &document) {
        std::vector<Abbreviation> entries;
        for (pugi::xml_node child = document.document_element().first_child(); child;
             child = child.next_sibling()) {
            // Skips comments and stray text between elements. Element names are not checked, so
            // each element under the root becomes an entry, in file order.
            if (child.type() != pugi::node_element)
                continue;
            Abbreviation entry;
            entry.Active = gXml::gXmlToBoolean(gXml::gXmlAttribute(child, QStringLiteral("active")));
            // Texts arrive with CR or CRLF from older files and other systems; inside they are LF.
            entry.Desc = gText::gTextLineFeeds(gXml::gXmlAttribute(child, QStringLiteral("description")));
            entry.Abbr = gText::gTextLineFeeds(gXml::gXmlAttribute(child, QStringLiteral("abbreviation")));
            entries.push_back(entry);
        }
        // The list is swapped in only after every element has been read, so a reader that throws
        // midway leaves the old entries whole. A root without elements gives an empty list.
        state().entries = std::move(entries);
    });
}

// Passes gStoreSaveXml a builder that reads the entries straight from the shared state, so a new
// list must be in place through gAbbrSet before this call.
StoreResult gAbbrSave()
{
    return gStoreSaveXml(
        filePath(), kTagSave, state().unreadable, true,
        [](pugi::xml_document &document) {
            pugi::xml_node root = gXml::gXmlAppendElement(document, QStringLiteral("abbreviations"));
            for (const Abbreviation &entry : state().entries) {
                pugi::xml_node node = gXml::gXmlAppendElement(root, QStringLiteral("abbreviation"));
                // Inactive entries are written as well, or switching one off would lose its text.
                // The three attribute names must match those gAbbrLoad reads.
                gXml::gXmlSetAttribute(node, QStringLiteral("active"), gXml::gXmlFromBoolean(entry.Active));
                gXml::gXmlSetAttribute(node, QStringLiteral("description"), gXml::gXmlCleanup(entry.Desc));
                gXml::gXmlSetAttribute(node, QStringLiteral("abbreviation"), gXml::gXmlCleanup(entry.Abbr));
            }
        },
        "The abbreviations file was left as it was before; your changes are kept until Quillet quits, and "
        "the "
        "next save tries again.");
}

} // namespace gAbbreviations

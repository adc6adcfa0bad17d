#pragma once

#include "common/gXml.h"
#include "upgrade/cNote240.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A notes file of the older layout, read once by the data upgrade and written back in the current
// layout. Failures come back as values; the upgrade run shows them.
class cNotes240
{
public:
    cNotes240(); // File is the note manager's notes file in use
    cNotes240(const cNotes240 &) = delete;
    cNotes240 &operator=(const cNotes240 &) = delete;

    // Reads File. Without a file nothing happens and Root stays unset; a file that cannot be read or
    // parsed gives its failure and Root stays unset too.
    std::optional<gXml::XmlFailure> Load();
    // After a Load that found the file cut short or otherwise not whole XML: reads, in place of the
    // file, the notes that were whole before the damage (a file of their own, which Save writes).
    // Their number; 0 (the store left as it was) when none was, or the file began as no notes file.
    int LoadWholeNotes();
    // Writes the whole document to File atomically; on failure the file stays as it was.
    std::optional<gXml::XmlFailure> Save();
    bool Exists() const;
    // One record per element child of Notes, loaded, in order.
    void CreateNoteArray();
    void PutNote(pugi::xml_node element);

    std::unique_ptr<pugi::xml_document> Doc;
    pugi::xml_node Notes;
    std::vector<cNote240> NoteArray;
    QString File;
    pugi::xml_node Root;

private:
    std::optional<gXml::XmlFailure> parse(QByteArray text);

    QByteArray m_text;      // the bytes read, which the document was parsed in
    bool m_damaged = false; // the file was read but did not parse
};

#pragma once

#include <QString>

#include <vector>

// The abbreviations of the send window's insert menu: named texts, each offered while active.
namespace gAbbreviations {

struct Abbreviation
{
    bool Active = false;
    QString Desc; // the menu item's text
    QString Abbr; // the text inserted; line ends are LF
};

QString gAbbrFileName(); // "QuilletAbbreviations"

void gAbbrInit();
// Replaces the entries with the file's; a missing file leaves them as they are and writes nothing.
void gAbbrLoad();
// Writes every entry; false when nothing was written (the user has been told).
bool gAbbrSave();

const std::vector<Abbreviation> &Abbreviations();
// Replaces the entries (the options window's save); call gAbbrSave after.
void gAbbrSet(const std::vector<Abbreviation> &entries);

} // namespace gAbbreviations

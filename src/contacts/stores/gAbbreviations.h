#pragma once

#include "common/StoreResult.h"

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
// Shows nothing: a failure is said in the result for the caller to show (gStoreAlert).
StoreResult gAbbrLoad();
// Writes every entry; the result says when nothing was written.
StoreResult gAbbrSave();

const std::vector<Abbreviation> &Abbreviations();
// Replaces the entries (the options window's save); call gAbbrSave after.
void gAbbrSet(const std::vector<Abbreviation> &entries);

} // namespace gAbbreviations

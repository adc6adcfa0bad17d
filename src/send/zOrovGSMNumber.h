#pragma once

#include <QString>

// Mobile numbers as the recipient list shows them and the SMS senders send them, and the countries
// whose dialling codes begin them. Part of the note manager's module of helpers.
namespace zOrovGlobals {

// The digits of the number in their order, every other character dropped. A leading "00" (the
// international prefix) goes whole; a number that then still begins with "0" is a national number
// without its country code and is kept as it is, so it is never mistaken for another country's.
QString zOrovGSMNumberFormat(const QString &number);

// True when a formatted number can go out as an international number: digits, not beginning with 0.
bool zOrovGSMNumberHasCountryCode(const QString &formatted);

// The names of every line of the country table whose dialling code equals the first 4, 3, 2 or 1
// characters of the formatted number, in table order joined by ", "; "?" when none matches.
QString zOrovGSMNumberCountry(const QString &number);

// Replaces the country table (tests); an empty text restores the bundled one at its next use.
void zOrovGSMSetCountryTable(const QString &table);

} // namespace zOrovGlobals

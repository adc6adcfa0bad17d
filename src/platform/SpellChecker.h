#pragma once

#include <QString>
#include <QStringList>

// The spelling of the user's words, from the dictionary of the user's language (English when
// there is none for it), loaded at the first question. Where no dictionary or no spelling library
// is there, available() is false: every word passes and nothing is suggested.
namespace SpellChecker {

bool available();
// True for a word the dictionary knows, and for every word when no dictionary is available.
bool check(const QString &word);
// The dictionary's suggestions for a misspelt word, best first; empty when it has none.
QStringList suggest(const QString &word);
// The dictionary in use, by its file name without extension ("en_US"); empty when none.
QString dictionaryName();

// The dictionary files "<name>.aff" and "<name>.dic" to use for a language ("de_DE"), searched in
// the folders in order: the language itself, then any of its regions, then English. Empty when
// there is none.
QString findDictionary(const QStringList &folders, const QString &language);

// Where dictionaries are looked for and for which language; tests point these elsewhere. Drops
// the loaded dictionary, so the next question loads afresh.
void setSearch(const QStringList &folders, const QString &language);

} // namespace SpellChecker

#pragma once

#include <QString>
#include <QStringList>

// The spelling of the user's words in every installed language: the dictionary of the user's
// language (English when there is none for it) and every other installed one, loaded at the first
// question. A word any of them knows passes; the suggestions come from all of them. Where no
// dictionary or no spelling library is there, available() is false: every word passes and nothing
// is suggested.
namespace SpellChecker {

bool available();
// True for a word the dictionary knows, and for every word when no dictionary is available.
bool check(const QString &word);
// The dictionaries' suggestions for a misspelt word, best first, the first few of each language
// before the rest; empty when they have none.
QStringList suggest(const QString &word);
// The dictionary of the user's language, by its file name without extension ("en_US"); empty when
// none.
QString dictionaryName();
// Every dictionary in use, that one first.
QStringList dictionaryNames();

// The dictionary files "<name>.aff" and "<name>.dic" to use for a language ("de_DE"), searched in
// the folders in order: the language itself, then any of its regions, then English. Empty when
// there is none.
QString findDictionary(const QStringList &folders, const QString &language);
// That dictionary first, then every other one in the folders, in name order: each language once
// (a dictionary that is a link to another one, or a name an earlier folder holds, is left out).
QStringList findDictionaries(const QStringList &folders, const QString &language);

// Where dictionaries are looked for and for which language; tests point these elsewhere. Drops
// the loaded dictionary, so the next question loads afresh.
void setSearch(const QStringList &folders, const QString &language);

} // namespace SpellChecker

/*
 * Checks words and collects suggestions with Hunspell, across all dictionaries that load. The
 * functions that ask about words or names go through loaded(), which searches and loads at the
 * first call and afterwards returns the same shared State. Each word is converted to a
 * dictionary's own encoding before Hunspell sees it, and suggestions are converted back.
 * setSearch() empties the State, so the next question loads again.
 */
#include "platform/SpellChecker.h"

#include "platform/PlatformLog.h"

#include <hunspell.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <vector>

namespace SpellChecker {

namespace {

// Longer words than Hunspell looks at are let through rather than reported.
constexpr qsizetype kLongestWord = 90;

struct HunspellFree
{
    void operator()(Hunhandle *handle) const { Hunspell_destroy(handle); }
};

// One loaded dictionary and the converters of its encoding.
struct Dictionary
{
    std::unique_ptr<Hunhandle, HunspellFree> handle;
    QString name;
    QStringEncoder encoder;
    QStringDecoder decoder;

    // The word in the dictionary's encoding; empty when it cannot spell it out.
    QByteArray encode(const QString &word)
    {
        // The encoder keeps its error state between calls, so it is reset after a failure;
        // otherwise one word it cannot spell would affect the following ones.
        const QByteArray bytes = encoder.encode(word);
        if (encoder.hasError()) {
            encoder.resetState();
            return {};
        }
        return bytes;
    }
};

struct State
{
    bool loaded = false;
    // The user's language first, then the other installed languages.
    std::vector<Dictionary> dictionaries;
    // Once set, folders and language replace the system defaults, even when they are empty.
    bool searchSet = false;
    QStringList folders;
    QString language;
};

State &state()
{
    static State s;
    return s;
}

QStringList defaultFolders()
{
    // The user's own dictionaries first, then the system's.
    QStringList folders = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("hunspell"), QStandardPaths::LocateDirectory);
    const QString system = QStringLiteral("/usr/share/hunspell");
    // The data locations often include this folder already; adding it twice would only search it
    // again.
    if (!folders.contains(system))
        folders << system;
    return folders;
}

// Hunspell names its encodings "ISO8859-1"; the converters want "ISO-8859-1".
QString converterName(QString encoding)
{
    if (encoding.startsWith(QLatin1String("ISO8859"), Qt::CaseInsensitive))
        encoding.insert(3, QLatin1Char('-'));
    return encoding;
}

bool load(const QString &base, Dictionary &into)
{
    const QByteArray affix = QFile::encodeName(base + QStringLiteral(".aff"));
    const QByteArray words = QFile::encodeName(base + QStringLiteral(".dic"));
    into.handle.reset(Hunspell_create(affix.constData(), words.constData()));
    if (!into.handle)
        return false;
    const QByteArray encoding =
        converterName(QString::fromLatin1(Hunspell_get_dic_encoding(into.handle.get()))).toLatin1();
    into.encoder = QStringEncoder(encoding.constData());
    into.decoder = QStringDecoder(encoding.constData());
    // Without both converters no word could be passed in or read back, so the handle is freed and
    // the caller leaves this dictionary out.
    if (!into.encoder.isValid() || !into.decoder.isValid()) {
        qCWarning(lcPlatform) << "Spelling dictionary" << base << "uses the unknown encoding" << encoding;
        into.handle.reset();
        return false;
    }
    into.name = QFileInfo(base).fileName();
    return true;
}

State &loaded()
{
    State &s = state();
    if (s.loaded)
        return s;
    // Set before the work is done: dictionaryNames() in the log line below calls loaded() again
    // and would recurse without end otherwise. It also means that a search that found nothing is
    // not repeated for each word.
    s.loaded = true;
    const QStringList folders = s.searchSet ? s.folders : defaultFolders();
    const QString language = s.searchSet ? s.language : QLocale::system().name();
    const QStringList bases = findDictionaries(folders, language);
    if (bases.isEmpty()) {
        qCInfo(lcPlatform) << "No spelling dictionary found; text areas are not spell-checked.";
        return s;
    }
    for (const QString &base : bases) {
        Dictionary dictionary;
        // A dictionary that fails to load is skipped and the others still serve.
        if (load(base, dictionary))
            s.dictionaries.push_back(std::move(dictionary));
    }
    qCInfo(lcPlatform) << "Spelling dictionaries:" << dictionaryNames();
    return s;
}

} // namespace

bool available()
{
    return !loaded().dictionaries.empty();
}

bool check(const QString &word)
{
    State &s = loaded();
    // The length is counted in UTF-16 units, before any conversion.
    if (s.dictionaries.empty() || word.isEmpty() || word.size() > kLongestWord)
        return true;
    // Known in any of the languages, or spelt in none of their alphabets, it passes.
    bool spelt = false;
    for (Dictionary &d : s.dictionaries) {
        const QByteArray bytes = d.encode(word);
        if (bytes.isEmpty())
            continue;
        spelt = true;
        if (Hunspell_spell(d.handle.get(), bytes.constData()) != 0)
            return true;
    }
    // False only when at least one dictionary could encode the word and none of those knew it. A
    // Cyrillic word with only an ISO-8859-1 dictionary loaded therefore passes.
    return !spelt;
}

QStringList suggest(const QString &word)
{
    State &s = loaded();
    QStringList result;
    if (s.dictionaries.empty() || word.isEmpty() || word.size() > kLongestWord)
        return result;
    // Each language's suggestions, best first; taken in turns, so the first few of every language
    // head the list (the user's language before the others).
    std::vector<QStringList> each;
    for (Dictionary &d : s.dictionaries) {
        QStringList own;
        const QByteArray bytes = d.encode(word);
        char **list = nullptr;
        // A word this dictionary cannot encode gives a count of 0 and leaves list null, so nothing
        // is read or freed.
        const int count = bytes.isEmpty() ? 0 : Hunspell_suggest(d.handle.get(), &list, bytes.constData());
        for (int i = 0; i < count; ++i) {
            const QString suggestion = d.decoder.decode(QByteArrayView(list[i]));
            // A suggestion that does not decode is left out; the reset keeps its error from
            // spoiling the next one.
            if (!d.decoder.hasError())
                own << suggestion;
            d.decoder.resetState();
        }
        // Hunspell allocated the list, so Hunspell must free it, after the strings have been
        // copied into QStrings.
        if (list)
            Hunspell_free_list(d.handle.get(), &list, count);
        each.push_back(own);
    }
    // Takes one suggestion per language in each round. Lists {a, b, c} and {x, a} give a, x, b, c:
    // the second a is a duplicate, and the round at rank 3 finds nothing and ends the loop.
    for (qsizetype rank = 0;; ++rank) {
        bool more = false;
        for (const QStringList &own : each) {
            if (rank >= own.size())
                continue;
            more = true;
            if (!result.contains(own.at(rank)))
                result << own.at(rank);
        }
        if (!more)
            break;
    }
    return result;
}

QString dictionaryName()
{
    const State &s = loaded();
    // The front is the first dictionary that loaded, so when the preferred one failed this names
    // the next.
    return s.dictionaries.empty() ? QString() : s.dictionaries.front().name;
}

QStringList dictionaryNames()
{
    QStringList names;
    for (const Dictionary &d : loaded().dictionaries)
        names << d.name;
    return names;
}

void setSearch(const QStringList &folders, const QString &language)
{
    State &s = state();
    // Destroys the Hunspell handles through HunspellFree. Nothing is loaded here; clearing the
    // flag leaves that to the next loaded().
    s.dictionaries.clear();
    s.loaded = false;
    s.searchSet = true;
    s.folders = folders;
    s.language = language;
}

} // namespace SpellChecker

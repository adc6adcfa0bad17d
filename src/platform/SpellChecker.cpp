/*
 * Finds Hunspell dictionaries on disk by file name alone, without opening them. findDictionary()
 * picks the best match for one language through firstOf(); findDictionaries() puts that match
 * first and then adds the others, dropping repeats. Paths are passed around without an extension,
 * and one counts only when both its .aff and .dic exist.
 */
#include "platform/SpellChecker.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace SpellChecker {

namespace {

bool hasBoth(const QString &base)
{
    return QFileInfo::exists(base + QStringLiteral(".aff")) &&
           QFileInfo::exists(base + QStringLiteral(".dic"));
}

// The first dictionary in the folders whose name is `name`, or starts with `prefix` + "_".
QString firstOf(const QStringList &folders, const QString &name, const QString &prefix)
{
    // Folder order outweighs closeness of name: for "de_DE", a de_AT in the first folder wins over
    // a de_DE in the second.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!name.isEmpty() && hasBoth(dir.filePath(name)))
            return dir.filePath(name);
        if (prefix.isEmpty())
            continue;
        const QStringList affixes =
            dir.entryList({prefix + QStringLiteral("_*.aff")}, QDir::Files, QDir::Name);
        for (const QString &affix : affixes) {
            const QString base = dir.filePath(QFileInfo(affix).completeBaseName());
            if (hasBoth(base))
                return base;
        }
    }
    return {};
}

} // namespace

QString findDictionary(const QStringList &folders, const QString &language)
{
    const QString language2 = language.section(QLatin1Char('_'), 0, 0);
    if (!language.isEmpty()) {
        if (QString found = firstOf(folders, language, language2); !found.isEmpty())
            return found;
        // The bare "de" comes after de_DE and its regions have been tried in all folders; the
        // empty prefix switches off the region search.
        if (QString found = firstOf(folders, language2, QString()); !found.isEmpty())
            return found;
    }
    if (QString found = firstOf(folders, QStringLiteral("en_US"), QStringLiteral("en")); !found.isEmpty())
        return found;
    return firstOf(folders, QStringLiteral("en"), QString());
}

QStringList findDictionaries(const QStringList &folders, const QString &language)
{
    QStringList found;
    QSet<QString> names;
    QSet<QString> files;
    const auto take = [&](QString base) {
        // A link stands for the dictionary it names (de_BE for de_DE): that one is taken.
        const QFileInfo words(base + QStringLiteral(".dic"));
        // Resolves links, so two names for one word list compare equal. chopped(4) below removes
        // ".dic": a de_BE.dic linked to de_DE.dic is taken as de_DE, and the real de_DE met later
        // is dropped.
        const QString file = words.canonicalFilePath();
        if (words.isSymLink() && hasBoth(file.chopped(4)))
            base = file.chopped(4);
        const QString name = QFileInfo(base).fileName();
        if (names.contains(name) || files.contains(file))
            return;
        names.insert(name);
        files.insert(file);
        found << base;
    };
    // Taken before the scan so that it heads the list; the scan meets it again and take() skips it
    // by name.
    if (const QString first = findDictionary(folders, language); !first.isEmpty())
        take(first);
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &affix : dir.entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name)) {
            const QString base = dir.filePath(QFileInfo(affix).completeBaseName());
            if (hasBoth(base))
                take(base);
        }
    }
    return found;
}

} // namespace SpellChecker

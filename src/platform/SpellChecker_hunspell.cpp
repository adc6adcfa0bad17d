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

namespace SpellChecker {

namespace {

// Longer words than Hunspell looks at are let through rather than reported.
constexpr qsizetype kLongestWord = 90;

struct HunspellFree
{
    void operator()(Hunhandle *handle) const { Hunspell_destroy(handle); }
};

struct State
{
    bool loaded = false;
    std::unique_ptr<Hunhandle, HunspellFree> handle;
    QString name;
    QStringEncoder encoder;
    QStringDecoder decoder;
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

State &loaded()
{
    State &s = state();
    if (s.loaded)
        return s;
    s.loaded = true;
    const QStringList folders = s.searchSet ? s.folders : defaultFolders();
    const QString language = s.searchSet ? s.language : QLocale::system().name();
    const QString base = findDictionary(folders, language);
    if (base.isEmpty()) {
        qCInfo(lcPlatform) << "No spelling dictionary found; text areas are not spell-checked.";
        return s;
    }
    const QByteArray affix = QFile::encodeName(base + QStringLiteral(".aff"));
    const QByteArray words = QFile::encodeName(base + QStringLiteral(".dic"));
    s.handle.reset(Hunspell_create(affix.constData(), words.constData()));
    if (!s.handle)
        return s;
    const QByteArray encoding =
        converterName(QString::fromLatin1(Hunspell_get_dic_encoding(s.handle.get()))).toLatin1();
    s.encoder = QStringEncoder(encoding.constData());
    s.decoder = QStringDecoder(encoding.constData());
    if (!s.encoder.isValid() || !s.decoder.isValid()) {
        qCWarning(lcPlatform) << "Spelling dictionary" << base << "uses the unknown encoding" << encoding;
        s.handle.reset();
        return s;
    }
    s.name = QFileInfo(base).fileName();
    qCInfo(lcPlatform) << "Spelling dictionary:" << base;
    return s;
}

} // namespace

bool available()
{
    return loaded().handle != nullptr;
}

bool check(const QString &word)
{
    State &s = loaded();
    if (!s.handle || word.isEmpty() || word.size() > kLongestWord)
        return true;
    const QByteArray bytes = s.encoder.encode(word);
    if (s.encoder.hasError()) {
        s.encoder.resetState();
        return true; // a word the dictionary cannot even spell out is none of its business
    }
    return Hunspell_spell(s.handle.get(), bytes.constData()) != 0;
}

QStringList suggest(const QString &word)
{
    State &s = loaded();
    QStringList result;
    if (!s.handle || word.isEmpty() || word.size() > kLongestWord)
        return result;
    const QByteArray bytes = s.encoder.encode(word);
    if (s.encoder.hasError()) {
        s.encoder.resetState();
        return result;
    }
    char **list = nullptr;
    const int count = Hunspell_suggest(s.handle.get(), &list, bytes.constData());
    for (int i = 0; i < count; ++i) {
        const QString suggestion = s.decoder.decode(QByteArrayView(list[i]));
        if (!s.decoder.hasError())
            result << suggestion;
        s.decoder.resetState();
    }
    if (list)
        Hunspell_free_list(s.handle.get(), &list, count);
    return result;
}

QString dictionaryName()
{
    return loaded().name;
}

void setSearch(const QStringList &folders, const QString &language)
{
    State &s = state();
    s.handle.reset();
    s.name.clear();
    s.loaded = false;
    s.searchSet = true;
    s.folders = folders;
    s.language = language;
}

} // namespace SpellChecker

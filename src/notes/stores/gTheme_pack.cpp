// Packing a theme for sending, and storing one that arrived with a note.
#include "common/LogCategories.h"
#include "common/gText.h"
#include "notes/stores/gTheme.h"

#include "common/Exceptions.h"
#include "common/gSND.h"
#include "common/gXml.h"
#include "notes/stores/cTheme.h"
#include "notes/stores/cThemes.h"
#include "shell/gApp.h"

#include <QHash>

#include <algorithm>
#include <string>
#include <vector>

namespace gTheme {

namespace {

QString localisedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// The characters that frame and split packed records never go into a field.
QString encodeLines(const QByteArray &plain)
{
    const QByteArray base64 = plain.toBase64();
    QByteArray lines;
    lines.reserve(base64.size() + base64.size() / 76 + 1);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            lines += '\n';
        lines += base64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

// Decodes a received packed text. Line breaks of any kind are skipped; any other character
// outside the Base64 alphabet makes the whole text unusable.
bool decodeLines(const QString &packed, QByteArray &plain)
{
    QByteArray base64 = packed.toLatin1();
    if (QString::fromLatin1(base64) != packed)
        return false; // characters outside Latin-1 are not Base64 either
    base64.replace("\r", "").replace("\n", "");
    const auto result = QByteArray::fromBase64Encoding(base64, QByteArray::Base64Encoding |
                                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    plain = result.decoded;
    return true;
}

// A received sound name is kept only when it names a sound this computer offers.
QString safeSound(const QString &received)
{
    if (received.isEmpty() || received == QLatin1String("Built-in") ||
        received == gApp::gAppLocalizeGet(QStringLiteral("Not in use")))
        return received;
    // A name the sound player finds among the system sounds; anything else could name a path.
    if (gSND::gSNDResolve(received).kind == gSND::Sound::Kind::File)
        return received;
    return QStringLiteral("Built-in");
}

} // namespace

const QStringList &packedAttributeNames()
{
    return cTheme::packedAttributeNames();
}

QString ThemePack(const QString &themeName)
{
    const std::shared_ptr<cThemes> store = Themes();
    if (!store)
        return {};
    ThemeElement theme = store->GetTheme(themeName);
    if (!theme)
        theme = store->GetTheme(localisedDefault());
    if (!theme)
        return {};
    // Every note sent packs its theme: the packed text is kept per theme and made again only when
    // one of the theme's packed texts differs from the texts it was made from.
    struct Packed
    {
        std::vector<std::string> texts;
        QString packed;
    };
    static QHash<QString, Packed> kept;
    constexpr qsizetype kKept = 64;
    static const std::vector<QByteArray> keys = [] {
        std::vector<QByteArray> names;
        for (const QString &attribute : packedAttributeNames())
            names.push_back(attribute.toUtf8());
        return names;
    }();
    const pugi::xml_node node = theme.node();
    std::vector<const char *> texts(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        texts[i] = node.attribute(keys[i].constData()).value();
    const QString name = QString::fromUtf8(node.attribute("name").value());
    if (const auto known = kept.constFind(name);
        known != kept.cend() &&
        std::equal(texts.begin(), texts.end(), known->texts.begin(), known->texts.end(),
                   [](const char *now, const std::string &then) { return then == now; }))
        return known->packed;

    QString plain = QStringLiteral("3500");
    for (const char *text : texts)
        plain += QChar(4) + gText::gTextWithoutSeparators(QString::fromUtf8(text));
    const QString packed = encodeLines(plain.toUtf8());
    if (kept.size() >= kKept)
        kept.clear();
    kept.insert(name, Packed{std::vector<std::string>(texts.begin(), texts.end()), packed});
    return packed;
}

void ThemeUnpack(const QString &name, const QString &packed)
{
    const std::shared_ptr<cThemes> store = Themes();
    if (!store)
        return;
    if (packed.size() > kMaxPackedChars) {
        gApp::gAppLogInfo(
            lcNotes(),
            QStringLiteral("ThemeUnpack: a sent theme of %1 characters was not stored.").arg(packed.size()));
        return;
    }
    if (ThemePack(name) == packed)
        return;

    QByteArray plain;
    if (!decodeLines(packed, plain))
        return; // not Base64: dropped like a text of a too old version
    const QStringList fields = QString::fromUtf8(plain).split(QChar(4));
    if (fields.first().compare(QLatin1String("3095"), Qt::CaseInsensitive) < 0)
        return;

    const QStringList &attributes = packedAttributeNames();
    ThemeElement existing = store->ThemeNameNotInUse(name) ? ThemeElement() : store->GetTheme(name);

    // The values to store. A path from another computer is never taken: the theme keeps its own.
    QStringList values;
    for (int i = 0; i < attributes.size(); ++i) {
        const QString &attribute = attributes.at(i);
        QString value = i + 1 < fields.size() ? fields.at(i + 1) : QString();
        if (attribute == QLatin1String("stickypicturepath"))
            value = existing ? existing.attribute(attribute) : QString();
        else if (attribute == QLatin1String("stickysound"))
            value = safeSound(value);
        value.truncate(kMaxPeerFieldChars);
        // A note of a sent theme is never wider, nor its text larger, than a person would make it.
        bool number = false;
        const int size = value.trimmed().toInt(&number);
        if (number && attribute == QLatin1String("stickydefwidth"))
            value = QString::number(std::clamp(size, 1, kMaxPeerDefWidth));
        else if (number && attribute == QLatin1String("bodyfontsize"))
            value = QString::number(std::clamp(size, 6, kMaxPeerFontSize));
        values << value;
    }
    if (existing) {
        bool same = true;
        for (int i = 0; i < attributes.size() && same; ++i)
            same = existing.attribute(attributes.at(i)) == gXml::gXmlStripInvalid(values.at(i));
        if (same)
            return;
    }

    if (!existing) {
        const QStringList names = store->themeNamesInOrder();
        const auto fromPeers = std::count_if(names.cbegin(), names.cend(), [](const QString &kept) {
            return kept.contains(QLatin1Char('.'));
        });
        // Said once, again after a theme from another computer was stored in between.
        static bool capTold = false;
        if (fromPeers >= kMaxPeerThemes) {
            if (!capTold)
                gApp::gAppLogInfo(lcNotes(),
                                  QStringLiteral("ThemeUnpack: %1 themes from other computers are kept "
                                                 "already; \"%2\" and other new ones are not stored.")
                                      .arg(fromPeers)
                                      .arg(name));
            capTold = true;
            return;
        }
        capTold = false;
    }
    ThemeElement theme = existing ? existing : store->CreateTheme(name, false);
    if (!theme)
        throw NilObjectException(QStringLiteral("The themes store gave no theme element"));
    for (int i = 0; i < attributes.size(); ++i)
        theme.setAttribute(attributes.at(i), values.at(i));
    if (const StoreResult saved = store->Save(); !saved.ok())
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("ThemeUnpack: ") + saved.technicalLine());
    // Taken in from a received note, with no window to tell: a failure is logged.
    if (const StoreResult loaded = ThemeInit(); !loaded.ok())
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("ThemeUnpack: ") + loaded.technicalLine());
}

} // namespace gTheme

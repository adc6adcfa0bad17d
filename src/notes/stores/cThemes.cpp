// The themes store: theme elements of the themes document.
#include "notes/stores/cThemes.h"
#include "common/LogCategories.h"
#include "notes/stores/cTheme.h"

#include "common/BundleResources.h"
#include "common/FileIO.h"
#include "common/gPreferences.h"
#include "common/gWindow.h"
#include "common/gXml.h"
#include "shell/gApp.h"

#include <algorithm>
#include <sstream>

#include <QLocale>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Used when a set name has no resource or its text does not parse. The empty themes element is
// what lets Load bind xthemes, without which the other methods return early.
constexpr const char *kEmptyDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><themes/></root>";

// Create and CreateDefaultTheme both take the name from here, so a theme that Create renamed is
// recognised there and not added twice.
QString localisedDefault()
{
    return gApp::gAppLocalizeGet(QStringLiteral("Default"));
}

// The pointer is into keep, so it holds only while keep lives and is not changed; a pointer into a
// temporary would dangle at once.
const char *u8(const QString &text, QByteArray &keep)
{
    keep = text.toUtf8();
    return keep.constData();
}

// The file starts with the declaration the empty document shows; the reader drops it, so it is
// put back before every write.
void ensureDeclaration(pugi::xml_document &document)
{
    // XML allows the declaration only at the very start, so looking at the first child is enough
    // and a missing one is prepended.
    if (document.first_child().type() == pugi::node_declaration)
        return;
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

// Parses bytes into a new document; on failure gives false and, when no failure is noted yet,
// notes this one with the tag for the caller to show.
bool parseInto(pugi::xml_document &document, const QByteArray &bytes, const QString &tag, StoreResult &result)
{
    try {
        gXml::gXmlLoadBytes(document, bytes);
        return true;
    } catch (const gXml::XmlFailure &failure) {
        gApp::gAppLogInfo(lcNotes(), tag + QStringLiteral(": ") + failure.Message());
        // The first failure wins: Load can come here with the unreadable file already noted, and
        // that report must not be replaced.
        if (result.ok())
            result =
                StoreResult::failed(StoreResult::Status::Unreadable, failure, tag, cThemes::themesFilePath());
        document.reset();
        return false;
    }
}

void parseEmpty(pugi::xml_document &document)
{
    gXml::gXmlLoadBytes(document, QByteArray(kEmptyDocument));
}

} // namespace

// ---- ThemeElement ----

ThemeElement::ThemeElement(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : m_document(std::move(document)), m_node(node)
{}

QString ThemeElement::attribute(const QString &name) const
{
    if (!m_node)
        return {};
    QByteArray key;
    return QString::fromUtf8(m_node.attribute(u8(name, key)).value());
}

// Changes the document in memory only; the file follows when the store next saves that document.
void ThemeElement::setAttribute(const QString &name, const QString &value)
{
    if (!m_node)
        return;
    QByteArray key;
    const char *k = u8(name, key);
    pugi::xml_attribute attr = m_node.attribute(k);
    if (!attr)
        attr = m_node.append_attribute(k);
    attr.set_value(gXml::gXmlStripInvalid(value).toUtf8().constData());
}

// ---- cThemes ----

cThemes::cThemes() : xml(std::make_shared<pugi::xml_document>()) {}

QString cThemes::themesFilePath()
{
    return gPreferences::gPrefDataFolder() + QStringLiteral("/QuilletThemes");
}

// Letter case does not matter: "CANDY" gives "defaultthemescandy.txt". An unknown name gives an
// empty text, and Create then starts without themes.
QString cThemes::setResourceName(const QString &setName)
{
    static const char *const sets[] = {"Aqua", "Bevel", "Border", "Candy", "Color"};
    for (const char *set : sets) {
        if (setName.compare(QLatin1String(set), Qt::CaseInsensitive) == 0)
            return QStringLiteral("defaultthemes") + QString::fromLatin1(set).toLower() +
                   QStringLiteral(".txt");
    }
    return {};
}

// Replaces xml and saves it, but leaves xroot and xthemes to Load, which has to bind them to the
// new document before a theme is looked up.
StoreResult cThemes::Create(const QString &setName)
{
    StoreResult result;
    const QString resource = setResourceName(setName);
    const QByteArray setBytes = resource.isEmpty() ? QByteArray() : BundleResources::bytes(resource);
    if (!setBytes.isEmpty()) {
        // The set names its default theme "Default"; the user sees it under the localised word.
        QString text = QString::fromUtf8(setBytes);
        // The word goes into raw XML before parsing, so it is escaped; one with an ampersand would
        // otherwise make the set unreadable.
        text.replace(QStringLiteral("Default"), localisedDefault().toHtmlEscaped());
        xml = std::make_shared<pugi::xml_document>();
        if (!parseInto(*xml, text.toUtf8(), QStringLiteral("cTheme/C"), result))
            parseEmpty(*xml);
    } else {
        xml = std::make_shared<pugi::xml_document>();
        parseEmpty(*xml);
    }
    // Save runs in either case; its failure is reported only when nothing failed before it, so the
    // earlier cause is not hidden.
    if (const StoreResult saved = Save(); result.ok() && !saved.ok())
        result = saved;
    return result;
}

StoreResult cThemes::Save()
{
    const QString path = themesFilePath();
    // Load clears m_writable when an unreadable file could not be copied aside, and this test is
    // what then keeps that file from being overwritten.
    if (m_retired || !m_writable) {
        m_lastSave = StoreResult::of(StoreResult::Status::Skipped, path, QStringLiteral("cTheme/S"));
        return m_lastSave;
    }
    gPreferences::gPrefCheckFolder();
    ensureDeclaration(*xml);
    const QString error = FileIO::writeFileAtomically(path, gXml::gXmlToBytes(*xml, false));
    if (error.isEmpty()) {
        m_lastSave = StoreResult::of(StoreResult::Status::Ok, path, QStringLiteral("cTheme/S"));
        return m_lastSave;
    }
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("cTheme/S: ") + error);
    m_lastSave =
        StoreResult::notWritten(error, QStringLiteral("cTheme/S"), path)
            .withDone("The themes file on disk was left as it was; your themes are kept until Quillet "
                      "quits, and the next save tries again.");
    return m_lastSave;
}

// Gives the first element in document order whose name matches, letter case ignored. A second
// theme of the same name stays out of reach of lookups by name until the first is deleted.
pugi::xml_node cThemes::firstMatch(const QString &name) const
{
    if (!xthemes)
        return {};
    for (pugi::xml_node child = xthemes.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (QString::fromUtf8(child.attribute("name").value()).compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

StoreResult cThemes::DeleteTheme(const QString &name, bool save)
{
    if (!xthemes)
        return {};
    if (pugi::xml_node found = firstMatch(name))
        xthemes.remove_child(found);
    return save ? Save() : StoreResult();
}

// The result is empty for an unknown attribute and also for the body font, whose start value is
// null: appendTheme puts the screen font there.
QString cThemes::newThemeValue(const QString &attribute)
{
    for (const cTheme::Start &start : cTheme::startValues()) {
        if (attribute == QLatin1String(start.attribute))
            return start.newValue ? QString::fromLatin1(start.newValue) : QString();
    }
    return {};
}

// xthemes must not be null, which both callers check. Neither the uniqueness nor the form of the
// name is looked at here.
ThemeElement cThemes::appendTheme(const QString &name, bool asDefault)
{
    pugi::xml_node node = xthemes.append_child("theme");
    ThemeElement element(xml, node);
    element.setAttribute(QStringLiteral("name"), name);
    const QString screenFont = gWindow::gPrefScreenFont();
    // The body font of both is the screen font.
    for (const cTheme::Start &start : cTheme::startValues()) {
        // For stickycolor a new theme gets "255,0,0" and the default one "0,128,255"; stickytype
        // has no default value of its own, so both get "Aqua"; for bodyfont both values are null
        // and the screen font is written.
        const char *value = asDefault && start.defaultValue ? start.defaultValue : start.newValue;
        element.setAttribute(QString::fromLatin1(start.attribute),
                             value ? QString::fromLatin1(value) : screenFont);
    }
    return element;
}

// A name in use is not refused: ask ThemeNameNotInUse first, with the name put through cleanName
// as it will be stored. The result of Save is not returned but stays in m_lastSave.
ThemeElement cThemes::CreateTheme(const QString &name, bool save)
{
    if (!xthemes)
        return {};
    ThemeElement element = appendTheme(cleanName(name), false);
    if (save)
        Save();
    return element;
}

QString cThemes::cleanName(const QString &name)
{
    return gXml::gXmlStripInvalid(gXml::gXmlCleanup(name));
}

ThemeElement cThemes::GetTheme(const QString &name) const
{
    pugi::xml_node found = firstMatch(name);
    // The element shares ownership of the document, so its node stays valid when Load puts another
    // document in xml. Changes made through it afterwards go to the old document and are not
    // saved.
    return found ? ThemeElement(xml, found) : ThemeElement();
}

QStringList cThemes::themeNamesInOrder() const
{
    QStringList names;
    if (!xthemes)
        return names;
    for (pugi::xml_node child = xthemes.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            names << QString::fromUtf8(child.attribute("name").value());
    }
    return names;
}

QString cThemes::GetThemeNames() const
{
    QStringList names = themeNamesInOrder();
    // Names that differ only in case are ordered by character code, so their order does not depend
    // on the document: "aqua", "Bevel", "Aqua" become "Aqua", "aqua", "Bevel".
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int byCase = a.compare(b, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    return names.join(QChar(4));
}

bool cThemes::ThemeNameNotInUse(const QString &name) const
{
    return !firstMatch(name);
}

bool cThemes::Exists(const QString &name) const
{
    return bool(firstMatch(name));
}

StoreResult cThemes::CreateDefaultTheme()
{
    if (!xthemes)
        return {};
    const QString name = localisedDefault();
    // A theme already under that name, even one the user changed, is left alone and nothing is
    // written.
    if (!ThemeNameNotInUse(name))
        return {};
    appendTheme(name, true);
    return Save();
}

QString cThemes::GetThemeAsString(const QString &name) const
{
    pugi::xml_node found = firstMatch(name);
    if (!found)
        return {};
    std::ostringstream out;
    found.print(out, "", pugi::format_raw);
    return QString::fromUtf8(out.str().c_str());
}

StoreResult cThemes::Load(const QString &setName)
{
    StoreResult result;
    gPreferences::gPrefCheckFolder();
    const QString path = themesFilePath();
    FileIO::removeStaleSaveFiles(path, QStringLiteral("cTheme/L"));
    bool fromFile = true;
    if (!QFileInfo::exists(path)) {
        result = Create(setName);
        // When the new file could not be written (Save said so), the set serves from memory.
        fromFile = QFileInfo::exists(path);
    }

    if (fromFile) {
        xml = std::make_shared<pugi::xml_document>();
        try {
            gXml::gXmlLoadFile(*xml, path);
        } catch (const gXml::XmlFailure &failure) {
            // Keep the user's file aside instead of letting the next save overwrite it, then go on
            // as at a first start.
            const QString aside = path + QStringLiteral(".unreadable-") +
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // An empty text means the copy was made, otherwise it holds the reason; everything
            // below turns on that.
            const QString kept = FileIO::keepUnreadableCopy(path, aside);
            const bool movedAside = kept.isEmpty();
            if (!movedAside)
                gApp::gAppLogInfo(lcNotes(), QStringLiteral("cTheme/L: no copy at ") + aside +
                                                 QStringLiteral(": ") + kept);
            result = StoreResult::failed(StoreResult::Status::Unreadable, failure, QStringLiteral("cTheme/L"),
                                         path);
            if (movedAside)
                result = result.withDone("A copy of it was kept as ^0, and Quillet started a new themes file "
                                         "with the built-in themes.",
                                         aside);
            else
                result = result.withDone(
                    "No copy of it could be kept, so it was left as it is; the built-in themes serve until "
                    "Quillet quits, and nothing is written over the file.");
            // Without a whole copy aside the file stays untouched: this run works on the set in
            // memory. With one, the set replaces the file.
            m_writable = movedAside;
            // m_writable is set before this call because Create saves: with no copy aside that
            // save is skipped. What Create returns is dropped, as result already reports the
            // unreadable file.
            Create(setName);
            if (movedAside && QFileInfo::exists(path)) {
                xml = std::make_shared<pugi::xml_document>();
                if (!parseInto(*xml, FileIO::readFileBounded(path).data, QStringLiteral("cTheme/L"), result))
                    parseEmpty(*xml);
            }
        }
    }

    xroot = xml->document_element();
    // Node handles belong to one document, so both are found anew once xml is settled. Starting
    // from null means a document without a themes element leaves no handle to an old one, and the
    // other methods return early.
    xthemes = pugi::xml_node();
    if (xroot) {
        for (pugi::xml_node child = xroot.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element &&
                QString::fromUtf8(child.name()).compare(QLatin1String("themes"), Qt::CaseInsensitive) == 0)
                xthemes = child;
        }
    }
    return result;
}

/*
 * Moves a note's fields between the object and the attributes of its XML element, Note. Load fills
 * the fields from the element and Save writes them back; both do nothing while no element is
 * attached. The two must agree on attribute names and on matching gXml converters, so a new stored
 * field needs a line in each. Load may also put the default theme or category in place of an
 * unknown one, which reaches the element only with the next Save.
 */
#include "notes/cNote.h"

#include "common/cPreferences.h"
#include "common/gPreferences.h"
#include "common/gXml.h"
#include "notes/CategoriesGlobals.h"
#include "notes/cThemes.h"
#include "notes/gTheme.h"
#include "notes/zOrovGlobals.h"

#include <QByteArray>

namespace {

// A missing attribute reads as an empty string, because pugixml answers a null attribute with "",
// so callers need no check of their own.
QString attributeText(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// Sets an attribute, keeping its place when the element has it already and appending it otherwise,
// so a new element gets the attributes in the order of writing.
void setAttribute(pugi::xml_node &node, const char *name, const QString &value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

// Free texts lose the characters that XML cannot hold, so a stray code never makes the notes file
// unreadable.
void setTextAttribute(pugi::xml_node &node, const char *name, const QString &value)
{
    setAttribute(node, name, gXml::gXmlCleanup(value));
}

QString lineFeedsOnly(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // Pairs go first: replacing single carriage returns before them would turn "a\r\nb" into
    // "a\n\nb", with an extra empty line.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace

cNote::cNote() = default;

QString cNote::cleanMessage(const QString &message)
{
    QString result;
    result.reserve(message.size());
    for (const QChar c : message) {
        const ushort code = c.unicode();
        // Codes 9 to 13 stay, including 11 and 12, which XML text could not hold; the message may
        // keep them because Save stores it as Base64.
        if (code <= 8 || (code >= 14 && code <= 31))
            continue;
        result.append(c);
    }
    return result;
}

void cNote::Save()
{
    if (!Note)
        return;
    // Held until the function returns, so every attribute below is written under it.
    NoteLock::Hold updating(zOrovGlobals::zOrovUpdating());

    // The field itself is cleaned, so the object and its element hold the same message after a
    // save.
    Message = cleanMessage(Message);

    setTextAttribute(Note, "id", ID);
    setTextAttribute(Note, "from", From);
    // Base64 keeps line breaks intact, which an XML parser would otherwise turn into spaces inside
    // an attribute. "Hi" is stored as "SGk=". The result is plain ASCII, so it needs no XML
    // cleanup.
    setAttribute(Note, "message", QString::fromLatin1(Message.toUtf8().toBase64()));
    setTextAttribute(Note, "datecreated", DateCreated);
    setTextAttribute(Note, "datemodified", DateModified);
    setAttribute(Note, "priority", gXml::gXmlFromInteger(Priority));
    setTextAttribute(Note, "category", Category);
    setTextAttribute(Note, "origin", Origin);
    setTextAttribute(Note, "type", Type);
    setTextAttribute(Note, "coordinates", Coordinates);
    setAttribute(Note, "onserver", gXml::gXmlFromBoolean(OnServer));
    setAttribute(Note, "isnew", gXml::gXmlFromBoolean(IsNew));
    setTextAttribute(Note, "theme", Theme);
    setTextAttribute(Note, "files", Files);
    setAttribute(Note, "manual", gXml::gXmlFromBoolean(Manual));
    // With Manual off, manual attributes already in the element are neither updated nor removed;
    // Load ignores them as long as the flag is false.
    if (Manual) {
        setTextAttribute(Note, "manualfont", ManualFont);
        setAttribute(Note, "manualfontsize", gXml::gXmlFromInteger(ManualFontSize));
        setAttribute(Note, "manualfontbold", gXml::gXmlFromBoolean(ManualFontBold));
        setAttribute(Note, "manualfontitalic", gXml::gXmlFromBoolean(ManualFontItalic));
        setAttribute(Note, "manualfontcolor", gXml::gXmlFromColor(ManualFontColor));
    }
    setAttribute(Note, "collapsed", gXml::gXmlFromBoolean(Collapsed));
    setAttribute(Note, "alarmactive", gXml::gXmlFromBoolean(AlarmActive));
    setAttribute(Note, "alarmsendapptofront", gXml::gXmlFromBoolean(AlarmSendAppToFront));
    // An invalid date is stored as this fixed all-zero text, so the attribute is always present
    // and never empty for that reason.
    setAttribute(Note, "alarmdate", AlarmDate.isValid() ? gXml::gXmlFromDate(AlarmDate)
                                                        : QStringLiteral("0000-00-00 00:00:00"));
    setTextAttribute(Note, "alarmcategory", AlarmCategory);
    setTextAttribute(Note, "alarmtheme", AlarmTheme);
    setTextAttribute(Note, "alarmsound", AlarmSound);
    setAttribute(Note, "alarmanimation", gXml::gXmlFromInteger(AlarmAnimation));
    setAttribute(Note, "locked", gXml::gXmlFromBoolean(Locked));
}

void cNote::Load()
{
    if (!Note)
        return;

    ID = attributeText(Note, "id");
    From = attributeText(Note, "from");
    // Undoes the steps of Save in reverse order. Line endings can only be unified after decoding,
    // since the encoded text does not show them. A missing attribute gives an empty message.
    Message = lineFeedsOnly(QString::fromUtf8(QByteArray::fromBase64(Note.attribute("message").value())));
    DateCreated = attributeText(Note, "datecreated");
    DateModified = attributeText(Note, "datemodified");
    Priority = gXml::gXmlToInteger(attributeText(Note, "priority"));
    Category = attributeText(Note, "category");
    Origin = attributeText(Note, "origin");
    Type = attributeText(Note, "type");
    Coordinates = attributeText(Note, "coordinates");
    OnServer = gXml::gXmlToBoolean(attributeText(Note, "onserver"));
    IsNew = gXml::gXmlToBoolean(attributeText(Note, "isnew"));
    Theme = attributeText(Note, "theme");
    Files = attributeText(Note, "files");
    Manual = gXml::gXmlToBoolean(attributeText(Note, "manual"));
    // When the flag is false the manual fields keep whatever the object held before, so they mean
    // something only while Manual is true.
    if (Manual) {
        ManualFont = attributeText(Note, "manualfont");
        ManualFontSize = gXml::gXmlToInteger(attributeText(Note, "manualfontsize"));
        ManualFontBold = gXml::gXmlToBoolean(attributeText(Note, "manualfontbold"));
        ManualFontItalic = gXml::gXmlToBoolean(attributeText(Note, "manualfontitalic"));
        ManualFontColor = gXml::gXmlToColor(attributeText(Note, "manualfontcolor"));
    }
    Collapsed = gXml::gXmlToBoolean(attributeText(Note, "collapsed"));
    AlarmActive = gXml::gXmlToBoolean(attributeText(Note, "alarmactive"));
    AlarmSendAppToFront = gXml::gXmlToBoolean(attributeText(Note, "alarmsendapptofront"));
    AlarmDate = gXml::gXmlToDate(attributeText(Note, "alarmdate"));
    AlarmCategory = attributeText(Note, "alarmcategory");
    AlarmTheme = attributeText(Note, "alarmtheme");
    AlarmSound = attributeText(Note, "alarmsound");
    AlarmAnimation = gXml::gXmlToInteger(attributeText(Note, "alarmanimation"));
    Locked = gXml::gXmlToBoolean(attributeText(Note, "locked"));

    // Without a themes store (not loaded yet) there is nothing to compare with.
    const std::shared_ptr<cThemes> themes = gTheme::Themes();
    // Needs Theme to be read already. The local shared pointer keeps the store alive during the
    // lookup, and an empty theme name is checked like any other.
    if (themes && !themes->Exists(Theme))
        Theme = gPreferences::gPref().DefaultTheme;
    if (!CategoriesGlobals::CategoriesExists(Category))
        Category = gPreferences::gPref().DefaultCategory;
}

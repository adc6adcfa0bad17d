/*
 * Converts one note element between layouts, in memory. Load copies the attributes of the element
 * in Note into the fields, and Save hands those fields to a cNote, which writes them back into the
 * same element. Load has to come first, since Save would otherwise write the defaults over the
 * note. The caller asks IsCurrent before either, and the file changes only when cNotes240 saves
 * the whole document.
 */
#include "upgrade/cNote240.h"

#include "common/gText.h"
#include "common/gXml.h"
#include "notes/stores/cNote.h"

#include <cstring>

namespace {

QString attribute(const pugi::xml_node &note, const char *name)
{
    // pugixml gives an empty string for an absent attribute, so absent and empty read the same
    // here.
    return gXml::fromPugi(note.attribute(name).value());
}

} // namespace

cNote240::cNote240() = default;

bool cNote240::IsCurrent(const pugi::xml_node &note)
{
    // Tests presence, not value: locked="False" still counts. A note with only one of the two
    // flags is converted.
    return note.attribute("alarmsendapptofront") && note.attribute("locked");
}

void cNote240::Load()
{
    if (!Note)
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Dom, 1, QStringLiteral("The note has no element."));
    // An absent attribute replaces the default too: without an id, ID no longer holds
    // "0000000000111".
    ID = attribute(Note, "id");
    From = attribute(Note, "from");
    // Line breaks arrive as CR or CRLF from files the older versions wrote; inside the program they are LF.
    Message = gText::gTextLineFeeds(attribute(Note, "message"));
    DateCreated = attribute(Note, "datecreated");
    DateModified = attribute(Note, "datemodified");
    Priority = gXml::gXmlToInteger(attribute(Note, "priority"));
    Category = attribute(Note, "category");
    Origin = attribute(Note, "origin");
    Type = attribute(Note, "type");
    Coordinates = attribute(Note, "coordinates");
    OnServer = gXml::gXmlToBoolean(attribute(Note, "onserver"));
    IsNew = gXml::gXmlToBoolean(attribute(Note, "isnew"));
    Theme = attribute(Note, "theme");
    Files = attribute(Note, "files");
    Manual = gXml::gXmlToBoolean(attribute(Note, "manual"));
    // Without the manual flag the font fields keep what they had, in a fresh record size 0 and
    // black, and Save passes those on.
    if (Manual) {
        ManualFont = attribute(Note, "manualfont");
        ManualFontSize = gXml::gXmlToInteger(attribute(Note, "manualfontsize"));
        ManualFontBold = gXml::gXmlToBoolean(attribute(Note, "manualfontbold"));
        ManualFontItalic = gXml::gXmlToBoolean(attribute(Note, "manualfontitalic"));
        ManualFontColor = gXml::gXmlToColor(attribute(Note, "manualfontcolor"));
    }
    Collapsed = gXml::gXmlToBoolean(attribute(Note, "collapsed"));
    AlarmActive = gXml::gXmlToBoolean(attribute(Note, "alarmactive"));
    // The zero date, by far the most common, skips the conversion through the local time zone.
    const char *alarmDate = Note.attribute("alarmdate").value();
    static const QDateTime zero = gXml::gXmlToDate(QString());
    // Tested on the raw bytes: "0000-00-00" matches on its first four characters, "2009-05-01"
    // goes on to the conversion.
    AlarmDate = alarmDate[0] == '\0' || std::strncmp(alarmDate, "0000", 4) == 0
                    ? zero
                    : gXml::gXmlToDate(gXml::fromPugi(alarmDate));
    AlarmCategory = attribute(Note, "alarmcategory");
    AlarmTheme = attribute(Note, "alarmtheme");
    AlarmSound = attribute(Note, "alarmsound");
    AlarmAnimation = gXml::gXmlToInteger(attribute(Note, "alarmanimation"));
}

void cNote240::Save()
{
    if (!Note)
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Dom, 1, QStringLiteral("The note has no element."));
    // Cleaned before the copy below, so the element receives the cleaned text.
    Message = gXml::gXmlCleanup(Message);
    // Written as the current version writes a note; the two flags it adds keep what the element has.
    cNote record;
    record.ID = ID;
    record.From = From;
    record.Message = Message;
    record.DateCreated = DateCreated;
    record.DateModified = DateModified;
    record.Priority = Priority;
    record.Category = Category;
    record.Origin = Origin;
    record.Type = Type;
    record.Coordinates = Coordinates;
    record.OnServer = OnServer;
    record.IsNew = IsNew;
    record.Theme = Theme;
    record.Files = Files;
    record.Manual = Manual;
    record.ManualFont = ManualFont;
    record.ManualFontSize = ManualFontSize;
    record.ManualFontBold = ManualFontBold;
    record.ManualFontItalic = ManualFontItalic;
    record.ManualFontColor = ManualFontColor;
    record.Collapsed = Collapsed;
    record.AlarmActive = AlarmActive;
    record.AlarmDate = AlarmDate;
    record.AlarmCategory = AlarmCategory;
    record.AlarmTheme = AlarmTheme;
    record.AlarmSound = AlarmSound;
    record.AlarmAnimation = AlarmAnimation;
    // Changes the element in place; loading it again here would take the encoded message for plain
    // text.
    record.WriteStoredForm(Note, cNote::StoredForm::Converted);
}

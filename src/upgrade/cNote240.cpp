#include "upgrade/cNote240.h"

#include "common/gXml.h"

namespace {

QString attribute(const pugi::xml_node &note, const char *name)
{
    return gXml::fromPugi(note.attribute(name).value());
}

void setAttribute(pugi::xml_node note, const char *name, const QString &value)
{
    gXml::gXmlSetAttribute(note, QString::fromLatin1(name), value);
}

// Line breaks arrive as CR or CRLF from files the older versions wrote; inside the program they are LF.
QString normaliseLineBreaks(QString text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

cNote240::cNote240()
    : AlarmDate(QDateTime::currentDateTime())
{
}

bool cNote240::IsCurrent(const pugi::xml_node &note)
{
    return note.attribute("alarmsendapptofront") && note.attribute("locked");
}

void cNote240::Load()
{
    if (!Note)
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Dom, 1, QStringLiteral("The note has no element."));
    ID = attribute(Note, "id");
    From = attribute(Note, "from");
    Message = normaliseLineBreaks(attribute(Note, "message"));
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
    if (Manual) {
        ManualFont = attribute(Note, "manualfont");
        ManualFontSize = gXml::gXmlToInteger(attribute(Note, "manualfontsize"));
        ManualFontBold = gXml::gXmlToBoolean(attribute(Note, "manualfontbold"));
        ManualFontItalic = gXml::gXmlToBoolean(attribute(Note, "manualfontitalic"));
        ManualFontColor = gXml::gXmlToColor(attribute(Note, "manualfontcolor"));
    }
    Collapsed = gXml::gXmlToBoolean(attribute(Note, "collapsed"));
    AlarmActive = gXml::gXmlToBoolean(attribute(Note, "alarmactive"));
    AlarmDate = gXml::gXmlToDate(attribute(Note, "alarmdate"));
    AlarmCategory = attribute(Note, "alarmcategory");
    AlarmTheme = attribute(Note, "alarmtheme");
    AlarmSound = attribute(Note, "alarmsound");
    AlarmAnimation = gXml::gXmlToInteger(attribute(Note, "alarmanimation"));
}

void cNote240::Save()
{
    if (!Note)
        throw gXml::XmlFailure(gXml::XmlFailure::Kind::Dom, 1, QStringLiteral("The note has no element."));
    Message = gXml::gXmlCleanup(Message);
    setAttribute(Note, "id", ID);
    setAttribute(Note, "from", From);
    setAttribute(Note, "message", QString::fromLatin1(Message.toUtf8().toBase64()));
    setAttribute(Note, "datecreated", DateCreated);
    setAttribute(Note, "datemodified", DateModified);
    setAttribute(Note, "priority", gXml::gXmlFromInteger(Priority));
    setAttribute(Note, "category", Category);
    setAttribute(Note, "origin", Origin);
    setAttribute(Note, "type", Type);
    setAttribute(Note, "coordinates", Coordinates);
    setAttribute(Note, "onserver", gXml::gXmlFromBoolean(OnServer));
    setAttribute(Note, "isnew", gXml::gXmlFromBoolean(IsNew));
    setAttribute(Note, "theme", Theme);
    setAttribute(Note, "files", Files);
    setAttribute(Note, "manual", gXml::gXmlFromBoolean(Manual));
    if (Manual) {
        setAttribute(Note, "manualfont", ManualFont);
        setAttribute(Note, "manualfontsize", gXml::gXmlFromInteger(ManualFontSize));
        setAttribute(Note, "manualfontbold", gXml::gXmlFromBoolean(ManualFontBold));
        setAttribute(Note, "manualfontitalic", gXml::gXmlFromBoolean(ManualFontItalic));
        setAttribute(Note, "manualfontcolor", gXml::gXmlFromColor(ManualFontColor));
    }
    setAttribute(Note, "collapsed", gXml::gXmlFromBoolean(Collapsed));
    setAttribute(Note, "alarmactive", gXml::gXmlFromBoolean(AlarmActive));
    // The two flags of the current layout, where its writer puts them, read back as before (absent
    // is false); they also mark the note as converted. Flags already there are kept.
    if (!Note.attribute("alarmsendapptofront")) {
        pugi::xml_attribute flag =
            Note.insert_attribute_after("alarmsendapptofront", Note.attribute("alarmactive"));
        if (!flag || !flag.set_value("False"))
            throw gXml::XmlFailure(gXml::XmlFailure::Kind::Dom, 1,
                                   QStringLiteral("The attribute \"alarmsendapptofront\" could not be set."));
    }
    setAttribute(Note, "alarmdate", gXml::gXmlFromDate(AlarmDate));
    setAttribute(Note, "alarmcategory", AlarmCategory);
    setAttribute(Note, "alarmtheme", AlarmTheme);
    setAttribute(Note, "alarmsound", AlarmSound);
    setAttribute(Note, "alarmanimation", gXml::gXmlFromInteger(AlarmAnimation));
    if (!Note.attribute("locked"))
        setAttribute(Note, "locked", gXml::gXmlFromBoolean(false));
}

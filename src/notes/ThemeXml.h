#pragma once

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

// The XML chores of the themes store in one place: reading and writing a themes document, the
// text clean-ups, and the XML alerts with their context tags.
namespace ThemeXml {

// Parses text into document, keeping (or adding) the declaration node.
pugi::xml_parse_result parse(pugi::xml_document &document, const QByteArray &text);
// The document as it is written to the file: declaration, then the elements, no whitespace.
// Every value first loses the characters an XML file cannot hold.
QByteArray serialize(pugi::xml_document &document);

// Drops the characters XML 1.0 cannot hold (codes 0-8, 11, 12, 14-31).
QString cleanForXml(const QString &text);
// What a theme name keeps: codes 0-8 and 14-31 go, and what XML cannot hold.
QString gXmlCleanupName(const QString &text);
// The text escaped for use inside an attribute value.
QString escapeForXml(const QString &text);
// The font name new themes take as their body font.
QString screenFont();

void alertParseFailure(const pugi::xml_parse_result &result, const QString &tag);
void alertWriteFailure(const QString &error, const QString &tag);
// An unreadable themes file: says why and, when it was moved aside, where it now is.
void alertUnreadable(const pugi::xml_parse_result &result, const QString &readError, const QString &asidePath,
                     const QString &tag);

} // namespace ThemeXml

#pragma once

#include "common/Exceptions.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <pugixml.hpp>

// The value texts of every XML file of the program, the clean-up of control characters, the three
// XML alerts, and the one way documents are read from and written to disk. Every store converts
// through these functions, so a value written by one part of the program reads back the same in
// any other.
namespace gXml {

// ---- value texts ----

// "True" / "False".
QString gXmlFromBoolean(bool value);
// True exactly when the whole text is "1", "Y" or "True", letter case ignored; nothing is trimmed.
bool gXmlToBoolean(const QString &text);
// "Y" / "N" (read back through gXmlToBoolean).
QString gBoolean2YN(bool value);

// Plain decimal digits with a leading "-" for negative numbers.
QString gXmlFromInteger(qint32 value);
// The number the text begins with (leading blanks skipped, an optional sign, digits, an optional
// fraction; no exponent), fraction dropped and saturated to the 32-bit range; 0 when the text does
// not begin with a number.
qint32 gXmlToInteger(const QString &text);

// Shortest plain decimal form that reads back to the same value (no exponent).
QString gXmlFromDouble(double value);
// The number the text begins with, as for gXmlToInteger but keeping the fraction.
double gXmlToDouble(const QString &text);

// "r,g,b" in decimal, no blanks.
QString gXmlFromColor(const QColor &value);
// Fields 1 to 3 of the text split at ","; a missing or unusable field is 0, components are clamped
// to 0..255; the empty text is black.
QColor gXmlToColor(const QString &text);

// ---- dates ----

// The stored date text is "yyyy-MM-dd HH:mm:ss" on the local wall clock. The zero date stands for a
// date that is not set; it is written for a date at or before 1 January 1904 00:00:00 (the date
// origin, TotalSeconds 0) and for an invalid one. Every part of the program that writes, reads or
// compares date texts goes through these.
inline constexpr QLatin1String kZeroDate("0000-00-00 00:00:00");

// The text of a date; with clock Qt::UTC the text of its UTC clock (the servers' moments).
QString gXmlFromDate(const QDateTime &value, Qt::TimeSpec clock = Qt::LocalTime);
// Reads the text by character positions (year 1-4, month 6-7, day 9-10, hour 12-13, minute
// 15-16, second 18-19; the separators are not looked at, a missing field reads 0). A year below
// 1904, or fields that name no valid date and time, give the zero date (the date origin). The
// moment is the one TotalSeconds::localMoment makes of the date and time: a time that the clock
// skips moves forward by the gap, a time it shows twice is its first occurrence.
QDateTime gXmlToDate(const QString &text);
// The same on the wall clock of a zone (the local one when the zone is invalid).
QDateTime gXmlToDate(const QString &text, const QTimeZone &zone);
// A moment from outside (a peer's alarm, a server's time): exactly the stored layout, digits and
// separators; with clock Qt::UTC read on the UTC clock. Invalid for the zero date, a year below
// 1904 and any other text.
QDateTime gXmlToMoment(const QString &text, Qt::TimeSpec clock = Qt::LocalTime);

// A file or folder is kept as its absolute path; the empty text means none.
QString gXmlFromFolderItem(const QString &absolutePath);
// The cleaned absolute path the text names, whether or not it exists; empty (no item) for the
// empty text and for a relative text.
QString gXmlToFolderItem(const QString &text);

// ---- clean-up ----

// Removes the characters with codes 0 to 8 and 14 to 31; tab, line feed, vertical tab, form feed
// and carriage return stay. Free texts that the user typed pass this before they are written.
QString gXmlCleanup(const QString &text);
// Removes every character that XML 1.0 cannot hold (codes 0-8, 11, 12, 14-31). The document writer
// applies it to every text and attribute, so a written file always reads back.
QString gXmlStripInvalid(const QString &text);

// ---- failures and alerts ----

// A failure of the XML layer. Document: a text that is not well-formed XML or a document that could
// not be written; Dom: a node operation that failed; Reader: a file that could not be read.
class XmlFailure : public RuntimeException
{
public:
    enum class Kind
    {
        Document,
        Dom,
        Reader
    };
    XmlFailure(Kind kind, int errorNumber, const QString &message);
    QString className() const override;
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The three alerts: "XmlException Error <number> <where>" (or XmlDomException / XmlReaderException)
// with the failure's message below it and one "OK" button, shown through gAlert.
void gXmlException(const XmlFailure &failure, const QString &where);
void gXmlDomException(const XmlFailure &failure, const QString &where);
void gXmlReaderException(const XmlFailure &failure, const QString &where);
// Shows the alert that matches the failure's kind.
void gXmlAlert(const XmlFailure &failure, const QString &where);

// ---- documents (pugixml) ----

// UTF-8 conversion between pugixml's texts and QString.
inline QString fromPugi(const char *text)
{
    return QString::fromUtf8(text);
}
inline QByteArray toPugi(const QString &text)
{
    return text.toUtf8();
}

// Largest file gXmlLoadFile reads (data files are small; a bigger one is not ours).
inline constexpr qint64 kMaxDocumentBytes = 64 * 1024 * 1024;

// Reads and parses a file. Throws XmlFailure: Reader when the file is missing, unreadable or too
// large; Document (number = pugixml's status) when it is not well-formed.
void gXmlLoadFile(pugi::xml_document &doc, const QString &path, qint64 maxBytes = kMaxDocumentBytes);
// Parses a text. Throws XmlFailure of kind Document when it is not well-formed or empty.
void gXmlLoadText(pugi::xml_document &doc, const QString &text);
void gXmlLoadBytes(pugi::xml_document &doc, const QByteArray &bytes);

// The document as UTF-8 bytes with an XML declaration, every text and attribute passed through
// gXmlStripInvalid first (the document itself is not changed).
QByteArray gXmlToBytes(const pugi::xml_document &doc, bool indent = true);
// Writes the document atomically (temporary file, then rename). Throws XmlFailure of kind Document
// with the system's reason when the file could not be written; the old file then stays whole.
void gXmlSaveFile(const pugi::xml_document &doc, const QString &path);

// Appends a child element; throws XmlFailure of kind Dom when it could not be made.
pugi::xml_node gXmlAppendElement(pugi::xml_node parent, const QString &name);
// Appends a child element holding one text node with the value.
pugi::xml_node gXmlAppendTextElement(pugi::xml_node parent, const QString &name, const QString &value);
// Sets (or adds) an attribute; throws XmlFailure of kind Dom when it could not be set.
void gXmlSetAttribute(pugi::xml_node node, const QString &name, const QString &value);
// The value of an attribute, empty when absent.
QString gXmlAttribute(pugi::xml_node node, const QString &name);

} // namespace gXml

/*
 * Converts booleans, numbers, colours, dates and paths to and from their stored texts, and loads,
 * edits and saves pugixml documents. Number reading goes through leadingNumber, which the integer,
 * colour and date readers build on, so text without a number yields 0 rather than an error.
 * Loading from a file or a text ends in gXmlLoadBytes; saving runs through gXmlToBytes, which
 * cleans a copy of the tree. Document and node failures are thrown as XmlFailure, whose kind picks
 * the alert in gXmlAlert. The functions keep no state between calls.
 */
#include "common/gXml.h"

#include "common/FileIO.h"
#include "common/TotalSeconds.h"
#include "common/gAlert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

namespace gXml {

namespace {

// The leading number of a text: blanks skipped, optional sign, digits, optional "." and fraction.
// No exponent and no grouping; the C locale's decimal point.
double leadingNumber(const QString &text)
{
    // Reading stops at the first character that does not fit: "  -12.5kg" gives -12.5, "1,234"
    // gives 1 and "1e5" gives 1.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
        ++i;
    qsizetype digits = i - digitsStart;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        const qsizetype fractionStart = ++i;
        while (i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
            ++i;
        digits += i - fractionStart;
    }
    // A lone sign or point has no digit on either side and counts as no number, while ".5" has one
    // fraction digit and is read.
    if (digits == 0)
        return 0.0;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.mid(start, i - start), &ok);
    return ok ? value : 0.0;
}

// Converting a double outside the qint32 range is undefined in C++, so the limits are tested
// before the cast: 3000000000 becomes 2147483647, and -2.9 becomes -2.
qint32 saturate(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(truncated);
}

QString removeCodes(const QString &text, bool keepVerticalTabAndFormFeed)
{
    const auto control = [keepVerticalTabAndFormFeed](QChar c) {
        const char16_t code = c.unicode();
        return code < 32 && code != 9 && code != 10 && code != 13 &&
               !(keepVerticalTabAndFormFeed && (code == 11 || code == 12));
    };
    // Most texts hold no such code: they stay shared instead of being copied character by character.
    const auto first = std::find_if(text.cbegin(), text.cend(), control);
    if (first == text.cend())
        return text;
    QString result;
    result.reserve(text.size());
    result.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        if (!control(*it))
            result.append(*it);
    }
    return result;
}

void showAlert(const QString &prefix, const XmlFailure &failure, const QString &where)
{
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    request.message = prefix + QString::number(failure.ErrorNumber()) + QLatin1Char(' ') + where;
    request.explanation = failure.Message();
    request.buttons = {QStringLiteral("OK")};
    gAlert::show(request);
}

// Collects the serialised document into bytes.
class ByteWriter final : public pugi::xml_writer
{
public:
    void write(const void *data, size_t size) override
    {
        bytes.append(static_cast<const char *>(data), qsizetype(size));
    }
    QByteArray bytes;
};

// The node is a handle, so the changes land in the document it belongs to; gXmlToBytes therefore
// passes a copy. The function calls itself for each child, one level of recursion per level of
// nesting.
void stripTree(pugi::xml_node node)
{
    for (pugi::xml_attribute attribute : node.attributes()) {
        const QString value = fromPugi(attribute.value());
        const QString clean = gXmlStripInvalid(value);
        // Cleaning only removes characters, so an equal length means an unchanged value and the
        // write can be skipped.
        if (clean.size() != value.size())
            attribute.set_value(toPugi(clean).constData());
    }
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_comment) {
        const QString value = fromPugi(node.value());
        const QString clean = gXmlStripInvalid(value);
        if (clean.size() != value.size())
            node.set_value(toPugi(clean).constData());
    }
    for (pugi::xml_node child : node.children())
        stripTree(child);
}

// The six numbers of a date text, read by character positions.
struct DateFields
{
    // Kept apart from the date so that callers can test for 1904 even when the month or day makes
    // the date invalid.
    int year = 0;
    QDate date;
    QTime time;
};

DateFields dateFieldsOf(const QString &text)
{
    // Positions count from 1. In "2024-03-05 07:08:09" field(6, 2) takes mid(5, 2), "03", and
    // gives 3. A text that ends early yields empty pieces and so 0: "2024-03-05" gets the time
    // 00:00:00, but "2024" gets month 0 and with it an invalid date.
    const auto field = [&text](int position, int length) {
        return gXmlToInteger(text.mid(position - 1, length));
    };
    DateFields fields;
    fields.year = field(1, 4);
    fields.date = QDate(fields.year, field(6, 2), field(9, 2));
    fields.time = QTime(field(12, 2), field(15, 2), field(18, 2));
    return fields;
}

} // namespace

// ---- value texts ----

QString gXmlFromBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool gXmlToBoolean(const QString &text)
{
    return text == QLatin1String("1") || text.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0 ||
           text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString gBoolean2YN(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

QString gXmlFromInteger(qint32 value)
{
    return QString::number(value);
}

qint32 gXmlToInteger(const QString &text)
{
    return saturate(leadingNumber(text));
}

QString gXmlFromDouble(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The 'f' format matters because leadingNumber stops at an exponent: "1e-07" would read back
    // as 1.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

double gXmlToDouble(const QString &text)
{
    return leadingNumber(text);
}

QString gXmlFromColor(const QColor &value)
{
    const QColor rgb = value.isValid() ? value.toRgb() : QColor(Qt::black);
    return QString::number(rgb.red()) + QLatin1Char(',') + QString::number(rgb.green()) + QLatin1Char(',') +
           QString::number(rgb.blue());
}

QColor gXmlToColor(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char(','));
    // Starts as black, so missing fields stay 0: "300,-5" gives 255, 0, 0.
    int components[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < fields.size(); ++i)
        components[i] = std::clamp(gXmlToInteger(fields.at(i)), 0, 255);
    return QColor(components[0], components[1], components[2]);
}

QString gXmlFromDate(const QDateTime &value, Qt::TimeSpec clock)
{
    if (!value.isValid() || TotalSeconds::fromDateTime(value) <= 0)
        return kZeroDate;
    const QDateTime shown = clock == Qt::UTC ? value.toUTC() : value.toLocalTime();
    return shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime gXmlToDate(const QString &text)
{
    return gXmlToDate(text, QTimeZone());
}

QDateTime gXmlToDate(const QString &text, const QTimeZone &zone)
{
    const DateFields fields = dateFieldsOf(text);
    const QDateTime result =
        fields.year < 1904 ? QDateTime() : TotalSeconds::localMoment(fields.date, fields.time, zone);
    if (result.isValid())
        return result;
    // Together with gXmlFromDate this closes the circle: the zero date has year 0, reads as the
    // origin, and the origin is written as the zero date again. With a valid zone the fallback is
    // midnight of 1 January 1904 on that zone's clock.
    return zone.isValid() ? TotalSeconds::localMoment(QDate(1904, 1, 1), QTime(0, 0), zone)
                          : TotalSeconds::origin();
}

QDateTime gXmlToMoment(const QString &text, Qt::TimeSpec clock)
{
    if (text.size() != kZeroDate.size())
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar layout = kZeroDate.at(i);
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // kZeroDate serves as the pattern: where it has a 0 an ASCII digit must stand, elsewhere
        // the very same character. "2024-03-05T07:08:09" fails at the T.
        if (layout == QLatin1Char('0') ? !digit : c != layout)
            return {};
    }
    const DateFields fields = dateFieldsOf(text);
    // Well-placed digits can still name no date, as in 2023-02-30; here that gives an invalid
    // result instead of the origin that gXmlToDate falls back to.
    if (fields.year < 1904 || !fields.date.isValid() || !fields.time.isValid())
        return {};
    if (clock == Qt::UTC)
        return QDateTime(fields.date, fields.time, QTimeZone::utc());
    return TotalSeconds::localMoment(fields.date, fields.time);
}

QString gXmlFromFolderItem(const QString &absolutePath)
{
    if (absolutePath.isEmpty())
        return {};
    // Resolves "." and ".." by text alone, without looking at the disk: "/a/b/../c" becomes
    // "/a/c".
    return QDir::cleanPath(absolutePath);
}

QString gXmlToFolderItem(const QString &text)
{
    if (text.isEmpty() || !QDir::isAbsolutePath(text))
        return {};
    return QDir::cleanPath(text);
}

// ---- clean-up ----

QString gXmlCleanup(const QString &text)
{
    return removeCodes(text, true);
}

QString gXmlStripInvalid(const QString &text)
{
    return removeCodes(text, false);
}

// ---- failures and alerts ----

XmlFailure::XmlFailure(Kind kind, int errorNumber, const QString &message)
    : RuntimeException(message, errorNumber), m_kind(kind)
{}

QString XmlFailure::className() const
{
    switch (m_kind) {
    case Kind::Dom: return QStringLiteral("XmlDomException");
    case Kind::Reader: return QStringLiteral("XmlReaderException");
    case Kind::Document: break;
    }
    return QStringLiteral("XmlException");
}

void gXmlException(const XmlFailure &failure, const QString &where)
{
    showAlert(QStringLiteral("XmlException Error "), failure, where);
}

void gXmlDomException(const XmlFailure &failure, const QString &where)
{
    showAlert(QStringLiteral("XmlDomException Error "), failure, where);
}

void gXmlReaderException(const XmlFailure &failure, const QString &where)
{
    showAlert(QStringLiteral("XmlReaderException Error "), failure, where);
}

void gXmlAlert(const XmlFailure &failure, const QString &where)
{
    switch (failure.kind()) {
    case XmlFailure::Kind::Dom: gXmlDomException(failure, where); return;
    case XmlFailure::Kind::Reader: gXmlReaderException(failure, where); return;
    case XmlFailure::Kind::Document: break;
    }
    gXmlException(failure, where);
}

// ---- documents ----

void gXmlLoadFile(pugi::xml_document &doc, const QString &path, qint64 maxBytes)
{
    // The Reader failures 1 to 3 are thrown before doc is touched; a parse failure comes later,
    // when its old content is already gone.
    const FileIO::ReadResult read = FileIO::readFileBounded(path, maxBytes);
    switch (read.status) {
    case FileIO::ReadStatus::Ok: break;
    case FileIO::ReadStatus::Missing:
        throw XmlFailure(XmlFailure::Kind::Reader, 1,
                         QStringLiteral("The file \"%1\" does not exist.").arg(path));
    case FileIO::ReadStatus::TooLarge: throw XmlFailure(XmlFailure::Kind::Reader, 2, read.error);
    case FileIO::ReadStatus::Unreadable: throw XmlFailure(XmlFailure::Kind::Reader, 3, read.error);
    }
    gXmlLoadBytes(doc, read.data);
}

void gXmlLoadText(pugi::xml_document &doc, const QString &text)
{
    gXmlLoadBytes(doc, text.toUtf8());
}

void gXmlLoadBytes(pugi::xml_document &doc, const QByteArray &bytes)
{
    // parse_ws_pcdata_single keeps blank text only where it is the sole child of its element. An
    // element holding just a blank keeps it, while the indentation that gXmlToBytes writes between
    // elements is dropped on reading.
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!result) {
        throw XmlFailure(XmlFailure::Kind::Document, int(result.status),
                         QString::fromUtf8(result.description()) +
                             QStringLiteral(" (at byte %1)").arg(qint64(result.offset)));
    }
    // Callers can count on a root element once this function returns.
    if (!doc.document_element())
        throw XmlFailure(XmlFailure::Kind::Document, int(pugi::status_no_document_element),
                         QStringLiteral("No document element found"));
}

QByteArray gXmlToBytes(const pugi::xml_document &doc, bool indent)
{
    pugi::xml_document copy;
    copy.reset(doc);
    stripTree(copy);
    ByteWriter writer;
    // The two-space indent takes effect only with format_indent; format_raw adds no line breaks or
    // indentation of its own.
    const unsigned flags = indent ? pugi::format_indent : pugi::format_raw;
    copy.save(writer, "  ", flags, pugi::encoding_utf8);
    return writer.bytes;
}

void gXmlSaveFile(const pugi::xml_document &doc, const QString &path)
{
    const QString error = FileIO::writeFileAtomically(path, gXmlToBytes(doc));
    if (!error.isEmpty())
        throw XmlFailure(XmlFailure::Kind::Document, 1, error);
}

pugi::xml_node gXmlAppendElement(pugi::xml_node parent, const QString &name)
{
    // pugixml answers a null or unsuitable parent with a null handle instead of throwing, so the
    // test below covers that case.
    pugi::xml_node node = parent.append_child(toPugi(name).constData());
    if (!node)
        throw XmlFailure(XmlFailure::Kind::Dom, 1,
                         QStringLiteral("The element \"%1\" could not be made.").arg(name));
    return node;
}

pugi::xml_node gXmlAppendTextElement(pugi::xml_node parent, const QString &name, const QString &value)
{
    pugi::xml_node node = gXmlAppendElement(parent, name);
    // An empty value still gets its text node. When this step throws, the element added above
    // stays under the parent.
    pugi::xml_node text = node.append_child(pugi::node_pcdata);
    if (!text || !text.set_value(toPugi(value).constData()))
        throw XmlFailure(XmlFailure::Kind::Dom, 2,
                         QStringLiteral("The text of \"%1\" could not be set.").arg(name));
    return node;
}

void gXmlSetAttribute(pugi::xml_node node, const QString &name, const QString &value)
{
    const QByteArray key = toPugi(name);
    // Looking for the name first keeps it from standing twice on one element, which XML forbids.
    // The search is case-sensitive, unlike the fallback in gXmlAttribute: setting "Name" beside
    // "name" adds a second attribute.
    pugi::xml_attribute attribute = node.attribute(key.constData());
    if (!attribute)
        attribute = node.append_attribute(key.constData());
    if (!attribute || !attribute.set_value(toPugi(value).constData()))
        throw XmlFailure(XmlFailure::Kind::Dom, 3,
                         QStringLiteral("The attribute \"%1\" could not be set.").arg(name));
}

QString gXmlAttribute(pugi::xml_node node, const QString &name)
{
    const QByteArray key = toPugi(name);
    if (const pugi::xml_attribute exact = node.attribute(key.constData()))
        return fromPugi(exact.value());
    // An exact match above wins wherever it stands; otherwise the first attribute in document
    // order whose name differs only in letter case is taken.
    for (const pugi::xml_attribute attribute : node.attributes()) {
        if (name.compare(fromPugi(attribute.name()), Qt::CaseInsensitive) == 0)
            return fromPugi(attribute.value());
    }
    return {};
}

} // namespace gXml

/*
 * Turns the bytes of a themes document into a pugixml tree and back, as UTF-8 both ways, and
 * reports failures in a warning alert. parse makes sure a declaration node leads the tree, and
 * serialize relies on that node for the declaration it writes. serialize also edits the tree it is
 * given, since cleanNode strips characters in place before the save.
 */
#include "notes/ThemeXml.h"

#include "app/gAlert.h"
#include "app/gApp.h"

#include <sstream>

namespace ThemeXml {

namespace {

bool xmlCannotHold(char16_t c)
{
    // Tab, line feed and carriage return are the only codes below 32 that XML 1.0 allows.
    return c < 32 && c != 9 && c != 10 && c != 13;
}

void cleanNode(pugi::xml_node node)
{
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        const QString value = QString::fromUtf8(attr.value());
        const QString clean = cleanForXml(value);
        if (clean != value)
            attr.set_value(clean.toUtf8().constData());
    }
    // Only text and CDATA nodes have their own value cleaned; element names and comments stay as
    // they are.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        const QString value = QString::fromUtf8(node.value());
        const QString clean = cleanForXml(value);
        if (clean != value)
            node.set_value(clean.toUtf8().constData());
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        cleanNode(child);
}

void xmlAlert(const QString &kind, int number, const QString &explanation, const QString &tag)
{
    gAlert::Request request;
    request.icon = gAlert::Icon::Warning;
    // The kind brings its own trailing space: number 5 and tag "Load" give "XmlException Error 5
    // Load".
    request.message = kind + QString::number(number) + QLatin1Char(' ') + tag;
    request.explanation = explanation;
    gAlert::show(request);
}

} // namespace

pugi::xml_parse_result parse(pugi::xml_document &document, const QByteArray &text)
{
    // Node handles into the document's former tree are invalid from here on, even when parsing
    // fails.
    document.reset();
    // parse_default alone discards the declaration, so the extra flag keeps the one in the text.
    pugi::xml_parse_result result =
        document.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_declaration,
                             pugi::encoding_utf8);
    if (result && document.first_child().type() != pugi::node_declaration) {
        pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
    }
    return result;
}

QByteArray serialize(pugi::xml_document &document)
{
    cleanNode(document);
    std::ostringstream out;
    // The flag stops pugixml from adding a declaration by itself, so a tree without the node is
    // written without one.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString cleanForXml(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (!xmlCannotHold(c.unicode()))
            clean += c;
    }
    return clean;
}

QString gXmlCleanupName(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13)
            continue;
        clean += c;
    }
    return clean;
}

QString escapeForXml(const QString &text)
{
    // The apostrophe is not escaped for XML's named form, so put the result between double quotes;
    // pugixml's set_value escapes by itself and needs the plain text.
    return text.toHtmlEscaped();
}

QString screenFont()
{
    return QStringLiteral("Lucida Grande");
}

void alertParseFailure(const pugi::xml_parse_result &result, const QString &tag)
{
    xmlAlert(QStringLiteral("XmlException Error "), int(result.status), QString::fromUtf8(result.description()), tag);
}

void alertWriteFailure(const QString &error, const QString &tag)
{
    xmlAlert(QStringLiteral("XmlException Error "), 0, error, tag);
}

void alertUnreadable(const pugi::xml_parse_result &result, const QString &readError, const QString &asidePath,
                     const QString &tag)
{
    // A read error takes precedence over the parse result, and the alert then shows number 0.
    QString explanation = readError.isEmpty() ? QString::fromUtf8(result.description()) : readError;
    if (!asidePath.isEmpty())
        explanation += QLatin1Char('\n') + gApp::gAppLocalizeGet(QStringLiteral("The file was kept as ^0."))
                                               .replace(QStringLiteral("^0"), asidePath);
    xmlAlert(QStringLiteral("XmlException Error "), readError.isEmpty() ? int(result.status) : 0, explanation, tag);
}

} // namespace ThemeXml

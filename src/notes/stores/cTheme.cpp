// One theme in typed fields, loaded from the themes store.
#include "notes/stores/cTheme.h"

#include "common/gXml.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

namespace {

using gXml::gXmlToBoolean;
using gXml::gXmlToColor;
using gXml::gXmlToInteger;

// A text field that holds a path: read as a folder item.
struct Path
{
    QString cTheme::*member;
};

// Every attribute of a theme, in the record's declared order: its name in the themes file, the field
// it fills, the values a new theme and the default theme start with, its place in a theme packed
// for another computer, and its place among the attributes a new theme is written with. Loading,
// packing and the starting values are all made from this one table, so an attribute is never
// known to one of them and missed by another.
struct Field
{
    const char *name;
    // The field, by its type.
    std::variant<QString cTheme::*, bool cTheme::*, int cTheme::*, QColor cTheme::*, Path> member;
    const char *newValue;     // a new theme's value; null: the screen font (the body font) or none
    const char *defaultValue; // the default theme's where it differs; null: as a new theme
    int packedAt;             // its place among a packed theme's values
    int writtenAt;            // its place among a new theme's attributes; -1: a new theme has none
};

const Field kFields[] = {
    {"stickytype", &cTheme::stickytype, "Aqua", nullptr, 0, 0},
    {"stickyresizable", &cTheme::stickyresizable, "True", nullptr, 6, 1},
    {"stickydefwidth", &cTheme::stickydefwidth, "160", nullptr, 11, 2},
    {"stickycolor", &cTheme::stickycolor, "255,0,0", "0,128,255", 1, 3},
    {"stickycolortop", &cTheme::stickycolortop, "255,0,0", "0,128,255", 9, 4},
    {"stickycolorbottom", &cTheme::stickycolorbottom, "255,0,0", "0,96,192", 10, 5},
    {"stickybrightness", &cTheme::stickybrightness, "0", "100", 19, 6},
    {"stickypuzzleeffect", &cTheme::stickypuzzleeffect, "False", nullptr, 5, 7},
    {"stickyscalewidth", &cTheme::stickyscalewidth, "False", nullptr, 7, 8},
    {"stickyscaleheight", &cTheme::stickyscaleheight, "False", nullptr, 8, 9},
    {"stickypicturepath", Path{&cTheme::stickypicturepath}, "", nullptr, 2, 10},
    {"stickyshadow", &cTheme::stickyshadow, "True", "False", 3, 11},
    {"stickytransparancy", &cTheme::stickytransparancy, "-40", nullptr, 4, 12},
    {"stickyplaysound", &cTheme::stickyplaysound, "False", nullptr, 15, 13},
    {"stickysound", &cTheme::stickysound, "Built-in", nullptr, 16, 14},
    {"stickytornedges", &cTheme::stickytornedges, "False", nullptr, 12, 15},
    {"stickyborder", &cTheme::stickyborder, "True", nullptr, 13, 16},
    {"stickybordercolor", &cTheme::stickybordercolor, "255,0,0", nullptr, 14, 17},
    {"stickylighteffect", &cTheme::stickylighteffect, "True", nullptr, 17, 18},
    {"bodyfont", &cTheme::bodyfont, nullptr, nullptr, 20, 20},
    {"bodyfontsize", &cTheme::bodyfontsize, "9", "11", 21, 21},
    {"bodyfontbold", &cTheme::bodyfontbold, "False", nullptr, 22, 22},
    {"bodyfontitalic", &cTheme::bodyfontitalic, "False", nullptr, 23, 23},
    {"bodyfontcolor", &cTheme::bodyfontcolor, "255,255,255", nullptr, 24, 24},
    {"headershow", &cTheme::headershow, "True", nullptr, 25, 25},
    {"headerrecipientshow", &cTheme::headerrecipientshow, "True", nullptr, 27, 27},
    {"headerrecipientcolor", &cTheme::headerrecipientcolor, "0,0,0", nullptr, 28, 28},
    {"headerdatecreatedshow", &cTheme::headerdatecreatedshow, "True", nullptr, 29, 29},
    {"headerdatecreatedcolor", &cTheme::headerdatecreatedcolor, "195,195,195", nullptr, 30, 30},
    {"headerdatemodifiedshow", &cTheme::headerdatemodifiedshow, "True", nullptr, 31, 31},
    {"headerdatemodifiedcolor", &cTheme::headerdatemodifiedcolor, "195,195,195", nullptr, 32, 32},
    {"headericonshow", &cTheme::headericonshow, "True", nullptr, 26, 26},
    {"headeralarmshow", &cTheme::headeralarmshow, nullptr, nullptr, 33, -1},
    {"headerseparatorshow", &cTheme::headerseparatorshow, nullptr, nullptr, 34, -1},
    {"headerseparatortype", &cTheme::headerseparatortype, nullptr, nullptr, 35, -1},
    {"stickylighteffecttype", &cTheme::stickylighteffecttype, "0", "1", 18, 19},
};
constexpr int kPacked = 36;
constexpr int kWritten = 33;

// One field from its text. Sizes are brought into range once, here, so no drawing or layout
// overflows on them.
void applyField(cTheme &theme, const Field &field, const QString &text)
{
    if (const auto *member = std::get_if<QString cTheme::*>(&field.member)) {
        theme.**member = text;
    } else if (const auto *flag = std::get_if<bool cTheme::*>(&field.member)) {
        theme.**flag = gXmlToBoolean(text);
    } else if (const auto *number = std::get_if<int cTheme::*>(&field.member)) {
        theme.**number = gXmlToInteger(text);
        if (*number == &cTheme::bodyfontsize)
            theme.bodyfontsize = cTheme::clampFontSize(theme.bodyfontsize);
        else if (*number == &cTheme::stickydefwidth)
            theme.stickydefwidth = std::min(theme.stickydefwidth, cTheme::kMaxDefWidth);
    } else if (const auto *colour = std::get_if<QColor cTheme::*>(&field.member)) {
        theme.**colour = gXmlToColor(text);
    } else if (const auto *path = std::get_if<Path>(&field.member)) {
        theme.*path->member = gXml::gXmlToFolderItem(text);
    }
}

} // namespace

int cTheme::clampFontSize(int size)
{
    return std::clamp(size, kMinFontSize, kMaxFontSize);
}

const QStringList &cTheme::attributeNames()
{
    static const QStringList names = [] {
        QStringList all;
        for (const Field &field : kFields)
            all << QString::fromLatin1(field.name);
        return all;
    }();
    return names;
}

const QStringList &cTheme::packedAttributeNames()
{
    static const QStringList names = [] {
        QStringList packed(kPacked);
        for (const Field &field : kFields)
            packed[field.packedAt] = QString::fromLatin1(field.name);
        return packed;
    }();
    return names;
}

const std::vector<cTheme::Start> &cTheme::startValues()
{
    static const std::vector<Start> values = [] {
        std::vector<Start> written(kWritten);
        for (const Field &field : kFields) {
            if (field.writtenAt >= 0)
                written[size_t(field.writtenAt)] = {field.name, field.newValue, field.defaultValue};
        }
        return written;
    }();
    return values;
}

void cTheme::setField(const QString &attribute, const QString &text)
{
    for (const Field &field : kFields) {
        if (attribute == QLatin1String(field.name)) {
            applyField(*this, field, text);
            return;
        }
    }
}

void cTheme::Load(const QString &name)
{
    const std::shared_ptr<cThemes> store = gTheme::Themes();
    if (!store)
        return;
    const ThemeElement element = store->GetTheme(name);
    if (!element)
        return;
    // A thousand notes load their theme at start-up: the theme's texts are read each time, and
    // read into fields only when they differ from the texts last read for that name.
    struct Parsed
    {
        std::vector<std::string> texts;
        cTheme theme;
    };
    static QHash<QString, Parsed> parsed;
    constexpr qsizetype kParsedKept = 64;
    const pugi::xml_node node = element.node();
    const char *texts[std::size(kFields)];
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        texts[i] = node.attribute(kFields[i].name).value();
    if (const auto known = parsed.constFind(name); known != parsed.cend()) {
        bool same = true;
        for (std::size_t i = 0; i < std::size(kFields) && same; ++i)
            same = known->texts[i] == texts[i];
        if (same) {
            *this = known->theme;
            return;
        }
    }
    for (std::size_t i = 0; i < std::size(kFields); ++i)
        applyField(*this, kFields[i], QString::fromUtf8(texts[i]));
    applyLoadRules();
    if (parsed.size() >= kParsedKept)
        parsed.clear();
    parsed.insert(name, Parsed{std::vector<std::string>(std::begin(texts), std::end(texts)), *this});
}

void cTheme::applyLoadRules()
{
    if (stickytype.compare(QLatin1String("Note"), Qt::CaseInsensitive) == 0 ||
        stickytype.compare(QLatin1String("Empty"), Qt::CaseInsensitive) == 0)
        stickycolor = QColor(255, 255, 255);
    else if (stickytype.compare(QLatin1String("Imprint"), Qt::CaseInsensitive) == 0)
        stickycolor = QColor(0, 0, 0);
    if (stickydefwidth < 1)
        stickydefwidth = 160;
    // Leopard draws a line of its own under the header, where the body would otherwise start: a
    // separator is not offered for it, and one ticked before the type was chosen is not drawn.
    if (stickytype.compare(QLatin1String("Leopard"), Qt::CaseInsensitive) == 0)
        headerseparatorshow = false;
}

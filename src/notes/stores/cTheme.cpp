// One theme in typed fields, loaded from the themes store.
#include "notes/stores/cTheme.h"

#include "common/gXml.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QHash>

#include <algorithm>
#include <variant>
#include <iterator>
#include <string>
#include <vector>

namespace {

using gXml::gXmlToBoolean;
using gXml::gXmlToColor;
using gXml::gXmlToInteger;

// Every attribute of a theme, in the record's declared order: its name in the themes file, the field
// it fills, the values a new theme and the default theme start with, its place in a theme packed
// for another computer, and its place among the attributes a new theme is written with. Loading,
// packing and the starting values are all made from this one table, so an attribute is never
// known to one of them and missed by another.
enum class Kind
{
    Text,
    Boolean,
    Integer,
    Colour,
    Path
};

struct Field
{
    const char *name;
    Kind kind;
    // The field (of the type its kind says).
    std::variant<QString cTheme::*, bool cTheme::*, int cTheme::*, QColor cTheme::*> member;
    const char *newValue;     // a new theme's value; null: the screen font (the body font) or none
    const char *defaultValue; // the default theme's where it differs; null: as a new theme
    int packedAt;             // its place among a packed theme's values
    int writtenAt;            // its place among a new theme's attributes; -1: a new theme has none
};

const Field kFields[] = {
    {"stickytype", Kind::Text, &cTheme::stickytype, "Aqua", nullptr, 0, 0},
    {"stickyresizable", Kind::Boolean, &cTheme::stickyresizable, "True", nullptr, 6, 1},
    {"stickydefwidth", Kind::Integer, &cTheme::stickydefwidth, "160", nullptr, 11, 2},
    {"stickycolor", Kind::Colour, &cTheme::stickycolor, "255,0,0", "0,128,255", 1, 3},
    {"stickycolortop", Kind::Colour, &cTheme::stickycolortop, "255,0,0", "0,128,255", 9, 4},
    {"stickycolorbottom", Kind::Colour, &cTheme::stickycolorbottom, "255,0,0", "0,96,192", 10, 5},
    {"stickybrightness", Kind::Integer, &cTheme::stickybrightness, "0", "100", 19, 6},
    {"stickypuzzleeffect", Kind::Boolean, &cTheme::stickypuzzleeffect, "False", nullptr, 5, 7},
    {"stickyscalewidth", Kind::Boolean, &cTheme::stickyscalewidth, "False", nullptr, 7, 8},
    {"stickyscaleheight", Kind::Boolean, &cTheme::stickyscaleheight, "False", nullptr, 8, 9},
    {"stickypicturepath", Kind::Path, &cTheme::stickypicturepath, "", nullptr, 2, 10},
    {"stickyshadow", Kind::Boolean, &cTheme::stickyshadow, "True", "False", 3, 11},
    {"stickytransparancy", Kind::Integer, &cTheme::stickytransparancy, "-40", nullptr, 4, 12},
    {"stickyplaysound", Kind::Boolean, &cTheme::stickyplaysound, "False", nullptr, 15, 13},
    {"stickysound", Kind::Text, &cTheme::stickysound, "Built-in", nullptr, 16, 14},
    {"stickytornedges", Kind::Boolean, &cTheme::stickytornedges, "False", nullptr, 12, 15},
    {"stickyborder", Kind::Boolean, &cTheme::stickyborder, "True", nullptr, 13, 16},
    {"stickybordercolor", Kind::Colour, &cTheme::stickybordercolor, "255,0,0", nullptr, 14, 17},
    {"stickylighteffect", Kind::Boolean, &cTheme::stickylighteffect, "True", nullptr, 17, 18},
    {"bodyfont", Kind::Text, &cTheme::bodyfont, nullptr, nullptr, 20, 20},
    {"bodyfontsize", Kind::Integer, &cTheme::bodyfontsize, "9", "11", 21, 21},
    {"bodyfontbold", Kind::Boolean, &cTheme::bodyfontbold, "False", nullptr, 22, 22},
    {"bodyfontitalic", Kind::Boolean, &cTheme::bodyfontitalic, "False", nullptr, 23, 23},
    {"bodyfontcolor", Kind::Colour, &cTheme::bodyfontcolor, "255,255,255", nullptr, 24, 24},
    {"headershow", Kind::Boolean, &cTheme::headershow, "True", nullptr, 25, 25},
    {"headerrecipientshow", Kind::Boolean, &cTheme::headerrecipientshow, "True", nullptr, 27, 27},
    {"headerrecipientcolor", Kind::Colour, &cTheme::headerrecipientcolor, "0,0,0", nullptr, 28, 28},
    {"headerdatecreatedshow", Kind::Boolean, &cTheme::headerdatecreatedshow, "True", nullptr, 29, 29},
    {"headerdatecreatedcolor", Kind::Colour, &cTheme::headerdatecreatedcolor, "195,195,195", nullptr, 30, 30},
    {"headerdatemodifiedshow", Kind::Boolean, &cTheme::headerdatemodifiedshow, "True", nullptr, 31, 31},
    {"headerdatemodifiedcolor", Kind::Colour, &cTheme::headerdatemodifiedcolor, "195,195,195", nullptr, 32,
     32},
    {"headericonshow", Kind::Boolean, &cTheme::headericonshow, "True", nullptr, 26, 26},
    {"headeralarmshow", Kind::Boolean, &cTheme::headeralarmshow, nullptr, nullptr, 33, -1},
    {"headerseparatorshow", Kind::Boolean, &cTheme::headerseparatorshow, nullptr, nullptr, 34, -1},
    {"headerseparatortype", Kind::Text, &cTheme::headerseparatortype, nullptr, nullptr, 35, -1},
    {"stickylighteffecttype", Kind::Integer, &cTheme::stickylighteffecttype, "0", "1", 18, 19},
};
constexpr int kPacked = 36;
constexpr int kWritten = 33;

template <typename T> T cTheme::*memberOf(const Field &field)
{
    return std::get<T cTheme::*>(field.member);
}

// One field from its text. Sizes are brought into range once, here, so no drawing or layout
// overflows on them.
void applyField(cTheme &theme, const Field &field, const QString &text)
{
    switch (field.kind) {
    case Kind::Text: theme.*memberOf<QString>(field) = text; break;
    case Kind::Boolean: theme.*memberOf<bool>(field) = gXmlToBoolean(text); break;
    case Kind::Integer: theme.*memberOf<int>(field) = gXmlToInteger(text); break;
    case Kind::Colour: theme.*memberOf<QColor>(field) = gXmlToColor(text); break;
    case Kind::Path: theme.*memberOf<QString>(field) = gXml::gXmlToFolderItem(text); break;
    }
    if (field.kind == Kind::Integer && memberOf<int>(field) == &cTheme::bodyfontsize)
        theme.bodyfontsize = cTheme::clampFontSize(theme.bodyfontsize);
    else if (field.kind == Kind::Integer && memberOf<int>(field) == &cTheme::stickydefwidth)
        theme.stickydefwidth = std::min(theme.stickydefwidth, cTheme::kMaxDefWidth);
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

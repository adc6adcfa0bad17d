// One theme in typed fields, loaded from the themes store.
#include "notes/stores/cTheme.h"

#include "common/gXml.h"
#include "notes/stores/cThemes.h"
#include "notes/stores/gTheme.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using gXml::gXmlToBoolean;
using gXml::gXmlToColor;
using gXml::gXmlToInteger;

// The theme's fields by attribute name, in the order of attributeNames().
struct Field
{
    const char *name;
    QString cTheme::*text = nullptr;
    bool cTheme::*boolean = nullptr;
    int cTheme::*integer = nullptr;
    QColor cTheme::*colour = nullptr;
    QString cTheme::*path = nullptr;
};
const Field kFields[] = {
    {"stickytype", &cTheme::stickytype},
    {"stickyresizable", nullptr, &cTheme::stickyresizable},
    {"stickydefwidth", nullptr, nullptr, &cTheme::stickydefwidth},
    {"stickycolor", nullptr, nullptr, nullptr, &cTheme::stickycolor},
    {"stickycolortop", nullptr, nullptr, nullptr, &cTheme::stickycolortop},
    {"stickycolorbottom", nullptr, nullptr, nullptr, &cTheme::stickycolorbottom},
    {"stickybrightness", nullptr, nullptr, &cTheme::stickybrightness},
    {"stickypuzzleeffect", nullptr, &cTheme::stickypuzzleeffect},
    {"stickyscalewidth", nullptr, &cTheme::stickyscalewidth},
    {"stickyscaleheight", nullptr, &cTheme::stickyscaleheight},
    {"stickypicturepath", nullptr, nullptr, nullptr, nullptr, &cTheme::stickypicturepath},
    {"stickyshadow", nullptr, &cTheme::stickyshadow},
    {"stickytransparancy", nullptr, nullptr, &cTheme::stickytransparancy},
    {"stickyplaysound", nullptr, &cTheme::stickyplaysound},
    {"stickysound", &cTheme::stickysound},
    {"stickytornedges", nullptr, &cTheme::stickytornedges},
    {"stickyborder", nullptr, &cTheme::stickyborder},
    {"stickybordercolor", nullptr, nullptr, nullptr, &cTheme::stickybordercolor},
    {"stickylighteffect", nullptr, &cTheme::stickylighteffect},
    {"bodyfont", &cTheme::bodyfont},
    {"bodyfontsize", nullptr, nullptr, &cTheme::bodyfontsize},
    {"bodyfontbold", nullptr, &cTheme::bodyfontbold},
    {"bodyfontitalic", nullptr, &cTheme::bodyfontitalic},
    {"bodyfontcolor", nullptr, nullptr, nullptr, &cTheme::bodyfontcolor},
    {"headershow", nullptr, &cTheme::headershow},
    {"headerrecipientshow", nullptr, &cTheme::headerrecipientshow},
    {"headerrecipientcolor", nullptr, nullptr, nullptr, &cTheme::headerrecipientcolor},
    {"headerdatecreatedshow", nullptr, &cTheme::headerdatecreatedshow},
    {"headerdatecreatedcolor", nullptr, nullptr, nullptr, &cTheme::headerdatecreatedcolor},
    {"headerdatemodifiedshow", nullptr, &cTheme::headerdatemodifiedshow},
    {"headerdatemodifiedcolor", nullptr, nullptr, nullptr, &cTheme::headerdatemodifiedcolor},
    {"headericonshow", nullptr, &cTheme::headericonshow},
    {"headeralarmshow", nullptr, &cTheme::headeralarmshow},
    {"headerseparatorshow", nullptr, &cTheme::headerseparatorshow},
    {"headerseparatortype", &cTheme::headerseparatortype},
    {"stickylighteffecttype", nullptr, nullptr, &cTheme::stickylighteffecttype},
};

// One field from its text. Sizes are brought into range once, here, so no drawing or layout
// overflows on them.
void applyField(cTheme &theme, const Field &field, const QString &text)
{
    if (field.text)
        theme.*field.text = text;
    else if (field.boolean)
        theme.*field.boolean = gXmlToBoolean(text);
    else if (field.integer)
        theme.*field.integer = gXmlToInteger(text);
    else if (field.colour)
        theme.*field.colour = gXmlToColor(text);
    else if (field.path)
        theme.*field.path = gXml::gXmlToFolderItem(text);
    if (field.integer == &cTheme::bodyfontsize)
        theme.bodyfontsize = cTheme::clampFontSize(theme.bodyfontsize);
    else if (field.integer == &cTheme::stickydefwidth)
        theme.stickydefwidth = std::min(theme.stickydefwidth, cTheme::kMaxDefWidth);
}

} // namespace

int cTheme::clampFontSize(int size)
{
    return std::clamp(size, kMinFontSize, kMaxFontSize);
}

const QStringList &cTheme::attributeNames()
{
    static const QStringList names = {
        QStringLiteral("stickytype"),
        QStringLiteral("stickyresizable"),
        QStringLiteral("stickydefwidth"),
        QStringLiteral("stickycolor"),
        QStringLiteral("stickycolortop"),
        QStringLiteral("stickycolorbottom"),
        QStringLiteral("stickybrightness"),
        QStringLiteral("stickypuzzleeffect"),
        QStringLiteral("stickyscalewidth"),
        QStringLiteral("stickyscaleheight"),
        QStringLiteral("stickypicturepath"),
        QStringLiteral("stickyshadow"),
        QStringLiteral("stickytransparancy"),
        QStringLiteral("stickyplaysound"),
        QStringLiteral("stickysound"),
        QStringLiteral("stickytornedges"),
        QStringLiteral("stickyborder"),
        QStringLiteral("stickybordercolor"),
        QStringLiteral("stickylighteffect"),
        QStringLiteral("bodyfont"),
        QStringLiteral("bodyfontsize"),
        QStringLiteral("bodyfontbold"),
        QStringLiteral("bodyfontitalic"),
        QStringLiteral("bodyfontcolor"),
        QStringLiteral("headershow"),
        QStringLiteral("headerrecipientshow"),
        QStringLiteral("headerrecipientcolor"),
        QStringLiteral("headerdatecreatedshow"),
        QStringLiteral("headerdatecreatedcolor"),
        QStringLiteral("headerdatemodifiedshow"),
        QStringLiteral("headerdatemodifiedcolor"),
        QStringLiteral("headericonshow"),
        QStringLiteral("headeralarmshow"),
        QStringLiteral("headerseparatorshow"),
        QStringLiteral("headerseparatortype"),
        QStringLiteral("stickylighteffecttype"),
    };
    return names;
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

// The face builder a sticky type asks for, the faces shared by notes that look alike, and the
// blank face and mask every build starts from.
#include "common/LogCategories.h"
#include "notes/faces/gNoteBuild.h"

#include "common/RecentList.h"
#include "notes/faces/gNoteBuild_p.h"
#include "notes/stores/cNote.h"
#include "notes/stores/cTheme.h"
#include "shell/gApp.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <QScopeGuard>
#include <QSet>

namespace gNoteBuild {

namespace {

bool isType(const cTheme &theme, const char *type)
{
    return theme.stickytype.compare(QLatin1String(type), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- dispatch ----

const StickyType *gNoteBuildStickyType(const QString &name)
{
    for (const StickyType &type : kStickyTypes) {
        if (name.compare(QLatin1String(type.name), Qt::CaseInsensitive) == 0)
            return &type;
    }
    return nullptr;
}

const StickyType &detail::drawnType(const cTheme &theme)
{
    // Builds of one type follow one another: the last name asked for is looked at first.
    thread_local QString lastName;
    thread_local const StickyType *last = nullptr;
    if (last && theme.stickytype == lastName)
        return *last;
    if (const StickyType *type = gNoteBuildStickyType(theme.stickytype)) {
        lastName = theme.stickytype;
        last = type;
        return *type;
    }
    // A type this program does not know (a damaged or newer themes file, a theme from elsewhere)
    // would leave an invisible window that no click reaches: it gets the default theme's face.
    static QSet<QString> reported;
    const QString type = theme.stickytype.toLower();
    if (!reported.contains(type)) {
        reported.insert(type);
        gApp::gAppLogInfo(lcNotes(), QStringLiteral("Note faces: the sticky type \"") + theme.stickytype +
                                         QStringLiteral("\" is unknown; its notes are drawn as \"Aqua\""));
    }
    return kStickyTypes[0];
}

const detail::FaceParts &detail::facePartsOf(const char *type)
{
    static const struct
    {
        const char *name;
        const FaceParts *parts;
    } table[] = {
        {"Aqua", &parts::aqua},       {"Bevel", &parts::bevel},     {"Border", &parts::border},
        {"Button", &parts::button},   {"Candy", &parts::candy},     {"Color", &parts::color},
        {"Emboss", &parts::emboss},   {"Empty", &parts::empty},     {"Glass", &parts::glass},
        {"Imprint", &parts::imprint}, {"Leopard", &parts::leopard}, {"List", &parts::list},
        {"Note", &parts::notepaper},  {"Paper", &parts::paper},     {"Picture", &parts::picture},
        {"Socks", &parts::socks},     {"Stripes", &parts::stripes},
    };
    static_assert(std::size(table) == std::size(kStickyTypes), "every sticky type has its parts");
    for (const auto &entry : table) {
        if (std::strcmp(entry.name, type) == 0)
            return *entry.parts;
    }
    return parts::aqua;
}

bool gNoteBuildFace(QImage &face, QImage &mask, const cTheme &theme, const cNote &note, bool mouseIsEntered)
{
    // The builders draw in the pictures' own pixels (a painter on a picture that tells a ratio
    // would scale once more): the ratio is told again once they are done.
    const double ratio = face.devicePixelRatio();
    detail::setRatio(face, 1);
    detail::setRatio(mask, 1);
    const auto told = qScopeGuard([&] {
        detail::setRatio(face, ratio);
        detail::setRatio(mask, ratio);
    });
    const detail::ScaleScope scaled(ratio);
    const StickyType &type = detail::drawnType(theme);
    if (type.builder)
        type.builder(face, mask, theme, note);
    else
        gNoteBuildEmpty(face, mask, theme, note, mouseIsEntered);
    return gNoteBuildStickyType(theme.stickytype) != nullptr;
}

namespace {

// Every field of the theme, so that a theme edited in place builds anew.
QString themeSignature(const cTheme &t)
{
    QString key;
    key.reserve(256);
    const auto add = [&key](const QString &text) {
        key += text;
        key += QChar(0x1f);
    };
    const auto flag = [&add](bool on) {
        add(on ? QStringLiteral("1") : QStringLiteral("0"));
    };
    const auto number = [&add](qint64 n) {
        add(QString::number(n));
    };
    const auto colour = [&number](const QColor &c) {
        number(qint64(c.rgba64()));
    };
    add(t.stickytype);
    flag(t.stickyresizable);
    number(t.stickydefwidth);
    colour(t.stickycolor);
    colour(t.stickycolortop);
    colour(t.stickycolorbottom);
    number(t.stickybrightness);
    flag(t.stickypuzzleeffect);
    flag(t.stickyscalewidth);
    flag(t.stickyscaleheight);
    add(t.stickypicturepath);
    flag(t.stickyshadow);
    number(t.stickytransparancy);
    flag(t.stickyplaysound);
    add(t.stickysound);
    flag(t.stickytornedges);
    flag(t.stickyborder);
    colour(t.stickybordercolor);
    flag(t.stickylighteffect);
    add(t.bodyfont);
    number(t.bodyfontsize);
    flag(t.bodyfontbold);
    flag(t.bodyfontitalic);
    colour(t.bodyfontcolor);
    flag(t.headershow);
    flag(t.headerrecipientshow);
    colour(t.headerrecipientcolor);
    flag(t.headerdatecreatedshow);
    colour(t.headerdatecreatedcolor);
    flag(t.headerdatemodifiedshow);
    colour(t.headerdatemodifiedcolor);
    flag(t.headericonshow);
    flag(t.headeralarmshow);
    flag(t.headerseparatorshow);
    add(t.headerseparatortype);
    number(t.stickylighteffecttype);
    return key;
}

} // namespace

bool gNoteBuildFaceShared(QImage &face, QImage &mask, const cTheme &theme, const cNote &note,
                          bool mouseIsEntered)
{
    if (isType(theme, "Picture") || face.size() != mask.size())
        return gNoteBuildFace(face, mask, theme, note, mouseIsEntered);
    struct Built
    {
        QString key;
        QImage face, mask;
        bool known = true;
    };
    // The faces built last, the latest first; a handful covers the themes and sizes on a desktop.
    static RecentList<Built> built(8);
    QString key = themeSignature(theme);
    key += QStringLiteral("%1x%2@%3/%4/%5/%6")
               .arg(face.width())
               .arg(face.height())
               .arg(face.devicePixelRatio())
               .arg(gNoteBuild_HeaderHeight(&theme, &note))
               .arg(note.Collapsed ? 1 : 0)
               .arg(isType(theme, "Empty") && mouseIsEntered ? 1 : 0);
    if (const Built *found = built.find([&](const Built &b) { return b.key == key; })) {
        face = found->face;
        mask = found->mask;
        return found->known;
    }
    const bool known = gNoteBuildFace(face, mask, theme, note, mouseIsEntered);
    built.keep({key, face, mask, known});
    return known;
}

QImage gNoteBuild_WindowShared(const cTheme &theme, const cNote &note, int width, int height, double ratio,
                               bool mouseIsEntered)
{
    if (isType(theme, "Picture"))
        return gNoteBuild_Window(theme, note, width, height, ratio, mouseIsEntered);
    struct Built
    {
        QString key;
        QImage window;
    };
    // The window images built last, the latest first: a handful covers the themes and sizes on a
    // desktop.
    static RecentList<Built> built(8);
    QString key = themeSignature(theme);
    key += QStringLiteral("%1x%2@%3/%4/%5/%6")
               .arg(width)
               .arg(height)
               .arg(ratio)
               .arg(gNoteBuild_HeaderHeight(&theme, &note))
               .arg(note.Collapsed ? 1 : 0)
               .arg(isType(theme, "Empty") && mouseIsEntered ? 1 : 0);
    if (const Built *found = built.find([&](const Built &b) { return b.key == key; }))
        return found->window;
    return built.keep({key, gNoteBuild_Window(theme, note, width, height, ratio, mouseIsEntered)}).window;
}

namespace {

struct Blank
{
    QSize size;
    double ratio;
    QImage image;
};

RecentList<Blank> &blankPictures()
{
    thread_local RecentList<Blank> blanks(6);
    return blanks;
}

thread_local double buildScale = 1;

} // namespace

double detail::scale()
{
    return buildScale;
}

detail::ScaleScope::ScaleScope(double scale) : m_before(buildScale)
{
    buildScale = scale;
}

detail::ScaleScope::~ScaleScope()
{
    buildScale = m_before;
}

bool detail::isBlank(const QImage &image)
{
    const qint64 key = image.cacheKey();
    return blankPictures().find([&](const Blank &b) { return b.image.cacheKey() == key; }) != nullptr;
}

QImage detail::blankPicture(const QSize &wanted, double ratio)
{
    // A copy of one white picture per size: a face that a shared build replaces costs nothing, and
    // a builder that draws detaches its own copy.
    RecentList<Blank> &blanks = blankPictures();
    const QSize size(std::max(1, wanted.width()), std::max(1, wanted.height()));
    if (const Blank *found = blanks.find([&](const Blank &b) { return b.size == size && b.ratio == ratio; }))
        return found->image;
    QImage face(size, QImage::Format_RGB32);
    face.fill(Qt::white);
    face.setDevicePixelRatio(ratio);
    blanks.keep({size, ratio, face});
    return face;
}

void detail::setRatio(QImage &image, double ratio)
{
    if (image.isNull() || image.devicePixelRatio() == ratio)
        return;
    // Telling a shared picture its ratio would copy it: a white one is the white one of that ratio.
    if (isBlank(image))
        image = blankPicture(image.size(), ratio);
    else
        image.setDevicePixelRatio(ratio);
}

QImage gNoteBuild_NewFace(int width, int height, double ratio)
{
    return detail::blankPicture(QSize(width, height), ratio > 0 ? ratio : 1);
}

QImage gNoteBuild_NewMask(int width, int height, double ratio)
{
    return gNoteBuild_NewFace(width, height, ratio);
}

QSize gNoteBuild_ScaledSize(int width, int height, double scale)
{
    // As the window system sizes a window's pixels: each side rounded.
    return QSize(std::max(1, qRound(width * scale)), std::max(1, qRound(height * scale)));
}

} // namespace gNoteBuild

// Where the pictures of the faces come from: the program's bundle, or a source put in its place,
// and the one report of a missing picture.
#include "common/LogCategories.h"
#include "notes/faces/gNoteBuild.h"

#include "common/BundleResources.h"
#include "common/RecentList.h"
#include "common/gGraph.h"
#include "notes/faces/gNoteBuild_p.h"
#include "shell/gApp.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace gNoteBuild {

namespace {

QImage resourcePicture(const QString &name, int kind)
{
    // A missing picture is told apart here: the builders draw a stand-in shape for some of them.
    // The bundle is built into the program, so whether it holds a name is asked once.
    static QHash<QString, bool> held;
    auto known = held.constFind(name);
    if (known == held.cend())
        known = held.insert(name, !BundleResources::resourcePath(name).isEmpty());
    if (!*known)
        return {};
    return gGraph::gGraphBundlePNG2Picture(name, kind);
}

PictureSource &pictureSource()
{
    static PictureSource source;
    return source;
}

} // namespace

namespace {

int &pictureGenerationOf()
{
    static int generation = 0;
    return generation;
}

} // namespace

PictureSource gNoteBuild_SetPictureSource(PictureSource source)
{
    PictureSource previous = pictureSource();
    pictureSource() = std::move(source);
    ++pictureGenerationOf();
    return previous;
}

int detail::pictureGeneration()
{
    return pictureGenerationOf();
}

namespace detail {

namespace {

QImage unscaledPicture(const QString &name, int kind)
{
    if (pictureSource())
        return pictureSource()(name, kind);
    return resourcePicture(name, kind);
}

// One side scaled: a side of an odd length stays odd, so a ball keeps the middle pixel it is
// stretched from.
int scaledSide(int side, double scale)
{
    const int scaled = std::max(1, qRound(side * scale));
    if (side % 2 == 0 || scaled % 2 == 1)
        return scaled;
    return side * scale > scaled ? scaled + 1 : scaled - 1;
}

} // namespace

QImage picture(const QString &name, int kind)
{
    const double s = scale();
    struct Scaled
    {
        QString name;
        int kind;
        double scale;
        int generation;
        QImage image;
    };
    // The few pictures a face draws, at a scale or two (at 1 as they come: looked up here first,
    // without the bundle's own look-ups).
    thread_local RecentList<Scaled> kept(24);
    const int generation = pictureGeneration();
    if (const Scaled *found = kept.find([&](const Scaled &k) {
            return k.kind == kind && k.scale == s && k.generation == generation && k.name == name;
        }))
        return found->image;
    const QImage source = unscaledPicture(name, kind);
    QImage image = s == 1 ? source : QImage();
    if (!source.isNull() && s != 1) {
        // Scaled in a format the smooth scaling keeps, then back in the picture's own.
        const QImage::Format format = source.format();
        image = source.scaled(scaledSide(source.width(), s), scaledSide(source.height(), s),
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.format() != format)
            image = image.convertToFormat(format);
    }
    kept.keep({name, kind, s, generation, image});
    return image;
}

void reportMissing(const QString &name)
{
    static QSet<QString> reported;
    if (reported.contains(name))
        return;
    reported.insert(name);
    gApp::gAppLogInfo(lcNotes(), QStringLiteral("Note faces: the picture ") + name +
                                     QStringLiteral(" is missing; the face is drawn without it"));
}

} // namespace detail

} // namespace gNoteBuild

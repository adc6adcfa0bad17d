// Where the pictures of the faces come from: the program's bundle, or a source put in its place,
// and the one report of a missing picture.
#include "notes/faces/gNoteBuild.h"
#include "common/LogCategories.h"

#include "common/BundleResources.h"
#include "shell/gApp.h"
#include "common/gGraph.h"
#include "notes/faces/gNoteBuild_p.h"

#include <QSet>
#include <QHash>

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

QImage picture(const QString &name, int kind)
{
    if (pictureSource())
        return pictureSource()(name, kind);
    return resourcePicture(name, kind);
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
